#include "app/plain_pictures.h"

#include <cstddef>
#include <vector>

#include "platform/gl.h"

#include "assets/textures.h"
#include "draw/plain_texture.h"
#include "scenes/skybox.h"

namespace {

// Reading this many texels and putting the frame's colour back takes a few
// milliseconds on two cores of a software renderer, which a console frame
// has to spare. The part that stores a picture takes longer for the largest
// ones (a few frames in all), but leaves each picture whole in every frame.
constexpr long TexelsPerFrame = 512L * 512;

// In the order the show first draws them: the stars and the picture font in
// order 0, the globe's pictures in order 7, the smoke and the aerial views in
// order 9, the tunnel in order 12.
std::vector<TextureId> PicturesInShowOrder() {
    std::vector<TextureId> pictures = {StarfieldTexture};
    const std::vector<TextureId> glyphs = GlyphTextures();
    pictures.insert(pictures.end(), glyphs.begin(), glyphs.end());
    pictures.insert(pictures.end(),
                    {GlowBallTexture, EarthMapTexture, SmokeTexture, AerialRegionTexture,
                     AerialDistrictTexture, AerialStreetsTexture, RoadEdgeTexture, WallLightTexture,
                     RoadTexture, GlowTexture});
    return pictures;
}

} // namespace

void StorePicturesPlainAhead() {
    if (!PlainCopiesInUse()) return;
    // Read afresh every time: the names are known once the start-up has made
    // the textures, and a picture a scene has stored meanwhile is skipped.
    for (TextureId picture : PicturesInShowOrder()) {
        if (TextureKnownPlain(picture)) continue;
        StoreTexturePlainStep(picture, TexelsPerFrame);
        return;
    }
}

namespace {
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
    // matrix; what it leaves on purpose is put back here by hand (an
    // enclosing glPopAttrib misses state changed under a nested push on
    // Mesa): the binding, the wrap modes it sets on the texture bound before
    // it (left, the next sky would set them on the starfield itself and
    // sample it otherwise), and the current colour and coordinates.
    GLint bound = 0, wrapS = GL_REPEAT, wrapT = GL_REPEAT;
    GLfloat colour[4] = {1, 1, 1, 1}, coords[4] = {0, 0, 0, 1};
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coords);
    DrawSkybox();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
    glColor4fv(colour);
    glTexCoord2f(coords[0], coords[1]); // the show only ever sets two
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

int PicturesLeftToStorePlain() {
    int left = 0;
    for (TextureId picture : PicturesInShowOrder())
        left += !TextureKnownPlain(picture);
    return left;
}
