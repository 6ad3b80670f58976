#pragma once
// Counts and places the glyph tiles a piece of drawing code puts on screen, by
// running it in OpenGL feedback mode: every tile is a quad, which Mesa hands
// back as two triangles in window coordinates with their colours.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "text/glyph_text.h"

struct FeedbackVertex {
    float x, y, z;
    float r, g, b, a;
    float s, t;
};

struct FeedbackTile {
    FeedbackVertex corner[6]; // both triangles
    float centreX, centreY;   // window pixels, y up
};

// The opaque colour static lines are printed in (what the show hands the
// font: green in the console, white in the music scenes).
inline void SetTextLineColour(float r, float g, float b) {
    TextLineColour[0] = r;
    TextLineColour[1] = g;
    TextLineColour[2] = b;
    TextLineColour[3] = 1.0f;
}

// What the font is handed in the music scenes (white lines, glyphs stored
// plain) and in the console (green lines, glyphs left as they are).
inline void UseMusicInk() {
    SetTextLineColour(1.0f, 1.0f, 1.0f);
    StoreGlyphsPlain = true;
}
inline void UseConsoleInk() {
    SetTextLineColour(0.0f, 1.0f, 0.0f);
    StoreGlyphsPlain = false;
}

// The projection the demo sets once at start-up, and the modelview matrix
// selected as it is during a frame.
inline void SetDemoProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(100.0, 1.3333333333333333, 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Runs draw() in feedback mode and groups the triangles in pairs. A quad that
// is partly clipped comes back with other shapes, so tests keep their tiles
// on screen; `whole` turns false when a polygon was not a triangle.
template <typename Draw> std::vector<FeedbackTile> CaptureTiles(Draw draw, bool* whole = nullptr) {
    static std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const int used = glRenderMode(GL_RENDER);

    std::vector<FeedbackVertex> triangles;
    bool allTriangles = used >= 0;
    for (int at = 0; at < used;) {
        const GLfloat token = buffer[at++];
        if (token == GL_POLYGON_TOKEN) {
            const int count = static_cast<int>(buffer[at++]);
            if (count != 3) allTriangles = false;
            for (int v = 0; v < count; ++v, at += 11) {
                const GLfloat* f = &buffer[at];
                triangles.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]});
            }
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            at += 1;
        } else {
            allTriangles = false; // points or lines: not a tile
            break;
        }
    }
    if (triangles.size() % 6 != 0) allTriangles = false;
    if (whole) *whole = allTriangles;

    std::vector<FeedbackTile> tiles;
    for (size_t i = 0; i + 6 <= triangles.size(); i += 6) {
        FeedbackTile tile;
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (int v = 0; v < 6; ++v) {
            tile.corner[v] = triangles[i + v];
            minX = std::min(minX, tile.corner[v].x);
            maxX = std::max(maxX, tile.corner[v].x);
            minY = std::min(minY, tile.corner[v].y);
            maxY = std::max(maxY, tile.corner[v].y);
        }
        tile.centreX = (minX + maxX) / 2;
        tile.centreY = (minY + maxY) / 2;
        tiles.push_back(tile);
    }
    return tiles;
}

// Where the console grid's (column, row) lands in a 1024 x 768 viewport for a
// line at depth -20: the tile faces stand 55 units away, where the 100-degree
// view shows 55 tan 50 units above the centre and 4/3 of that to the side.
inline double ConsoleHalfHeight() {
    return 55.0 * std::tan(50.0 * M_PI / 180.0);
}
inline double ConsoleColumnOf(const FeedbackTile& tile) {
    const double eyeX = (tile.centreX / 512.0 - 1.0) * ConsoleHalfHeight() * 4.0 / 3.0;
    return eyeX / 1.72;
}
inline double ConsoleRowOf(const FeedbackTile& tile) {
    const double eyeY = (tile.centreY / 384.0 - 1.0) * ConsoleHalfHeight();
    return eyeY / 2.6;
}
