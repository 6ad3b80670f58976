// Reading the frame back, and drawing pixels at the raster position.
#include <GLES2/gl2.h>

#include <cstring>
#include <vector>

#include "gles2/layer_state.h"

using namespace layer;

namespace {

// Returns how many bytes a pixel of the format takes when each component is one unsigned byte.
// Zero marks a format that LayerReadPixels can't deliver, which it turns into GL_INVALID_ENUM.
int PackComponents(GLenum format) {
    switch (format) {
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE:
    case GL_ALPHA:
    case GL_LUMINANCE:
        return 1;
    case GL_LUMINANCE_ALPHA:
        return 2;
    case GL_RGB:
        return 3;
    case GL_RGBA:
    case GL_BGRA:
        return 4;
    default:
        return 0;
    }
}

// The program that draws glDrawPixels' picture: texels as they are.
GLuint PixelProgramFor(Context& c) {
    // A reference into the context, so the glCreateProgram below stores the name there and later
    // calls return at once. Each context builds its own.
    GLuint& p = c.pixelProgram;
    if (p) return p;
    const char* vs = "attribute vec4 aPosition;\n"
                     "attribute vec2 aTexCoord;\n"
                     "varying vec2 vTexCoord;\n"
                     "void main() { gl_Position = aPosition; vTexCoord = aTexCoord; }\n";
    const char* fs = "precision mediump float;\n"
                     "varying vec2 vTexCoord;\n"
                     "uniform sampler2D uTexture;\n"
                     "void main() { gl_FragColor = texture2D(uTexture, vTexCoord); }\n";
    GLuint v = glCreateShader(GL_VERTEX_SHADER), f = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(v, 1, &vs, nullptr);
    glShaderSource(f, 1, &fs, nullptr);
    glCompileShader(v);
    glCompileShader(f);
    p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    // Locations take effect only at link time, so both are bound before glLinkProgram. They must
    // agree with the indices 0 and 2 that LayerDrawPixels gives its vertex arrays.
    glBindAttribLocation(p, 0, "aPosition");
    glBindAttribLocation(p, 2, "aTexCoord");
    glLinkProgram(p);
    // A shader attached to a program is only marked for deletion and lives until the program lets
    // go of it.
    glDeleteShader(v);
    glDeleteShader(f);
    // glUniform1i writes to the program in use, so this one has to be current first;
    // appliedProgram is then updated to match what GL really has. The early return above does
    // neither, so a caller must still select the program itself.
    glUseProgram(p);
    glUniform1i(glGetUniformLocation(p, "uTexture"), 0);
    c.appliedProgram = p;
    return p;
}

} // namespace

