// Glyph tiles, static lines and typed lines, drawn into a real OpenGL context
// and looked at through feedback mode (which tiles, where, in what colour),
// the render state and, for the texture choice, the pixels.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "assets/textures.h"
#include "draw/plain_texture.h"
#include "tests/support/gl_test_context.h"
#include "tests/text/tile_feedback.h"
#include "text/glyph_text.h"
#include "platform/random.h"
#include "text/scroller.h"
#include "text/title_lines.h"
#include "text/typed_text.h"

namespace {

struct SavedTextures {
    TextureId blank, letters[26], digits[10], marks[20], numberSign;
};

class TextTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        std::memcpy(saved.letters, LetterGlyphTextures, sizeof saved.letters);
        std::memcpy(saved.digits, DigitGlyphTextures, sizeof saved.digits);
        std::memcpy(saved.marks, MarkGlyphTextures, sizeof saved.marks);
        saved.blank = BlankGlyphTexture;
        saved.numberSign = NumberSignGlyphTexture;
        std::memcpy(savedColour, TextLineColour, sizeof savedColour);
        savedPlain = StoreGlyphsPlain;
        savedCursor = TypingCursor;
        savedTick = TypingTick;

        // Distinct names for every glyph so the bound one tells the character.
        BlankGlyphTexture = 100;
        for (int i = 0; i < 26; ++i)
            LetterGlyphTextures[i] = 200 + i;
        for (int i = 0; i < 10; ++i)
            DigitGlyphTextures[i] = 300 + i;
        for (int i = 0; i < 20; ++i)
            MarkGlyphTextures[i] = 400 + i;
        NumberSignGlyphTexture = 500;

        SetDemoProjection();
        glEnable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glDepthMask(GL_FALSE);
        UseConsoleInk();
        TypingCursor = 0;
        TypingTick = 0;
    }
    void TearDown() override {
        std::memcpy(LetterGlyphTextures, saved.letters, sizeof saved.letters);
        std::memcpy(DigitGlyphTextures, saved.digits, sizeof saved.digits);
        std::memcpy(MarkGlyphTextures, saved.marks, sizeof saved.marks);
        BlankGlyphTexture = saved.blank;
        NumberSignGlyphTexture = saved.numberSign;
        std::memcpy(TextLineColour, savedColour, sizeof savedColour);
        StoreGlyphsPlain = savedPlain;
        TypingCursor = savedCursor;
        TypingTick = savedTick;
    }

    GLuint BoundTexture() {
        GLint name = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        return static_cast<GLuint>(name);
    }

    SavedTextures saved;
    float savedColour[4];
    bool savedPlain;
    int savedCursor, savedTick;
};

TEST_F(TextTest, EachCharacterBindsItsGlyphAndOthersKeepTheBoundTexture) {
    const char marks[] = ".()!?:=+-_\"'@,<>*\\/%";
    struct Case {
        char character;
        GLuint texture; // 0: the texture bound before stays
    };
    std::vector<Case> cases = {{' ', 100}, {'\0', 100}, {'a', 200}, {'m', 212}, {'z', 225},
                               {'0', 300}, {'5', 305},  {'9', 309}, {'#', 500}};
    for (int i = 0; i < 20; ++i)
        cases.push_back({marks[i], static_cast<GLuint>(400 + i)});
    for (char other : {'A', 'M', 'Z', '$', '&',  ';',  '[',    ']',    '^',    '`',
                       '{', '|', '}', '~', '\n', '\t', '\x7f', '\x80', '\xe9', '\xff'})
        cases.push_back({other, 0});

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "character code " << (static_cast<int>(c.character) & 0xFF));
        glBindTexture(GL_TEXTURE_2D, 999);
        glLoadIdentity();
        DrawGlyphTile(c.character, 0.0f, 0.0f, -10.0f);
        EXPECT_EQ(BoundTexture(), c.texture ? c.texture : 999u);
    }
}

