// The output side of the player that the rest of the player's teardown needs
// to reach: the sound device that PlayModule opens.
#pragma once

// Stops the sound device, takes the output buffer back from it and closes it.
// Does nothing when no device is open. Runs on the thread that tears the
// playback down: the caller's at a stop or a failed start, the output
// thread's at the end of a PlayOnce song.
void ReleaseOutputDevice();
