#pragma once
// The pictures the scenes sample plain, stored plain ahead of the scenes
// while the console types: the console draws little, and a scene's first
// frame then has nothing extra to do.

// One part of the work: about one frame's worth of texels of the next
// picture not yet plain. Call it once per console frame; after the last
// picture it does nothing. Leaves the frame and the render state as they were.
void StorePicturesPlainAhead();

// Once the starfield is plain, draws the opening's sky once so that it is
// kept (scenes/skybox.h) before the music: the first frame of the music then
// draws it from the copy instead of taking it. Call it at the top of a
// console frame, before anything but the frame's clear is drawn; it clears
// again, so the frame stays as the clear left it. Only where the plain
// copies are made; once for each starfield the start-up makes.
void KeepSkyAhead();

// Once the starfield and every glyph are plain and measured, draws the
// opening's first dots and title once over the frame just cleared, puts back
// everything they move on, and clears again: a software renderer sets itself
// up for a new combination of states on its first draw (about 10 ms for the
// title), which the first frame of the music then does not have to. Call it
// where KeepSkyAhead is called; true on the one call that drew. Only where
// the plain copies are made; once for each starfield the start-up makes.
bool WarmUpOpeningAhead();

// How many pictures are still to be stored plain ahead (for tests).
int PicturesLeftToStorePlain();
