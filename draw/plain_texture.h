#pragma once
// Block-compressed pictures stored again as plain texels, for the scenes that
// fill the whole screen with them.

// Stores a block-compressed (DXT1) picture again as plain 8-bit texels,
// decoded by the renderer's own sampler: the same texels, so the same picture,
// under the same name with the same filters and wrap modes, but a software
// renderer samples it at about twice the speed. The sky, the tunnel and the
// aerial zoom, which fill the screen with their pictures, do this on first use.
// Nothing changes in a frame that is not rendered (feedback or selection
// mode, tried again next time), for a picture that is not opaque DXT1, or
// when the frame has no 8-bit colour; the frame's colour is put back.
// Returns true once the picture is plain (or never was compressed).
bool StoreTexturePlain(unsigned int texture);

// StoreTexturePlain once per texture name: the routines that draw a picture
// call it every frame, and after the first frame it costs one look-up.
void StoreTexturePlainOnce(unsigned int texture);
