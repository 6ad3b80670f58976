// Textures: the real GLES 2 textures, and the records the layer keeps of
// them for the queries GLES 2 does not answer (sizes, formats, levels, the
// compressed bytes). The records are shared by every context.
#include <GLES2/gl2.h>

#include <cstring>
#include <string>

#include "gles2/layer_state.h"

namespace layer {

// Keeps a record beside each real texture, under one mutex, and answers the texture queries from
// these records. An upload checks its arguments, flushes the batch, sends texels in a form GLES 2
// accepts, then locks and stores the level as RGBA or compressed blocks. Binding only notes the
// name in the context; uploads do the real bind. UseOfTexture checks that the needed levels fit
// together and picks the real texture or a view, a second texture built from some of its levels. A
// change to levels or parameters drops the view, so the next use rebuilds it.
std::mutex& TextureMutex() {
    static std::mutex mutex;
    return mutex;
}

// Hold TextureMutex while using the map or a record in it. References to a record survive the
// insertion of others, as std::map does not move its elements, but not the erasing of that record.
std::map<GLuint, TextureRecord>& Textures() {
    static std::map<GLuint, TextureRecord> records;
    return records;
}

namespace {

// GLES 2 has no GL_CLAMP, so the nearest mode goes to the real texture. The record keeps GL_CLAMP,
// which lets queries return it and UseOfTexture report it.
GLint RealWrap(GLint wrap) {
    return wrap == GL_CLAMP ? GL_CLAMP_TO_EDGE : wrap;
}

bool IsMipmapFilter(GLint filter) {
    return filter == GL_NEAREST_MIPMAP_NEAREST || filter == GL_LINEAR_MIPMAP_NEAREST ||
           filter == GL_NEAREST_MIPMAP_LINEAR || filter == GL_LINEAR_MIPMAP_LINEAR;
}

// Relies on the four S3TC enums being consecutive: DXT1 RGB, DXT1 RGBA, DXT3, DXT5.
bool IsCompressedFormat(GLenum format) {
    return format >= GL_COMPRESSED_RGB_S3TC_DXT1_EXT && format <= GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
}

// The base format a level is stored in on the real context.
GLenum BaseFormat(GLint internalFormat) {
    // The plain numbers 1 to 4 are the old way of naming a format by its component count. Anything
    // not listed gives 0, compressed formats included, which LayerTexImage2D refuses.
    switch (internalFormat) {
    case 1:
    case GL_LUMINANCE:
        return GL_LUMINANCE;
    case 2:
    case GL_LUMINANCE_ALPHA:
        return GL_LUMINANCE_ALPHA;
    case GL_ALPHA:
        return GL_ALPHA;
    case 3:
    case GL_RGB:
    case GL_RGB8:
        return GL_RGB;
    case 4:
    case GL_RGBA:
    case GL_RGBA8:
        return GL_RGBA;
    default:
        return 0;
    }
}

// Also the check for a supported pixel format: callers treat 0 as GL_INVALID_ENUM. With unsigned
// bytes as the only type, the result is the pixel's size in bytes as well.
int Components(GLenum format) {
    switch (format) {
    case GL_LUMINANCE:
    case GL_ALPHA:
        return 1;
    case GL_LUMINANCE_ALPHA:
        return 2;
    case GL_RGB:
        return 3;
    case GL_RGBA:
    case GL_BGRA:
        return 4;
    default:
        return 0;
    }
}

// One pixel of `format` as RGBA.
void ToRgba(GLenum format, const unsigned char* p, unsigned char* rgba) {
    switch (format) {
    case GL_LUMINANCE:
        rgba[0] = rgba[1] = rgba[2] = p[0], rgba[3] = 255;
        return;
    case GL_ALPHA:
        // A texel with alpha alone has black as its colour, as GL defines it.
        rgba[0] = rgba[1] = rgba[2] = 0, rgba[3] = p[0];
        return;
    case GL_LUMINANCE_ALPHA:
        rgba[0] = rgba[1] = rgba[2] = p[0], rgba[3] = p[1];
        return;
    case GL_RGB:
        rgba[0] = p[0], rgba[1] = p[1], rgba[2] = p[2], rgba[3] = 255;
        return;
    case GL_RGBA:
        std::memcpy(rgba, p, 4);
        return;
    case GL_BGRA:
        rgba[0] = p[2], rgba[1] = p[1], rgba[2] = p[0], rgba[3] = p[3];
        return;
    default:
        std::memset(rgba, 0, 4);
    }
}

// RGBA as `base` (what the real texture is stored in).
void FromRgba(GLenum base, const unsigned char* rgba, unsigned char* p) {
    switch (base) {
    case GL_LUMINANCE:
        // Luminance is the red component alone, not a weighted sum: the colour (10, 200, 30) is
        // stored as 10.
        p[0] = rgba[0];
        return;
    case GL_ALPHA:
        p[0] = rgba[3];
        return;
    case GL_LUMINANCE_ALPHA:
        p[0] = rgba[0], p[1] = rgba[3];
        return;
    case GL_RGB:
        std::memcpy(p, rgba, 3);
        return;
    default:
        // Copies RGBA as it is. There is no swap for GL_BGRA here, so a caller that wants that
        // order must do it itself.
        std::memcpy(p, rgba, 4);
    }
}

// Reads the extension string once per context and remembers the answer, a negative one too. The
// context passed must be the current one, because glGetString asks that one.
bool ContextHasS3tc(Context& c) {
    if (!c.s3tcKnown) {
        const char* e = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        c.s3tc = e && (std::strstr(e, "GL_EXT_texture_compression_s3tc") ||
                       std::strstr(e, "WEBGL_compressed_texture_s3tc"));
        c.s3tcKnown = true;
    }
    return c.s3tc;
}

// The record of the bound texture, made on first use; null (with the error
// given) for name 0 or another target. Call under TextureMutex.
TextureRecord* BoundRecord(Context& c, GLenum target) {
    if (target != GL_TEXTURE_2D) {
        AddError(GL_INVALID_ENUM);
        return nullptr;
    }
    // The lookup creates an empty record for a name it has not seen, so past the target check the
    // pointer is not null. Callers that have already checked the target use it without a test.
    return &Textures()[c.state.boundTexture];
}

// Binds the context's texture on the real context, for uploads.
void BindForUpload(Context& c) {
    glBindTexture(GL_TEXTURE_2D, c.state.boundTexture);
    // Keeps the note of what is really bound in step with the bind above; code that restores the
    // binding later relies on it.
    c.applied.texture = c.state.boundTexture;
}

// Grows the list as needed: level 3 on an empty record makes four entries, the first three still
// without an upload. Growing can move the levels, so references taken earlier may dangle. The
// level must not be negative.
TextureLevel& LevelOf(TextureRecord& record, GLint level) {
    if (record.levels.size() <= static_cast<size_t>(level)) record.levels.resize(level + 1);
    return record.levels[level];
}

// Declared ahead because ApplyTextureParameters needs it before its definition.
void DropView(TextureRecord& r);

} // namespace

// Takes no lock itself: LayerTexParameteri calls it with TextureMutex held, and locking a
// std::mutex twice on one thread is not allowed. The base and maximum level are not sent, as GLES
// 2 has no such parameters; UseOfTexture applies them.
void ApplyTextureParameters(GLuint name, const TextureParameters& p) {
    Context& c = Current();
    auto it = Textures().find(name);
    // A view carries its own copy of the filters and wrap modes, so it would go on drawing with
    // the old ones.
    if (it != Textures().end()) DropView(it->second);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, p.minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, p.magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, RealWrap(p.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, RealWrap(p.wrapT));
    // Puts back the texture noted as bound, so the note stays true after this detour; when the
    // notes are not valid, 0 is bound.
    glBindTexture(GL_TEXTURE_2D, c.appliedValid ? c.applied.texture : 0);
}

namespace {

// Keeps the half of a mipmap filter that works within a level: GL_LINEAR_MIPMAP_NEAREST becomes
// GL_LINEAR. Plain filters pass through.
GLint BaseFilter(GLint filter) {
    switch (filter) {
    case GL_NEAREST_MIPMAP_NEAREST:
    case GL_NEAREST_MIPMAP_LINEAR:
        return GL_NEAREST;
    case GL_LINEAR_MIPMAP_NEAREST:
    case GL_LINEAR_MIPMAP_LINEAR:
        return GL_LINEAR;
    default:
        return filter;
    }
}

// The texels of one level as RGBA.
std::vector<unsigned char> LevelTexels(const TextureLevel& l) {
    // A compressed level keeps only its blocks, so it is decoded anew on each call; an
    // uncompressed one is returned as a copy.
    if (l.compressed)
        return DecodeDxt(l.internalFormat, l.width, l.height, l.blocks.data(), l.blocks.size());
    return l.rgba;
}

// The copy of levels base to last that a limited texture is drawn from.
// Call under TextureMutex.
GLuint ViewOf(TextureRecord& r, GLint base, GLint last) {
    // The range is enough as a key, since changed texels or parameters drop the view and do not
    // leave a stale one here.
    if (r.view && r.viewBase == base && r.viewMax == last) return r.view;
    Context& c = Current();
    if (!r.view) glGenTextures(1, &r.view);
    glBindTexture(GL_TEXTURE_2D, r.view);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Levels are renumbered to start at 0: a base of 2 and a last of 4 become levels 0, 1 and 2 of
    // the view. All of them must exist in the record; UseOfTexture has checked that.
    for (GLint level = base; level <= last; ++level) {
        const TextureLevel& l = r.levels[level];
        std::vector<unsigned char> texels = LevelTexels(l);
        // Uploaded as RGBA whatever the level's own format, because the stored or decoded texels
        // are RGBA.
        glTexImage2D(GL_TEXTURE_2D, level - base, GL_RGBA, l.width, l.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, texels.data());
    }
    const TextureParameters& p = r.parameters;
    // A view of one level has no smaller levels to read, so a mipmap filter is cut down to the
    // part that works within the level.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    base == last ? BaseFilter(p.minFilter) : p.minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, p.magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, RealWrap(p.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, RealWrap(p.wrapT));
    glBindTexture(GL_TEXTURE_2D, c.appliedValid ? c.applied.texture : 0);
    r.viewBase = base;
    r.viewMax = last;
    return r.view;
}

// Forgets the view of a texture whose levels or parameters change.
void DropView(TextureRecord& r) {
    if (r.view) glDeleteTextures(1, &r.view);
    r.view = 0;
    r.viewBase = r.viewMax = -1;
}

} // namespace

// Takes TextureMutex itself, so it must not be called with the lock held. Each early return hands
// back the TextureUse as constructed; complete is set only after all the checks pass.
TextureUse UseOfTexture(GLuint name) {
    TextureUse use;
    if (name == 0) return use;
    std::lock_guard<std::mutex> lock(TextureMutex());
    auto it = Textures().find(name);
    // A name that was bound but never given an image has a record with no levels, and ends here.
    if (it == Textures().end() || it->second.levels.empty()) return use;
    TextureRecord& r = it->second;
    const GLint base = r.parameters.baseLevel;
    // The base level may be set beyond the levels uploaded so far, so it is checked before it is
    // used as an index.
    if (static_cast<size_t>(base) >= r.levels.size()) return use;
    const TextureLevel& first = r.levels[base];
    if (first.width <= 0 || first.height <= 0) return use;
    // Without a mipmap filter only the base level is sampled, so last stays equal to base and gaps
    // further down do not matter.
    GLint last = base;
    if (IsMipmapFilter(r.parameters.minFilter)) {
        // Every level down to 1 x 1 (or to the last one sampled), each half
        // the one above, in one format.
        int w = first.width, h = first.height;
        for (GLint level = base + 1; level <= r.parameters.maxLevel; ++level) {
            // Tested before the next level is asked for, so the chain may end at 1 x 1 well before
            // maxLevel. A base of 8 x 2 needs 4 x 1, 2 x 1 and 1 x 1, then stops with last at base
            // + 3.
            if (w == 1 && h == 1) break;
            // Halves rounding down but not below 1, so the longer side goes on shrinking after the
            // shorter one has reached 1.
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
            // The chain has a hole at its end: neither 1 x 1 nor maxLevel was reached, yet no
            // further level is stored.
            if (static_cast<size_t>(level) >= r.levels.size()) return use;
            const TextureLevel& l = r.levels[level];
            if (l.width != w || l.height != h || l.internalFormat != first.internalFormat)
                return use;
            last = level;
        }
    }
    use.complete = true;
    use.hasAlpha = r.hasAlpha;
    use.width = first.width;
    use.height = first.height;
    // The number of levels below the base, not the total: 0 when only the base is sampled, 3 for a
    // full chain from 8 x 8.
    use.levels = last - base;
    // Taken from the record, since the real texture was given GL_CLAMP_TO_EDGE and can no longer
    // tell the two modes apart.
    use.clampS = r.parameters.wrapS == GL_CLAMP;
    use.clampT = r.parameters.wrapT == GL_CLAMP;
    // Only a texture sampled from a part of its levels needs a view: base 0
    // with every level it has (or a filter that reads level 0 alone).
    bool whole = base == 0 && (!IsMipmapFilter(r.parameters.minFilter) ||
                               static_cast<size_t>(last) + 1 >= r.levels.size());
    // With base 0, maxLevel 1 and four levels stored, last + 1 is 2, less than 4, so a view is
    // drawn. ViewOf needs the lock, which is still held here.
    use.real = whole ? name : ViewOf(r, base, last);
    return use;
}

} // namespace layer