TEST_F(TextTest, GlyphTileFacesTheViewerUprightOneUnitInFront) {
    glLoadIdentity();
    bool whole = false;
    auto tiles = CaptureTiles([] { DrawGlyphTile('a', 3.0f, -2.0f, -20.0f); }, &whole);
    ASSERT_TRUE(whole);
    ASSERT_EQ(tiles.size(), 1u);

    // The matrix is left translated and turned half round the y axis.
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const GLfloat expected[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 3, -2, -20, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-6) << "element " << i;

    // Centre straight in front of (3, -2, -19), 2 units wide: in window
    // pixels that is w/2 * (1 + x / (19 tan 50 * 4/3)) and so on.
    const double halfHeight = 19.0 * std::tan(50.0 * M_PI / 180.0);
    const double halfWidth = halfHeight * 4.0 / 3.0;
    EXPECT_NEAR(tiles[0].centreX, 512.0 * (1.0 + 3.0 / halfWidth), 0.5);
    EXPECT_NEAR(tiles[0].centreY, 384.0 * (1.0 - 2.0 / halfHeight), 0.5);
    for (const FeedbackVertex& v : tiles[0].corner) {
        // s grows to the right and t upwards on screen: the picture is unmirrored.
        const double left = 512.0 * (1.0 + 2.0 / halfWidth),
                     right = 512.0 * (1.0 + 4.0 / halfWidth);
        const double bottom = 384.0 * (1.0 - 3.0 / halfHeight),
                     top = 384.0 * (1.0 - 1.0 / halfHeight);
        EXPECT_NEAR(v.x, v.s == 0 ? left : right, 0.5);
        EXPECT_NEAR(v.y, v.t == 0 ? bottom : top, 0.5);
        EXPECT_TRUE((v.s == 0 || v.s == 1) && (v.t == 0 || v.t == 1));
    }
}

TEST_F(TextTest, TextLineDrawsOneTileMoreThanItsLength) {
    for (const char* text :
         {"", "a", "c:\\ ", "alefest one ", "prepare yourself for the adventure :)  "}) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        bool whole = false;
        auto tiles = CaptureTiles([&] { DrawTextLine(text, -48.0f, 0.0f, -20.0f); }, &whole);
        EXPECT_TRUE(whole);
        EXPECT_EQ(tiles.size(), std::strlen(text) + 1);
    }
}

TEST_F(TextTest, TextLineSitsOnTheConsoleGrid) {
    // Column -48 is the left edge of the screen and row 22 its top line at
    // depth -20; each character moves one column (1.72 units) to the right.
    struct Case {
        float column, row;
    };
    for (Case c : {Case{-48, 22}, Case{-45, 6}, Case{-36, 0}, Case{-48, -3}, Case{10, -20}}) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << " row " << c.row);
        glLoadMatrixf(std::vector<GLfloat>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 5, 5, 1}.data());
        auto tiles = CaptureTiles([&] { DrawTextLine("abc", c.column, c.row, -20.0f); });
        ASSERT_EQ(tiles.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(ConsoleColumnOf(tiles[i]), c.column + i, 0.02) << "tile " << i;
            EXPECT_NEAR(ConsoleRowOf(tiles[i]), c.row, 0.02) << "tile " << i;
        }
    }
}

TEST_F(TextTest, TextLineIsDrawnInTheColourHandedIn) {
    struct Case {
        float r, g, b, a;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f, 1.0f},
        {0.0f, 0.1f, 0.0f, 1.0f},
        {1.0f, 1.0f, 1.0f, 1.0f},
        {0.25f, 0.5f, 0.75f, 0.5f}, // any colour, not one of a few the printer knows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour " << c.r << " " << c.g << " " << c.b);
        TextLineColour[0] = c.r;
        TextLineColour[1] = c.g;
        TextLineColour[2] = c.b;
        TextLineColour[3] = c.a;
        glColor4f(0.3f, 0.4f, 0.5f, 0.6f);
        auto tiles = CaptureTiles([] { DrawTextLine("hi !", -10.0f, 0.0f, -20.0f); });
        ASSERT_EQ(tiles.size(), 5u);
        for (const FeedbackTile& tile : tiles) {
            for (const FeedbackVertex& v : tile.corner) {
                EXPECT_NEAR(v.r, c.r, 1e-3);
                EXPECT_NEAR(v.g, c.g, 1e-3);
                EXPECT_NEAR(v.b, c.b, 1e-3);
                EXPECT_NEAR(v.a, c.a, 1e-3);
            }
        }
        // The colour is set inside the saved bracket: the caller's comes back.
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_NEAR(colour[1], 0.4f, 1e-3);
    }
}

