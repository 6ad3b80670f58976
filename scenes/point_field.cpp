#include "scenes/point_field.h"

#include "platform/gl.h"

#include "platform/random.h"

float PointX[PointSlots];
float PointY[PointSlots];
float PointZ[PointSlots];
float PointGlow[PointSlots];
float FieldSpin = 0;
GLUquadric* SphereQuadric = nullptr;

namespace {

// rand() % m of the scenes as they were made: our fixed-seed generator, so
// every run and every machine scatters the same field.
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

    // The numbers are drawn in exactly this order, so the layouts match the
    // ones the show was made with.
    for (int i = 1; i <= PointCount; ++i) {
        PointX[i] = RandomBelow(FieldWidth);
        PointY[i] = RandomBelow(FieldHeight);
        if (mode == 1) {
            PointZ[i] = static_cast<float>(NextRandom() % 130 - 80);
            PointGlow[i] = static_cast<float>(PointZ[i] * 0.05);
        } else if (mode == 2) {
            PointZ[i] = static_cast<float>(NextRandom() % 130 - 80);
            PointX[i] = RandomBelow(40);
            PointY[i] = RandomBelow(40);
        } else if (mode == 0) {
            PointZ[i] = RandomBelow(100);
        }
    }
}

void DrawPointField(int mode) {
    glLoadIdentity();
    glPushAttrib(0xFFFFF);
    if (mode == 1) gluLookAt(-10, -10, 0, -10, -10, -10, 0, 1, 0);
    if (mode == 3) gluLookAt(-10, -10, 0, -10, 0, -10, 0, 1, 0);
    // Texture name 0 never holds a picture: the dots are plain colour.
    glBindTexture(GL_TEXTURE_2D, 0);
    if (mode == 2) glTranslatef(-20, -20, -10);
    if (mode == 1) glTranslatef(-10, -10, -10);
    if (mode == 3) glTranslatef(-15, -10, -10);
    glPushMatrix();
    // Below any renderer's smallest size, so every dot is one pixel.
    glPointSize(0.05f);
    for (int i = 1; i <= PointCount; ++i) {
        if (mode == 1 || mode == 2) {
            PointGlow[i] += 0.003f;
            const float g = PointGlow[i];
            glColor4f(g, g, g, 1.0f);
        }
        // One begin/end pair per dot, as the field has always been drawn.
        if (mode == 1 || mode == 2 || mode == 3) {
            glBegin(GL_POINTS);
            glVertex3f(PointX[i], PointY[i], PointZ[i]);
            glEnd();
        }
        StepPoint(i);
        // Never undone inside the loop: dot i is turned (i - 1) steps, so the
        // field winds into a spiral that changes as FieldSpin drifts.
        if (mode == 1) glRotated(FieldSpin, 0, 0, 1);
        if (mode == 3) glRotated(FieldSpin, 0, 1, 0);
    }
    // The fast-forward before the music: the field's state after 2000 more
    // frames, so the opening starts with dots all along their way.
    if (mode == 4) {
        for (int step = 0; step < 2000; ++step) {
            for (int i = 1; i <= PointCount; ++i) {
                PointGlow[i] += 0.003f;
                StepPoint(i);
            }
        }
    }
    glPopMatrix();
    glPopAttrib();
    if (mode == 1) {
        if (FieldSpin >= 700) FieldSpin = 350;
        FieldSpin = static_cast<float>(FieldSpin + 0.002);
    }
    if (mode == 3) FieldSpin = static_cast<float>(FieldSpin + 0.001);
}
