#include "scenes/film_strip.h"

#include "platform/gl.h"

#include "assets/textures.h"
#include "scenes/facing_quad.h"

// Each slot steps every sixth call; the starting countdowns put neighbours
// out of step (slot 6 steps on its first call, slot 4 on its second, ...).
FilmSlotState FilmSlot[6] = {
    {1, -6, 4}, {2, -3, 3}, {3, 0, 2}, {4, 3, 1}, {5, 6, 5}, {6, 9, 0},
};
float FilmScroll = 0.0f;

namespace {

const TextureId* const WalkFrameTextures[6] = {&WalkFrameTexture1, &WalkFrameTexture2,
                                               &WalkFrameTexture3, &WalkFrameTexture4,
                                               &WalkFrameTexture5, &WalkFrameTexture6};

} // namespace

void DrawFilmStrip(float) {
    glPushAttrib(0xFFFFF);
    glLoadIdentity();
    // The blend function is the caller's: in the show the scroller's
    // additive one, so the black round the figure adds nothing.
    glEnable(GL_BLEND);
    for (FilmSlotState& slot : FilmSlot) {
        // The picture bound here is this call's; the step below shows on the next.
        glBindTexture(GL_TEXTURE_2D, *WalkFrameTextures[static_cast<int>(slot.frame) - 1]);
        glColor4f(0.6f, 0.6f, 0.6f, 1.0f);
        if (slot.countdown <= 0) {
            slot.frame += 1;
            if (slot.frame > 6) slot.frame = 1;
            slot.countdown = 5;
        } else {
            slot.countdown -= 1;
        }
        glPushMatrix();
        glTranslatef(0.0f, slot.y + FilmScroll, -4.0f);
        glRotatef(179.0f, 0.0f, 1.0f, 0.0f);
        DrawFacingQuad();
        glPopMatrix();
    }
    // Applied after drawing, so the first call shows the strip at 0. In float
    // 0.8 + 0.2 comes out just above 1: five offsets, then the snap back.
    FilmScroll += 0.2;
    if (FilmScroll >= 1.0) FilmScroll = 0;
    glPopAttrib();
}