TEST_F(TextTest, TextLineLeavesBlendingOffAndDepthWritesOnWhateverBefore) {
    for (bool blendBefore : {false, true}) {
        for (bool depthBefore : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "blend " << blendBefore << " depth writes " << depthBefore);
            blendBefore ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            glDepthMask(depthBefore ? GL_TRUE : GL_FALSE);
            glBlendFunc(GL_ONE, GL_ZERO);
            DrawTextLine("abc", 0.0f, 0.0f, -20.0f);
            GLboolean depthWrites = GL_FALSE;
            glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
            EXPECT_FALSE(glIsEnabled(GL_BLEND));
            EXPECT_TRUE(depthWrites);
            // The blend function it used is put back by the bracket.
            GLint source = 0;
            glGetIntegerv(GL_BLEND_SRC, &source);
            EXPECT_EQ(source, GL_ONE);
            EXPECT_EQ(glGetError(), GL_NO_ERROR);
        }
    }
}

// A 1 x 1 grey picture: its green value shows in the pixel under the tile.
GLuint MakeGreyTexture(unsigned char level) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const unsigned char pixel[4] = {level, level, level, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return name;
}

TEST_F(TextTest, UpperCaseLetterShowsThePictureOfTheCharacterBefore) {
    const GLuint bright = MakeGreyTexture(200), dim = MakeGreyTexture(60),
                 black = MakeGreyTexture(0);
    LetterGlyphTextures['b' - 'a'] = bright;
    LetterGlyphTextures['c' - 'a'] = dim;
    BlankGlyphTexture = black;

    // Green of the pixel at the centre of tile i of a line at column 0, row 0.
    auto greenOfTile = [](const char* text, int i, GLuint boundBefore) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindTexture(GL_TEXTURE_2D, boundBefore);
        glLoadIdentity();
        DrawTextLine(text, 0.0f, 0.0f, -20.0f);
        const double halfWidth = 55.0 * std::tan(50.0 * M_PI / 180.0) * 4.0 / 3.0;
        const int x = static_cast<int>(512.0 * (1.0 + i * 1.72 / halfWidth));
        return static_cast<int>((TestFramePixel(ReadTestFrame(), x, 384) >> 16) & 0xFF);
    };
    EXPECT_NEAR(greenOfTile("bA", 1, black), 200, 2);
    EXPECT_NEAR(greenOfTile("cA", 1, black), 60, 2);
    EXPECT_NEAR(greenOfTile("cAZ", 2, black), 60, 2);
    EXPECT_NEAR(greenOfTile("c A", 2, bright), 0, 2);
    // As the first character it shows whatever was bound before the line.
    EXPECT_NEAR(greenOfTile("Ab", 0, dim), 60, 2);
    EXPECT_NEAR(greenOfTile("Ab", 0, bright), 200, 2);
    // and the binding comes back afterwards.
    EXPECT_EQ(BoundTexture(), bright);

    GLuint names[3] = {bright, dim, black};
    glDeleteTextures(3, names);
}

// Typed lines: the console's lines one after another, as the console script
// runs them (only TypingCursor is reset between lines, TypingTick never).
TEST_F(TextTest, TypedLineRevealsOneCharacterEverySixCallsAndStopsBeforeTheLast) {
    // On call k the line shows 2 + (k - 1) / 6 characters, so the last call,
    // 6 x (n - 2), shows n - 1; a text of two is complete after one call.
    const char* texts[] = {"alefest01     ", "        ", "abc",
                           "print 3drotativecube                 ", "ab"};
    for (const char* text : texts) {
        const int n = static_cast<int>(std::strlen(text));
        SCOPED_TRACE(testing::Message() << "text of " << n);
        const int calls = 6 * (n - 2) > 0 ? 6 * (n - 2) : 1;
        for (int k = 1; k <= calls; ++k) {
            bool whole = false;
            auto tiles = CaptureTiles([&] { DrawTypedLine(text, -45.0f, 6.0f, -20.0f); }, &whole);
            ASSERT_TRUE(whole);
            const int shown = std::min(2 + (k - 1) / 6, n);
            ASSERT_EQ(static_cast<int>(tiles.size()), shown) << "call " << k;
            for (int i = 0; i < shown; ++i) {
                EXPECT_NEAR(ConsoleColumnOf(tiles[i]), -45 + i, 0.02);
                EXPECT_NEAR(ConsoleRowOf(tiles[i]), 6, 0.02);
            }
            ASSERT_EQ(TypingCursor == 1, k == calls) << "call " << k;
        }
        // The cursor step that completes a longer line also brings the
        // divider back to 0, so the next line starts in step.
        if (n > 2) {
            EXPECT_EQ(TypingTick, 0);
        }
        TypingCursor = 0;
    }
}

