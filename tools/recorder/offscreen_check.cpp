/*
 * Probes whether SDL can give a working OpenGL context by building a tiny hidden window and
 * context, then tearing both down. On failure it returns false and puts the reason in *why; on
 * success *why is left untouched.
 */
#include "tools/recorder/offscreen_check.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <cstdlib>

bool CheckOffscreenContext(std::string* why) {
    // The show's own window code honours SDL_VIDEODRIVER, so this is all it
    // takes to draw without a desktop.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The 0 above keeps a value already in the environment, so read back the driver actually in
    // force for the messages.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *why = std::string("no OpenGL context: SDL's ") + driver +
               " video driver did not start: " + SDL_GetError();
        return false;
    }
    // Attributes are global to SDL and must be set before the window is created.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    bool ok = false;
    SDL_Window* window =
        SDL_CreateWindow("alefest-record", 0, 0, 64, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        *why = std::string("no OpenGL context: cannot make a window with SDL's ") + driver +
               " video driver: " + SDL_GetError();
    } else {
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (!context) {
            *why = std::string("no OpenGL context on SDL's ") + driver +
                   " video driver: " + SDL_GetError();
        } else {
            // Creating the context also made it current, which glGetString needs; null means no
            // usable GL.
            ok = glGetString(GL_VERSION) != nullptr;
            if (!ok)
                *why = std::string("no OpenGL context on SDL's ") + driver +
                       " video driver: it gives no GL version";
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(window);
    }
    // SDL counts subsystem starts, so this undoes only the one above.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}
