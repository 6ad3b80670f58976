#include "app/scene_schedule.h"

#include "platform/gl.h"

#include <array>
#include <cstddef>
#include <optional>

#include "app/frame_loop.h"
#include "build_settings.h"
#include "scenes/aerial_zoom.h"
#include "scenes/film_strip.h"
#include "scenes/globe.h"
#include "scenes/head_grid.h"
#include "scenes/letterbox.h"
#include "scenes/logo.h"
#include "scenes/point_field.h"
#include "scenes/point_spiral.h"
#include "scenes/point_word.h"
#include "scenes/rickshaw.h"
#include "scenes/skybox.h"
#include "scenes/smoke_puffs.h"
#include "scenes/sphere_swarm.h"
#include "scenes/tile_curtain.h"
#include "scenes/tunnel.h"
#include "app/demo_stage.h"
#include "text/glyph_text.h"
#include "text/scroller.h"
#include "text/title_lines.h"

float InviteScroll = 0.0f;
float ListSlide = 38.0f;

namespace {

// The invitation's three build-time lines, put together at compile time so
// that nothing is assembled while the show runs.
template <std::size_t N> constexpr std::size_t TextLength(const char (&)[N]) {
    return N - 1;
}

// The texts one after the other, each without its terminating zero, and one
// zero at the end.
template <std::size_t... N>
constexpr std::array<char, (N + ...) - sizeof...(N) + 1> JoinTexts(const char (&... parts)[N]) {
    std::array<char, (N + ...) - sizeof...(N) + 1> joined{};
    std::size_t at = 0;
    auto append = [&](const char* part, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i)
            joined[at++] = part[i];
    };
    (append(parts, N - 1), ...);
    return joined;
}

// The poll address is shown without its "www." host prefix (an address
// configured without one is shown whole).
constexpr bool PollAddressHasPrefix = TextLength(PollAddress) >= 4 && PollAddress[0] == 'w' &&
                                      PollAddress[1] == 'w' && PollAddress[2] == 'w' &&
                                      PollAddress[3] == '.';
constexpr std::size_t PollPrefixLength = PollAddressHasPrefix ? 4 : 0;

constexpr std::array<char, TextLength(PollAddress) - PollPrefixLength + 2> MakePollLine() {
    std::array<char, TextLength(PollAddress) - PollPrefixLength + 2> line{};
    std::size_t at = 0;
    for (std::size_t i = PollPrefixLength; i < TextLength(PollAddress); ++i)
        line[at++] = PollAddress[i];
    line[at++] = ' ';
    line[at] = 0;
    return line;
}

constexpr auto PollLine = MakePollLine();
constexpr auto ContactLine = JoinTexts("or spam me on ", ContactAddress);
constexpr auto ChatLine = JoinTexts("or check #vortak topic on ", ChatNetworkHost, " ");

// Inclusive row range; rows run 0 to 65535.
constexpr bool RowIn(int row, int first, int last) {
    return row >= first && row <= last;
}

// The "join us" lines of orders 10 and 11, each shown on two row ranges.
struct BlinkingLine {
    const char* text;
    float row;
    int firstOn, firstOff, secondOn; // shown on firstOn..firstOff and from secondOn
};
constexpr BlinkingLine JoinUsLines[] = {
    {"             join us                ", 5, 0, 25, 30},
    {"          at cafe rouge             ", 2, 15, 32, 37},
    {"          rue de paradis            ", -1, 30, 40, 45},
    {"     near metro gare de l'est       ", -4, 45, 47, 52},
};
// -19 + 2.7, the column the four lines share.
constexpr float JoinUsColumn = -16.3f;

} // namespace

const InvitationLine InvitationLines[InvitationLineCount] = {
    {12, " "},
    {14, "hope you all be present on that day. "},
    {16, "this alefest will be dedicated to "},
    {18, "non demoscene people who nicely support us "},
    {20, "during our intensive effort to release "},
    {22, "nice prods !!!"},
    {24, "so invite them please :)  "},
    {26, " "},
    {28, "to join and get the final date:  "},
    {30, ""},
    {32, "simply put your dates on doodle "},
    {34, PollLine.data()},
    {36, "it is in your clipboard, just past it ! "},
    {38, ContactLine.data()},
    {40, ChatLine.data()},
    {42, " "},
    {44, "greetz goes to you all from #vortak "},
    {46, "especially to skypers"},
    {48, "   for the help about the name ! "},
    {50, "q77, brunelo, vaskor, ostrin "},
    {52, " "},
    {54, "   code design gfx music     by r4av/drift "},
    {56, "   see you soon               "},
};

