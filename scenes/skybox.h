#pragma once
// The star background of the opening: the inside of a large cube showing the
// starfield on all six faces, unlit, opaque and without depth testing.
void DrawSkybox();

// On a software renderer the sky is kept as a picture after its first frame
// and drawn back from it while nothing it depends on changes; this lets the
// kept picture go (for a caller that changes the starfield's texels in place).
void ForgetKeptSky();

// How many copies of the sky have been taken so far (for tests).
int KeptSkyCopiesTaken();