using namespace layer;

extern "C" {

GLboolean LayerContextHasS3tc(void) {
    return ContextHasS3tc(Current()) ? GL_TRUE : GL_FALSE;
}

// Makes no records: a name gets one when it is first bound or used through the bound texture.
void LayerGenTextures(GLsizei n, GLuint* textures) {
    if (n < 0) return AddError(GL_INVALID_VALUE);
    glGenTextures(n, textures);
}

void LayerDeleteTextures(GLsizei n, const GLuint* textures) {
    if (n < 0) return AddError(GL_INVALID_VALUE);
    Context& c = Current();
    // Flushed before the lock is taken, as in the upload calls: UseOfTexture locks the same mutex,
    // so a flush that reached it with the lock held would deadlock.
    FlushBatch();
    glDeleteTextures(n, textures);
    std::lock_guard<std::mutex> lock(TextureMutex());
    for (GLsizei i = 0; i < n; ++i) {
        if (textures[i] == 0) continue;
        auto it = Textures().find(textures[i]);
        if (it != Textures().end()) {
            // The view is a GL texture of its own, known only to the record, so it has to go
            // before the record is erased or its name is lost.
            DropView(it->second);
            Textures().erase(it);
        }
        // A deleted texture that was bound leaves name 0 bound.
        if (c.state.boundTexture == textures[i]) c.state.boundTexture = 0;
        // GL itself unbinds a deleted texture in the current context, so the note must follow.
        // Otherwise a new texture that gets the same name could be taken for already bound.
        if (c.applied.texture == textures[i]) c.applied.texture = 0;
    }
}

void LayerBindTexture(GLenum target, GLuint texture) {
    if (target != GL_TEXTURE_2D) return AddError(GL_INVALID_ENUM);
    Context& c = Current();
    if (c.inBegin) return AddError(GL_INVALID_OPERATION);
    // Only the layer's binding changes here; no GL call is made.
    c.state.boundTexture = texture;
    if (texture != 0) {
        std::lock_guard<std::mutex> lock(TextureMutex());
        Textures()[texture]; // a name is a texture from its first binding
    }
}

GLboolean LayerIsTexture(GLuint texture) {
    return texture != 0 && glIsTexture(texture) ? GL_TRUE : GL_FALSE;
}

void LayerTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                     GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels) {
    Context& c = Current();
    // Two formats are at play: base is how the real texture is stored, and format is how the
    // caller's pixels are laid out. The pixels go through RGBA in between, so any supported pair
    // works.
    GLenum base = BaseFormat(internalFormat);
    int components = Components(format);
    if (target != GL_TEXTURE_2D || !base || !components) return AddError(GL_INVALID_ENUM);
    if (type != GL_UNSIGNED_BYTE) return AddError(GL_INVALID_ENUM);
    if (level < 0 || width < 0 || height < 0 || border != 0) return AddError(GL_INVALID_VALUE);
    FlushBatch();
    // The texels as rows of RGBA, with the unpack storage applied.
    const PixelStore& store = c.pixels;
    // Filled with zeros, which is what the record holds when no pixels are given. The real texture
    // then gets a null pointer and only its storage.
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    if (pixels) {
        // A row length of 0 means that the rows are as long as the image is wide; a larger one
        // picks a rectangle out of a wider picture.
        size_t rowPixels = store.unpackRowLength > 0 ? store.unpackRowLength : width;
        size_t rowBytes = rowPixels * components;
        size_t align = static_cast<size_t>(store.unpackAlignment);
        // Rounds a row up to the alignment: 3 RGB pixels take 9 bytes, and with an alignment of 4
        // each row starts 12 bytes after the last. The alignment must not be 0.
        rowBytes = (rowBytes + align - 1) / align * align;
        const unsigned char* from = static_cast<const unsigned char*>(pixels) +
                                    store.unpackSkipRows * rowBytes +
                                    static_cast<size_t>(store.unpackSkipPixels) * components;
        for (GLsizei y = 0; y < height; ++y)
            for (GLsizei x = 0; x < width; ++x)
                ToRgba(format, from + y * rowBytes + static_cast<size_t>(x) * components,
                       &rgba[(static_cast<size_t>(y) * width + x) * 4]);
    }
    int baseComponents = Components(base);
    std::vector<unsigned char> real(static_cast<size_t>(width) * height * baseComponents);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
        FromRgba(base, &rgba[i * 4], &real[i * baseComponents]);
    BindForUpload(c);
    // The converted rows have no padding. With an alignment of 4, GL would expect 12 bytes for a
    // row of 3 RGB texels where there are only 9.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The base is given twice because GLES 2 wants the internal format and the pixel format to be
    // the same.
    glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(base), width, height, 0, base,
                 GL_UNSIGNED_BYTE, pixels ? real.data() : nullptr);
    // Locked only now, so the conversion and upload do not hold up other threads that need the
    // records.
    std::lock_guard<std::mutex> lock(TextureMutex());
    TextureRecord* record = BoundRecord(c, target);
    DropView(*record);
    TextureLevel& l = LevelOf(*record, level);
    l.width = width;
    l.height = height;
    // The format as the caller gave it, not the base, so a query returns GL_RGB8 or 3 and not
    // GL_RGB.
    l.internalFormat = static_cast<GLenum>(internalFormat);
    l.compressed = false;
    l.blocks.clear();
    // These are the texels before they were reduced to the base format, so they can hold colour or
    // alpha that the real texture lacks; LayerGetTexImage allows for the alpha.
    l.rgba = std::move(rgba);
    if (level == 0)
        record->hasAlpha = base == GL_RGBA || base == GL_LUMINANCE_ALPHA || base == GL_ALPHA;
}

void LayerCompressedTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLsizei width,
                               GLsizei height, GLint border, GLsizei imageSize, const void* data) {
    Context& c = Current();
    if (target != GL_TEXTURE_2D || !IsCompressedFormat(internalFormat))
        return AddError(GL_INVALID_ENUM);
    if (level < 0 || width < 0 || height < 0 || border != 0 || imageSize < 0)
        return AddError(GL_INVALID_VALUE);
    // Both DXT1 enums come before DXT3 and DXT5, so one comparison separates the 8-byte blocks
    // from the 16-byte ones.
    size_t blockBytes = internalFormat <= GL_COMPRESSED_RGBA_S3TC_DXT1_EXT ? 8 : 16;
    // Blocks cover 4 x 4 texels and partial ones count whole: 5 x 5 in DXT1 takes 2 * 2 * 8 = 32
    // bytes, and 1 x 1 takes 8.
    size_t needed = static_cast<size_t>((width + 3) / 4) * ((height + 3) / 4) * blockBytes;
    // The size must match exactly, so the decoder and the copy into the record both read just what
    // the caller declared. Null data passes only for an empty image.
    if (static_cast<size_t>(imageSize) != needed || (!data && imageSize > 0))
        return AddError(GL_INVALID_VALUE);
    FlushBatch();
    BindForUpload(c);
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (ContextHasS3tc(c)) {
        glCompressedTexImage2D(GL_TEXTURE_2D, level, internalFormat, width, height, 0, imageSize,
                               data);
    } else {
        // Decoded here where the context takes no DXT: the same texels.
        std::vector<unsigned char> rgba = DecodeDxt(internalFormat, width, height, bytes, needed);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // This format has no alpha, so the decoded alpha is dropped and the texture stays opaque
        // when sampled, as it would be if the context took the blocks itself.
        if (internalFormat == GL_COMPRESSED_RGB_S3TC_DXT1_EXT) {
            std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
            for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
                std::memcpy(&rgb[i * 3], &rgba[i * 4], 3);
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                         rgb.data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         rgba.data());
        }
    }
    std::lock_guard<std::mutex> lock(TextureMutex());
    TextureRecord* record = BoundRecord(c, target);
    DropView(*record);
    TextureLevel& l = LevelOf(*record, level);
    l.width = width;
    l.height = height;
    l.internalFormat = internalFormat;
    l.compressed = true;
    // The blocks are kept even when the context took them, since GLES 2 cannot give them back;
    // LayerGetCompressedTexImage and views read them here.
    l.blocks.assign(bytes, bytes + imageSize);
    // A level holds either blocks or RGBA texels, and the compressed flag says which, so texels of
    // an earlier upload must go.
    l.rgba.clear();
    if (level == 0) record->hasAlpha = internalFormat != GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
}

