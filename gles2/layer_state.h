#pragma once
// The layer's state: what each context keeps, and the texture records all
// contexts share. Only the layer's sources include this.
#include <GLES2/gl2.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "gles2/layer.h"

namespace layer {

// A 4 x 4 matrix, column after column as OpenGL keeps it.
struct Matrix {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool operator==(const Matrix&) const = default;
};
Matrix Multiply(const Matrix& a, const Matrix& b);
void Transform(const Matrix& a, const float in[4], float out[4]);
bool Invert(const Matrix& a, Matrix* inverse);

struct Light {
    std::array<float, 4> ambient{0, 0, 0, 1};
    std::array<float, 4> diffuse{0, 0, 0, 1};
    std::array<float, 4> specular{0, 0, 0, 1};
    std::array<float, 4> position{0, 0, 1, 0}; // in eye coordinates
    bool enabled = false;
};

// The state glPushAttrib saves: everything of a context that is not a
// matrix stack, a program or pixel storage.
struct ServerState {
    // current
    std::array<float, 4> color{1, 1, 1, 1};
    std::array<float, 2> texCoord{0, 0};
    std::array<float, 3> normal{0, 0, 1};
    std::array<float, 4> rasterPos{0, 0, 0, 1}; // window coordinates
    bool rasterValid = true;
    // point, polygon
    float pointSize = 1;
    bool cullFace = false;
    GLenum polygonMode = GL_FILL;
    GLenum cullFaceMode = GL_BACK;
    // lighting
    bool lighting = false;
    GLenum shadeModel = GL_SMOOTH;
    Light lights[2];
    bool colorMaterial = false;
    // fog
    bool fog = false;
    GLenum fogMode = GL_EXP;
    float fogDensity = 1, fogStart = 0, fogEnd = 1;
    std::array<float, 4> fogColor{0, 0, 0, 0};
    // depth buffer
    bool depthTest = false;
    GLenum depthFunc = GL_LESS;
    bool depthMask = true;
    float clearDepth = 1;
    // colour buffer
    bool alphaTest = false;
    bool blend = false;
    GLenum blendSrc = GL_ONE, blendDst = GL_ZERO;
    bool dither = true;
    std::array<bool, 4> colorMask{true, true, true, true};
    std::array<float, 4> clearColor{0, 0, 0, 0};
    // viewport, transform
    std::array<GLint, 4> viewport{0, 0, 0, 0};
    GLenum matrixMode = GL_MODELVIEW;
    bool normalize = false;
    // hint, pixel mode
    GLenum perspectiveHint = GL_DONT_CARE;
    float zoomX = 1, zoomY = 1;
    // texture
    bool texture2D = false;
    bool texGenS = false, texGenT = false;
    GLenum envMode = GL_MODULATE;
    GLuint boundTexture = 0;
    // scissor, stencil
    bool scissorTest = false;
    bool stencilTest = false;
    std::array<GLint, 4> scissorBox{0, 0, 0, 0};
    // smooth points and lines, never drawn but kept
    bool pointSmooth = false, lineSmooth = false, polygonSmooth = false;
};

// What GL_TEXTURE_BIT saves of the bound texture besides the binding.
struct TextureParameters {
    GLint minFilter = GL_NEAREST_MIPMAP_LINEAR, magFilter = GL_LINEAR;
    GLint wrapS = GL_REPEAT, wrapT = GL_REPEAT;
    GLint baseLevel = 0, maxLevel = 1000;
};

struct SavedAttributes {
    GLbitfield mask;
    ServerState state;
    TextureParameters boundParameters;
};

struct PixelStore {
    GLint packAlignment = 4, unpackAlignment = 4;
    GLint packRowLength = 0, packSkipRows = 0, packSkipPixels = 0;
    GLint unpackRowLength = 0, unpackSkipRows = 0, unpackSkipPixels = 0;
    GLint unpackSwapBytes = 0, unpackLsbFirst = 0, packSwapBytes = 0, packLsbFirst = 0;
};

// One vertex as the layer draws it: the position in eye coordinates (the
// modelview matrix is applied as the vertex is given, so vertices under
// different modelview matrices share a draw), colour, texture coordinate and
// eye-space normal.
struct Vertex {
    float position[4];
    float color[4];
    float texCoord[2];
    float normal[3];
};

// Which program a draw needs.
struct ProgramKey {
    bool points = false;
    bool texture = false;
    GLenum envMode = GL_MODULATE;
    bool textureAlpha = false; // the bound texture's format has alpha
    bool fog = false;
    GLenum fogMode = GL_EXP;
    bool lighting = false;
    bool light[2] = {false, false};
    bool clampToBorder = false; // GL_CLAMP wrapping on s or t
    uint32_t Bits() const;
    bool operator==(const ProgramKey&) const = default;
};

struct Program {
    GLuint program = 0;
    GLint projection = -1, pointSize = -1, viewport = -1, sampler = -1;
    GLint fogParams = -1, fogColor = -1;
    GLint lightAmbient[2] = {-1, -1}, lightDiffuse[2] = {-1, -1}, lightPosition[2] = {-1, -1};
    GLint textureSize = -1, clampS = -1, clampT = -1, clampLevels = -1, clampAlpha = -1;
};

// Everything a draw depends on: vertices given under equal draw states go
// into one draw.
struct DrawState {
    bool points = false;
    float pointSize = 1;
    ProgramKey key;
    GLuint texture = 0;
    std::array<float, 4> fog{0, 0, 0, 0}; // density, start, end
    std::array<float, 4> fogColor{0, 0, 0, 0};
    std::array<float, 4> lightAmbient[2]{}, lightDiffuse[2]{}, lightPosition[2]{};
    Matrix projection;
    bool blend = false, depthTest = false, depthMask = true, cullFace = false, scissor = false;
    GLenum blendSrc = GL_ONE, blendDst = GL_ZERO, depthFunc = GL_LESS, cullFaceMode = GL_BACK;
    std::array<bool, 4> colorMask{true, true, true, true};
    std::array<GLint, 4> viewport{0, 0, 0, 0}, scissorBox{0, 0, 0, 0};
    std::array<float, 2> textureSize{1, 1}, clamp{0, 0};
    float clampLevels = 0, clampAlpha = 0;
    bool operator==(const DrawState&) const = default;
};

struct Context {
    ServerState state;
    bool initialized = false;
    DrawState batchState;
    std::vector<SavedAttributes> attribStack;
    PixelStore pixels;
    std::vector<PixelStore> clientStack;
    std::vector<Matrix> stacks[3]{{Matrix()}, {Matrix()}, {Matrix()}};
    std::vector<GLenum> errors;
    // immediate mode
    bool inBegin = false;
    GLenum beginMode = 0;
    std::vector<Vertex> primitive; // the vertices of the quad or point being given
    // The first quad of a glBegin waits for the second or for glEnd: OpenGL
    // 1.1 cuts a lone quad along another diagonal than quads given together.
    std::vector<Vertex> firstQuad;
    int quadsGiven = 0;
    std::vector<Vertex> batch; // triangles or points waiting to be drawn
    // the modelview that lit normals were last given under, and its inverse
    Matrix normalModelview, normalInverse;
    bool normalInverseValid = false;
    bool batchPoints = false;
    // programs, one per state combination drawn with
    std::map<uint32_t, Program> programs;
    GLuint vertexBuffer = 0;
    GLuint pixelTexture = 0; // glDrawPixels' picture
    GLuint pixelProgram = 0; // and the program that draws it
    bool viewportKnown = false;
    bool s3tc = false, s3tcKnown = false;
    // the real GLES 2 state as last set, so that draws only set what changed
    DrawState applied;
    bool appliedValid = false;
    GLuint appliedProgram = 0;
};

Context& Current();
void AddError(GLenum error);

// Textures, shared by every context.
struct TextureLevel {
    GLint width = 0, height = 0;
    GLenum internalFormat = 0;
    bool compressed = false;
    std::vector<unsigned char> blocks; // the compressed bytes given
    std::vector<unsigned char> rgba;   // plain texels kept for glGetTexImage
};
struct TextureRecord {
    std::vector<TextureLevel> levels;
    TextureParameters parameters;
    bool hasAlpha = false;
    // GLES 2 samples every level: a texture limited to some of its levels
    // (GL_TEXTURE_BASE_LEVEL, GL_TEXTURE_MAX_LEVEL) is drawn from a copy of
    // those levels alone, made when first drawn so.
    GLuint view = 0;
    GLint viewBase = -1, viewMax = -1;
};
std::mutex& TextureMutex();
std::map<GLuint, TextureRecord>& Textures(); // under TextureMutex

// Sets the real texture's filters and wraps to these (GL_CLAMP as edge
// clamping; the sampler blends the border in where a draw asks for it).
// Call under TextureMutex.
void ApplyTextureParameters(GLuint name, const TextureParameters& parameters);

// How a draw can use a texture: complete (else texturing is off, as OpenGL
// does for an incomplete texture), its level 0 size, whether its format
// has alpha, and whether it wraps with GL_CLAMP.
struct TextureUse {
    bool complete = false, hasAlpha = false, clampS = false, clampT = false;
    int width = 0, height = 0;
    int levels = 0;  // the mipmap levels sampled below the first
    GLuint real = 0; // the real texture a draw binds: the texture or its view
};
TextureUse UseOfTexture(GLuint name);

// The framebuffer part of the draw state, from the state of now.
void TakeFramebufferState(const ServerState& s, DrawState* d);
// Sets the real context's state to the draw state's, what differs.
void ApplyFramebufferState(Context& c, const DrawState& d);

// Draws what is waiting; every call that changes what a draw depends on
// calls it first.
void FlushBatch();

// DXT blocks decoded to RGBA texels, width x height of them.
std::vector<unsigned char> DecodeDxt(GLenum format, int width, int height,
                                     const unsigned char* blocks, size_t size);

extern std::atomic<uint64_t> DrawCalls;

} // namespace layer
