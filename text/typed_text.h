#pragma once

// The line being typed on the console: it grows by one character every sixth
// call (one call per drawn frame).

// 0: no line in progress, the next call starts one. Otherwise the line shows
// its characters 0 to n - TypingCursor (n its length); 1 right after a call
// means the line is complete. The caller sets it back to 0 to start the next.
extern int TypingCursor;

// Calls since TypingCursor last moved, 0 to 5.
extern int TypingTick;

// Draws the revealed part of a line of at least two characters in bright
// green on the console grid and advances the typing by one call. Blending and
// depth writes are left as found; the modelview matrix is left the identity.
void DrawTypedLine(const char* text, float column, float row, float depth);