TEST_F(TextTest, TypedLineStaysCompleteUntilTheCallerResetsIt) {
    for (int k = 1; k <= 6; ++k)
        DrawTypedLine("abc", 0.0f, 0.0f, -20.0f);
    ASSERT_EQ(TypingCursor, 1);
    // Called on without a reset, the line shows all of itself and never
    // restarts: the cursor does not fall below 1 on its own.
    for (int k = 1; k <= 12; ++k) {
        auto tiles = CaptureTiles([] { DrawTypedLine("abc", 0.0f, 0.0f, -20.0f); });
        EXPECT_EQ(tiles.size(), 3u) << "extra call " << k;
        EXPECT_EQ(TypingCursor, 1) << "extra call " << k;
    }
}

TEST_F(TextTest, TypedLineIsAlwaysGreenAndLeavesTheRenderStateAsFound) {
    // The colours the show hands in: the console's, its dim fade and the music's.
    for (float white : {0.0f, 1.0f}) {
        for (bool blendBefore : {false, true}) {
            for (bool depthBefore : {false, true}) {
                SCOPED_TRACE(testing::Message() << "static lines' red " << white << " blend "
                                                << blendBefore << " depth writes " << depthBefore);
                SetTextLineColour(white, white == 0.0f ? 0.1f : 1.0f, white);
                TypingCursor = 0;
                blendBefore ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
                glDepthMask(depthBefore ? GL_TRUE : GL_FALSE);
                glLoadMatrixf(
                    std::vector<GLfloat>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 5, 5, 1}.data());
                auto tiles = CaptureTiles([] { DrawTypedLine("abc", 0.0f, 0.0f, -20.0f); });
                ASSERT_EQ(tiles.size(), 2u);
                for (const FeedbackTile& tile : tiles)
                    for (const FeedbackVertex& v : tile.corner) {
                        EXPECT_NEAR(v.r, 0.0f, 1e-3);
                        EXPECT_NEAR(v.g, 1.0f, 1e-3);
                        EXPECT_NEAR(v.b, 0.0f, 1e-3);
                    }
                GLboolean depthWrites = GL_FALSE;
                glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
                EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, blendBefore);
                EXPECT_EQ(depthWrites == GL_TRUE, depthBefore);
                GLfloat m[16];
                glGetFloatv(GL_MODELVIEW_MATRIX, m);
                for (int i = 0; i < 16; ++i)
                    EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << "element " << i;
            }
        }
    }
    TypingCursor = 0;
    TypingTick = 0;
}

} // namespace

namespace {

// The real picture font: a tile shows its glyph upright, and the blank adds
// nothing. Drawn close (depth -2) so a tile covers about 140 pixels.
class RealGlyphTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        LoadGlyphTextures();
    }
    void SetUp() override {
        ASSERT_NE(BlankGlyphTexture, 0u);
        SetDemoProjection();
        glEnable(GL_TEXTURE_2D);
        UseMusicInk();
    }
    void TearDown() override {
        UseConsoleInk();
        glDisable(GL_TEXTURE_2D);
    }

    struct Light {
        double total;   // sum of green over the tile
        double centreY; // where that light sits, in pixels from the tile's centre, up positive
    };
    static Light LightOf(const char* text) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawTextLine(text, 0.0f, 0.0f, -2.0f);
        TestFrame frame = ReadTestFrame();
        Light light = {0, 0};
        // The first tile is centred on the screen centre, 2 units of 4.6 tan 50.
        for (int y = 384 - 70; y < 384 + 70; ++y)
            for (int x = 512 - 50; x < 512 + 50; ++x) {
                const double g = (TestFramePixel(frame, x, y) >> 16) & 0xFF;
                light.total += g;
                light.centreY += g * (384 - y);
            }
        if (light.total > 0) light.centreY /= light.total;
        return light;
    }
};

