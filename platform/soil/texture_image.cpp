// Texture creation through SOIL, the system's image library.
#include "platform/texture_image.h"

#include <SOIL/SOIL.h>

// CreateTextureImage hands its flags to SOIL untranslated, so these values must match SOIL's bit
// for bit; a mismatch stops the build.
static_assert((int)TextureImageMipmaps == (int)SOIL_FLAG_MIPMAPS);
static_assert((int)TextureImageInvertY == (int)SOIL_FLAG_INVERT_Y);
static_assert((int)TextureImageCompressToDxt == (int)SOIL_FLAG_COMPRESS_TO_DXT);

unsigned int CreateTextureImage(const unsigned char* bytes, unsigned int length, unsigned int name,
                                unsigned int flags) {
    // Name 0 asks SOIL for a new texture, any other is loaded into; 0 comes back on failure.
    return SOIL_load_OGL_texture_from_memory(bytes, (int)length, SOIL_LOAD_AUTO,
                                             name ? name : (unsigned int)SOIL_CREATE_NEW_ID, flags);
}
