// The state queries: answered from the layer's own state, or by the real
// context for what it knows (sizes of the frame's buffers, limits, names).
#include <GLES2/gl2.h>

#include <cstring>
#include <string>

#include "gles2/layer_state.h"

using namespace layer;

namespace {

// Answers the state getters through a single lookup. Query turns an enum into up to 16 doubles, a
// count and a Kind, reading the current context's layer state, or asking the real context for
// buffer sizes and limits. The four numeric getters call it, give GL_INVALID_ENUM when the count
// is 0 and otherwise convert the numbers to the caller's type. Kind matters to the integer getter
// alone, which scales colours and rounds the rest. LayerGetString stands apart: it passes on the
// real strings and may extend the extension list.
enum class Kind { Integer, Float, Color, Boolean };

// The value of pname as up to 16 numbers; how many in *count (0: unknown).
Kind Query(GLenum pname, double* v, int* count) {
    // The context is looked up on each call, so the answer belongs to whichever context is current
    // at that moment.
    Context& c = Current();
    const ServerState& s = c.state;
    // Stores a single number and returns Kind::Integer, so integer cases can return the call
    // directly. Cases of another kind ignore that result and return their own.
    auto one = [&](double x) {
        v[0] = x;
        *count = 1;
        return Kind::Integer;
    };
    // Generic over the array type, so the same helper serves the viewport, colours and write
    // masks. The array needs at least four elements.
    auto four = [&](const auto& a) {
        for (int i = 0; i < 4; ++i)
            v[i] = a[i];
        *count = 4;
    };
    // Copies the 16 elements in their stored order, with no transposing. This is the case that
    // sets the size of the callers' arrays.
    auto matrix = [&](const Matrix& m) {
        for (int i = 0; i < 16; ++i)
            v[i] = m.m[i];
        *count = 16;
        return Kind::Float;
    };
    // Stays null unless the second switch finds an on/off state, so the test after it can tell a
    // switch from an unknown name.
    bool* flag = nullptr;
    switch (pname) {
    case GL_VIEWPORT:
        four(s.viewport);
        return Kind::Integer;
    case GL_SCISSOR_BOX:
        four(s.scissorBox);
        return Kind::Integer;
    case GL_TEXTURE_BINDING_2D:
        return one(s.boundTexture);
    case GL_RENDER_MODE:
        // A constant, not read from the state: the answer is GL_RENDER whatever happened before.
        return one(GL_RENDER);
    case GL_MATRIX_MODE:
        return one(s.matrixMode);
    case GL_MODELVIEW_MATRIX:
        // The current matrix is the last element of its stack, so the stack must not be empty.
        // Index 0 is modelview, 1 projection and 2 texture, here and in the depths below.
        return matrix(c.stacks[0].back());
    case GL_PROJECTION_MATRIX:
        return matrix(c.stacks[1].back());
    case GL_TEXTURE_MATRIX:
        return matrix(c.stacks[2].back());
    case GL_MODELVIEW_STACK_DEPTH:
        // The size counts the current matrix too, so a stack with nothing pushed on top of its
        // first matrix reports 1.
        return one(static_cast<double>(c.stacks[0].size()));
    case GL_PROJECTION_STACK_DEPTH:
        return one(static_cast<double>(c.stacks[1].size()));
    case GL_TEXTURE_STACK_DEPTH:
        return one(static_cast<double>(c.stacks[2].size()));
    case GL_ATTRIB_STACK_DEPTH:
        return one(static_cast<double>(c.attribStack.size()));
    case GL_CLIENT_ATTRIB_STACK_DEPTH:
        return one(static_cast<double>(c.clientStack.size()));
    case GL_CURRENT_COLOR:
        four(s.color);
        return Kind::Color;
    case GL_CURRENT_TEXTURE_COORDS:
        // Two coordinates are kept in the state; the other two are filled in as 0 and 1 to give
        // the four numbers the query returns.
        v[0] = s.texCoord[0], v[1] = s.texCoord[1], v[2] = 0, v[3] = 1;
        *count = 4;
        return Kind::Float;
    case GL_CURRENT_NORMAL:
        v[0] = s.normal[0], v[1] = s.normal[1], v[2] = s.normal[2];
        *count = 3;
        return Kind::Float;
    case GL_COLOR_CLEAR_VALUE:
        four(s.clearColor);
        return Kind::Color;
    case GL_DEPTH_CLEAR_VALUE:
        one(s.clearDepth);
        return Kind::Float;
    case GL_FOG_COLOR:
        four(s.fogColor);
        return Kind::Color;
    case GL_FOG_DENSITY:
        one(s.fogDensity);
        return Kind::Float;
    case GL_FOG_START:
        one(s.fogStart);
        return Kind::Float;
    case GL_FOG_END:
        one(s.fogEnd);
        return Kind::Float;
    case GL_FOG_MODE:
        return one(s.fogMode);
    case GL_BLEND_SRC:
        return one(s.blendSrc);
    case GL_BLEND_DST:
        return one(s.blendDst);
    case GL_DEPTH_FUNC:
        return one(s.depthFunc);
    case GL_DEPTH_WRITEMASK:
        one(s.depthMask);
        return Kind::Boolean;
    case GL_COLOR_WRITEMASK:
        four(s.colorMask);
        return Kind::Boolean;
    case GL_SHADE_MODEL:
        return one(s.shadeModel);
    case GL_POINT_SIZE:
        one(s.pointSize);
        return Kind::Float;
    case GL_POLYGON_MODE:
        // One mode is stored for both faces, and the query returns a pair, front and back, so it
        // is written twice.
        v[0] = v[1] = s.polygonMode;
        *count = 2;
        return Kind::Integer;
    case GL_CULL_FACE_MODE:
        return one(s.cullFaceMode);
    case GL_PERSPECTIVE_CORRECTION_HINT:
        return one(s.perspectiveHint);
    case GL_UNPACK_ALIGNMENT:
        return one(c.pixels.unpackAlignment);
    case GL_PACK_ALIGNMENT:
        return one(c.pixels.packAlignment);
    case GL_UNPACK_ROW_LENGTH:
        return one(c.pixels.unpackRowLength);
    case GL_UNPACK_SKIP_ROWS:
        return one(c.pixels.unpackSkipRows);
    case GL_UNPACK_SKIP_PIXELS:
        return one(c.pixels.unpackSkipPixels);
    case GL_PACK_ROW_LENGTH:
        return one(c.pixels.packRowLength);
    case GL_PACK_SKIP_ROWS:
        return one(c.pixels.packSkipRows);
    case GL_PACK_SKIP_PIXELS:
        return one(c.pixels.packSkipPixels);
    // Kept for the picture code, which copies all of the unpacking to its
    // helper contexts; nothing the layer reads is ever swapped.
    case GL_UNPACK_SWAP_BYTES:
        // The comparison reduces a stored nonzero number to 1, so the integer and float getters
        // return 0 or 1 as well.
        one(c.pixels.unpackSwapBytes != 0);
        return Kind::Boolean;
    case GL_UNPACK_LSB_FIRST:
        one(c.pixels.unpackLsbFirst != 0);
        return Kind::Boolean;
    case GL_PACK_SWAP_BYTES:
        one(c.pixels.packSwapBytes != 0);
        return Kind::Boolean;
    case GL_PACK_LSB_FIRST:
        one(c.pixels.packLsbFirst != 0);
        return Kind::Boolean;
    case GL_DOUBLEBUFFER:
        one(1);
        return Kind::Boolean;
    case GL_ZOOM_X:
        one(s.zoomX);
        return Kind::Float;
    case GL_ZOOM_Y:
        one(s.zoomY);
        return Kind::Float;
    case GL_CURRENT_RASTER_POSITION:
        four(s.rasterPos);
        return Kind::Float;
    case GL_CURRENT_RASTER_POSITION_VALID:
        one(s.rasterValid);
        return Kind::Boolean;
    // What the real context knows.
    case GL_RED_BITS:
    case GL_GREEN_BITS:
    case GL_BLUE_BITS:
    case GL_ALPHA_BITS:
    case GL_DEPTH_BITS:
    case GL_STENCIL_BITS:
    case GL_MAX_TEXTURE_SIZE:
    case GL_MAX_VIEWPORT_DIMS:
    case GL_SUBPIXEL_BITS: {
        // Both elements start at 0 because most of these names write only the first, and v[1] is
        // copied below in either case.
        GLint real[2] = {0, 0};
        // Asked anew each time and not cached, since the bit depths depend on the framebuffer
        // bound at the moment.
        glGetIntegerv(pname, real);
        v[0] = real[0], v[1] = real[1];
        *count = pname == GL_MAX_VIEWPORT_DIMS ? 2 : 1;
        return Kind::Integer;
    }
    default:
        break;
    }
    // The switches.
    switch (pname) {
    case GL_TEXTURE_2D:
        flag = &c.state.texture2D;
        break;
    case GL_BLEND:
        flag = &c.state.blend;
        break;
    case GL_DEPTH_TEST:
        flag = &c.state.depthTest;
        break;
    case GL_FOG:
        flag = &c.state.fog;
        break;
    case GL_LIGHTING:
        flag = &c.state.lighting;
        break;
    case GL_LIGHT0:
        flag = &c.state.lights[0].enabled;
        break;
    case GL_LIGHT1:
        flag = &c.state.lights[1].enabled;
        break;
    case GL_CULL_FACE:
        flag = &c.state.cullFace;
        break;
    case GL_ALPHA_TEST:
        flag = &c.state.alphaTest;
        break;
    case GL_SCISSOR_TEST:
        flag = &c.state.scissorTest;
        break;
    case GL_STENCIL_TEST:
        flag = &c.state.stencilTest;
        break;
    case GL_DITHER:
        flag = &c.state.dither;
        break;
    case GL_NORMALIZE:
        flag = &c.state.normalize;
        break;
    case GL_COLOR_MATERIAL:
        flag = &c.state.colorMaterial;
        break;
    default:
        break;
    }
    // Reached for names the first switch did not answer. A null flag here means that neither
    // switch knows the name, and the count of 0 tells the getters so.
    if (flag) {
        one(*flag);
        return Kind::Boolean;
    }
    *count = 0;
    return Kind::Integer;
}

} // namespace

