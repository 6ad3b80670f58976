#include "draw/sphere_view.h"

#include "platform/gl.h"

#include <cmath>
#include <initializer_list>

bool SphereOutsideView(const float* projection, float radius) {
    GLfloat modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    // Rows of projection x modelview: row r, column c.
    double m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += double(projection[k * 4 + r]) * modelview[c * 4 + k];
            m[r][c] = sum;
        }
    // The six clip planes w + x, w - x, w + y, ... in the sphere's own
    // coordinates, each tested on the centre with the distance normalised.
    for (int axis = 0; axis < 3; ++axis) {
        for (double sign : {1.0, -1.0}) {
            double a = m[3][0] + sign * m[axis][0], b = m[3][1] + sign * m[axis][1];
            double c = m[3][2] + sign * m[axis][2], d = m[3][3] + sign * m[axis][3];
            double length = std::sqrt(a * a + b * b + c * c);
            // A quarter of the radius more, well beyond rounding.
            if (length > 0 && d / length < -1.25 * radius) return true;
        }
    }
    return false;
}
