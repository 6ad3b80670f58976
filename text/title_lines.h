#pragma once
// Spaced title cards flying out of the fog, and the shaking word of order 9.

void DrawSpacedTitle(const char* text, float speed, int fog);
void DrawWobblyWord(const char* text, float depth, float resetMode, float xOffset, float yOffset);