extern "C" {

// An unknown name records the error and leaves params untouched. Otherwise params must have room
// for as many numbers as the name yields, up to 16 for a matrix.
void LayerGetIntegerv(GLenum pname, GLint* params) {
    double v[16];
    int count = 0;
    Kind kind = Query(pname, v, &count);
    if (count == 0) return AddError(GL_INVALID_ENUM);
    for (int i = 0; i < count; ++i) {
        if (kind == Kind::Color) {
            // Colours map [0, 1] onto the whole range of an integer.
            double x = v[i] * 2147483647.0;
            // Rounds to nearest, halves away from zero, since the cast alone cuts towards zero. A
            // component of 0.5 becomes 1073741823.5 and is stored as 1073741824; 1.0 becomes
            // 2147483647.5 after the addition and is cut to 2147483647.
            params[i] = static_cast<GLint>(x < 0 ? x - 0.5 : x + 0.5);
        } else {
            double x = v[i];
            // The same rounding without the scale: 2.5 gives 3 and -2.5 gives -3. Whole numbers,
            // enums and flags come through unchanged.
            params[i] = static_cast<GLint>(x < 0 ? x - 0.5 : x + 0.5);
        }
    }
}

// Kind is ignored here: colours stay in their own range, and an integer above 2^24 may lose its
// lowest bits in the float.
void LayerGetFloatv(GLenum pname, GLfloat* params) {
    double v[16];
    int count = 0;
    Query(pname, v, &count);
    if (count == 0) return AddError(GL_INVALID_ENUM);
    for (int i = 0; i < count; ++i)
        params[i] = static_cast<float>(v[i]);
}

void LayerGetDoublev(GLenum pname, GLdouble* params) {
    double v[16];
    int count = 0;
    Query(pname, v, &count);
    if (count == 0) return AddError(GL_INVALID_ENUM);
    for (int i = 0; i < count; ++i)
        params[i] = v[i];
}

// Any nonzero number counts as true, so a fog density of 0.25 reads as GL_TRUE.
void LayerGetBooleanv(GLenum pname, GLboolean* params) {
    double v[16];
    int count = 0;
    Query(pname, v, &count);
    if (count == 0) return AddError(GL_INVALID_ENUM);
    for (int i = 0; i < count; ++i)
        params[i] = v[i] != 0 ? GL_TRUE : GL_FALSE;
}

const GLubyte* LayerGetString(GLenum name) {
    // Names other than GL_EXTENSIONS, and a null result, go back to the caller just as the real
    // context gave them.
    const GLubyte* real = glGetString(name);
    if (name != GL_EXTENSIONS || !real) return real;
    // DXT textures work on every context: where the context takes none, the
    // layer decodes them.
    thread_local std::string extensions;
    // Copied afresh on each call, so an earlier addition cannot pile up and a change of context is
    // followed. The buffer belongs to the thread, and a pointer returned before may dangle after
    // this assignment.
    extensions = reinterpret_cast<const char*>(real);
    // Added only when absent, so the name is not listed twice; the leading space separates it from
    // the last name.
    if (extensions.find("GL_EXT_texture_compression_s3tc") == std::string::npos)
        extensions += " GL_EXT_texture_compression_s3tc";
    return reinterpret_cast<const GLubyte*>(extensions.c_str());
}

} // extern "C"
