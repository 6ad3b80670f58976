#pragma once
// What the scene tests share: the render state the scenes are called in
// (the tests link the scenes alone, not the frame loop that sets it in the
// show), plain one-colour pictures, and a parallel view in which feedback
// vertices turn straight back into eye space.
#include <GL/gl.h>
#include <GL/glu.h>

#include "tests/text/tile_feedback.h"

// What the frame loop leaves for the first scene, without touching the
// picture: additive blending by source alpha, the show's one projection,
// texturing on, no depth test, no depth writes, the start-up clear colour
// and an identity modelview matrix.
inline void SetShowRenderState() {
    SetDemoProjection();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_TEXTURE_2D);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glClearColor(0.1f, 0.0f, 0.1f, 0.9f);
}

// The same, with the frame cleared to the start-up colour and the depth
// buffer cleared as start-up does before it turns depth writes off.
inline void SetStartupRenderStateAndClear() {
    SetShowRenderState();
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
}

// A 1 x 1 opaque picture of one colour, unfiltered, left bound.
inline GLuint MakeSolidTexture(unsigned char r, unsigned char g, unsigned char b) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const unsigned char pixel[4] = {r, g, b, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return name;
}

// The orthographic box |x|, |y|, |z| <= 128 of eye space fills the viewport,
// so a vertex caught in feedback turns straight back into eye coordinates.
constexpr double EyeBox = 128.0;

inline void SetEyeBoxProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-EyeBox, EyeBox, -EyeBox, EyeBox, -EyeBox, EyeBox);
    glMatrixMode(GL_MODELVIEW);
}

struct EyeSpaceCorner {
    double x, y, z, s, t;
};

// A feedback vertex of a 1024 x 768 frame under SetEyeBoxProjection, back in
// eye space with its texture coordinates.
inline EyeSpaceCorner EyeCorner(const FeedbackVertex& v) {
    return {(v.x / 512.0 - 1.0) * EyeBox, (v.y / 384.0 - 1.0) * EyeBox, -(2.0 * v.z - 1.0) * EyeBox,
            v.s, v.t};
}
