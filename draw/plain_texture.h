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

// StoreTexturePlainOnce in parts, for spreading the work over frames that
// have time to spare: each call reads about `texelBudget` texels of the
// picture (at least one frame's corner), or stores what it has read once
// everything is. True once the picture is plain; until then the picture is
// exactly as it was. One picture at a time: a call with another name starts
// over.
bool StoreTexturePlainStep(unsigned int texture, long texelBudget);

// Where the plain copies are made, the bound texture, if it clamps to the
// black border, is made to clamp to its edge texels instead: Mesa's software
// renderers have a fast sampling path for edge clamping and repeating, but
// not for the border (a sixth of a screen-filling picture's time). Only the
// picture's outermost texels can look different, and only where its edge is
// on the screen. Call it after binding, every time: a glPopAttrib puts back
// the parameters of whichever texture was bound at the push.
void ClampBoundTextureToEdgeWherePlain();

// Whether the plain copies pay on the renderer of this name: Mesa's software
// renderers sample a compressed picture at about half the speed of a plain
// one; a graphics card samples both at full speed, and there the copies
// would only cost memory (about 70 MB for the show).
bool PlainCopiesPayOn(const char* renderer);

// Switches StoreTexturePlainOnce and StoreTexturePlainStep on (the start) or
// off; StoreTexturePlain always works.
void UsePlainCopies(bool use);
bool PlainCopiesInUse();

// True once StoreTexturePlainOnce or StoreTexturePlainStep has found the
// picture plain or made it so.
bool TextureKnownPlain(unsigned int texture);
