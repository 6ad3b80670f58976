#pragma once
// The show's two mode variables, kept on the main thread for the whole run.
// The frame loop and the console script read them; what the picture font
// needs of them (the colour of static lines, whether glyphs are stored
// plain) is handed to text/ whenever they change, so they are set through
// SetDemoStage and SetConsoleStep.

// The stages of the show.
constexpr int ConsoleStage = 1;     // the console intro, before the music
constexpr int MusicStage = 0;       // the music-driven scenes
constexpr int ErrorScreenStage = 4; // the closing error screen, song order 26

// ConsoleStage, MusicStage or ErrorScreenStage; starts as ConsoleStage.
extern int DemoStage;
// The console script's current step, -3 to 9.
extern int ConsoleStep;

// Set the variable and hand the picture font its ink for the new state.
void SetDemoStage(int stage);
void SetConsoleStep(int step);

// The colour static lines take in a stage and step: green in the console and
// on the error screen (dim on console step 8, while the console fades out),
// white in the music scenes.
struct TextLineInk {
    float red, green, blue, alpha;
};
TextLineInk TextLineInkFor(int stage, int step);
