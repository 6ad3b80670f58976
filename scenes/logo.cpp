#include "scenes/logo.h"

#include "platform/gl.h"

#include "assets/textures.h"

void DrawLogo(float variant) {
    glPushAttrib(0xFFFFF);
    glLoadIdentity();

    // The quads keep these sizes whatever the pictures' shapes: every logo is
    // stretched to the same small banner, the wide chrome one to twice that,
    // and the doodle to a square. Any other variant draws a quad of no size.
    float b = 0.0f, c = 0.0f;
    if (variant == 0) {
        glBindTexture(GL_TEXTURE_2D, LogoSunburstTexture);
        b = 0.25f, c = 0.2f;
    } else if (variant == 1) {
        glBindTexture(GL_TEXTURE_2D, LogoChromeTexture);
        b = 0.5f, c = 0.2f;
    } else if (variant == 2) {
        glBindTexture(GL_TEXTURE_2D, DoodleBadgeTexture);
        b = 0.25f, c = 0.25f;
    } else if (variant == 3) {
        glBindTexture(GL_TEXTURE_2D, LogoSteelTexture);
        b = 0.25f, c = 0.2f;
    } else if (variant == 4) {
        glBindTexture(GL_TEXTURE_2D, LogoGothicTexture);
        b = 0.25f, c = 0.2f;
    } else if (variant == 5) {
        glBindTexture(GL_TEXTURE_2D, LogoGreenCodeTexture);
        b = 0.25f, c = 0.2f;
    }

    glPushMatrix();
    glTranslatef(0.0f, 1.7f, -1.9f);
    // One degree short of a half turn: the banner faces us, unmirrored, with
    // a slight tilt that is part of its look.
    glRotatef(179.0f, 0.0f, 1.0f, 0.0f);
    // The depth offset is the half-height, so the square doodle stands a
    // little nearer than the logos.
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(b, c, -c);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(b, -c, -c);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(-b, -c, -c);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(-b, c, -c);
    glEnd();
    glPopMatrix();
    glPopAttrib();
}
