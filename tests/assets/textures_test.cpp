// The textures made at start-up, in a real OpenGL context: what exists, how
// each one wraps after the start-up render state, how pictures are uploaded,
// and what becomes of bytes that are no picture.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "assets/embedded.h"
#include "assets/textures.h"
#include "tests/support/gl_test_context.h"

namespace {

GLint BoundAfterGlyphs = 0;

class StartedTextures : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        // the scene and glyph groups as start-up makes them, then the render
        // state the loop starts from
        CreateSceneTextures();
        LoadGlyphTextures();
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &BoundAfterGlyphs);
        SetStartupRenderState();
    }

    static GLint Wrap(TextureId texture, GLenum direction) {
        glBindTexture(GL_TEXTURE_2D, texture);
        GLint mode = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, direction, &mode);
        return mode;
    }
};

TEST_F(StartedTextures, EveryPictureBecameItsOwnTexture) {
    std::set<TextureId> seen;
    for (const SceneTexture& entry : SceneTextureTable) {
        EXPECT_NE(*entry.texture, 0u) << entry.name;
        EXPECT_TRUE(glIsTexture(*entry.texture)) << entry.name;
        seen.insert(*entry.texture);
    }
    for (const SceneTexture& entry : GlyphTextureTable) {
        EXPECT_NE(*entry.texture, 0u) << entry.name;
        seen.insert(*entry.texture);
    }
    EXPECT_EQ(seen.size(), 85u);
    // no frame draws the city picture, but it is made all the same
    EXPECT_TRUE(glIsTexture(AerialCityTexture));
    EXPECT_EQ(SceneTextureTable[7].texture, &AerialCityTexture);
    // the number-sign glyph is made last and left bound
    EXPECT_EQ((TextureId)BoundAfterGlyphs, NumberSignGlyphTexture);
}

TEST_F(StartedTextures, TunnelPanelsAndTheNumberSignRepeatOthersClamp) {
    struct Case {
        const char* name;
        TextureId texture;
        bool repeats;
    } cases[] = {
        {"WallLightTexture", WallLightTexture, true},
        {"RoadTexture", RoadTexture, true},
        {"RoadEdgeTexture", RoadEdgeTexture, true},
        {"NumberSignGlyphTexture", NumberSignGlyphTexture, true},
        {"glyph of a", LetterGlyphTextures[0], false},
        {"StarfieldTexture", StarfieldTexture, false},
        {"GlowTexture", GlowTexture, false},
        {"glyph of %", MarkGlyphTextures[19], false},
    };
    for (const Case& c : cases) {
        for (GLenum direction : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
            GLint mode = Wrap(c.texture, direction);
            if (c.repeats) {
                EXPECT_EQ(mode, GL_REPEAT) << c.name;
            } else {
                EXPECT_TRUE(mode == GL_CLAMP || mode == GL_CLAMP_TO_EDGE)
                    << c.name << " wraps with " << mode;
            }
        }
    }
}

TEST_F(StartedTextures, PicturesAreUploadedFlippedMipmappedAndPowerOfTwo) {
    glBindTexture(GL_TEXTURE_2D, EarthMapTexture);
    GLint width = 0, height = 0, minFilter = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(width & (width - 1), 0) << width;
    EXPECT_EQ(height & (height - 1), 0) << height;
    EXPECT_GE(width, 512);
    EXPECT_TRUE(minFilter == GL_LINEAR_MIPMAP_LINEAR || minFilter == GL_LINEAR_MIPMAP_NEAREST ||
                minFilter == GL_NEAREST_MIPMAP_LINEAR || minFilter == GL_NEAREST_MIPMAP_NEAREST)
        << minFilter;
    GLint smallest = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &smallest);
    EXPECT_EQ(smallest, width / 2) << "no mipmap levels";

    // The head's neck reaches the picture's bottom edge and its top rows are
    // black: after the flip, texel row 0 (t = 0) is the neck.
    glBindTexture(GL_TEXTURE_2D, HeadSilhouetteTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<unsigned char> texels((size_t)width * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    auto red = [&](int x, int y) { return texels[((size_t)y * width + x) * 3]; };
    EXPECT_GT(red(width / 2, 1), 180) << "t = 0 is not the bottom of the picture";
    EXPECT_LT(red(width / 2, height - 2), 40) << "t = 1 is not the top of the picture";
}

TEST_F(StartedTextures, CompressedWhereTheDriverCan) {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions || !std::strstr(extensions, "GL_EXT_texture_compression_s3tc"))
        GTEST_SKIP() << "the driver offers no DXT compression";
    glBindTexture(GL_TEXTURE_2D, AerialRegionTexture);
    GLint compressed = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
    EXPECT_EQ(compressed, GL_TRUE);
}

