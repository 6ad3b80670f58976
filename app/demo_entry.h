#pragma once

// The whole run: start-up, the frame loop, shutdown. Returns the exit code.
int RunDemo();

// The part of the start-up that needs the rendering context: the scenes'
// textures, their first layouts and the render state every frame starts
// from. The tunnel's path buffer it allocates is freed by the caller.
void PrepareShow();
