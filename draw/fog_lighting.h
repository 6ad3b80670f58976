#pragma once
// The two switches the scenes share: exponential fog on or off, and the one
// white light of the show (GL_LIGHT1) set up and switched.

// 1 enables fog, 0 disables it, any other value changes nothing.
void SetFog(int on);

// Loads the light's ambient, diffuse, position and specular values into
// GL_LIGHT1 (the position in the eye space of the current modelview matrix),
// then preset 0 switches the light and lighting off, any other preset on.
void SetLighting(int preset);
