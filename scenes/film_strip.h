#pragma once
// A vertical film strip of walking-figure frames, out of step, juddering.

// One frame of the strip: which walk picture it shows (1 to 6), where it sits
// and how many calls are left before it steps to the next picture.
struct FilmSlotState {
    float frame;
    float y;
    float countdown;
};
// Slots 1 to 6 of the strip, bottom to top (slot k is FilmSlot[k - 1]).
extern FilmSlotState FilmSlot[6];
// The strip's common upward offset: 0, 0.2, 0.4, 0.6, 0.8, then 0 again.
extern float FilmScroll;

// The argument is not used: the strip is always centred. Leaves everything as
// it found it but the modelview matrix, which is the identity.
void DrawFilmStrip(float x);
