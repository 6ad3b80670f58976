// Immediate mode: vertices kept in eye coordinates and drawn together, with
// a program made for the fixed-function state of the draw.
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "gles2/layer_state.h"

namespace layer {

namespace {

// Turns immediate-mode calls into batched GLES 2 draws. AddVertex moves each vertex to eye space
// and collects points or quads, QueuePrimitive adds a finished one to the context's batch, and
// FlushBatch draws the batch in a single call. A batch holds one DrawState, so a primitive given
// under a different state flushes the earlier ones first. ProgramFor builds and caches a shader
// program for each combination of features, and ApplyFramebufferState sends the driver only what
// has changed. Clearing, flushing and finishing draw the batch before they act, which keeps the
// order of the calls.
enum Attribute : GLuint { PositionAttribute, ColorAttribute, TexCoordAttribute, NormalAttribute };

// The material is never set: OpenGL's initial one, lit by the scene's
// initial ambient light.
constexpr float MaterialAmbient = 0.2f, MaterialDiffuse = 0.8f, SceneAmbient = 0.2f;

// Writes the shader for one key. Positions arrive in eye coordinates, so the projection is the
// only matrix, and fog and lighting can use aPosition directly.
std::string VertexSource(const ProgramKey& key) {
    std::string s = "attribute vec4 aPosition;\n"
                    "attribute vec4 aColor;\n"
                    "attribute vec2 aTexCoord;\n"
                    "attribute vec3 aNormal;\n"
                    "uniform mat4 uProjection;\n"
                    "uniform float uPointSize;\n"
                    "uniform vec4 uViewport;\n"
                    "varying vec4 vColor;\n"
                    "varying vec2 vTexCoord;\n"
                    "varying float vFogDistance;\n";
    // Declared only for lit programs; in others the lookup of these names gives -1, which
    // FlushBatch tests for.
    if (key.lighting)
        s += "uniform vec4 uLightAmbient[2];\n"
             "uniform vec4 uLightDiffuse[2];\n"
             "uniform vec4 uLightPosition[2];\n";
    s += "void main() {\n"
         "  gl_Position = uProjection * aPosition;\n"
         "  vTexCoord = aTexCoord;\n"
         "  vFogDistance = abs(aPosition.z / aPosition.w);\n";
    // For size 1 and a window x of exactly 10, snapped is just over 10 and the centre becomes
    // 10.5, the middle of pixel 10. For size 2, odd is 0.5: x = 10.3 gives 10 and x = 10.6 gives
    // 11, the nearest corners. The result is multiplied by w again because the hardware divides by
    // it, and points with w of zero or less are left to clipping.
    if (key.points)
        // The desktop OpenGL centres a point of odd size on the middle of
        // the pixel its window position falls in, and one of even size on
        // the nearest pixel corner; OpenGL ES centres it on the position
        // itself. They cover the same pixels except where the position lies
        // on a pixel's edge, which is where a turn that nearly swaps the
        // axes puts a whole plane of points. Mesa's desktop rasteriser also
        // snaps the position to 1/256 of a pixel first, a half step going
        // up in x and down in y (it counts rows from the top). So the point
        // is moved to the centre the desktop OpenGL takes, where it covers
        // the same pixels with no edge left to round.
        s +=
            "  gl_PointSize = uPointSize;\n"
            "  if (gl_Position.w > 0.0) {\n"
            "    vec2 extent = uViewport.zw * 0.5;\n"
            "    vec2 window = gl_Position.xy / gl_Position.w * extent + (uViewport.xy + extent);\n"
            "    vec2 odd = vec2(mod(uPointSize, 2.0) == 1.0 ? 0.0 : 0.5);\n"
            "    vec2 snapped = window + odd + 1.0 / 512.0;\n"
            "    vec2 centre = vec2(floor(snapped.x), ceil(snapped.y) - 1.0) + 0.5 - odd;\n"
            "    gl_Position.xy = (centre - (uViewport.xy + extent)) / extent * gl_Position.w;\n"
            "  }\n";
    if (key.lighting) {
        // The longest text put in here, the one with the diffuse term, comes to about 150
        // characters. snprintf would cut a longer one, so a change to the strings has to be
        // measured against this size.
        char line[160];
        // Nine significant digits are enough to bring a float back exactly. The start value is 0.2
        // * 0.2, about 0.04, which a surface gets with every light off.
        std::snprintf(line, sizeof line, "  vec3 lit = vec3(%.9g);\n",
                      static_cast<double>(SceneAmbient * MaterialAmbient));
        s += line;
        for (int i = 0; i < 2; ++i) {
            // A light that is off has no code at all, which is why each light has a bit in the
            // program key.
            if (!key.light[i]) continue;
            // Braces around each light's code let both use the same variable names. A position
            // with w = 0 is a direction, any other a point from which the vertex is subtracted,
            // both in eye coordinates.
            std::snprintf(line, sizeof line,
                          "  {\n"
                          "    vec4 p = uLightPosition[%d];\n"
                          "    vec3 toLight = p.w == 0.0 ? p.xyz : p.xyz / p.w - aPosition.xyz / "
                          "aPosition.w;\n",
                          i);
            s += line;
            // A surface turned away gets no diffuse part, not a negative one. Facing a light of
            // diffuse 1 and ambient 0, d is 1 and the sum is 0.04 + 0.8 = 0.84.
            std::snprintf(
                line, sizeof line,
                "    float d = max(dot(aNormal, normalize(toLight)), 0.0);\n"
                "    lit += uLightAmbient[%d].rgb * %.9g + uLightDiffuse[%d].rgb * (%.9g * d);\n"
                "  }\n",
                i, static_cast<double>(MaterialAmbient), i, static_cast<double>(MaterialDiffuse));
            s += line;
        }
        // With lighting on, aColor is not read, so the current colour has no effect and alpha is
        // 1.
        s += "  vColor = vec4(clamp(lit, 0.0, 1.0), 1.0);\n";
    } else {
        s += "  vColor = aColor;\n";
    }
    s += "}\n";
    return s;
}

// Builds the colour in a fixed order: vertex colour, then texture, then fog. The steps a key does
// not ask for are left out of the source.
std::string FragmentSource(const ProgramKey& key) {
    std::string s = "#ifdef GL_OES_standard_derivatives\n"
                    "#extension GL_OES_standard_derivatives : enable\n"
                    "#endif\n"
                    "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
                    "precision highp float;\n"
                    "#else\n"
                    "precision mediump float;\n"
                    "#endif\n"
                    "varying vec4 vColor;\n"
                    "varying vec2 vTexCoord;\n"
                    "varying float vFogDistance;\n"
                    "uniform sampler2D uTexture;\n"
                    "uniform vec2 uTextureSize;\n"
                    "uniform vec2 uClamp;\n"
                    "uniform float uClampLevels;\n"
                    "uniform float uClampAlpha;\n"
                    "uniform vec4 uFog;\n"
                    "uniform vec4 uFogColor;\n"
                    "void main() {\n"
                    "  vec4 color = vColor;\n";
    if (key.texture) {
        s += "  vec4 texel = texture2D(uTexture, vTexCoord);\n";
        // On a picture 8 texels wide, s = 0 gives inside.x = 0.5, half border, and s = 1/16, the
        // middle of the first texel, gives 0.5 + 0.5 = 1, no border. uClamp sets the factor back
        // to 1 for a direction that is not clamped.
        if (key.clampToBorder)
            // Clamping to the (black, transparent) border: near an edge the
            // linear filter takes part of its weight from the border.
            // The border's part depends on the size of the levels sampled:
            // on a minified picture it is that of the two levels the
            // level of detail falls between, mixed as the levels are.
            s += "  vec2 st = clamp(vTexCoord, 0.0, 1.0);\n"
                 "  vec2 size = uTextureSize;\n"
                 "  float next = 0.0;\n"
                 "#ifdef GL_OES_standard_derivatives\n"
                 "  if (uClampLevels > 0.0) {\n"
                 "    vec2 t = vTexCoord * uTextureSize;\n"
                 "    float rho = max(length(dFdx(t)), length(dFdy(t)));\n"
                 "    float lod = clamp(log2(max(rho, 1e-6)), 0.0, uClampLevels);\n"
                 "    float level = floor(lod);\n"
                 "    next = level < uClampLevels ? lod - level : 0.0;\n"
                 "    size = max(uTextureSize / exp2(level), vec2(1.0));\n"
                 "  }\n"
                 "#endif\n"
                 "  vec2 inside = clamp(0.5 + min(st, 1.0 - st) * size, 0.0, 1.0);\n"
                 "  vec2 below = clamp(0.5 + min(st, 1.0 - st) * max(size * 0.5, vec2(1.0)), 0.0, "
                 "1.0);\n"
                 "  inside = mix(vec2(1.0), inside, uClamp);\n"
                 "  below = mix(vec2(1.0), below, uClamp);\n"
                 "  float kept = mix(inside.x * inside.y, below.x * below.y, next);\n"
                 // A picture without alpha has an opaque border.
                 "  texel *= vec4(vec3(kept), mix(1.0, kept, uClampAlpha));\n";
        // Without texture alpha the vertex alpha is kept in both replace and decal. Modulate needs
        // no such split, since a picture without alpha samples as alpha 1.
        if (key.envMode == GL_REPLACE)
            s += key.textureAlpha ? "  color = texel;\n" : "  color = vec4(texel.rgb, color.a);\n";
        else if (key.envMode == GL_DECAL)
            s += key.textureAlpha ? "  color = vec4(mix(color.rgb, texel.rgb, texel.a), color.a);\n"
                                  : "  color = vec4(texel.rgb, color.a);\n";
        else
            s += "  color *= texel;\n";
    }
    // f is the share of the fragment's own colour. uFog holds density, start and end in that
    // order: with start 10, end 50 and distance 20, linear fog gives (50 - 20) / 40 = 0.75. Alpha
    // is left out of the mix.
    if (key.fog) {
        if (key.fogMode == GL_LINEAR)
            s += "  float f = (uFog.z - vFogDistance) / (uFog.z - uFog.y);\n";
        else if (key.fogMode == GL_EXP2)
            s += "  float f = exp(-(uFog.x * vFogDistance) * (uFog.x * vFogDistance));\n";
        else
            s += "  float f = exp(-uFog.x * vFogDistance);\n";
        s += "  color.rgb = mix(uFogColor.rgb, color.rgb, clamp(f, 0.0, 1.0));\n";
    }
    s += "  gl_FragColor = color;\n"
         "}\n";
    return s;
}

// A failure is printed with the source and the shader is returned all the same, so the caller can
// attach and delete it in one way; the link then fails too.
GLuint Compile(GLenum type, const std::string& source) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = "";
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "OpenGL ES 2 layer: shader does not compile: %s\n%s", log, text);
    }
    return shader;
}

