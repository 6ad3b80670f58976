#include "app/demo_stage.h"

#include "text/glyph_text.h"

int DemoStage = ConsoleStage;
int ConsoleStep = -3;

TextLineInk TextLineInkFor(int stage, int step) {
    if (stage == ConsoleStage || stage == ErrorScreenStage) {
        if (step == 8) return {0.0f, 0.1f, 0.0f, 1.0f};
        return {0.0f, 1.0f, 0.0f, 1.0f};
    }
    return {1.0f, 1.0f, 1.0f, 1.0f};
}

namespace {

void HandInkToText() {
    const TextLineInk ink = TextLineInkFor(DemoStage, ConsoleStep);
    TextLineColour[0] = ink.red;
    TextLineColour[1] = ink.green;
    TextLineColour[2] = ink.blue;
    TextLineColour[3] = ink.alpha;
    // From the music on, big letters (the scroller, the titles) fill much of
    // the screen: each glyph is then sampled plain, the same picture. The
    // console has time to spare, and its first frame is the one the start-up
    // hurries to, so it leaves them as they are.
    StoreGlyphsPlain = DemoStage != ConsoleStage;
}

} // namespace

void SetDemoStage(int stage) {
    DemoStage = stage;
    HandInkToText();
}

void SetConsoleStep(int step) {
    ConsoleStep = step;
    HandInkToText();
}
