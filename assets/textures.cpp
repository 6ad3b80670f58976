#include "assets/textures.h"

#include <GL/gl.h>
#include <SOIL/SOIL.h>

#include <initializer_list>

#include "assets/embedded.h"

TextureId EarthMapTexture, GlowBallTexture, HeadSilhouetteTexture, RickshawTexture, RickshawMaskTexture,
    SmokeTexture, AerialRegionTexture, AerialCityTexture, AerialStreetsTexture, AerialDistrictTexture, RoadTexture,
    WallLightTexture, RoadEdgeTexture, LogoChromeTexture, DoodleBadgeTexture, LogoSunburstTexture, LogoSteelTexture,
    LogoGothicTexture, LogoGreenCodeTexture, WalkFrameTexture1, WalkFrameTexture2, WalkFrameTexture3,
    WalkFrameTexture4, WalkFrameTexture5, WalkFrameTexture6, StarfieldTexture;

TextureId BlankGlyphTexture;
TextureId LetterGlyphTextures[26];
TextureId DigitGlyphTextures[10];
TextureId MarkGlyphTextures[20];
TextureId NumberSignGlyphTexture;
TextureId GlowTexture;

#define SCENE(name) {&name##Texture, name##Picture, name##PictureSize, #name "Texture"}
#define WALK(k) {&WalkFrameTexture##k, WalkFrame##k##Picture, WalkFrame##k##PictureSize, "WalkFrameTexture" #k}

const SceneTexture SceneTextureTable[26] = {
    SCENE(EarthMap),      SCENE(GlowBall),      SCENE(HeadSilhouette), SCENE(Rickshaw),      SCENE(RickshawMask),
    SCENE(Smoke),         SCENE(AerialRegion),  SCENE(AerialCity),     SCENE(AerialStreets), SCENE(AerialDistrict),
    SCENE(Road),          SCENE(WallLight),     SCENE(RoadEdge),       SCENE(LogoChrome),    SCENE(DoodleBadge),
    SCENE(LogoSunburst),  SCENE(LogoSteel),     SCENE(LogoGothic),     SCENE(LogoGreenCode), WALK(1),
    WALK(2),              WALK(3),              WALK(4),               WALK(5),              WALK(6),
    SCENE(Starfield),
};

#define LETTER(c, i) {&LetterGlyphTextures[i], LetterGlyph##c##Picture, LetterGlyph##c##PictureSize, "LetterGlyph" #c}
#define DIGIT(d) {&DigitGlyphTextures[d], DigitGlyph##d##Picture, DigitGlyph##d##PictureSize, "DigitGlyph" #d}
#define MARK(name, i) {&MarkGlyphTextures[i], MarkGlyph##name##Picture, MarkGlyph##name##PictureSize, "MarkGlyph" #name}

const SceneTexture GlyphTextureTable[59] = {
    {&BlankGlyphTexture, BlankGlyphPicture, BlankGlyphPictureSize, "BlankGlyph"},
    LETTER(A, 0), LETTER(B, 1), LETTER(C, 2), LETTER(D, 3), LETTER(E, 4), LETTER(F, 5), LETTER(G, 6),
    LETTER(H, 7), LETTER(I, 8), LETTER(J, 9), LETTER(K, 10), LETTER(L, 11), LETTER(M, 12), LETTER(N, 13),
    LETTER(O, 14), LETTER(P, 15), LETTER(Q, 16), LETTER(R, 17), LETTER(S, 18), LETTER(T, 19), LETTER(U, 20),
    LETTER(V, 21), LETTER(W, 22), LETTER(X, 23), LETTER(Y, 24), LETTER(Z, 25),
    DIGIT(0), DIGIT(1), DIGIT(2), DIGIT(3), DIGIT(4), DIGIT(5), DIGIT(6), DIGIT(7), DIGIT(8), DIGIT(9),
    MARK(FullStop, 0), MARK(OpeningParenthesis, 1), MARK(ClosingParenthesis, 2), MARK(ExclamationMark, 3),
    MARK(QuestionMark, 4), MARK(Colon, 5), MARK(EqualsSign, 6), MARK(PlusSign, 7), MARK(HyphenMinus, 8),
    MARK(Underscore, 9), MARK(QuotationMark, 10), MARK(Apostrophe, 11), MARK(CommercialAt, 12),
    MARK(Comma, 13), MARK(LessThanSign, 14), MARK(GreaterThanSign, 15), MARK(Asterisk, 16),
    MARK(Backslash, 17), MARK(Slash, 18), MARK(PercentSign, 19),
    {&GlowTexture, GlowPicture, GlowPictureSize, "GlowTexture"},
    {&NumberSignGlyphTexture, NumberSignGlyphPicture, NumberSignGlyphPictureSize, "NumberSignGlyph"},
};

TextureId CreateTextureFromMemory(const unsigned char* bytes, unsigned int length) {
    // mipmaps (2) | flip vertically (16) | compress to DXT (32) = 50
    return SOIL_load_OGL_texture_from_memory(bytes, (int)length, SOIL_LOAD_AUTO, SOIL_CREATE_NEW_ID,
                                             SOIL_FLAG_MIPMAPS | SOIL_FLAG_INVERT_Y | SOIL_FLAG_COMPRESS_TO_DXT);
}

static_assert((SOIL_FLAG_MIPMAPS | SOIL_FLAG_INVERT_Y | SOIL_FLAG_COMPRESS_TO_DXT) == 50);

void CreateSceneTextures() {
    for (const SceneTexture& entry : SceneTextureTable) *entry.texture = CreateTextureFromMemory(entry.bytes, entry.length);
    // the tunnel repeats these along its length
    for (TextureId panel : {RoadTexture, WallLightTexture, RoadEdgeTexture}) {
        glBindTexture(GL_TEXTURE_2D, panel);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
}

void LoadGlyphTextures() {
    for (const SceneTexture& entry : GlyphTextureTable) *entry.texture = CreateTextureFromMemory(entry.bytes, entry.length);
}
