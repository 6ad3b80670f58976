// OpenGL entry points of the page's WebGL context.
#include <emscripten/html5.h>

#include "platform/gl.h"

void* FindGlEntryPoint(const char* name) {
    return name ? emscripten_webgl_get_proc_address(name) : nullptr;
}
