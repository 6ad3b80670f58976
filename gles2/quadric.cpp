// GLU's quadric and its sphere: the sphere in the order GLU tessellates it,
// stack after stack from the +z pole, slice after slice around the z axis,
// with its normals and texture coordinates.
#include <GLES2/gl2.h>

#include <cmath>
#include <new>
#include <vector>

#include "gles2/layer_state.h"

struct GLUquadric {
    GLenum normals = GLU_SMOOTH;
    bool texture = false;
};

extern "C" {

GLUquadric* LayerNewQuadric(void) {
    return new (std::nothrow) GLUquadric();
}

void LayerDeleteQuadric(GLUquadric* quadric) {
    delete quadric;
}

void LayerQuadricNormals(GLUquadric* quadric, GLenum normals) {
    if (!quadric) return;
    if (normals != GLU_SMOOTH && normals != GLU_FLAT && normals != GLU_NONE) return;
    quadric->normals = normals;
}

void LayerQuadricTexture(GLUquadric* quadric, GLboolean texture) {
    if (quadric) quadric->texture = texture != GL_FALSE;
}

void LayerSphere(GLUquadric* quadric, GLdouble radius, GLint slices, GLint stacks) {
    if (!quadric) return;
    if (slices < 2 || stacks < 1 || radius < 0) return layer::AddError(GL_INVALID_VALUE);
    const float r = static_cast<float>(radius);
    const double pi = M_PI;
    // Around the z axis: x = sin, y = cos of the slice angle; the last slice
    // meets the first exactly.
    std::vector<float> sinSlice(slices + 1), cosSlice(slices + 1);
    for (int i = 0; i < slices; ++i) {
        double angle = 2 * pi * i / slices;
        sinSlice[i] = static_cast<float>(std::sin(angle));
        cosSlice[i] = static_cast<float>(std::cos(angle));
    }
    sinSlice[slices] = sinSlice[0];
    cosSlice[slices] = cosSlice[0];
    // From the +z pole (stack 0) to the -z pole; the poles are points.
    std::vector<float> sinStack(stacks + 1), cosStack(stacks + 1);
    for (int j = 0; j <= stacks; ++j) {
        double angle = pi * j / stacks;
        sinStack[j] = static_cast<float>(std::sin(angle));
        cosStack[j] = static_cast<float>(std::cos(angle));
    }
    sinStack[0] = 0;
    sinStack[stacks] = 0;

    const bool normals = quadric->normals != GLU_NONE;
    const bool texture = quadric->texture;
    // One vertex of the band between stacks j and j + 1.
    auto vertex = [&](int i, int j) {
        if (normals)
            LayerNormal3f(sinSlice[i] * sinStack[j], cosSlice[i] * sinStack[j], cosStack[j]);
        if (texture)
            LayerTexCoord2f(1 - static_cast<float>(i) / slices, 1 - static_cast<float>(j) / stacks);
        LayerVertex3f(r * sinStack[j] * sinSlice[i], r * sinStack[j] * cosSlice[i],
                      r * cosStack[j]);
    };
    // Each band is a strip of quads; each quad goes as the two triangles a
    // strip makes of it, sharing the edge from the lower vertex of one
    // slice to the upper vertex of the next.
    LayerBegin(GL_QUADS);
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            vertex(i, j);
            vertex(i + 1, j);
            vertex(i + 1, j + 1);
            vertex(i, j + 1);
        }
    LayerEnd();
}

} // extern "C"
