// The OpenGL entry points past 1.1, fetched from the current context where
// the system's library does not export them (see platform/gl.h). Built on
// every system, so the fetched path is tested where the library has them too.
#define ALEFEST_FETCH_GL_ENTRY_POINTS
#include "platform/gl.h"

namespace {

// Fetched on the first call, which is made with a context current. The
// textures are made on several threads at once: the magic static fetches once.
template <typename Routine> Routine FetchOnce(const char* name) {
    return reinterpret_cast<Routine>(FindGlEntryPoint(name));
}

} // namespace

void FetchedCompressedTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLsizei width,
                                 GLsizei height, GLint border, GLsizei imageSize,
                                 const void* data) {
    using Routine =
        void(APIENTRY*)(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*);
    static const Routine routine = FetchOnce<Routine>("glCompressedTexImage2D");
    if (routine) routine(target, level, internalFormat, width, height, border, imageSize, data);
}

void FetchedGetCompressedTexImage(GLenum target, GLint level, void* image) {
    using Routine = void(APIENTRY*)(GLenum, GLint, void*);
    static const Routine routine = FetchOnce<Routine>("glGetCompressedTexImage");
    if (routine) routine(target, level, image);
}
