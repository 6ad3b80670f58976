#include "app/console_script.h"

#include "platform/gl.h"

#include "app/plain_pictures.h"
#include "assets/embedded.h"
#include "player/interface.h"
#include "scenes/point_field.h"
#include "app/demo_stage.h"
#include "text/glyph_text.h"
#include "text/typed_text.h"

namespace {

struct ConsoleLine {
    float column;
    float row;
    const char* text;
};

struct ConsoleScriptStep {
    const ConsoleLine* const* staticLines; // drawn in this order
    int staticLineCount;
    ConsoleLine typedLine;
};

// Every console line stands at this depth; the grid puts column -48 at the
// left edge of the screen and row 22 at its top.
constexpr float ConsoleDepth = -20.0f;

// The static line sets. Trailing blanks are part of the texts: the prompt
// lines of different lengths cover the typed lines they follow.
constexpr ConsoleLine H1{-48, 22, "microfaust windows 11 rev 8 sp7 "};
constexpr ConsoleLine H2{-48, 21, "(c) copyright 1807-1985 microfaust corp. "};
constexpr ConsoleLine P{-48, 19, "c:\\ "};
constexpr ConsoleLine D{-48, 19, "c:\\dir *.exe "};
constexpr ConsoleLine L1{-48, 17, "volume in drive is hugeasmyarm "};
constexpr ConsoleLine L2{-48, 16, "volume serial number is f012-ef42 "};
constexpr ConsoleLine L3{-48, 14, "directory of c:\\ "};
constexpr ConsoleLine L4{-48, 12, "sexygirl.exe "};
constexpr ConsoleLine L5{-48, 11, "easymoney.exe "};
constexpr ConsoleLine L6{-48, 10, "alefest01.exe "};
constexpr ConsoleLine L7{-48, 8, "              3 files 4, 548 bytes "};
constexpr ConsoleLine L8{-48, 6, "c:\\ "};
constexpr ConsoleLine E1{-45, 6, "alefest01 "};
constexpr ConsoleLine E2{-45, 4,
                         "'alefest01' is not recognized as an internal or external command, "};
constexpr ConsoleLine E3{-48, 3, "operable program or batch file. "};
constexpr ConsoleLine C4{-48, 1, "c:\\            "};
constexpr ConsoleLine C5{-48, 1, "c:\\             "};
constexpr ConsoleLine C6{-48, 1, "c:\\              "};
constexpr ConsoleLine R{-45, 1, "run alefest01.exe   "};
constexpr ConsoleLine K6{-45, 0, "depacking "};
constexpr ConsoleLine K7{-45, 0, "depacking..10%..20%..30%..40%..50%..60%..70%..80%..90%..100% "};
constexpr ConsoleLine Q7{-48, -2, "prepare yourself for the adventure :) "};
constexpr ConsoleLine Q8{-48, -2, "prepare yourself for the adventure :)  "};
constexpr ConsoleLine M1{-48, 22, "microsoft windows 11 rev 8 sp7 "};
constexpr ConsoleLine M2{-48, 21, "(c) copyright 1807-1985 microsoft corp. "};

constexpr const ConsoleLine* PromptScreen[] = {&H1, &H2, &P};
constexpr const ConsoleLine* DirectoryScreen[] = {&H1, &H2, &D,  &L1, &L2, &L3,
                                                  &L4, &L5, &L6, &L7, &L8};
constexpr const ConsoleLine* ErrorScreen4[] = {&H1, &H2, &D,  &L1, &L2, &L3, &L4, &L5,
                                               &L6, &L7, &L8, &E1, &E2, &E3, &C4};
constexpr const ConsoleLine* ErrorScreen5[] = {&H1, &H2, &D,  &L1, &L2, &L3, &L4, &L5,
                                               &L6, &L7, &L8, &E1, &E2, &E3, &C5};
constexpr const ConsoleLine* RunScreen6[] = {&H1, &H2, &D,  &L1, &L2, &L3, &L4, &L5, &L6,
                                             &L7, &L8, &E1, &E2, &E3, &C6, &R,  &K6};
constexpr const ConsoleLine* RunScreen7[] = {&H1, &H2, &D,  &L1, &L2, &L3, &L4, &L5, &L6,
                                             &L7, &L8, &E1, &E2, &E3, &C6, &R,  &K7, &Q7};
constexpr const ConsoleLine* FadeScreen8[] = {&M1, &M2, &D,  &L1, &L2, &L3, &L4, &L5, &L6,
                                              &L7, &L8, &E1, &E2, &E3, &C6, &R,  &K7, &Q8};

template <int N>
constexpr ConsoleScriptStep MakeStep(const ConsoleLine* const (&lines)[N], ConsoleLine typed) {
    return ConsoleScriptStep{lines, N, typed};
}

// Steps -3 to 8. The typed texts of blanks are pauses (the blank tile is black);
// a finished command reappears as a static line of the next step, except where
// a pause follows it.
constexpr ConsoleScriptStep ConsoleScript[] = {
    MakeStep(PromptScreen, {-45, 19, "print 3drotativecube                 "}),
    MakeStep(PromptScreen, {-45, 19, "            "}),
    MakeStep(PromptScreen, {-45, 19, "follow the white rabb   "}),
    MakeStep(PromptScreen, {-45, 18, "            "}),
    MakeStep(PromptScreen, {-45, 19, "dir *.exe   "}),
    MakeStep(DirectoryScreen, {-45, 6, "        "}),
    MakeStep(DirectoryScreen, {-45, 6, "alefest01     "}),
    MakeStep(ErrorScreen4, {-48, 0, "      "}),
    MakeStep(ErrorScreen5, {-45, 1, "run alefest01.exe   "}),
    MakeStep(RunScreen6, {-36, 0, "..10%..20%..30%..40%..50%..60%..70%..80%..90%..100% "}),
    MakeStep(RunScreen7, {-48, -3, "      "}),
    MakeStep(FadeScreen8, {-48, -3, "        "}),
};
constexpr int FirstConsoleStep = -3;
constexpr int ConsoleStepCount = sizeof ConsoleScript / sizeof ConsoleScript[0];
static_assert(ConsoleStepCount == 12);

// The step table, steps -3 to 8 (step 9 shows nothing); nullptr outside it.
const ConsoleScriptStep* FindConsoleScriptStep(int step) {
    const int index = step - FirstConsoleStep;
    if (index < 0 || index >= ConsoleStepCount) return nullptr;
    return &ConsoleScript[index];
}

int ConsoleFramesDrawn = 0;

} // namespace

