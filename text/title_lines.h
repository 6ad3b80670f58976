#pragma once
// Spaced title cards flying out of the fog, and the shaking word of order 9.

// How many leading characters decide whether a title is a new one.
constexpr int TitleMemoLength = 11;

// The title line stands at z = 3 x TitleDepth; it starts far off (below
// -500 means "not placed yet") and a new text brings it back to -8.
extern float TitleDepth;
// The first 11 characters of the text last given to either routine, zero
// padded after its end.
extern char TitleTextMemo[TitleMemoLength];

// Draws text centred, one tile per character (the terminating zero too), at
// TitleDepth after moving it on by speed. fog 1 switches fog on for the line;
// any other value leaves the switch as it is. Leaves fog off at density 0.4,
// blending off and the modelview matrix the identity.
void DrawSpacedTitle(const char* text, float speed, int fog);

// Draws the word with every letter turned by its own random 0 to 24 degrees
// about the view axis, new on every call. Leaves blending off, depth writes
// on and TitleDepth at -3.
void DrawWobblyWord(const char* text, float depth, float resetMode, float xOffset, float yOffset);