// A quad over the middle half of the frame, the picture upright on it.
void DrawMiddleQuad(TextureId texture, float r, float g, float b) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor4f(r, g, b, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-0.5f, -0.5f, 0);
    glTexCoord2f(1, 0);
    glVertex3f(0.5f, -0.5f, 0);
    glTexCoord2f(1, 1);
    glVertex3f(0.5f, 0.5f, 0);
    glTexCoord2f(0, 1);
    glVertex3f(-0.5f, 0.5f, 0);
    glEnd();
    glFinish();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// Draws the quad opaque over black and gives back its centre pixel.
uint32_t DrawQuadWith(TextureId texture, float r, float g, float b) {
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawMiddleQuad(texture, r, g, b);
    TestFrame frame = ReadTestFrame();
    return TestFramePixel(frame, TestFrameWidth / 2, TestFrameHeight / 2) >> 8; // 0xRRGGBB
}

TEST_F(StartedTextures, BytesThatDoNotDecodeGiveTextureZeroAndAPlainQuad) {
    const ResourceEntry* real = FindEmbeddedBlob("GlowBall.jpg");
    ASSERT_NE(real, nullptr);
    std::vector<unsigned char> garbage(4096);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = (unsigned char)(i * 37 + 11);
    std::vector<unsigned char> headerOnly(static_cast<const unsigned char*>(real->data),
                                          static_cast<const unsigned char*>(real->data) + 20);
    struct Case {
        const char* what;
        const unsigned char* bytes;
        unsigned int length;
    } cases[] = {
        {"bytes of no picture format", garbage.data(), (unsigned int)garbage.size()},
        {"no bytes at all", garbage.data(), 0},
        {"a JPEG cut off in its header", headerOnly.data(), (unsigned int)headerOnly.size()},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        TextureId texture = CreateTextureFromMemory(c.bytes, c.length);
        std::string out = testing::internal::GetCapturedStdout(),
                    err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(texture, 0u) << c.what;
        EXPECT_EQ(out, "") << c.what;
        EXPECT_EQ(err, "") << c.what;
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << c.what;
    }
    // texture 0 holds no picture: the quad shows just its colour
    EXPECT_EQ(DrawQuadWith(0, 1.0f, 0.6f, 0.2f), 0xFF9933u);
    // while a real picture modulates it (the glow ball's middle is yellow-white)
    EXPECT_NE(DrawQuadWith(GlowBallTexture, 0.2f, 0.6f, 1.0f), 0x3399FFu);
}

// The rickshaw scene's two passes: the mask multiplies the frame, then the colour
// picture is added. Around the rickshaw the scene must stay as it was, and inside
// it nothing of the scene may show through.
TEST_F(StartedTextures, RickshawCutOutKeepsTheSceneAroundTheRickshaw) {
    glClearColor(0.2f, 0.4f, 0.8f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    DrawMiddleQuad(RickshawMaskTexture, 1, 1, 1);
    glBlendFunc(GL_ONE, GL_ONE);
    DrawMiddleQuad(RickshawTexture, 1, 1, 1);
    glDisable(GL_BLEND);
    TestFrame frame = ReadTestFrame();
    WriteTestFramePng(frame, TestOutputPath("rickshaw-cut-out.png"));
    // picture pixel (x, y) of the 277 x 360 rickshaw, as placed on the quad
    auto at = [&](int x, int y) {
        return TestFramePixel(frame, 256 + x * 512 / 277, 192 + y * 384 / 360) >> 8;
    };
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {16, 8, 0})
            if (std::abs((int)((a >> shift) & 255) - (int)((b >> shift) & 255)) > 10) return false;
        return true;
    };
    const uint32_t scene = 0x3366CC;
    struct Spot {
        const char* what;
        int x, y;
    };
    for (Spot outside : {Spot{"top left corner", 6, 6}, Spot{"between the wheels", 138, 340},
                         Spot{"beside the hood", 10, 120}, Spot{"beside a wheel", 268, 320}})
        EXPECT_TRUE(near(at(outside.x, outside.y), scene))
            << outside.what << ": " << std::hex << at(outside.x, outside.y);
    for (Spot inside : {Spot{"hood", 138, 50}, Spot{"left tyre", 52, 330}, Spot{"body", 60, 275}}) {
        uint32_t p = at(inside.x, inside.y);
        EXPECT_FALSE(near(p, scene)) << inside.what;
        EXPECT_LT((int)(p & 255), 0x70)
            << inside.what << " lets the blue scene through: " << std::hex << p;
    }
    uint32_t plate = at(138, 262);
    EXPECT_GT((int)((plate >> 16) & 255), 200) << std::hex << plate; // the light number plate
}

} // namespace
