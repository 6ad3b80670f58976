#include "platform/shared_context.h"

#include <SDL2/SDL.h>

#include <new>

#include "platform/gl.h"

#include "platform/sdl/video/sdl_window.h"

// SDL makes a context share with the one current on the calling thread when
// asked to, and a context needs a surface to be current on: each helper gets
// a 1 x 1 window that is never shown. Hidden windows get no input, no focus
// and no exposure, so the message queue never hears of them.

struct PlatformSharedContext {
    SDL_Window* window;
    SDL_GLContext context;
};

namespace {

bool Refused = false;

} // namespace

SharedContext CreateSharedContext() {
    if (Refused) return nullptr;
    SDL_Window* currentWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext currentContext = SDL_GL_GetCurrentContext();
    if (!currentWindow || !currentContext) return nullptr;

    SetOfferedPixelFormatAttributes();
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1,
                                          1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    // Whatever is made later shares nothing unless it asks.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    // SDL makes a new context current at once; the caller's stays current.
    SDL_GL_MakeCurrent(currentWindow, currentContext);
    if (!context) {
        if (window) SDL_DestroyWindow(window);
        return nullptr;
    }
    SharedContext shared = new (std::nothrow) PlatformSharedContext{window, context};
    if (!shared) {
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
    }
    return shared;
}

bool MakeSharedContextCurrent(SharedContext context) {
#if defined(ALEFEST_GL_GLES2)
    // The layer keeps the state of each context.
    LayerContextCurrent(context ? context->context : nullptr);
#endif
    if (!context) return SDL_GL_MakeCurrent(nullptr, nullptr) == 0;
    return SDL_GL_MakeCurrent(context->window, context->context) == 0;
}

void DeleteSharedContext(SharedContext context) {
    if (!context) return;
#if defined(ALEFEST_GL_GLES2)
    LayerContextDeleted(context->context);
#endif
    SDL_GL_DeleteContext(context->context);
    SDL_DestroyWindow(context->window);
    delete context;
}

void RefuseSharedContexts(bool refuse) {
    Refused = refuse;
}
