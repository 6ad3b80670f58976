#pragma once
// The recorder's clock and sound device. Both move on only when the recorder
// says a frame is done, so a recording is the same on any machine, however
// busy: the tick steps 1000/64 ms per drawn frame and the sound device's play
// cursor 750 frames (3000 bytes) per drawn frame.
//
// The player's output thread polls the cursor and refills the blocks it has
// left. Here every poll from that thread is a handshake: the thread waits in
// the poll until the next frame has moved the cursor, and the main thread, at
// the start of a frame, waits until the thread is back in the poll, which
// means it has mixed and published everything up to the cursor.
#include <cstdint>
#include <vector>

// Bytes and frames the cursor moves on per drawn frame (48,000 / 64).
constexpr uint32_t CursorFramesPerFrame = 750;
constexpr uint32_t CursorBytesPerFrame = CursorFramesPerFrame * 4;

// Installs the virtual tick, the virtual sound backend and the sleep that
// lets the output thread run on at once while it is driven by the cursor
// (other threads, and every thread outside the handshake, sleep for real).
// `frameStart` is called with the first read of the tick after each pacing
// wait (and the very first): the frame loop's read at the top of a pass.
void InstallVirtualTime(void (*frameStart)());

// Waits until the output thread has caught up with the cursor (nothing to do
// before the music starts). Returns the seconds spent waiting.
double WaitForOutputThread();

// Moves the cursor on by one frame's worth while the device plays, appending
// what it passed over to `audio` (interleaved 16-bit stereo); before the
// music starts it appends as much silence. The tick moves on by itself in
// the frame loop's pacing wait.
void AdvanceVirtualCursor(std::vector<int16_t>* audio);

// Lets the output thread run freely again (its polls no longer wait), so that
// the player can be stopped. For the end of a recording; the next start of
// the device begins a new handshake.
void ReleaseVirtualTime();

// True once the player has started the device.
bool VirtualDevicePlaying();

// The cursor in bytes since the device started (0 before).
uint32_t VirtualCursorBytes();

// Set from a signal handler: waits give up so that the recording can end.
void InterruptVirtualTime();
