#include "scenes/fog_lighting.h"

#include "platform/gl.h"

// The fog mode is never set: it stays the context's exponential fog, so the
// scenes only ever choose a density and switch it on or off here.
void SetFog(int on) {
    if (on == 1) glEnable(GL_FOG);
    if (on == 0) glDisable(GL_FOG);
}

namespace {
// A white light with no ambient part, 5 units to the right of wherever the
// modelview matrix puts the eye when the light is set.
const GLfloat LightAmbient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
const GLfloat LightDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const GLfloat LightPosition[4] = {5.0f, 0.0f, 0.0f, 1.0f};
const GLfloat LightSpecular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
} // namespace

void SetLighting(int preset) {
    // Loaded on every call, switching off included, so the light always sits
    // where the current matrix says.
    glLightfv(GL_LIGHT1, GL_AMBIENT, LightAmbient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, LightDiffuse);
    glLightfv(GL_LIGHT1, GL_POSITION, LightPosition);
    glLightfv(GL_LIGHT1, GL_SPECULAR, LightSpecular);
    if (preset == 0) {
        glDisable(GL_LIGHT1);
        glDisable(GL_LIGHTING);
    } else {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT1);
    }
}
