#include "app/plain_pictures.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/gl.h"

#include "assets/textures.h"
#include "draw/plain_texture.h"
#include "scenes/point_field.h"
#include "scenes/skybox.h"
#include "text/glyph_text.h"
#include "text/title_lines.h"

namespace {

// Reading this many texels and putting the frame's colour back takes a few
// milliseconds on two cores of a software renderer, which a console frame
// has to spare. The part that stores a picture takes longer for the largest
// ones (a few frames in all), but leaves each picture whole in every frame.
constexpr long TexelsPerFrame = 512L * 512;

// The glyphs' ink, which their big tiles are drawn over, is measured once
// they are plain, a few glyphs a frame (each reads back its small levels).
constexpr int GlyphInksPerFrame = 8;

// In the order the show first draws them: the stars and the picture font in
// order 0, the globe's pictures in order 7, the smoke and the aerial views in
// order 9, the tunnel in order 12, the head grid's silhouette in order 13.
// The glyphs come second, `glyphCount` of them.
std::vector<TextureId> PicturesInShowOrder(size_t* glyphCount = nullptr) {
    std::vector<TextureId> pictures = {StarfieldTexture};
    const std::vector<TextureId> glyphs = GlyphTextures();
    if (glyphCount) *glyphCount = glyphs.size();
    pictures.insert(pictures.end(), glyphs.begin(), glyphs.end());
    pictures.insert(pictures.end(),
                    {GlowBallTexture, EarthMapTexture, SmokeTexture, AerialRegionTexture,
                     AerialDistrictTexture, AerialStreetsTexture, RoadEdgeTexture, WallLightTexture,
                     RoadTexture, GlowTexture, HeadSilhouetteTexture});
    return pictures;
}

} // namespace

void StorePicturesPlainAhead() {
    if (!PlainCopiesInUse()) return;
    // Read afresh every time: the names are known once the start-up has made
    // the textures, and a picture a scene has stored meanwhile is skipped.
    size_t glyphCount = 0;
    const std::vector<TextureId> pictures = PicturesInShowOrder(&glyphCount);
    int inks = 0;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const TextureId picture = pictures[i];
        if (TextureKnownPlain(picture)) {
            const bool glyph = i >= 1 && i <= glyphCount;
            if (glyph && MeasureGlyphInkAhead(picture) && ++inks == GlyphInksPerFrame) return;
            continue;
        }
        StoreTexturePlainStep(picture, TexelsPerFrame);
        return;
    }
}

namespace {

// What a routine drawn ahead leaves on purpose, put back by hand (an
// enclosing glPopAttrib misses state changed under a nested push on Mesa):
// the binding, the wrap modes of the texture bound before it (left, the next
// sky would set them on the starfield itself and sample it otherwise), and
// the current colour and texture coordinates.
struct LeftBehind {
    GLint bound = 0, wrapS = GL_REPEAT, wrapT = GL_REPEAT;
    GLfloat colour[4] = {1, 1, 1, 1}, coords[4] = {0, 0, 0, 1};

    LeftBehind() {
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
        glGetFloatv(GL_CURRENT_COLOR, colour);
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coords);
    }
    void PutBack() const {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
        glColor4fv(colour);
        glTexCoord2f(coords[0], coords[1]); // the show only ever sets two
    }
};

TextureId SkyKeptAheadFor = 0; // the starfield the sky was last kept ahead with

} // namespace

void KeepSkyAhead() {
    if (StarfieldTexture == 0 || StarfieldTexture == SkyKeptAheadFor || !PlainCopiesInUse() ||
        !TextureKnownPlain(StarfieldTexture))
        return;
    SkyKeptAheadFor = StarfieldTexture;
    // Drawn over the frame just cleared, kept, and cleared away again: the
    // same clear with the same colour and masks leaves the frame exactly as
    // the frame loop's own did. The sky puts back its own enables and
    // matrix; what it leaves on purpose is put back here.
    const LeftBehind left;
    DrawSkybox();
    left.PutBack();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

namespace {
TextureId OpeningWarmedUpFor = 0; // the starfield the opening was last warmed up with
} // namespace

bool WarmUpOpeningAhead() {
    if (StarfieldTexture == 0 || StarfieldTexture == OpeningWarmedUpFor || !PlainCopiesInUse() ||
        !TextureKnownPlain(StarfieldTexture))
        return false;
    for (TextureId glyph : GlyphTextures())
        if (!TextureKnownPlain(glyph) || MeasureGlyphInkAhead(glyph)) return false;
    OpeningWarmedUpFor = StarfieldTexture;
    // What the two routines move on is put back: the dots' depths and glow
    // and the field's turn, the title's depth and text. What they leave on
    // purpose is put back by hand as after the sky, with the blending, the
    // fog and the matrix they leave too.
    float depths[PointSlots], glows[PointSlots];
    std::copy(PointZ, PointZ + PointSlots, depths);
    std::copy(PointGlow, PointGlow + PointSlots, glows);
    const float spin = FieldSpin, titleDepth = TitleDepth;
    char titleMemo[TitleMemoLength];
    std::copy(TitleTextMemo, TitleTextMemo + TitleMemoLength, titleMemo);
    const LeftBehind left;
    GLint blendSource = GL_ONE, blendDestination = GL_ZERO, matrixMode = GL_MODELVIEW;
    GLfloat fogDensity = 1, modelview[16];
    glGetIntegerv(GL_BLEND_SRC, &blendSource);
    glGetIntegerv(GL_BLEND_DST, &blendDestination);
    glGetFloatv(GL_FOG_DENSITY, &fogDensity);
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glMatrixMode(GL_MODELVIEW);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    const bool blend = glIsEnabled(GL_BLEND), fog = glIsEnabled(GL_FOG);

    DrawPointField(WindingSpiral);
    DrawSpacedTitle(" # v o r t a k ", 0.04f, 1);

    std::copy(depths, depths + PointSlots, PointZ);
    std::copy(glows, glows + PointSlots, PointGlow);
    FieldSpin = spin;
    TitleDepth = titleDepth;
    std::copy(titleMemo, titleMemo + TitleMemoLength, TitleTextMemo);
    left.PutBack();
    glBlendFunc(static_cast<GLenum>(blendSource), static_cast<GLenum>(blendDestination));
    blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    glFogf(GL_FOG_DENSITY, fogDensity);
    fog ? glEnable(GL_FOG) : glDisable(GL_FOG);
    glLoadMatrixf(modelview);
    glMatrixMode(static_cast<GLenum>(matrixMode));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

int PicturesLeftToStorePlain() {
    int left = 0;
    for (TextureId picture : PicturesInShowOrder())
        left += !TextureKnownPlain(picture);
    return left;
}