TEST_F(RealGlyphTest, GlyphsStandUprightAndTheBlankShowsNothing) {
    EXPECT_EQ(LightOf(" ").total, 0.0);
    EXPECT_EQ(LightOf("").total, 0.0);
    const Light fullStop = LightOf(". "), apostrophe = LightOf("' "), underscore = LightOf("_ ");
    ASSERT_GT(fullStop.total, 1000.0);
    ASSERT_GT(apostrophe.total, 1000.0);
    ASSERT_GT(underscore.total, 1000.0);
    EXPECT_LT(fullStop.centreY, -5.0) << "the full stop sits low";
    EXPECT_LT(underscore.centreY, fullStop.centreY) << "the underscore sits lowest";
    EXPECT_GT(apostrophe.centreY, 15.0) << "the apostrophe sits high";
    EXPECT_GT(LightOf("m ").total, LightOf(". ").total);
}

// Lines, the scroller, a spaced title in black fog and a wobbly word drawn
// over a coloured frame with their blanks left out, and again with a stencil
// test that passes everything (which keeps the blanks in): the frames are the
// same to the bit, and so are the random numbers taken. Characters without a
// glyph after a blank show the blank's picture either way.
TEST_F(RealGlyphTest, LeavingTheBlanksOutLeavesTheFrameAsDrawingThemDoes) {
    struct Drawn {
        bool leftOut;
        TestFrame frame;
        int nextRandom;
    };
    auto draw = [](bool keepBlanks, bool plain, bool depthTest) {
        StoreGlyphsPlain = plain;
        glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // With the test on, the first line is drawn without depth writes and
        // leaves them on for the rest, which then keep their blanks.
        glDepthMask(GL_FALSE);
        if (depthTest)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        glStencilFunc(GL_ALWAYS, 0, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        if (keepBlanks) glEnable(GL_STENCIL_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        const bool leftOut = BlankTilesAddNothing();
        glBindTexture(GL_TEXTURE_2D, 0);
        DrawTextLine("  a b  c ", -10.0f, 3.0f, -4.0f);
        DrawTextLine("x Q  yz:  W", -10.0f, 0.0f, -4.0f);
        // The scroller from the same slots every time, a few of them blank.
        ResetScroller();
        ScrollerDepth = 0.0f;
        const char slots[] = "ab cd  e  fg h ij  k";
        for (int i = 0; i < ScrollerSlotCount; ++i)
            ScrollerSlots[i].character = slots[i];
        DrawScroller();
        // A new title starts close by, in thick black fog.
        std::memset(TitleTextMemo, 0, sizeof TitleTextMemo);
        const GLfloat black[4] = {0, 0, 0, 1};
        glFogfv(GL_FOG_COLOR, black);
        glFogi(GL_FOG_MODE, GL_EXP);
        DrawSpacedTitle(" a b  Q ", 5.0f, 1);
        SeedRandom(7);
        DrawWobblyWord("wa a ", 0, 0, -0.5f, 0.8f);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        ResetScroller();
        return Drawn{leftOut, ReadTestFrame(), NextRandom()};
    };
    for (auto [plain, depthTest] : {std::pair{false, false}, {true, false}, {true, true}}) {
        SCOPED_TRACE(plain ? "glyphs stored plain" : "glyphs as loaded");
        SCOPED_TRACE(depthTest ? "depth test on" : "depth test off");
        const Drawn without = draw(false, plain, depthTest);
        const Drawn with = draw(true, plain, depthTest);
        EXPECT_TRUE(without.leftOut);
        EXPECT_FALSE(with.leftOut);
        EXPECT_EQ(without.nextRandom, with.nextRandom);
        int differing = 0, lit = 0;
        const uint32_t background = TestFramePixel(with.frame, 0, 0) & 0xFFFFFF;
        for (int y = 0; y < TestFrameHeight; ++y)
            for (int x = 0; x < TestFrameWidth; ++x) {
                const uint32_t a = TestFramePixel(without.frame, x, y) & 0xFFFFFF;
                differing += a != (TestFramePixel(with.frame, x, y) & 0xFFFFFF);
                lit += a != background;
            }
        EXPECT_EQ(differing, 0);
        // The lines and the scroller light about 23,000 pixels, the title
        // 4,500 and the word 11,700.
        EXPECT_GT(lit, 36000) << "the lines, the scroller, the title and the word are drawn";
    }
    StoreGlyphsPlain = true;
    glDisable(GL_BLEND);
}

// Where the ink of a plain glyph is known, the tile is drawn over that part
// of the screen alone (the test above shows that leaves the frame as whole
// tiles do). Seen here by changing the picture's texels in place after its
// ink was measured: ink added outside the measured part then does not show.
// A tile turned out of the screen's plane is drawn whole.
TEST_F(RealGlyphTest, TilesAreDrawnOverTheInkTheirGlyphWasMeasuredWith) {
    TextureId& slot = LetterGlyphTextures['q' - 'a'];
    const TextureId saved = slot;
    auto picture = [](bool whole) {
        std::vector<unsigned char> texels(64 * 64 * 4, 0);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool ink = whole || (x >= 28 && x < 36 && y >= 28 && y < 36);
                for (int k = 0; k < 4; ++k)
                    texels[(y * 64 + x) * 4 + k] = ink || k == 3 ? 255 : 0;
            }
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texels.data());
    };
    glGenTextures(1, &slot);
    glBindTexture(GL_TEXTURE_2D, slot);
    picture(false);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    StoreGlyphsPlain = true;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    glColor4f(1, 1, 1, 1);
    ASSERT_TRUE(BlankTilesAddNothing());
    auto lit = [](bool overInk, float turn) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glLoadIdentity();
        glRotatef(turn, 0, 1, 0);
        if (overInk)
            DrawGlyphTileOverItsInk('q', 0, 0, -4);
        else
            DrawGlyphTile('q', 0, 0, -4);
        glLoadIdentity();
        const TestFrame frame = ReadTestFrame();
        int count = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                count += (TestFramePixel(frame, x, y) >> 8 & 0xFFFFFF) != 0;
        return count;
    };
    const int ink = lit(true, 0); // measures the ink
    const GLint box[4] = {3, 4, 5, 6};
    glScissor(box[0], box[1], box[2], box[3]);
    glBindTexture(GL_TEXTURE_2D, slot);
    picture(true);
    const int whole = lit(false, 0), overInk = lit(true, 0);
    // The tile covers about 210 x 210 pixels, the ink an eighth of it each
    // way, grown by the filter's reach and a pixel.
    EXPECT_GT(whole, 40000);
    EXPECT_GT(ink, 600);
    EXPECT_LT(overInk, whole / 10) << "drawn whole";
    EXPECT_GE(overInk, ink);
    EXPECT_EQ(lit(true, 20), lit(false, 20)) << "a turned tile is not drawn whole";
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    GLint after[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, after);
    EXPECT_EQ(std::vector<GLint>(after, after + 4), std::vector<GLint>(box, box + 4));
    glDeleteTextures(1, &slot);
    slot = saved;
    glDisable(GL_BLEND);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