// Gives the program for a key, building it at its first use in this context. A new program is also
// left in use, with appliedProgram set to match, so callers can compare against that field.
Program& ProgramFor(Context& c, const ProgramKey& key) {
    uint32_t bits = key.Bits();
    auto it = c.programs.find(bits);
    if (it != c.programs.end()) return it->second;
    Program p;
    GLuint vs = Compile(GL_VERTEX_SHADER, VertexSource(key));
    GLuint fs = Compile(GL_FRAGMENT_SHADER, FragmentSource(key));
    p.program = glCreateProgram();
    glAttachShader(p.program, vs);
    glAttachShader(p.program, fs);
    // Locations take effect at the link, so they have to be bound before it. Fixed ones let
    // FlushBatch set up the arrays in the same way for every program.
    glBindAttribLocation(p.program, PositionAttribute, "aPosition");
    glBindAttribLocation(p.program, ColorAttribute, "aColor");
    glBindAttribLocation(p.program, TexCoordAttribute, "aTexCoord");
    glBindAttribLocation(p.program, NormalAttribute, "aNormal");
    glLinkProgram(p.program);
    // The shaders are only marked here and live on as long as the program they are attached to.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(p.program, GL_LINK_STATUS, &ok);
    // The program goes into the cache even so, which keeps the message to once per key instead of
    // once per draw.
    if (!ok) {
        char log[1024] = "";
        glGetProgramInfoLog(p.program, sizeof log, nullptr, log);
        std::fprintf(stderr, "OpenGL ES 2 layer: program does not link: %s\n", log);
    }
    // A uniform that the key's source does not use has location -1, and the flush skips it.
    p.projection = glGetUniformLocation(p.program, "uProjection");
    p.pointSize = glGetUniformLocation(p.program, "uPointSize");
    p.viewport = glGetUniformLocation(p.program, "uViewport");
    p.sampler = glGetUniformLocation(p.program, "uTexture");
    p.fogParams = glGetUniformLocation(p.program, "uFog");
    p.fogColor = glGetUniformLocation(p.program, "uFogColor");
    p.textureSize = glGetUniformLocation(p.program, "uTextureSize");
    p.clampS = glGetUniformLocation(p.program, "uClamp");
    p.clampLevels = glGetUniformLocation(p.program, "uClampLevels");
    p.clampAlpha = glGetUniformLocation(p.program, "uClampAlpha");
    // The name of an array stands for its first element; uploading two values from there fills
    // both lights.
    p.lightAmbient[0] = glGetUniformLocation(p.program, "uLightAmbient");
    p.lightDiffuse[0] = glGetUniformLocation(p.program, "uLightDiffuse");
    p.lightPosition[0] = glGetUniformLocation(p.program, "uLightPosition");
    // glUniform1i writes to the program in use, so this has to come first. The sampler stays on
    // unit 0 for good and is not set again by the flush.
    glUseProgram(p.program);
    if (p.sampler >= 0) glUniform1i(p.sampler, 0);
    c.appliedProgram = p.program;
    return c.programs.emplace(bits, p).first->second;
}

