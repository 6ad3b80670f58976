#pragma once
// The show's two mode variables, kept on the main thread for the whole run.
// The frame loop, the console script and the text printer all read them.

// 1: console intro; 0: music scenes; 4: closing error screen.
extern int DemoStage;
// The console script's current step, -3 to 9.
extern int ConsoleStep;