TEST_F(RealGlyphTest, InTheMusicGlyphsClampToTheirEdgeAndLookAsWithTheBorder) {
    const char everything[] = "abcdefghijklm nopqrstuvwxyz 0123456789 #.()!?:=+-_\"'@,<>*\\/%";
    const std::vector<TextureId> glyphs = GlyphTextures();
    auto setWraps = [&](GLint wrap) {
        for (TextureId glyph : glyphs) {
            glBindTexture(GL_TEXTURE_2D, glyph);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
    };
    auto drawAll = [&] {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindTexture(GL_TEXTURE_2D, 0);
        // Three lines across the screen, near enough that a texel covers
        // several pixels and a stray edge would show.
        for (int line = 0; line < 3; ++line)
            DrawTextLine(everything + 21 * line, -10.0f, 3.0f - 3.0f * line, -4.0f);
        return ReadTestFrame();
    };
    // Drawn in the music (which stores each glyph plain), every glyph ends
    // clamped to its edge.
    setWraps(GL_CLAMP);
    drawAll();
    for (size_t i = 0; i < glyphs.size(); ++i) {
        glBindTexture(GL_TEXTURE_2D, glyphs[i]);
        GLint s = 0, t = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
        EXPECT_EQ(s, GL_CLAMP_TO_EDGE) << "glyph " << i;
        EXPECT_EQ(t, GL_CLAMP_TO_EDGE) << "glyph " << i;
    }

    // The same plain glyphs with the border (as the console draws them):
    // the tiles look the same.
    setWraps(GL_CLAMP);
    StoreGlyphsPlain = false;
    const TestFrame bordered = drawAll();
    StoreGlyphsPlain = true;
    const TestFrame edged = drawAll();
    int worst = 0, differing = 0, lit = 0;
    for (int y = 0; y < TestFrameHeight; ++y) {
        for (int x = 0; x < TestFrameWidth; ++x) {
            const uint32_t a = TestFramePixel(bordered, x, y), b = TestFramePixel(edged, x, y);
            lit += (a & 0xFFFFFF) != 0;
            for (int shift : {0, 8, 16}) {
                const int d = std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                       static_cast<int>((b >> shift) & 0xFF));
                worst = std::max(worst, d);
                differing += d > 2;
            }
        }
    }
    EXPECT_GT(lit, 20000) << "the lines are drawn";
    EXPECT_LE(worst, 8);
    EXPECT_LT(differing, 200) << "channels more than two levels apart; worst " << worst;
}