// The draw state of what is given now.
DrawState StateNow(Context& c, bool points) {
    const ServerState& s = c.state;
    // Fields skipped by the branches below keep their defaults. Two draws that differ only in
    // something neither uses therefore compare equal and share a batch.
    DrawState d;
    d.points = points;
    // Sizes below the smallest are drawn at the smallest; sizes are whole pixels.
    d.pointSize = points ? std::max(1.0f, std::floor(s.pointSize + 0.5f)) : 1.0f;
    d.key.points = points;
    // A texture that is bound but not complete is treated like no texture: the primitive is drawn
    // in its plain colour. This counts on a default TextureUse not being complete.
    TextureUse use = s.texture2D ? UseOfTexture(s.boundTexture) : TextureUse();
    d.key.texture = use.complete;
    if (use.complete) {
        d.texture = use.real;
        d.key.envMode = s.envMode;
        // Left false for modulate, whose shader does not ask, so that pictures with and without
        // alpha share one program there.
        d.key.textureAlpha = (s.envMode != GL_MODULATE) && use.hasAlpha;
        d.key.clampToBorder = use.clampS || use.clampT;
        if (d.key.clampToBorder) {
            d.textureSize = {static_cast<float>(use.width), static_cast<float>(use.height)};
            // A 1 marks each direction that clamps. One program serves both directions, as the
            // choice is made by this uniform and not by the key.
            d.clamp = {use.clampS ? 1.0f : 0.0f, use.clampT ? 1.0f : 0.0f};
            d.clampLevels = static_cast<float>(use.levels);
            d.clampAlpha = use.hasAlpha ? 1.0f : 0.0f;
        }
    }
    d.key.fog = s.fog;
    if (s.fog) {
        d.key.fogMode = s.fogMode;
        // The order is the one the fragment shader reads: x density, y start, z end.
        d.fog = {s.fogDensity, s.fogStart, s.fogEnd, 0};
        d.fogColor = s.fogColor;
    }
    d.key.lighting = s.lighting;
    if (s.lighting)
        for (int i = 0; i < 2; ++i) {
            d.key.light[i] = s.lights[i].enabled;
            // The values of a light that is off stay at their defaults, so changing them does not
            // split a batch.
            if (!s.lights[i].enabled) continue;
            d.lightAmbient[i] = s.lights[i].ambient;
            d.lightDiffuse[i] = s.lights[i].diffuse;
            d.lightPosition[i] = s.lights[i].position;
        }
    // Copied, so that a projection loaded later does not affect what is already queued.
    d.projection = c.stacks[1].back();
    TakeFramebufferState(s, &d);
    d.cullFace = s.cullFace;
    if (s.cullFace) d.cullFaceMode = s.cullFaceMode;
    return d;
}

