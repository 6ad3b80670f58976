// The textures made once at start-up from the embedded pictures. Every name
// holds 0 until its picture has been turned into a texture, and 0 is also what
// a picture that does not decode leaves behind: binding 0 draws plain colour.
#pragma once

#include <vector>

using TextureId = unsigned int; // an OpenGL texture name, 32 bits
static_assert(sizeof(TextureId) == 4);

// The scene group, in the order it is created.
extern TextureId EarthMapTexture;
extern TextureId GlowBallTexture;
extern TextureId HeadSilhouetteTexture;
extern TextureId RickshawTexture;
extern TextureId RickshawMaskTexture;
extern TextureId SmokeTexture;
extern TextureId AerialRegionTexture;
extern TextureId AerialCityTexture;
extern TextureId AerialStreetsTexture;
extern TextureId AerialDistrictTexture;
extern TextureId RoadTexture;
extern TextureId WallLightTexture;
extern TextureId RoadEdgeTexture;
extern TextureId LogoChromeTexture;
extern TextureId DoodleBadgeTexture;
extern TextureId LogoSunburstTexture;
extern TextureId LogoSteelTexture;
extern TextureId LogoGothicTexture;
extern TextureId LogoGreenCodeTexture;
extern TextureId WalkFrameTexture1;
extern TextureId WalkFrameTexture2;
extern TextureId WalkFrameTexture3;
extern TextureId WalkFrameTexture4;
extern TextureId WalkFrameTexture5;
extern TextureId WalkFrameTexture6;
extern TextureId StarfieldTexture;

// The picture font, plus the tunnel's glow which is created with it.
extern TextureId BlankGlyphTexture;
extern TextureId LetterGlyphTextures[26]; // a..z
extern TextureId DigitGlyphTextures[10];  // 0..9
// . ( ) ! ? : = + - _ " ' @ , < > * \ / %  in this order
extern TextureId MarkGlyphTextures[20];
extern TextureId NumberSignGlyphTexture;
extern TextureId GlowTexture;

// Every glyph of the font, as the names stand now: the blank, the letters,
// the digits, the marks and the number sign.
std::vector<TextureId> GlyphTextures();

// Decodes one embedded JPEG picture and uploads it as a mipmapped texture,
// flipped so that texture coordinate t = 1 is the picture's top row, scaled to
// power-of-two sides and compressed where the driver can. The new texture is
// left bound. Returns 0, silently, when the bytes do not decode.
TextureId CreateTextureFromMemory(const unsigned char* bytes, unsigned int length);

// Called once at start-up: creates the 26 scene textures as if one after the other in
// table order, then makes the three tunnel panels (road, wall light, road
// edge) repeat in s and t.
void CreateSceneTextures();

// Called once at start-up, after the scene group and the resets of the
// curtain, the scroller and the point field: creates the 58 glyph textures and the glow, 59 in all;
// the number-sign glyph comes last and is left bound.
void LoadGlyphTextures();

// Both groups are made by several threads at once where the driver lets
// other threads' contexts share textures with the current one: the same
// textures under the same names as one by one in table order, the same one
// left bound, all complete when the call returns. Without shared contexts
// the pictures are made one by one.
//
// How many threads make a group, the calling one included: 0 (the default)
// for one per usable processor; never more than the group has pictures.
void SetTextureWorkerCount(int count);
// How many threads made the last group (1: one by one on the calling thread).
int TextureWorkersOfLastGroup();

// One scene picture and the global its texture goes to.
struct SceneTexture {
    TextureId* texture;
    const unsigned char* bytes;
    unsigned int length;
    const char* name; // the global's name, for tests and benchmarks
};
extern const SceneTexture SceneTextureTable[26];
// The picture-font group in creation order, shaped like the scene table.
extern const SceneTexture GlyphTextureTable[59];
