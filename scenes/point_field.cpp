#include "scenes/point_field.h"

#include "platform/gl.h"

#include "platform/random.h"
#include "draw/attrib_groups.h"

float PointX[PointSlots];
float PointY[PointSlots];
float PointZ[PointSlots];
float PointGlow[PointSlots];
float FieldSpin = 0;
GLUquadric* SphereQuadric = nullptr;

namespace {

// A whole number below m from the show's fixed-seed generator, so every run
// and every machine scatters the same field.
float RandomBelow(int m) {
    return static_cast<float>(NextRandom() % m);
}

// One frame of a point's journey towards the viewer. The step is a double
// constant and the sum is stored back as a float, like every step of the
// show; a point that reaches 50 comes back at -80, black.
void StepPoint(int i) {
    PointZ[i] = static_cast<float>(PointZ[i] + 0.2);
    if (PointZ[i] >= 50) {
        PointZ[i] = -80;
        PointGlow[i] = -80 * 0.001f;
    }
}

} // namespace

void ResetPointField(int mode) {
    // Order 5 scatters the field again on every frame of its first row, and
    // each reset makes a quadric: the one it replaces is deleted, or those
    // frames would leak one each.
    GLUquadric* replaced = SphereQuadric;
    SphereQuadric = gluNewQuadric();
    gluQuadricNormals(SphereQuadric, GLU_SMOOTH);
    gluQuadricTexture(SphereQuadric, GL_TRUE);
    if (replaced) gluDeleteQuadric(replaced);

    // The numbers are drawn in exactly this order: the show's later scenes
    // are timed to the layouts it gives.
    for (int i = 1; i <= PointCount; ++i) {
        PointX[i] = RandomBelow(FieldWidth);
        PointY[i] = RandomBelow(FieldHeight);
        if (mode == ScatterGlowing) {
            PointZ[i] = static_cast<float>(NextRandom() % 130 - 80);
            PointGlow[i] = static_cast<float>(PointZ[i] * 0.05);
        } else if (mode == ScatterWide) {
            PointZ[i] = static_cast<float>(NextRandom() % 130 - 80);
            PointX[i] = RandomBelow(40);
            PointY[i] = RandomBelow(40);
        } else if (mode == ScatterDeep) {
            PointZ[i] = RandomBelow(100);
        }
    }
}

void DrawPointField(int mode) {
    glLoadIdentity();
    glPushAttrib(AllGL11AttribBits);
    if (mode == WindingSpiral) gluLookAt(-10, -10, 0, -10, -10, -10, 0, 1, 0);
    if (mode == WoundStream) gluLookAt(-10, -10, 0, -10, 0, -10, 0, 1, 0);
    // Texture name 0 never holds a picture: the dots are plain colour.
    glBindTexture(GL_TEXTURE_2D, 0);
    if (mode == StraightStream) glTranslatef(-20, -20, -10);
    if (mode == WindingSpiral) glTranslatef(-10, -10, -10);
    if (mode == WoundStream) glTranslatef(-15, -10, -10);
    glPushMatrix();
    // Below any renderer's smallest size, so every dot is one pixel.
    glPointSize(0.05f);
    for (int i = 1; i <= PointCount; ++i) {
        if (mode == WindingSpiral || mode == StraightStream) {
            PointGlow[i] += 0.003f;
            const float g = PointGlow[i];
            glColor4f(g, g, g, 1.0f);
        }
        // One begin/end pair per dot.
        if (mode == WindingSpiral || mode == StraightStream || mode == WoundStream) {
            glBegin(GL_POINTS);
            glVertex3f(PointX[i], PointY[i], PointZ[i]);
            glEnd();
        }
        StepPoint(i);
        // Never undone inside the loop: dot i is turned (i - 1) steps, so the
        // field winds into a spiral that changes as FieldSpin drifts.
        if (mode == WindingSpiral) glRotated(FieldSpin, 0, 0, 1);
        if (mode == WoundStream) glRotated(FieldSpin, 0, 1, 0);
    }
    // The fast-forward before the music: the field's state after 2000 more
    // frames, so the opening starts with dots all along their way.
    if (mode == FastForward) {
        for (int step = 0; step < 2000; ++step) {
            for (int i = 1; i <= PointCount; ++i) {
                PointGlow[i] += 0.003f;
                StepPoint(i);
            }
        }
    }
    glPopMatrix();
    glPopAttrib();
    if (mode == WindingSpiral) {
        if (FieldSpin >= 700) FieldSpin = 350;
        FieldSpin = static_cast<float>(FieldSpin + 0.002);
    }
    if (mode == WoundStream) FieldSpin = static_cast<float>(FieldSpin + 0.001);
}