void SetSwitch(GLenum cap, bool on) {
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

} // namespace

// Blending, depth, masks, scissor and viewport as they are now; what is
// switched off keeps its defaults, so that draws under it compare equal.
void TakeFramebufferState(const ServerState& s, DrawState* d) {
    d->blend = s.blend;
    // Changing the blend factors while blending is off leaves the result the same, and the batch
    // goes on.
    if (s.blend) {
        d->blendSrc = s.blendSrc;
        d->blendDst = s.blendDst;
    }
    d->depthTest = s.depthTest;
    if (s.depthTest) d->depthFunc = s.depthFunc;
    d->depthMask = s.depthMask;
    d->scissor = s.scissorTest;
    if (s.scissorTest) d->scissorBox = s.scissorBox;
    d->colorMask = s.colorMask;
    d->viewport = s.viewport;
}

// Sets the real context's state to d, only what differs from the last.
void ApplyFramebufferState(Context& c, const DrawState& d) {
    // Holds what the real context was last given; `all` ignores it the first time, when nothing is
    // known about the driver's state.
    DrawState& a = c.applied;
    bool all = !c.appliedValid;
    if (all || a.blend != d.blend) SetSwitch(GL_BLEND, d.blend);
    if (all || a.blendSrc != d.blendSrc || a.blendDst != d.blendDst)
        glBlendFunc(d.blendSrc, d.blendDst);
    if (all || a.depthTest != d.depthTest) SetSwitch(GL_DEPTH_TEST, d.depthTest);
    if (all || a.depthFunc != d.depthFunc) glDepthFunc(d.depthFunc);
    if (all || a.depthMask != d.depthMask) glDepthMask(d.depthMask);
    if (all || a.cullFace != d.cullFace) SetSwitch(GL_CULL_FACE, d.cullFace);
    if (all || a.cullFaceMode != d.cullFaceMode) glCullFace(d.cullFaceMode);
    if (all || a.scissor != d.scissor) SetSwitch(GL_SCISSOR_TEST, d.scissor);
    if (all || a.scissorBox != d.scissorBox)
        glScissor(d.scissorBox[0], d.scissorBox[1], d.scissorBox[2], d.scissorBox[3]);
    if (all || a.colorMask != d.colorMask)
        glColorMask(d.colorMask[0], d.colorMask[1], d.colorMask[2], d.colorMask[3]);
    if (all || a.viewport != d.viewport)
        glViewport(d.viewport[0], d.viewport[1], d.viewport[2], d.viewport[3]);
    if (all || a.texture != d.texture) glBindTexture(GL_TEXTURE_2D, d.texture);
    if (all) {
        // What the layer never changes: the state OpenGL 1.1 starts with.
        glDisable(GL_DITHER);
        glActiveTexture(GL_TEXTURE0);
    }
    // From here on the record is trusted in place of asking the driver. Code that changes any of
    // this state directly has to update the record or clear appliedValid, or a needed call would
    // be left out.
    a = d;
    c.appliedValid = true;
}