void LayerTexParameteri(GLenum target, GLenum pname, GLint param) {
    Context& c = Current();
    if (target != GL_TEXTURE_2D) return AddError(GL_INVALID_ENUM);
    FlushBatch();
    std::lock_guard<std::mutex> lock(TextureMutex());
    TextureRecord* record = BoundRecord(c, target);
    TextureParameters& p = record->parameters;
    auto wrap = [](GLint w) { return w == GL_CLAMP || w == GL_REPEAT || w == GL_CLAMP_TO_EDGE; };
    // Mipmap filters are valid for minification only, hence the flag.
    auto filter = [](GLint f, bool min) {
        return f == GL_NEAREST || f == GL_LINEAR || (min && IsMipmapFilter(f));
    };
    switch (pname) {
    case GL_TEXTURE_MIN_FILTER:
        // A refused value returns before anything is stored, so the record and the real texture
        // both keep the old one.
        if (!filter(param, true)) return AddError(GL_INVALID_ENUM);
        p.minFilter = param;
        break;
    case GL_TEXTURE_MAG_FILTER:
        if (!filter(param, false)) return AddError(GL_INVALID_ENUM);
        p.magFilter = param;
        break;
    case GL_TEXTURE_WRAP_S:
        if (!wrap(param)) return AddError(GL_INVALID_ENUM);
        p.wrapS = param;
        break;
    case GL_TEXTURE_WRAP_T:
        if (!wrap(param)) return AddError(GL_INVALID_ENUM);
        p.wrapT = param;
        break;
    // The levels a texture samples: drawn from a view of those levels.
    case GL_TEXTURE_BASE_LEVEL:
        if (param < 0) return AddError(GL_INVALID_VALUE);
        p.baseLevel = param;
        break;
    case GL_TEXTURE_MAX_LEVEL:
        if (param < 0) return AddError(GL_INVALID_VALUE);
        // A maximum below the base is accepted; the loop in UseOfTexture then does not run and the
        // base alone is sampled.
        p.maxLevel = param;
        break;
    default:
        return AddError(GL_INVALID_ENUM);
    }
    // Pushes all the parameters, not just the changed one, and drops the view, which is how a new
    // base or maximum level takes effect. For name 0 only the record changes.
    if (c.state.boundTexture != 0) ApplyTextureParameters(c.state.boundTexture, p);
}

