#pragma once
// The greeting line that runs along the bottom of the screen in orders 4 to 14.

// One character of the line. Slot positions are in slot units: slots sit one
// unit apart and are drawn 1.75 units apart on screen.
struct ScrollerSlot {
    float x;
    char character;
};

constexpr int ScrollerSlotCount = 20;
extern ScrollerSlot ScrollerSlots[ScrollerSlotCount];

// How far the line still is behind its resting depth; it glides in from 40
// and stops at the first value that is not positive.
extern float ScrollerDepth;
// The next message character to hand out, and the message's length (0 until
// the first DrawScroller measures it).
extern int MessageCursor;
extern int MessageLength;

// The greeting, with a long run of blanks at its end: the gap before it
// starts over.
extern const char ScrollerMessage[];

// Blanks every slot and lines them up at 0 to 19; the message and the glide
// carry on where they were.
void ResetScroller();

// Moves every slot one step to the left and draws it; a slot that has left
// the screen comes back at the right with the next message character. Leaves
// blending off, with the additive blend function.
void DrawScroller();
