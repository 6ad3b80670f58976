#pragma once
// Whether the show can get an OpenGL context without a desktop: SDL's
// offscreen video driver over EGL (or the driver SDL_VIDEODRIVER names).
// Checked before any output is created, so that a machine without one gets
// one clear line instead of a recording of nothing.
#include <string>

// Chooses the offscreen driver unless SDL_VIDEODRIVER says otherwise, then
// makes and drops a small context of the demo's kind. False with the reason
// when that fails.
bool CheckOffscreenContext(std::string* why);
