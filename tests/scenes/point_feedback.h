#pragma once
// The dots a piece of drawing code puts down, caught in feedback mode under a
// parallel projection, so that every dot comes back with its eye-space place.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

struct Dot {
    double x, y, z; // eye space
};

// glOrtho(-40, 40, -30, 30, -1000, 1000): window coordinates map back to eye
// space linearly, and nothing in front of or behind the eye is cut away.
inline void SetParallelView() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-40, 40, -30, 30, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

template <typename Draw> std::vector<Dot> CaptureDots(Draw draw) {
    static std::vector<GLfloat> buffer(1 << 18);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const int used = glRenderMode(GL_RENDER);
    std::vector<Dot> dots;
    EXPECT_GE(used, 0) << "feedback buffer overflow";
    for (int at = 0; at < used;) {
        const GLfloat token = buffer[at++];
        if (token != GL_POINT_TOKEN) {
            ADD_FAILURE() << "not a point: token " << token;
            break;
        }
        dots.push_back({buffer[at] / 1024.0 * 80.0 - 40.0, buffer[at + 1] / 768.0 * 60.0 - 30.0,
                        -(2.0 * buffer[at + 2] - 1.0) * 1000.0});
        at += 3;
    }
    return dots;
}
