#include "scenes/skybox.h"

#include "platform/gl.h"

#include <vector>

#include "assets/textures.h"
#include "draw/frame_picture.h"
#include "draw/plain_texture.h"

namespace {

struct SkyVertex {
    GLfloat s, t;
    GLfloat x, y, z;
};

// The six inner faces of a cube of half-size 120, each showing the whole
// starfield; no culling is in use, so their winding does not matter.
const SkyVertex SkyFaces[6][4] = {
    {{0, 0, 120, -120, -120},
     {1, 0, -120, -120, -120},
     {1, 1, -120, 120, -120},
     {0, 1, 120, 120, -120}},
    {{0, 0, 120, -120, 120},
     {1, 0, 120, -120, -120},
     {1, 1, 120, 120, -120},
     {0, 1, 120, 120, 120}},
    {{0, 0, -120, -120, 120},
     {1, 0, 120, -120, 120},
     {1, 1, 120, 120, 120},
     {0, 1, -120, 120, 120}},
    {{0, 0, -120, -120, -120},
     {1, 0, -120, -120, 120},
     {1, 1, -120, 120, 120},
     {0, 1, -120, 120, -120}},
    {{0, 1, -120, 120, -120},
     {0, 0, -120, 120, 120},
     {1, 0, 120, 120, 120},
     {1, 1, 120, 120, -120}},
    {{0, 0, -120, -120, -120},
     {0, 1, -120, -120, 120},
     {1, 1, 120, -120, 120},
     {1, 0, 120, -120, -120}},
};

// The sky as it came out last, for the frames that would draw it again
// exactly so.
FramePicture KeptSky;
int KeptSkyTakes = 0;

void GetFloats(GLenum name, int count, std::vector<double>& key) {
    GLfloat values[16] = {};
    glGetFloatv(name, values);
    key.insert(key.end(), values, values + count);
}

// What the sky's pixels depend on besides the starfield's texels, with the
// starfield bound: the projection, the texture matrix, how the picture is
// sampled and combined, the fog, the colour mask and the polygon mode. False
// where the sky is not surely the same picture from frame to frame, or might
// not cover the whole view (then it is drawn as it always is).
bool DescribeSky(std::vector<double>& key) {
    GLint renderMode = 0;
    glGetIntegerv(GL_RENDER_MODE, &renderMode);
    if (renderMode != GL_RENDER) return false;
    for (GLenum cap : {GL_SCISSOR_TEST, GL_ALPHA_TEST, GL_STENCIL_TEST, GL_CULL_FACE,
                       GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T})
        if (glIsEnabled(cap)) return false;
    GLint env = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    if (env != GL_MODULATE && env != GL_REPLACE && env != GL_DECAL) return false;

    // Only a symmetric perspective whose near and far planes leave the whole
    // cube in view: the eye is 40 behind the centre, so every line of sight
    // meets a face at a depth between 120 times the smaller focal scale and
    // 160.
    GLfloat p[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15})
        if (p[i] != 0.0f) return false;
    if (p[11] != -1.0f || p[0] <= 0.0f || p[5] <= 0.0f) return false;
    const double nearPlane = p[14] / (p[10] - 1.0), farPlane = p[14] / (p[10] + 1.0);
    const double nearestFace = 120.0 * (p[0] < p[5] ? p[0] : p[5]);
    if (!(nearPlane > 0 && nearPlane < nearestFace && nearPlane < 160 && farPlane > 160))
        return false;

    key.assign(p, p + 16);
    GetFloats(GL_TEXTURE_MATRIX, 16, key);
    key.push_back(env);
    key.push_back(glIsEnabled(GL_FOG));
    if (glIsEnabled(GL_FOG)) {
        GetFloats(GL_FOG_COLOR, 4, key);
        GetFloats(GL_FOG_DENSITY, 1, key);
        GetFloats(GL_FOG_START, 1, key);
        GetFloats(GL_FOG_END, 1, key);
        GLint mode = 0;
        glGetIntegerv(GL_FOG_MODE, &mode);
        key.push_back(mode);
    }
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    key.insert(key.end(), mask, mask + 4);
    GLint polygonMode[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    key.insert(key.end(), polygonMode, polygonMode + 2);
    // The starfield itself: its name, size and format, its sampling, and
    // whether it has been stored plain since (the same picture, but a
    // change of storage is a change).
    key.push_back(StarfieldTexture);
    for (GLenum level : {GL_TEXTURE_WIDTH, GL_TEXTURE_HEIGHT, GL_TEXTURE_INTERNAL_FORMAT}) {
        GLint value = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, level, &value);
        key.push_back(value);
    }
    for (GLenum parameter :
         {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
        key.push_back(value);
    }
    key.push_back(TextureKnownPlain(StarfieldTexture));
    return true;
}

} // namespace

void ForgetKeptSky() {
    KeptSky.Forget();
}

int KeptSkyCopiesTaken() {
    return KeptSkyTakes;
}

void DrawSkybox() {
    // The sky fills the whole screen every frame of the opening, and a
    // software renderer samples a block-compressed picture at about half the
    // speed of a plain one; that alone put the opening's frames over their
    // time. So the starfield is stored plain the first time it is drawn, the
    // same picture.
    StoreTexturePlainOnce(StarfieldTexture);
    glPushMatrix();
    glLoadIdentity();
    glPushAttrib(GL_ENABLE_BIT);
    // Set before the starfield is bound, so these land on whatever texture
    // the previous routine left bound; the starfield keeps its own modes.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glEnable(GL_TEXTURE_2D);
    // Opaque, unlit and ignoring depth: the stars lie behind whatever the
    // frame draws after them.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    // The eye sits inside the cube, 40 units behind its centre.
    glTranslatef(0, 0, -40);
    glColor4f(1, 1, 1, 1);
    // On a software renderer the sky, the same picture frame after frame,
    // is kept after its first frame and drawn back texel for pixel, at half
    // the cost of filtering the starfield again; a graphics card draws it
    // as cheaply as the copy.
    std::vector<double> key;
    glBindTexture(GL_TEXTURE_2D, StarfieldTexture);
    const bool keepable = PlainCopiesInUse() && DescribeSky(key);
    if (keepable && KeptSky.Holds(key)) {
        KeptSky.Draw();
        // The last corner drawn leaves its coordinates current.
        glTexCoord2f(SkyFaces[5][3].s, SkyFaces[5][3].t);
        glPopAttrib();
        glPopMatrix();
        return;
    }
    for (const auto& face : SkyFaces) {
        glBindTexture(GL_TEXTURE_2D, StarfieldTexture);
        glBegin(GL_QUADS);
        for (const SkyVertex& v : face) {
            glTexCoord2f(v.s, v.t);
            glVertex3f(v.x, v.y, v.z);
        }
        glEnd();
    }
    if (keepable && KeptSky.Take(key)) ++KeptSkyTakes;
    glPopAttrib();
    glPopMatrix();
}
