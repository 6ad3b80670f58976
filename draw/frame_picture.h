#pragma once
// A copy of the viewport's pixels kept as a picture and drawn back texel for
// pixel: for a routine that paints the same opaque picture over the whole
// viewport frame after frame, drawing the copy costs one unfiltered texel per
// pixel instead of the routine's own filtering. The copy is exact: it is
// sampled with GL_NEAREST at texel centres and replaces the pixels, so the
// frame gets back the very values that were read.
#include <vector>

class FramePicture {
  public:
    FramePicture() = default;
    FramePicture(const FramePicture&) = delete;
    FramePicture& operator=(const FramePicture&) = delete;

    // Reads the current viewport's colour and keeps it with `key`, the
    // caller's description of everything the pixels depend on. False (and
    // nothing kept) where no copy can be made: outside GL_RENDER mode, an
    // empty viewport, or one larger than the largest texture.
    bool Take(const std::vector<double>& key);

    // Whether a copy is kept under exactly this key, for this viewport, and
    // its texture still exists.
    bool Holds(const std::vector<double>& key) const;

    // Paints the copy over the viewport it was taken from, opaquely, leaving
    // every state as it was (texture binding, current colour and texture
    // coordinates, matrices, enables, texture environment).
    void Draw() const;

    // Lets the copy go: the texture is deleted if the context still has it.
    void Forget();

  private:
    bool StillOurs() const;

    unsigned int texture_ = 0;
    int width_ = 0, height_ = 0;               // the viewport's size
    int textureWidth_ = 0, textureHeight_ = 0; // the next powers of two
    std::vector<double> key_;
};