void LayerGetTexParameteriv(GLenum target, GLenum pname, GLint* params) {
    Context& c = Current();
    if (target != GL_TEXTURE_2D) return AddError(GL_INVALID_ENUM);
    std::lock_guard<std::mutex> lock(TextureMutex());
    // Read from the record, so GL_CLAMP comes back as it was set, though the real texture has
    // another mode.
    const TextureParameters& p = BoundRecord(c, target)->parameters;
    switch (pname) {
    case GL_TEXTURE_MIN_FILTER:
        *params = p.minFilter;
        return;
    case GL_TEXTURE_MAG_FILTER:
        *params = p.magFilter;
        return;
    case GL_TEXTURE_WRAP_S:
        *params = p.wrapS;
        return;
    case GL_TEXTURE_WRAP_T:
        *params = p.wrapT;
        return;
    case GL_TEXTURE_BASE_LEVEL:
        *params = p.baseLevel;
        return;
    case GL_TEXTURE_MAX_LEVEL:
        *params = p.maxLevel;
        return;
    default:
        AddError(GL_INVALID_ENUM);
    }
}

void LayerGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* params) {
    Context& c = Current();
    if (target != GL_TEXTURE_2D) return AddError(GL_INVALID_ENUM);
    if (level < 0 || level > 15) return AddError(GL_INVALID_VALUE);
    std::lock_guard<std::mutex> lock(TextureMutex());
    const TextureRecord& r = *BoundRecord(c, target);
    // Answers for a level beyond those stored: size 0 x 0, internal format 1, not compressed. So
    // asking about it is no error.
    static const TextureLevel none{0, 0, 1, false, {}, {}};
    const TextureLevel& l = static_cast<size_t>(level) < r.levels.size() ? r.levels[level] : none;
    switch (pname) {
    case GL_TEXTURE_WIDTH:
        *params = l.width;
        return;
    case GL_TEXTURE_HEIGHT:
        *params = l.height;
        return;
    // Always 0, since both upload calls refuse an image with a border.
    case GL_TEXTURE_BORDER:
        *params = 0;
        return;
    case GL_TEXTURE_INTERNAL_FORMAT:
        *params = l.width > 0 ? static_cast<GLint>(l.internalFormat) : 1;
        return;
    case GL_TEXTURE_COMPRESSED:
        *params = l.compressed ? GL_TRUE : GL_FALSE;
        return;
    case GL_TEXTURE_COMPRESSED_IMAGE_SIZE:
        // There is no compressed size to give, so the error is recorded and params is left as it
        // was.
        if (!l.compressed) return AddError(GL_INVALID_OPERATION);
        *params = static_cast<GLint>(l.blocks.size());
        return;
    default:
        AddError(GL_INVALID_ENUM);
    }
}

