#pragma once
// What the scene tests share: the render state the scenes are called in
// (the tests link the scenes alone, not the frame loop that sets it in the
// show) and plain one-colour pictures.
#include <GL/gl.h>
#include <GL/glu.h>

// What the frame loop leaves for the first scene, without touching the
// picture: additive blending by source alpha, the show's one projection,
// texturing on, no depth test, no depth writes, the start-up clear colour
// and an identity modelview matrix.
inline void SetShowRenderState() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(100.0, 1.3333333333333333, 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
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