void RunConsoleScript() {
    // Before anything of the frame is drawn: the opening's sky, once its
    // picture is plain, is drawn, kept and cleared away.
    if (ConsoleFramesDrawn > 0) {
        KeepSkyAhead();
        WarmUpOpeningAhead();
    }
    // Dark green, seen from the next frame's clear on.
    glClearColor(0.0f, 0.1f, 0.0f, 0.0f);

    if (ConsoleStep == 9) {
        // The field is fast-forwarded so the opening starts with its points
        // spread over their whole journey.
        DrawPointField(FastForward);
        // The hand-over to the music-driven scenes. The result is not looked
        // at: without music the show still runs, its schedule simply stays
        // at the start of the song.
        PlayModule(ModuleImage, ModuleImageSize, SourceMemory);
        SetDemoStage(MusicStage);
        glClearColor(0.1f, 0.0f, 0.1f, 0.9f);
    }

    // A step reached in this frame is first drawn in the next one, so every
    // frame shows exactly one step and the completing frame still shows its own.
    if (const ConsoleScriptStep* current = FindConsoleScriptStep(ConsoleStep)) {
        for (int i = 0; i < current->staticLineCount; ++i) {
            const ConsoleLine& line = *current->staticLines[i];
            DrawTextLine(line.text, line.column, line.row, ConsoleDepth);
        }
        const ConsoleLine& typed = current->typedLine;
        DrawTypedLine(typed.text, typed.column, typed.row, ConsoleDepth);
        if (TypingCursor == 1) {
            SetConsoleStep(ConsoleStep + 1);
            TypingCursor = 0;
        }
        // The console has time to spare for the scenes' plain pictures, but
        // not its first frame, which the start-up hurries to.
        if (ConsoleFramesDrawn++ > 0) StorePicturesPlainAhead();
    }
}
