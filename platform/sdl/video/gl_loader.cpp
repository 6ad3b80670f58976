// OpenGL entry points through SDL's loader: glXGetProcAddress or
// eglGetProcAddress, whichever the window's context was made with.
#include <SDL2/SDL.h>

#include "platform/gl.h"

void* FindGlEntryPoint(const char* name) {
    return name ? SDL_GL_GetProcAddress(name) : nullptr;
}
