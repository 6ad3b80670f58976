#include "scenes/tunnel.h"

#include "platform/gl.h"

#include <cmath>
#include <initializer_list>

#include "assets/textures.h"
#include "draw/plain_texture.h"
#include "draw/attrib_groups.h"

float* TubeVertexBuffer = nullptr;
float TunnelPhase = 0.0f;
float TunnelScroll = 0.0f;
int GlowIndex = 52;

namespace {

// The box's cross-section: 6 wide, 4 high, hung from the path point at its
// lower left corner.
constexpr float TunnelWidth = 6.0f;
constexpr float TunnelHeight = 4.0f;

// The curve. The terms in the phase alone cancel those in 2j + phase at
// j = 0, so the mouth stays put around the viewer while the far part swings.
// The nearer 32 points hang from a circle of radius 3, the rest from one of
// 2, which makes the tunnel step sideways at that depth.
void ComputeTunnelPath(float phase) {
    const double angle = 12 * 0.19634938;
    const double p = phase;
    for (int j = 0; j < TunnelPointCount; ++j) {
        const double h = j < 32 ? 3.0 : 2.0;
        const double u = 2 * j + p;
        float* point = TubeVertexBuffer + 3 * j;
        point[0] = static_cast<float>(h * std::cos(angle) + 2 * std::sin(u / 29) +
                                      std::cos(u / 13) - 2 * std::sin(p / 29) - std::cos(p / 13));
        point[1] = static_cast<float>(h * std::sin(angle) + 2 * std::cos(u / 33) +
                                      std::sin(u / 17) - 2 * std::cos(p / 33) - std::sin(p / 17));
        point[2] = static_cast<float>(32 - j);
    }
}

// One panel of a segment: the near edge from a to b, the far edge back from
// b' to a', in the near and the far edge's grey. Every panel shows its whole
// picture once between the two path points, starting q into it, so lowering
// q brings the pictures nearer.
void EmitPanel(const float* n, const float* f, float ax, float ay, float bx, float by, float q,
               float nearGrey, float farGrey) {
    glColor4f(nearGrey, nearGrey, nearGrey, 1.0f);
    glTexCoord2f(1.0f, -q);
    glVertex3f(n[0] + ax, n[1] + ay, n[2] - 32.0f);
    glTexCoord2f(0.0f, -q);
    glVertex3f(n[0] + bx, n[1] + by, n[2] - 32.0f);
    glColor4f(farGrey, farGrey, farGrey, 1.0f);
    glTexCoord2f(0.0f, 1.0f - q);
    glVertex3f(f[0] + bx, f[1] + by, f[2] - 32.0f);
    glTexCoord2f(1.0f, 1.0f - q);
    glVertex3f(f[0] + ax, f[1] + ay, f[2] - 32.0f);
}

constexpr float FogDensity = 0.09f;
constexpr float MouthDepth = 0.2f; // the translation's z, added to every vertex

// The fog factor at a path point: exponential in its distance along the view.
float FogFactorAt(const float* point) {
    const double distance = std::fabs(static_cast<double>(point[2]) - 32.0 + MouthDepth);
    return static_cast<float>(std::exp(-static_cast<double>(FogDensity) * distance));
}

bool FogIsBlack() {
    GLfloat colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glGetFloatv(GL_FOG_COLOR, colour);
    return colour[0] == 0.0f && colour[1] == 0.0f && colour[2] == 0.0f;
}

} // namespace

