#include "scenes/point_spiral.h"

#include "platform/gl.h"

#include "scenes/rickshaw.h"

float SpiralSpin = 0;

void DrawPointSpiral() {
    glPushAttrib(0xFFFFF);
    glLoadIdentity();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // Name 0 never holds a picture: plain white dots.
    glBindTexture(GL_TEXTURE_2D, 0);
    for (int j = 1; j <= 150; j += 3) {
        for (int i = 1; i <= 20; ++i) {
            glPushMatrix();
            // Integer divisions: 50 places on one slanted line, from
            // (-10, -10) at the taxi's depth to (-24, -10) 74 units behind it.
            glTranslatef(static_cast<float>(-10 - j / 10), -10.0f,
                         static_cast<float>(-(j / 2)) - VehicleDepth);
            glBegin(GL_POINTS);
            glVertex2f(0.0f, 0.0f);
            glEnd();
            glPopMatrix();
            // Never turned back: dot k is turned k times the spin, which is
            // what winds the line into arms as the spin grows.
            glRotatef(SpiralSpin, 0.0f, 0.0f, 1.0f);
        }
    }
    SpiralSpin = static_cast<float>(SpiralSpin + 0.005);
    if (SpiralSpin > 360.0f) SpiralSpin = 1.0f;
    glPopAttrib();
}
