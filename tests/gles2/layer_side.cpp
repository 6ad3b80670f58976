// The same scenes drawn through the OpenGL ES 2 layer: the GL 1.1 and GLU
// names below resolve to the layer's routines.
#ifndef ALEFEST_GL_GLES2
#define ALEFEST_GL_GLES2
#endif
#include "platform/gl.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/gles2/side_api.h"
#include "tests/gles2/two_contexts.h"

namespace layer_side {
#include "tests/gles2/layer_scenes.inc"
} // namespace layer_side

const SideApi& LayerSide() {
    return layer_side::Api;
}
