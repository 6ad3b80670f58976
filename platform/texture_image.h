// Turning one picture file held in memory into an OpenGL texture: the one
// call of the image library that texture creation makes. The library is a
// build choice (ALEFEST_TEXTURES): the platform's own image library where it
// has one, or a decoder and block compressor compiled into the program; both
// make the same textures from the same bytes.
//
// Needs the calling thread's OpenGL context current.
#pragma once

// What to make of the picture. The values are those of the image library the
// program was first written against, so a set of them reads the same in
// either build.
enum TextureImageFlag : unsigned int {
    // Scale the sides to powers of two and build every mipmap level down to
    // 1 x 1, with a filter that uses them.
    TextureImageMipmaps = 2,
    // Flip the picture so that texture coordinate t = 1 is its top row.
    TextureImageInvertY = 16,
    // Store the texels DXT-compressed where the driver offers S3TC.
    TextureImageCompressToDxt = 32,
};

// Decodes the picture (JPEG, PNG and the other common formats) in bytes and
// uploads it to the texture name given, or to a new name when name is 0.
// The texture is left bound to GL_TEXTURE_2D, clamped at its edges. Returns
// the name, or 0, silently and with nothing bound or made, when the bytes do
// not decode.
unsigned int CreateTextureImage(const unsigned char* bytes, unsigned int length, unsigned int name,
                                unsigned int flags);