// Draws everything queued under the one state kept in batchState, not under the current state,
// which may have moved on. An empty batch costs nothing and sends nothing.
void FlushBatch() {
    Context& c = Current();
    if (c.batch.empty()) return;
    const DrawState& d = c.batchState;
    ApplyFramebufferState(c, d);
    // A program built by this call is already in use and recorded, in which case the test below
    // finds nothing to do.
    Program& p = ProgramFor(c, d.key);
    if (c.appliedProgram != p.program) {
        glUseProgram(p.program);
        c.appliedProgram = p.program;
    }
    // Uniforms are sent at every flush, because each program keeps its own values and may have
    // last been used under another state.
    glUniformMatrix4fv(p.projection, 1, GL_FALSE, d.projection.m.data());
    if (p.pointSize >= 0) glUniform1f(p.pointSize, d.pointSize);
    if (p.viewport >= 0)
        glUniform4f(p.viewport, static_cast<float>(d.viewport[0]),
                    static_cast<float>(d.viewport[1]), static_cast<float>(d.viewport[2]),
                    static_cast<float>(d.viewport[3]));
    if (p.fogParams >= 0) glUniform4fv(p.fogParams, 1, d.fog.data());
    if (p.fogColor >= 0) glUniform4fv(p.fogColor, 1, d.fogColor.data());
    if (p.textureSize >= 0) glUniform2fv(p.textureSize, 1, d.textureSize.data());
    if (p.clampS >= 0) glUniform2fv(p.clampS, 1, d.clamp.data());
    if (p.clampLevels >= 0) glUniform1f(p.clampLevels, d.clampLevels);
    if (p.clampAlpha >= 0) glUniform1f(p.clampAlpha, d.clampAlpha);
    if (p.lightAmbient[0] >= 0) {
        // Light 0 takes floats 0 to 3 and light 1 floats 4 to 7; the 16 is the size in bytes of
        // four floats.
        float ambient[8], diffuse[8], position[8];
        for (int i = 0; i < 2; ++i) {
            std::memcpy(ambient + 4 * i, d.lightAmbient[i].data(), 16);
            std::memcpy(diffuse + 4 * i, d.lightDiffuse[i].data(), 16);
            std::memcpy(position + 4 * i, d.lightPosition[i].data(), 16);
        }
        glUniform4fv(p.lightAmbient[0], 2, ambient);
        if (p.lightDiffuse[0] >= 0) glUniform4fv(p.lightDiffuse[0], 2, diffuse);
        if (p.lightPosition[0] >= 0) glUniform4fv(p.lightPosition[0], 2, position);
    }
    // Made at the context's first flush and used again for every later one.
    if (!c.vertexBuffer) glGenBuffers(1, &c.vertexBuffer);
    // Has to be bound before the attribute pointers are set, since these are offsets into
    // whichever buffer is bound at that moment.
    glBindBuffer(GL_ARRAY_BUFFER, c.vertexBuffer);
    // The data is copied by this call, so the batch can be emptied at the end of the function.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(c.batch.size() * sizeof(Vertex)),
                 c.batch.data(), GL_STREAM_DRAW);
    const GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(PositionAttribute);
    glVertexAttribPointer(PositionAttribute, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(ColorAttribute);
    glVertexAttribPointer(ColorAttribute, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, color)));
    glEnableVertexAttribArray(TexCoordAttribute);
    glVertexAttribPointer(TexCoordAttribute, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, texCoord)));
    glEnableVertexAttribArray(NormalAttribute);
    glVertexAttribPointer(NormalAttribute, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, normal)));
    // Quads are already split, six vertices each, so a batch of ten quads draws 60 vertices in one
    // call.
    glDrawArrays(d.points ? GL_POINTS : GL_TRIANGLES, 0, static_cast<GLsizei>(c.batch.size()));
    DrawCalls.fetch_add(1, std::memory_order_relaxed);
    // With the batch empty, the next primitive sets batchState afresh.
    c.batch.clear();
}