// Blank tiles are left out only where they would not have shown: the state
// the lines and the scroller are drawn in decides.
TEST_F(TextTest, BlankTilesAreLeftOutOnlyWhereTheyAddNothing) {
    auto additive = [] {
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_FOG);
        glDepthMask(GL_FALSE);
        const GLfloat black[4] = {0, 0, 0, 1};
        glFogfv(GL_FOG_COLOR, black);
    };
    struct Case {
        const char* name;
        void (*change)();
        bool leftOut;
    } cases[] = {
        {"additive, modulated", [] {}, true},
        {"texture replacing the colour",
         [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE); }, true},
        {"frame scaled by the source too", [] { glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); },
         false},
        {"blending off", [] { glDisable(GL_BLEND); }, false},
        {"texturing off", [] { glDisable(GL_TEXTURE_2D); }, false},
        {"texture as a decal", [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL); },
         false},
        {"depth test without depth writes", [] { glEnable(GL_DEPTH_TEST); }, true},
        {"depth test writing depth",
         [] {
             glEnable(GL_DEPTH_TEST);
             glDepthMask(GL_TRUE);
         },
         false},
        {"depth writes without the test", [] { glDepthMask(GL_TRUE); }, true},
        {"stencil test", [] { glEnable(GL_STENCIL_TEST); }, false},
        {"fog into black", [] { glEnable(GL_FOG); }, true},
        {"fog into a dark grey",
         [] {
             const GLfloat grey[4] = {0, 0.01f, 0, 1};
             glEnable(GL_FOG);
             glFogfv(GL_FOG_COLOR, grey);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        additive();
        c.change();
        EXPECT_EQ(BlankTilesAddNothing(), c.leftOut);
    }
    additive();
    glBindTexture(GL_TEXTURE_2D, 999);
    DrawTextLine("a b  c", -48.0f, 0.0f, -20.0f);
    EXPECT_EQ(BoundTexture(), 999u) << "the binding comes back after the line";
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// In feedback the tiles are what is asked for: all of them come, blanks too.
TEST_F(TextTest, InFeedbackEveryBlankTileComes) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    ASSERT_TRUE(BlankTilesAddNothing());
    bool whole = false;
    bool leftOut = true;
    auto tiles = CaptureTiles(
        [&] {
            leftOut = BlankTilesAddNothing();
            DrawTextLine("a b  c", -48.0f, 0.0f, -20.0f);
        },
        &whole);
    EXPECT_FALSE(leftOut);
    EXPECT_TRUE(whole);
    EXPECT_EQ(tiles.size(), 7u);
    glDisable(GL_BLEND);
}

} // namespace
