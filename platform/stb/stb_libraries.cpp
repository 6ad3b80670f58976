// The implementations of the stb libraries behind texture creation, compiled
// once here. Pictures come from memory only.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#include "stb_image.h"

#define STB_DXT_IMPLEMENTATION
#include "stb_dxt.h"