// Queues one finished primitive (a point, or a quad as two triangles).
// Mesa's OpenGL 1.1 cuts the only quad of a glBegin from its first vertex
// to its third (`alone`), and each of several from the second to the
// fourth: where colours, fog or texture coordinates are interpolated across
// a quad, the triangles must be the same.
void QueuePrimitive(Context& c, const Vertex* v, int count, bool alone = false) {
    // A count of 1 means a point; anything else is read as four vertices.
    bool points = count == 1;
    DrawState d = StateNow(c, points);
    // The flush must come before the new primitive is added, or earlier ones would be drawn with
    // its state.
    if (!c.batch.empty() && !(d == c.batchState)) FlushBatch();
    if (c.batch.empty()) c.batchState = d;
    if (points) {
        c.batch.push_back(v[0]);
        return;
    }
    Vertex last = v[3];
    const Vertex* q = v;
    Vertex flat[4];
    if (c.state.shadeModel == GL_FLAT) {
        // A flat quad takes the colour of its last vertex.
        for (int i = 0; i < 4; ++i) {
            // Position and texture coordinates stay each corner's own. The normal is shared as
            // well as the colour, because a lit program works its colour out from the normal.
            flat[i] = v[i];
            std::memcpy(flat[i].color, last.color, sizeof last.color);
            std::memcpy(flat[i].normal, last.normal, sizeof last.normal);
        }
        q = flat;
    }
    // Either way both triangles run round in the same sense as the quad's corners, so face culling
    // treats the halves alike.
    const int order[2][6] = {{0, 1, 3, 1, 2, 3}, {0, 1, 2, 0, 2, 3}};
    for (int i : order[alone ? 1 : 0])
        c.batch.push_back(q[i]);
}

} // namespace layer

