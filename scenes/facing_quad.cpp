/*
 * Draws a 2 x 2 square under the caller's matrix, colour and texture.
 */
#include "scenes/facing_quad.h"

#include "platform/gl.h"

void DrawFacingQuad() {
    glBegin(GL_QUADS);
    // s falls as x rises, so the picture is unmirrored only after a half turn about y.
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(1.0f, 1.0f, -1.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(1.0f, -1.0f, -1.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(-1.0f, -1.0f, -1.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(-1.0f, 1.0f, -1.0f);
    glEnd();
}