void LayerGetCompressedTexImage(GLenum target, GLint level, void* image) {
    Context& c = Current();
    if (target != GL_TEXTURE_2D) return AddError(GL_INVALID_ENUM);
    if (level < 0) return AddError(GL_INVALID_VALUE);
    std::lock_guard<std::mutex> lock(TextureMutex());
    const TextureRecord& r = *BoundRecord(c, target);
    if (static_cast<size_t>(level) >= r.levels.size() || !r.levels[level].compressed)
        return AddError(GL_INVALID_OPERATION);
    const std::vector<unsigned char>& blocks = r.levels[level].blocks;
    // Copies the blocks exactly as uploaded, without the pack settings. The caller's buffer must
    // hold the number of bytes that GL_TEXTURE_COMPRESSED_IMAGE_SIZE reports.
    std::memcpy(image, blocks.data(), blocks.size());
}

void LayerGetTexImage(GLenum target, GLint level, GLenum format, GLenum type, void* pixels) {
    Context& c = Current();
    int components = Components(format);
    if (target != GL_TEXTURE_2D || !components || type != GL_UNSIGNED_BYTE)
        return AddError(GL_INVALID_ENUM);
    if (level < 0) return AddError(GL_INVALID_VALUE);
    std::lock_guard<std::mutex> lock(TextureMutex());
    const TextureRecord& r = *BoundRecord(c, target);
    // A level not stored leaves the caller's buffer untouched and records no error.
    if (static_cast<size_t>(level) >= r.levels.size()) return;
    const TextureLevel& l = r.levels[level];
    std::vector<unsigned char> rgba = l.compressed ? DecodeDxt(l.internalFormat, l.width, l.height,
                                                               l.blocks.data(), l.blocks.size())
                                                   : l.rgba;
    // The loop below reads four bytes for every texel, so a decode that came out shorter than the
    // level's size ends here.
    if (rgba.size() < static_cast<size_t>(l.width) * l.height * 4) return;
    // Packed with the pack storage, as RGBA converts to the asked format.
    const PixelStore& store = c.pixels;
    size_t rowPixels = store.packRowLength > 0 ? store.packRowLength : l.width;
    size_t rowBytes = rowPixels * components;
    size_t align = static_cast<size_t>(store.packAlignment);
    // The mirror of the rounding in LayerTexImage2D: 5 luminance texels take 5 bytes, and with an
    // alignment of 4 the rows are 8 bytes apart. The padding between rows is not written.
    rowBytes = (rowBytes + align - 1) / align * align;
    unsigned char* to = static_cast<unsigned char*>(pixels) + store.packSkipRows * rowBytes +
                        static_cast<size_t>(store.packSkipPixels) * components;
    GLenum base = BaseFormat(static_cast<GLint>(l.internalFormat));
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x) {
            unsigned char texel[4];
            std::memcpy(texel, &rgba[(static_cast<size_t>(y) * l.width + x) * 4], 4);
            // The stored texels may carry an alpha the RGB texture does not have, so it is read
            // back as opaque. The DXT1 format needs its own test because BaseFormat gives 0 for
            // compressed formats.
            if (base == GL_RGB || l.internalFormat == GL_COMPRESSED_RGB_S3TC_DXT1_EXT)
                texel[3] = 255;
            unsigned char* p = to + y * rowBytes + static_cast<size_t>(x) * components;
            // Swapped here because FromRgba would copy the texel in RGBA order for this format.
            if (format == GL_BGRA) {
                p[0] = texel[2], p[1] = texel[1], p[2] = texel[0], p[3] = texel[3];
            } else {
                FromRgba(format, texel, p);
            }
        }
}

} // extern "C"