void RunSceneSchedule(int o, int r) {
    // The sixteen checks are numbered in the order they run.
    // 1, 2: the title cards over the stars.
    if (o == 0) {
        DrawSkybox();
        DrawPointField(WindingSpiral);
        if (RowIn(r, 0, 29)) DrawSpacedTitle(" # v o r t a k ", 0.04f, 1);
        if (r >= 30) DrawSpacedTitle(" p r o u d l y  p r e s e n t s ", 0.04f, 1);
    }
    if (o == 1) {
        DrawSkybox();
        DrawPointField(WindingSpiral);
        if (RowIn(r, 0, 29)) DrawSpacedTitle(" a n  i n v i t a t i o n ", 0.04f, 1);
        if (r >= 30) DrawSpacedTitle(" f o r ", 0.04f, 1);
    }
    // 3: the name, a word at a time.
    if (o == 2) {
        DrawSkybox();
        DrawPointField(WindingSpiral);
        if (RowIn(r, 0, 11)) DrawTextLine("ale ", -24, 10, -10);
        if (RowIn(r, 12, 23)) DrawTextLine("fest ", -3, 0, -2);
        if (RowIn(r, 24, 35)) DrawTextLine("one ", 1, 0, -2);
        if (r >= 36) DrawTextLine("alefest one ", -5, 0, SceneDepth - 3);
    }
    // 4: the name and the party move away and come back.
    if (o == 3) {
        DrawSkybox();
        DrawPointField(WindingSpiral);
        DrawTextLine("alefest one ", -5, 0, SceneDepth - 3);
        DrawTextLine("meeting party ! ", -6, -2, SceneDepth - 10);
        if (RowIn(r, 24, 35)) SceneDepth -= 1;
        if (r >= 36) SceneDepth += 0.5;
    }
    // 5: the sphere swarm and the party list sliding in from the right.
    if (o == 4) {
        DrawSphereSwarm(1);
        if (ListSlide > 0) ListSlide -= 4;
        const float column = ListSlide - 19;
        DrawTextLine("-1st time in paris ", column, 10, -15);
        DrawTextLine("-a full afternoon event !!! ", column, 5, -15);
        DrawTextLine("-friendly atmosphere ", column, 0, -15);
        DrawTextLine("-lot of beers ", column, -5, -15);
        DrawTextLine("-and goat milk thanks to tarvel :) ", column, -10, -15);
    }
    // 6: the curtain, the spiral and the rickshaw, then the globe.
    if (o >= 5 && o <= 7) {
        if (o == 5 && r == 0) ResetPointField(ScatterWide);
        DrawPointField(StraightStream);
        DrawTileCurtain();
        DrawSpacedTitle("b e  t h e r e  i f  y o u  d a r e", 0.025f, 0);
        if (o == 6 || o == 7) DrawPointSpiral();
        if (o == 7) {
            if (RowIn(r, 31, 44)) {
                CurtainBreakup = 1.0f;
                DrawRickshaw(SpeedOff);
            }
            // Row 45 draws neither the rickshaw nor the globe.
            if (r >= 46) {
                if (VehicleDepth <= 0) VehicleDepth += 1;
                DrawGlobeScene();
            }
            if (RowIn(r, 0, 30)) DrawRickshaw(DriveAhead);
        } else if (o == 6 || r >= 35) {
            DrawRickshaw(DriveAhead);
        }
        SceneDepth = 0;
    }
    // 7: the globe, the smoke and the dive onto the city.
    if (o == 8 || o == 9) {
        if (VehicleDepth <= 0) VehicleDepth += 1;
        if (o == 8) DrawGlobeScene();
        if (o == 9) {
            if (RowIn(r, 0, 14)) {
                SceneDepth += 0.1;
                DrawGlobeScene();
            }
            if (RowIn(r, 6, 8)) DrawSmokePuffs();
            if (r >= 14) {
                // The pictures and the smoke fill the screen under the bars;
                // row 14's frame is drawn whole, since the globe before them
                // writes depth there.
                std::optional<RowsBetweenBars> betweenBars;
                if (r > 14) betweenBars.emplace();
                if (r == 14) SceneDepth = 30;
                // Each test reads the value the step before it left, so the
                // frame that crosses a limit draws the pictures on both sides.
                if (SceneDepth <= 38) SceneDepth += 0.15;
                if (SceneDepth < 55) {
                    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
                    DrawAerialFar(-17);
                    SceneDepth += 0.3;
                }
                if (SceneDepth >= 55 && SceneDepth < 75) {
                    SceneDepth += 0.2;
                    DrawAerialNear(-40, 3);
                }
                if (SceneDepth >= 75) {
                    SceneDepth += 0.05;
                    DrawAerialNear(-55, 2);
                }
                DrawSmokePuffs();
            }
            DrawWobblyWord("waaa ", 0, 0, -0.5f, 0.8f);
        }
    }
    // 8: the party's address, line by line.
    if (o == 10 || o == 11) {
        glClearColor(0.1f, 0.0f, 0.1f, 0.9f);
        DrawPointField(WoundStream);
        for (const BlinkingLine& line : JoinUsLines) {
            if (RowIn(r, line.firstOn, line.firstOff) || r >= line.secondOn)
                DrawTextLine(line.text, JoinUsColumn, line.row, -10);
        }
    }
    // 9: the tunnel, its glow from row 57.
    if (o == 12) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        {
            // The tunnel fills the screen, the bars' rows too.
            const RowsBetweenBars betweenBars;
            DrawTunnel(r >= 57 ? 1 : 0);
        }
        DrawTextLine("     and you will talk about ... ", -23, 5, -10);
        DrawTextLine("                 ...effects... ", -23, -5, -10);
    }
    // 10: the head grid flies away and back.
    if (o == 13) {
        if (r == 0) SceneDepth = 2;
        if (RowIn(r, 1, 39)) SceneDepth -= 0.1;
        if (r >= 46) SceneDepth += 0.2;
        DrawPointField(WoundStream);
        DrawHeadGrid(SceneDepth);
        DrawTextLine("a r t s", -3.5f, 0, -25 - SceneDepth);
    }
    // 11: the film strip.
    if (o == 14) {
        if (r == 0) SceneDepth = 2;
        if (RowIn(r, 1, 44)) SceneDepth -= 0.1;
        if (r >= 46) SceneDepth += 0.2;
        DrawPointField(WoundStream);
        DrawFilmStrip(0);
        DrawTextLine("a n i m a t i o n s ", -10, 0, -25 - SceneDepth);
    }
    // 12: the invitation rising from below the screen.
    if (o >= 15 && o <= 25) {
        glClearColor(0.1f, 0.0f, 0.1f, 0.9f);
        DrawPointField(WoundStream);
        DrawPointWord();
        for (const InvitationLine& line : InvitationLines) {
            const float row = InviteScroll - line.k;
            if (row <= 40) DrawTextLine(line.text, -19, row, -10);
        }
        InviteScroll += 0.02;
    }
    // 13: the fake error screen, green like the console.
    if (o == 26) {
        SetDemoStage(ErrorScreenStage);
        glClearColor(0.0f, 0.1f, 0.0f, 0.0f);
        DrawTextLine("syntax error line 3005   ", -48, 22, -20);
        DrawTextLine("line 3005:print 3drotativecube,1,1,0    ", -48, 21, -20);
        DrawTextLine("cannot divide by 0    ", -48, 20, -20);
    }
    // 14: the end; this frame is still finished and swapped.
    if (o == 27) QuitFlag = 1;
    // 15, 16: the frame over the middle part, drawn over its scenes.
    if (o >= 4 && o <= 14) {
        DrawLetterbox(1);
        DrawScroller();
        DrawLogo(LogoVariantForOrder(o));
    }
    if (o == 14) DrawLetterbox(1);
}

float LogoVariantForOrder(int o) {
    switch (o) {
    case 4:
        return ChromeLogo;
    case 5:
        return DoodleBadge;
    case 6:
        return SteelLogo;
    case 7:
        return GothicLogo;
    case 8:
        return GreenCodeLogo;
    case 9:
        return SunburstLogo;
    default:
        return ChromeLogo; // orders 10 to 14
    }
}
