#include "scenes/head_grid.h"

#include "platform/gl.h"

#include "assets/textures.h"
#include "draw/attrib_groups.h"
#include "draw/facing_quad.h"
#include "draw/plain_texture.h"

namespace {

struct HeadTile {
    float x, y;
    GLfloat square[4];
    GLfloat head[4];
};

// Column by column from the left, each from the bottom up. Every head shows
// as the sum of its two colours: orange on the red square at the bottom left,
// the plain olive head alone on the black square at the bottom right.
const HeadTile HeadTiles[9] = {
    {-2, -2, {1, 0, 0, 1}, {0, 0.5f, 0, 1}},
    {-2, 0, {0, 1, 0, 1}, {1, 0, 0, 1}},
    {-2, 2, {0, 0, 1, 1}, {1, 0, 0, 1}},
    {0, -2, {0, 0, 0.5f, 1}, {0.5f, 0, 0.5f, 1}},
    {0, 0, {0.5f, 0, 0.5f, 1}, {1, 0.5f, 0.5f, 1}},
    {0, 2, {1, 0, 0, 1}, {0, 1, 0, 1}},
    {2, -2, {0, 0, 0, 1}, {0.5f, 0.5f, 0, 1}},
    {2, 0, {1, 0, 0, 1}, {0, 1, 0, 1}},
    {2, 2, {0, 0.5f, 0, 1}, {1, 0, 0.5f, 1}},
};

// A 2 x 2 square one unit in front of (x, y, depth), turned almost half round
// so that the picture faces the viewer unmirrored.
void DrawHeadTileQuad(float x, float y, float depth) {
    glPushMatrix();
    glTranslatef(x, y, depth);
    glRotatef(179.0f, 0.0f, 1.0f, 0.0f);
    DrawFacingQuad();
    glPopMatrix();
}

} // namespace

void DrawHeadGrid(float depth) {
    // The poster fills the screen as it passes the eye: sampled plain, the
    // same picture at about four fifths of the cost on a software renderer.
    StoreTexturePlainOnce(HeadSilhouetteTexture);
    // Outside the bracket on purpose: from the next frame on the screen is
    // cleared to dark purple behind the poster.
    glClearColor(0.1f, 0.0f, 0.1f, 0.9f);
    glPushAttrib(AllGL11AttribBits);
    glShadeModel(GL_SMOOTH);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glFogf(GL_FOG_DENSITY, 0.0f);
    glBlendFunc(GL_ONE, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, HeadSilhouetteTexture);
    for (const HeadTile& tile : HeadTiles) {
        // The square opaque in plain colour (texture 0 holds no picture)...
        glPushAttrib(AllGL11AttribBits);
        glDisable(GL_BLEND);
        glBindTexture(GL_TEXTURE_2D, 0);
        glColor4fv(tile.square);
        DrawHeadTileQuad(tile.x, tile.y, depth);
        glPopAttrib();
        // ...then the silhouette added on top: white takes the head colour,
        // black adds nothing.
        glPushAttrib(AllGL11AttribBits);
        glEnable(GL_BLEND);
        glColor4fv(tile.head);
        DrawHeadTileQuad(tile.x, tile.y, depth);
        glPopAttrib();
    }
    glPopAttrib();
    glEnable(GL_DEPTH_TEST);
}
