#include "scenes/sphere_swarm.h"

#include "platform/gl.h"

#include "assets/textures.h"
#include "draw/fog_lighting.h"
#include "draw/sphere_view.h"
#include "scenes/point_field.h"

float FieldSpeed = 0.01f;
double SwarmAngle = 0;

void DrawSphereSwarm(int) {
    glPushAttrib(GL_FOG_BIT);
    glLoadIdentity();
    // Black exponential fog (the context's own mode and colour): the far
    // spheres come out of the dark.
    glFogf(GL_FOG_DENSITY, 0.03f);
    SetFog(1);
    glBindTexture(GL_TEXTURE_2D, GlowBallTexture);
    // From the middle of the field, looking down +z along the stream.
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    gluLookAt(FieldWidth / 2, FieldHeight / 2, 0, 10, 10, 5, 0, 1, 0);
    for (int i = 1; i <= PointCount; ++i) {
        glPushMatrix();
        // Turned before it is moved: the whole swarm swings about the
        // world's origin, not each sphere about itself.
        glRotated(SwarmAngle, 1, 1, 1);
        glTranslatef(PointX[i], PointY[i], PointZ[i]);
        // About half the stream is behind the eye or off to the side.
        if (!SphereOutsideView(projection, 0.2f)) gluSphere(SphereQuadric, 0.2f, 8, 8);
        // Past the viewer and round again from the far end: the stream
        // never runs dry.
        PointZ[i] -= FieldSpeed;
        if (PointZ[i] <= -50) PointZ[i] = 50;
        glPopMatrix();
    }
    // The stream speeds up until it passes 0.5 and keeps that pace.
    if (FieldSpeed <= 0.5) FieldSpeed = static_cast<float>(FieldSpeed + 0.008);
    // Slow near the start and the end of a turn, quick in between.
    if (SwarmAngle <= 60 || SwarmAngle >= 330)
        SwarmAngle += 0.5;
    else
        SwarmAngle += 2.0;
    if (SwarmAngle >= 360) SwarmAngle = 0;
    glPopAttrib();
    // Outside the bracket: whatever fog was on before, the next routine
    // starts without any.
    glFogf(GL_FOG_DENSITY, 0);
    SetFog(0);
}
