// The scenes drawn by the system's OpenGL 1.1 and GLU.
#undef ALEFEST_GL_GLES2
#include "platform/gl.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/gles2/side_api.h"
#include "tests/gles2/two_contexts.h"

namespace reference_side {
#include "tests/gles2/layer_scenes.inc"
} // namespace reference_side

const SideApi& ReferenceSide() {
    return reference_side::Api;
}
