#pragma once
// The main thread's loop after start-up: each pass either handles one window
// message or draws, flushes, swaps and paces one frame.
#include "platform/render_context.h"
#include "platform/window.h"

// Set by a quit message or by the timeline when the song reaches its end;
// the loop stops at the top of the next pass.
extern int QuitFlag;

// The render state every drawing routine starts from: additive blending by
// source alpha, the one projection of the run, texturing on, no depth writes,
// and the show's first clear colour.
void SetStartupRenderState();

// Prints every queued OpenGL error as "OpenGL Error @ <location>: <code>" on
// standard output, all on one line (the format has no line end).
void PrintRenderingErrors(const char* location);

// Runs passes until QuitFlag is set and returns the last message taken; its
// wParam is the program's exit code (all zero when no message was ever taken).
// Without a device context the frames are drawn but never swapped or timed.
WindowMessage RunFrameLoop(DeviceContext deviceContext);

// Places in the pass where a test or a recorder may watch; the show sets none.
struct FrameLoopWatch {
    void (*firstPass)();  // with the once-only reset of the first pass
    void (*drawnFrame)(); // on a drawn frame, after the scene work, before the flush
};
extern FrameLoopWatch FrameLoopWatchers;