extern "C" {

// Reads the rectangle as RGBA into a buffer of its own, then converts and lays it out by the
// context's pack storage. A failed check records an error and leaves the caller's memory
// untouched.
void LayerReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                     void* pixels) {
    Context& c = Current();
    if (c.inBegin) return AddError(GL_INVALID_OPERATION);
    if (width < 0 || height < 0) return AddError(GL_INVALID_VALUE);
    int components = PackComponents(format);
    // GLES 2 reads colour only (no depth or stencil).
    if (format == GL_DEPTH_COMPONENT) return AddError(GL_INVALID_OPERATION);
    if (!components || type != GL_UNSIGNED_BYTE) return AddError(GL_INVALID_ENUM);
    // Vertices still waiting in the batch are not in the framebuffer yet; without this the read
    // would miss them.
    FlushBatch();
    if (width == 0 || height == 0) return;
    // What GLES 2 always reads: RGBA bytes, rows packed by 4 (no padding at
    // 4 bytes a pixel).
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const PixelStore& store = c.pixels;
    if (format == GL_RGBA && store.packRowLength == 0 && store.packSkipRows == 0 &&
        store.packSkipPixels == 0) {
        std::memcpy(pixels, rgba.data(), rgba.size());
        return;
    }
    // A pack row length of 0 means rows are as long as the rectangle is wide.
    size_t rowPixels = store.packRowLength > 0 ? store.packRowLength : width;
    size_t rowBytes = rowPixels * components;
    size_t align = static_cast<size_t>(store.packAlignment);
    // Rounds the row up to the alignment: 5 RGB pixels take 15 bytes, and with alignment 4 that
    // gives (15 + 3) / 4 * 4 = 16.
    rowBytes = (rowBytes + align - 1) / align * align;
    // Skipped rows count in padded row bytes, skipped pixels in whole pixels of the requested
    // format.
    unsigned char* to = static_cast<unsigned char*>(pixels) + store.packSkipRows * rowBytes +
                        static_cast<size_t>(store.packSkipPixels) * components;
    for (GLsizei row = 0; row < height; ++row) {
        unsigned char* out = to + row * rowBytes;
        // The source rows are tight, width * 4 bytes each, while the destination advances by
        // rowBytes; both pointers therefore restart on every row.
        const unsigned char* in = &rgba[static_cast<size_t>(row) * width * 4];
        for (GLsizei col = 0; col < width; ++col, in += 4, out += components) {
            switch (format) {
            case GL_RGBA:
                std::memcpy(out, in, 4);
                break;
            case GL_BGRA:
                out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = in[3];
                break;
            case GL_RGB:
                std::memcpy(out, in, 3);
                break;
            case GL_RED:
                out[0] = in[0];
                break;
            case GL_GREEN:
                out[0] = in[1];
                break;
            case GL_BLUE:
                out[0] = in[2];
                break;
            case GL_ALPHA:
                out[0] = in[3];
                break;
            case GL_LUMINANCE_ALPHA: {
                // Summed as int so it can pass 255 before the clamp: 200, 100 and 50 make 350,
                // stored as 255.
                int l = in[0] + in[1] + in[2];
                out[0] = static_cast<unsigned char>(l > 255 ? 255 : l);
                out[1] = in[3];
                break;
            }
            default: { // luminance: the sum of the colours, clamped, as OpenGL reads it
                int l = in[0] + in[1] + in[2];
                out[0] = static_cast<unsigned char>(l > 255 ? 255 : l);
            }
            }
        }
    }
}

// Carries the point through the modelview and projection on top of their stacks to window
// coordinates, where LayerDrawPixels starts its picture. No flush is needed, as nothing in
// DrawState comes from the raster position.
void LayerRasterPos2f(GLfloat x, GLfloat y) {
    Context& c = Current();
    if (c.inBegin) return AddError(GL_INVALID_OPERATION);
    const float object[4] = {x, y, 0, 1};
    float eye[4], clip[4];
    Transform(c.stacks[0].back(), object, eye);
    Transform(c.stacks[1].back(), eye, clip);
    ServerState& s = c.state;
    // A position outside the clip volume makes the raster position invalid:
    // glDrawPixels then draws nothing.
    s.rasterValid = clip[3] > 0 && clip[0] >= -clip[3] && clip[0] <= clip[3] &&
                    clip[1] >= -clip[3] && clip[1] <= clip[3] && clip[2] >= -clip[3] &&
                    clip[2] <= clip[3];
    // The earlier rasterPos stays in place, but it isn't used for drawing while rasterValid is
    // false.
    if (!s.rasterValid) return;
    const std::array<GLint, 4>& v = s.viewport;
    // The validity test required w above 0, so these divisions are defined. With x / w = 0.5 and a
    // viewport starting at 0 and 640 wide, the window x is (0.25 + 0.5) * 640 = 480. Depth ends up
    // in 0 to 1.
    s.rasterPos = {(clip[0] / clip[3] * 0.5f + 0.5f) * v[2] + v[0],
                   (clip[1] / clip[3] * 0.5f + 0.5f) * v[3] + v[1], clip[2] / clip[3] * 0.5f + 0.5f,
                   1};
}

void LayerDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type,
                     const void* pixels) {
    Context& c = Current();
    if (c.inBegin) return AddError(GL_INVALID_OPERATION);
    if (width < 0 || height < 0) return AddError(GL_INVALID_VALUE);
    if ((format != GL_RGBA && format != GL_RGB && format != GL_BGRA) || type != GL_UNSIGNED_BYTE)
        return AddError(GL_INVALID_ENUM);
    // Batched primitives were given before this picture, so they must reach the framebuffer before
    // it.
    FlushBatch();
    const ServerState& s = c.state;
    if (!s.rasterValid || width == 0 || height == 0) return;
    // The picture as RGBA rows, with the unpack storage applied.
    int components = format == GL_RGB ? 3 : 4;
    const PixelStore& store = c.pixels;
    size_t rowPixels = store.unpackRowLength > 0 ? store.unpackRowLength : width;
    size_t rowBytes = rowPixels * components;
    size_t align = static_cast<size_t>(store.unpackAlignment);
    rowBytes = (rowBytes + align - 1) / align * align;
    const unsigned char* from = static_cast<const unsigned char*>(pixels) +
                                store.unpackSkipRows * rowBytes +
                                static_cast<size_t>(store.unpackSkipPixels) * components;
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    for (GLsizei row = 0; row < height; ++row)
        for (GLsizei col = 0; col < width; ++col) {
            const unsigned char* in = from + row * rowBytes + static_cast<size_t>(col) * components;
            unsigned char* out = &rgba[(static_cast<size_t>(row) * width + col) * 4];
            if (format == GL_BGRA) {
                out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = in[3];
            } else {
                std::memcpy(out, in, 3);
                // RGB input has no alpha, so it becomes opaque.
                out[3] = components == 4 ? in[3] : 255;
            }
        }

    // Drawn as a quad textured with the picture, texel for zoomed pixel,
    // through the framebuffer state of now (blending, depth, masks).
    // The quad's corners are given in window coordinates over the viewport;
    // pixels are never culled.
    DrawState d;
    TakeFramebufferState(s, &d);
    // One texture per context, made on first use and given a new image and size by each call.
    if (!c.pixelTexture) glGenTextures(1, &c.pixelTexture);
    d.texture = c.pixelTexture;
    ApplyFramebufferState(c, d);
    glBindTexture(GL_TEXTURE_2D, c.pixelTexture);
    // GLES 2 samples a texture whose sides aren't powers of two only with edge clamping and a
    // filter without mipmaps. The default minifying filter expects mipmaps, and only level 0 is
    // given here.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The copy in rgba is already tight, with 4 bytes a pixel; the caller's unpack settings were
    // used up in making it.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    const std::array<GLint, 4>& v = s.viewport;
    // The pixel rectangle's corners: from the raster position, width and
    // height zoomed; the lower left pixel centre whose centre lies inside.
    float x0 = s.rasterPos[0], y0 = s.rasterPos[1];
    // A raster x of 100, a width of 64 and a zoom of 2 put the right edge at 228. A negative zoom
    // extends the picture to the left or downwards, mirroring it.
    float x1 = x0 + width * s.zoomX, y1 = y0 + height * s.zoomY;
    // These undo the viewport mapping of LayerRasterPos2f, since the vertex shader passes
    // positions through untransformed: window x 480 in a viewport 640 wide from 0 gives 0.5 again.
    auto ndcX = [&](float wx) { return (wx - v[0]) / v[2] * 2 - 1; };
    auto ndcY = [&](float wy) { return (wy - v[1]) / v[3] * 2 - 1; };
    float z = s.rasterPos[2] * 2 - 1;
    const float quad[6][4] = {{ndcX(x0), ndcY(y0), z, 1}, {ndcX(x1), ndcY(y0), z, 1},
                              {ndcX(x1), ndcY(y1), z, 1}, {ndcX(x0), ndcY(y0), z, 1},
                              {ndcX(x1), ndcY(y1), z, 1}, {ndcX(x0), ndcY(y1), z, 1}};
    // Texture row 0 is the first row of the caller's data and sits at y0, so with a positive zoom
    // the picture is built from the bottom up.
    const float st[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    GLuint program = PixelProgramFor(c);
    glUseProgram(program);
    c.appliedProgram = program;
    // With a buffer bound, the pointers below would be taken as offsets into it; quad and st are
    // arrays in client memory, read during glDrawArrays.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Arrays left enabled by an earlier draw would still be fetched through their old pointers, so
    // all four are turned off before the two needed are set.
    for (GLuint a = 0; a < 4; ++a)
        glDisableVertexAttribArray(a);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, quad);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, st);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    DrawCalls.fetch_add(1, std::memory_order_relaxed);
    // Puts back the texture that c.applied names, so that the record of the real state and the
    // actual binding agree for the next draw.
    glBindTexture(GL_TEXTURE_2D, c.applied.texture);
}

} // extern "C"
