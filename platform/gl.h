#pragma once
// OpenGL 1.1 and GLU, fixed-function and immediate mode, for the whole
// program: the one header that includes them.
//
// Built with ALEFEST_GL=gles2 (ALEFEST_GL_GLES2 defined), the same calls go
// to the layer of gles2/, which gives them over OpenGL ES 2.
//
// On Windows the GL header wants <windows.h> before it, and it and the
// system's opengl32 stop at OpenGL 1.1. The few later names the program uses
// are defined below where a header lacks them, and the later entry points are
// fetched from the current context through the platform's loader there.
#if defined(ALEFEST_GL_GLES2)
#include "gles2/gl11.h"

#ifndef APIENTRY
#define APIENTRY GL_APIENTRY
#endif

void* FindGlEntryPoint(const char* name);
#else

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <GL/gl.h>
#include <GL/glu.h>

#ifndef APIENTRY
#define APIENTRY
#endif

// OpenGL 1.2: the mipmap levels a texture samples, and edge clamping.
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif
#ifndef GL_TEXTURE_BASE_LEVEL
#define GL_TEXTURE_BASE_LEVEL 0x813C
#endif
#ifndef GL_TEXTURE_MAX_LEVEL
#define GL_TEXTURE_MAX_LEVEL 0x813D
#endif

// OpenGL 1.3: compressed textures.
#ifndef GL_TEXTURE_COMPRESSED_IMAGE_SIZE
#define GL_TEXTURE_COMPRESSED_IMAGE_SIZE 0x86A0
#endif
#ifndef GL_TEXTURE_COMPRESSED
#define GL_TEXTURE_COMPRESSED 0x86A1
#endif

// EXT_texture_compression_s3tc: the DXT formats.
#ifndef GL_COMPRESSED_RGB_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGB_S3TC_DXT1_EXT 0x83F0
#endif
#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#endif
#ifndef GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#endif
#ifndef GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif

// The address of the named OpenGL routine for the context current on the
// calling thread, from the platform's loader; null where it has none.
void* FindGlEntryPoint(const char* name);

// Entry points past OpenGL 1.1. Where the system's library does not export
// them (Windows), and in a file that defines ALEFEST_FETCH_GL_ENTRY_POINTS
// before this header (to test that way on any system), calls of them go to
// routines that fetch the real ones once through FindGlEntryPoint. A routine
// the context does not have is not called.
#if defined(_WIN32) || defined(ALEFEST_FETCH_GL_ENTRY_POINTS)
void FetchedCompressedTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLsizei width,
                                 GLsizei height, GLint border, GLsizei imageSize, const void* data);
void FetchedGetCompressedTexImage(GLenum target, GLint level, void* image);
#define glCompressedTexImage2D FetchedCompressedTexImage2D
#define glGetCompressedTexImage FetchedGetCompressedTexImage
#endif
#endif
