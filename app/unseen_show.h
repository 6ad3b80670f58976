#pragma once
// The show played ahead, unseen and as fast as it draws, in the demo's
// twin process (platform/twin_process.h): a hidden window made like the
// demo's, the demo's own start-up and frame loop, a clock that moves one tick
// a frame, and the song's position from the module mixed one frame's worth a
// frame, without a sound device. A software renderer compiles every render
// state the show draws with and keeps it on disk, where the demo finds it.

// From order 15 to the end the show draws with no combination of states it
// has not drawn with before: the invitation (orders 15 to 25) draws its
// points and lines as orders 10 to 14 do, and the error console is drawn as
// the console is. Those orders are two thirds of the unseen show's time (the
// invitation's word of points costs the processor more than anything else in
// the show), so it stops at order 15.
constexpr int LastOrderWithNewStates = 14;

// The twin's work: the show up to and including LastOrderWithNewStates.
// Returns at once, having drawn nothing, when the renderer is not one that
// the plain copies are made for (a graphics card, whose compiles are not this
// renderer's) or no window can be had.
void PlayShowUnseen();
// The same up to and including `lastOrder` (26 is the whole show), for a test.
void PlayShowUnseenTo(int lastOrder);

// Whether the renderer keeps what it compiled: false when Mesa's cache of
// compiled shaders has been switched off (MESA_SHADER_CACHE_DISABLE).
bool CompiledStatesKept();