using namespace layer;

namespace {

// All vertex calls end here. The vertex takes the colour, texture coordinates and normal current
// at this moment, so those must be set before it.
void AddVertex(float x, float y, float z) {
    Context& c = Current();
    if (!c.inBegin) return; // outside glBegin/glEnd a vertex does nothing
    const ServerState& s = c.state;
    Vertex v;
    const float object[4] = {x, y, z, 1};
    const Matrix& modelview = c.stacks[0].back();
    // Doing this on the processor lets primitives under different modelview matrices share a
    // batch; the projection alone is left to the shader.
    Transform(modelview, object, v.position);
    std::memcpy(v.color, s.color.data(), sizeof v.color);
    std::memcpy(v.texCoord, s.texCoord.data(), sizeof v.texCoord);
    if (s.lighting) {
        // Normals go to eye space by the inverse transpose of the modelview,
        // inverted once for all the vertices given under it.
        if (!c.normalInverseValid || !(c.normalModelview == modelview)) {
            c.normalModelview = modelview;
            // A singular modelview has no inverse; the identity then passes the normal through
            // unchanged. Either result is kept, so the elimination is not tried again for each
            // vertex.
            if (!Invert(modelview, &c.normalInverse)) c.normalInverse = Matrix();
            c.normalInverseValid = true;
        }
        const Matrix& inverse = c.normalInverse;
        // Reading along row * 4 takes a column of the inverse, which does the transposing. Under a
        // scale by 2 in x, the normal (1, 1, 0) becomes (0.5, 1, 0), still perpendicular to the
        // surface direction (1, -1, 0) that became (2, -1, 0).
        for (int row = 0; row < 3; ++row)
            v.normal[row] = inverse.m[row * 4 + 0] * s.normal[0] +
                            inverse.m[row * 4 + 1] * s.normal[1] +
                            inverse.m[row * 4 + 2] * s.normal[2];
        if (s.normalize) {
            float length = std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] +
                                     v.normal[2] * v.normal[2]);
            // A zero normal stays zero, as dividing would give NaN.
            if (length > 0)
                for (float& n : v.normal)
                    n /= length;
        }
    } else {
        // Unlit programs do not read the normal; a fixed one keeps the uploaded data defined.
        v.normal[0] = v.normal[1] = 0;
        v.normal[2] = 1;
    }
    c.primitive.push_back(v);
    if (c.beginMode == GL_POINTS) {
        QueuePrimitive(c, c.primitive.data(), 1);
        c.primitive.clear();
    } else if (c.primitive.size() == 4) {
        // The first quad is held back, because how it is cut depends on whether another follows.
        // With three quads, the second one queues both the first and itself, and the third queues
        // itself; with one, LayerEnd queues it with the other cut.
        if (c.quadsGiven == 0) {
            c.firstQuad.swap(c.primitive);
        } else {
            if (c.quadsGiven == 1) QueuePrimitive(c, c.firstQuad.data(), 4);
            QueuePrimitive(c, c.primitive.data(), 4);
        }
        ++c.quadsGiven;
        // Also empties what the swap brought in from an earlier firstQuad.
        c.primitive.clear();
    }
}

} // namespace

