#include "scenes/logo.h"

#include "platform/gl.h"

#include "assets/textures.h"
#include "draw/attrib_groups.h"

void DrawLogo(float variant) {
    glPushAttrib(AllGL11AttribBits);
    glLoadIdentity();

    // The quads keep these sizes whatever the pictures' shapes: every logo is
    // stretched to the same small banner, the wide chrome one to twice that,
    // and the doodle to a square. Any other variant draws a quad of no size.
    float b = 0.0f, c = 0.0f;
    if (variant == SunburstLogo) {
        glBindTexture(GL_TEXTURE_2D, LogoSunburstTexture);
        b = 0.25f, c = 0.2f;
    } else if (variant == ChromeLogo) {
        glBindTexture(GL_TEXTURE_2D, LogoChromeTexture);
        b = 0.5f, c = 0.2f;
    } else if (variant == DoodleBadge) {
        glBindTexture(GL_TEXTURE_2D, DoodleBadgeTexture);
        b = 0.25f, c = 0.25f;
    } else if (variant == SteelLogo) {
        glBindTexture(GL_TEXTURE_2D, LogoSteelTexture);
        b = 0.25f, c = 0.2f;
    } else if (variant == GothicLogo) {
        glBindTexture(GL_TEXTURE_2D, LogoGothicTexture);
        b = 0.25f, c = 0.2f;
    } else if (variant == GreenCodeLogo) {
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
