#pragma once
// The pictures the scenes sample plain, stored plain ahead of the scenes
// while the console types: the console draws little, and a scene's first
// frame then has nothing extra to do.

// One part of the work: about one frame's worth of texels of the next
// picture not yet plain. Call it once per console frame; after the last
// picture it does nothing. Leaves the frame and the render state as they were.
void StorePicturesPlainAhead();

// How many pictures are still to be stored plain ahead (for tests).
int PicturesLeftToStorePlain();