void DrawTunnel(int withGlow) {
    // The panels cover the whole screen every frame of the scene, and the
    // glow most of it at the end: sampled plain they leave time to spare.
    for (TextureId picture : {RoadEdgeTexture, WallLightTexture, RoadTexture, GlowTexture})
        StoreTexturePlainOnce(picture);

    glLoadIdentity();
    glTranslatef(-0.9f, -4.0f, MouthDepth);
    // Exponential fog into the default black: only the density counts.
    glFogf(GL_FOG_DENSITY, FogDensity);
    glFogf(GL_FOG_START, 5.0f);
    glFogf(GL_FOG_END, -100.0f);
    // Fog into black only darkens, so then the panels take it into their
    // vertex colours, and the renderer is spared an exponential per pixel (a
    // fifth of the scene's time on a software renderer). A panel spans one
    // unit of depth, over which the straight blend of its two ends' factors
    // stays within a thousandth of the curve, a quarter of a colour level.
    // Another fog colour is left to OpenGL.
    const bool fogInColours = FogIsBlack();
    if (!fogInColours) glEnable(GL_FOG);

    TunnelPhase += 1.0;
    ComputeTunnelPath(TunnelPhase);

    // In float, 0.2 taken five times from 1.0 leaves a tiny positive
    // remainder, so the cycle has six calls: five steps and a pause.
    TunnelScroll -= 0.2;
    if (TunnelScroll <= 0) TunnelScroll = 1.0;
    const float q = TunnelScroll;

    // Far end first: with no depth test the near segments paint over the far
    // ones. The far segments are darker, the nearest slightly over full white.
    for (int j = 51; j >= 0; --j) {
        const float* n = TubeVertexBuffer + 3 * j;
        const float* f = TubeVertexBuffer + 3 * (j + 1);
        const float grey = static_cast<float>((53 - j) * 0.019);
        // OpenGL clamps the colour before fogging it.
        const float lit = grey < 1.0f ? grey : 1.0f;
        const float nearGrey = fogInColours ? lit * FogFactorAt(n) : grey;
        const float farGrey = fogInColours ? lit * FogFactorAt(f) : grey;

        glBindTexture(GL_TEXTURE_2D, RoadEdgeTexture);
        glBegin(GL_QUADS);
        EmitPanel(n, f, 0.0f, 0.0f, 0.0f, TunnelHeight, q, nearGrey, farGrey); // left wall
        EmitPanel(n, f, TunnelWidth, 0.0f, TunnelWidth, TunnelHeight, q, nearGrey,
                  farGrey); // right wall
        glEnd();
        glBindTexture(GL_TEXTURE_2D, WallLightTexture);
        glBegin(GL_QUADS);
        EmitPanel(n, f, 0.0f, TunnelHeight, TunnelWidth, TunnelHeight, q, nearGrey,
                  farGrey); // ceiling
        glEnd();
        glBindTexture(GL_TEXTURE_2D, RoadTexture);
        glBegin(GL_QUADS);
        EmitPanel(n, f, 0.0f, 0.0f, TunnelWidth, 0.0f, q, nearGrey, farGrey); // floor
        glEnd();
    }
    glDisable(GL_FOG);
    // The nearest segment's grey stays current, as it always has.
    const float nearest = static_cast<float>(53 * 0.019);
    glColor4f(nearest, nearest, nearest, 1.0f);

    if (withGlow == 1) {
        // One path point nearer per call, settling two units in front.
        GlowIndex -= 1;
        if (GlowIndex <= 1) GlowIndex = 2;
        glPushAttrib(AllGL11AttribBits);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glDisable(GL_DEPTH_TEST);
        glBindTexture(GL_TEXTURE_2D, GlowTexture);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        const float* k = TubeVertexBuffer + 3 * GlowIndex;
        const float z = k[2] - 32.0f;
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        glVertex3f(k[0], k[1], z);
        glTexCoord2f(0.0f, 1.0f);
        glVertex3f(k[0] + TunnelWidth, k[1], z);
        glTexCoord2f(1.0f, 1.0f);
        glVertex3f(k[0] + TunnelWidth, k[1] + TunnelHeight, z);
        glTexCoord2f(1.0f, 0.0f);
        glVertex3f(k[0], k[1] + TunnelHeight, z);
        glEnd();
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glPopAttrib();
    }
}