extern "C" {

void LayerBegin(GLenum mode) {
    Context& c = Current();
    if (c.inBegin) return AddError(GL_INVALID_OPERATION);
    // Points and quads are the only primitives the layer draws. After a refusal inBegin stays
    // false, so the vertices that follow are ignored.
    if (mode != GL_POINTS && mode != GL_QUADS) return AddError(GL_INVALID_ENUM);
    c.inBegin = true;
    c.beginMode = mode;
    // Starts clean whatever the last pair left behind; quadsGiven must be 0 for the first quad to
    // be held back.
    c.primitive.clear();
    c.quadsGiven = 0;
}

void LayerEnd(void) {
    Context& c = Current();
    if (!c.inBegin) return AddError(GL_INVALID_OPERATION);
    c.inBegin = false;
    // A count of exactly 1 means the held quad is still waiting. With more, the second quad has
    // already queued it, and doing so here would draw it twice.
    if (c.quadsGiven == 1) QueuePrimitive(c, c.firstQuad.data(), 4, true);
    c.quadsGiven = 0;
    c.primitive.clear(); // an unfinished quad is not drawn
}

void LayerVertex2i(GLint x, GLint y) {
    AddVertex(static_cast<float>(x), static_cast<float>(y), 0);
}

void LayerVertex2f(GLfloat x, GLfloat y) {
    AddVertex(x, y, 0);
}

void LayerVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    AddVertex(x, y, z);
}

void LayerVertex3d(GLdouble x, GLdouble y, GLdouble z) {
    AddVertex(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

// Stays current until changed, so one call can serve several vertices; it is allowed between begin
// and end, as are colour and normal.
void LayerTexCoord2f(GLfloat s, GLfloat t) {
    Current().state.texCoord = {s, t};
}

void LayerTexCoord2d(GLdouble s, GLdouble t) {
    Current().state.texCoord = {static_cast<float>(s), static_cast<float>(t)};
}

void LayerColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    // Colours are clamped as they are given.
    auto clamp = [](float v) { return v < 0 ? 0.0f : v > 1 ? 1.0f : v; };
    Current().state.color = {clamp(r), clamp(g), clamp(b), clamp(a)};
}

void LayerColor4fv(const GLfloat* v) {
    LayerColor4f(v[0], v[1], v[2], v[3]);
}

void LayerNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    // Kept as given; the modelview current at each vertex transforms it, not the one current here.
    Current().state.normal = {x, y, z};
}

void LayerRectf(GLfloat x1, GLfloat y1, GLfloat x2, GLfloat y2) {
    Context& c = Current();
    // Without this test the inner LayerBegin would be refused, but the four corners would still
    // join the primitive that is open.
    if (c.inBegin) return AddError(GL_INVALID_OPERATION);
    LayerBegin(GL_QUADS);
    LayerVertex2f(x1, y1);
    LayerVertex2f(x2, y1);
    LayerVertex2f(x2, y2);
    LayerVertex2f(x1, y2);
    // A rectangle is the only quad of its pair, so it is cut from (x1, y1) to (x2, y2).
    LayerEnd();
}

void LayerClear(GLbitfield mask) {
    Context& c = Current();
    if (c.inBegin) return AddError(GL_INVALID_OPERATION);
    // One unknown bit refuses the whole call, and nothing is cleared.
    if (mask & ~(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT))
        return AddError(GL_INVALID_VALUE);
    // Primitives given before the clear have to be drawn before it, or they would appear on top of
    // the cleared frame.
    FlushBatch();
    // A clear honours the masks and the scissor test.
    DrawState d = c.appliedValid ? c.applied : StateNow(c, false);
    // Only the fields that a clear depends on are replaced. The rest repeats what the driver
    // already has, so no calls are spent on blending or textures.
    d.colorMask = c.state.colorMask;
    d.depthMask = c.state.depthMask;
    d.scissor = c.state.scissorTest;
    d.scissorBox = c.state.scissorBox;
    d.viewport = c.state.viewport;
    // Going through here rather than calling the driver directly keeps the record right for the
    // next draw.
    ApplyFramebufferState(c, d);
    const std::array<float, 4>& color = c.state.clearColor;
    glClearColor(color[0], color[1], color[2], color[3]);
    glClearDepthf(c.state.clearDepth);
    glClear(mask);
}

void LayerFlush(void) {
    // The driver cannot flush what it has not been given, so the batch goes first; the same holds
    // for LayerFinish.
    FlushBatch();
    glFlush();
}

void LayerFinish(void) {
    FlushBatch();
    glFinish();
}

} // extern "C"
