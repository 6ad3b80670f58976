// The flags a module is loaded with, for playing through the sound device
// (PlayModule) and for rendering without one (LoadOfflineModule). Other bits
// are ignored.
#pragma once

#include <cstdint>

// Without SourceMemory or SourceFile the source is the name (or a number
// below 0x10000) of a resource embedded in the program, and the second
// argument is not used: the program has one table of resources.
constexpr uint32_t SourceMemory =
    1;                             // source: the module image; second argument: its length in bytes
constexpr uint32_t SourceFile = 2; // source: a file name; second argument unused
constexpr uint32_t PlayOnce = 8;   // stop at the end of the song instead of playing it again
constexpr uint32_t StartPaused = 16; // fill the buffer with silence until ResumeModule
// Play the module the way the tracker the format comes from plays it, as
// other players of the format do, rather than the way the demo plays its own
// music (player/quirks.h lists where the two differ).
constexpr uint32_t TrackerFaithful = 32;
// Rendering only: play the song once, to where it ends, as a listener hears
// it end. That is after its last row has played out in full, or just before
// it comes back to a row it has already played (a jump or a break back,
// which is how most songs loop); the rows a pattern loop replays do not
// count as coming back. Nothing of the row after the end is produced.
// PlayOnce, by contrast, stops at the first tick of the last row. With both,
// PlayOnce wins. PlayModule ignores it.
constexpr uint32_t PlayToSongEnd = 64;
