// Title lines in a real OpenGL context: where the spaced title's tiles stand
// call after call (feedback mode), when it restarts, the fog it comes out of,
// the state it leaves; the wobbly word's tilted letters; and pictures of the
// opening's frames for review.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "assets/embedded.h"
#include "assets/textures.h"
#include "platform/random.h"
#include "scenes/point_field.h"
#include "scenes/skybox.h"
#include "tests/scenes/scene_test_support.h"
#include "tests/support/gl_test_context.h"
#include "tests/text/tile_feedback.h"
#include "text/glyph_text.h"
#include "text/title_lines.h"

namespace {

constexpr double Pi = 3.14159265358979323846;
const double Focal = 1.0 / std::tan(50.0 * Pi / 180.0);

// Window position of an eye-space point under the demo's projection.
double WindowX(double x, double z) {
    return 512.0 * (1.0 + Focal * 0.75 * x / -z);
}
double WindowY(double y, double z) {
    return 384.0 * (1.0 + Focal * y / -z);
}

void ForgetTitle() {
    TitleDepth = -1001.0f;
    std::memset(TitleTextMemo, 0, sizeof TitleTextMemo);
}

struct SavedGlyphs {
    TextureId blank, letters[26], digits[10], marks[20], numberSign;
};

class TitleLinesTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        saved.blank = BlankGlyphTexture;
        saved.numberSign = NumberSignGlyphTexture;
        std::memcpy(saved.letters, LetterGlyphTextures, sizeof saved.letters);
        std::memcpy(saved.digits, DigitGlyphTextures, sizeof saved.digits);
        std::memcpy(saved.marks, MarkGlyphTextures, sizeof saved.marks);
        // Names that tell the bound glyph; none holds a picture.
        BlankGlyphTexture = 100;
        for (int i = 0; i < 26; ++i)
            LetterGlyphTextures[i] = 200 + i;
        NumberSignGlyphTexture = 500;

        SetDemoProjection();
        glEnable(GL_TEXTURE_2D);
        glDisable(GL_FOG);
        glDisable(GL_BLEND);
        glDepthMask(GL_FALSE);
        const GLfloat black[4] = {0, 0, 0, 0};
        glFogfv(GL_FOG_COLOR, black);
        glColor4f(1, 1, 1, 1);
        UseMusicInk();
        ForgetTitle();
    }
    void TearDown() override {
        BlankGlyphTexture = saved.blank;
        NumberSignGlyphTexture = saved.numberSign;
        std::memcpy(LetterGlyphTextures, saved.letters, sizeof saved.letters);
        std::memcpy(DigitGlyphTextures, saved.digits, sizeof saved.digits);
        std::memcpy(MarkGlyphTextures, saved.marks, sizeof saved.marks);
        UseConsoleInk();
        ForgetTitle();
        EXPECT_EQ(glGetError(), GL_NO_ERROR);
    }
    SavedGlyphs saved;
};

// Checks that the tiles of a spaced title stand centred, one unit apart, at
// z = 3 x depth (their faces one unit nearer).
void ExpectTitleAt(const std::vector<FeedbackTile>& tiles, const char* text, float depth) {
    const int length = static_cast<int>(std::strlen(text));
    ASSERT_EQ(tiles.size(), static_cast<size_t>(length + 1));
    const double face = 3.0 * depth + 1.0;
    for (int i = 0; i <= length; ++i) {
        const double x = i - length / 2;
        EXPECT_NEAR(tiles[i].centreX, WindowX(x, face), 0.02) << "tile " << i;
        EXPECT_NEAR(tiles[i].centreY, WindowY(0, face), 0.02) << "tile " << i;
        // 2 units wide at that distance: the depth shows in the size too.
        float left = 1e9f, right = -1e9f;
        for (const FeedbackVertex& v : tiles[i].corner) {
            left = std::min(left, v.x);
            right = std::max(right, v.x);
        }
        EXPECT_NEAR(right - left, WindowX(1, face) - WindowX(-1, face), 0.02) << "tile " << i;
    }
}

TEST_F(TitleLinesTest, TitleFliesOnWhileItsFirstElevenCharactersStayAndRestartsAtMinusEight) {
    struct Call {
        const char* text;
        float speed;
        bool restarts; // from -8, else on from the depth before
    };
    const Call calls[] = {
        {" # v o r t a k ", 0.04f, true}, // the first call always starts at -8
        {" # v o r t a k ", 0.04f, false},
        {" # v o r t a k ", 0.04f, false},
        {" p r o u d l y  p r e s e n t s ", 0.04f, true},
        {" p r o u d l y  p r e s e n t s ", 0.04f, false},
        {" a n  i n v i t a t i o n ", 0.04f, true},
        {" a n  i n v i t a t i o n ", 0.04f, false},
        {" f o r ", 0.04f, true},
        {" f o r ", 0.04f, false},
        // The same first 11 characters: the same title, whatever follows.
        {" a n  i n v i t a t i o n ", 0.04f, true},
        {" a n  i n vxyzzy", 0.04f, false},
        {" a n  i n v", 0.04f, false},
        // A shorter text differs where the longer one goes on.
        {" a n  i n ", 0.04f, true},
        {" a n  i n", 0.04f, true},
        {" a n  i n", 0.025f, false}, // a new speed is not a new title
        {"b e  t h e r e  i f  y o u  d a r e", 0.025f, true},
        {"b e  t h e r e  i f  y o u  d a r e", 0.025f, false},
    };
    float expected = 0;
    int n = 0;
    for (const Call& c : calls) {
        SCOPED_TRACE(testing::Message() << "call " << ++n << " \"" << c.text << "\"");
        expected = (c.restarts ? -8.0f : expected) + c.speed;
        bool whole = false;
        auto tiles = CaptureTiles([&] { DrawSpacedTitle(c.text, c.speed, 1); }, &whole);
        EXPECT_TRUE(whole);
        ASSERT_EQ(TitleDepth, expected);
        ExpectTitleAt(tiles, c.text, expected);
    }
    // The numbers of the opening: -7.96 after the first call, and 0.04 per
    // call in float arithmetic after that.
    ForgetTitle();
    DrawSpacedTitle(" # v o r t a k ", 0.04f, 1);
    EXPECT_EQ(TitleDepth, -7.96f);
    for (int k = 0; k < 99; ++k)
        DrawSpacedTitle(" # v o r t a k ", 0.04f, 1);
    EXPECT_NEAR(TitleDepth, -4.0f, 1e-4f);
}

TEST_F(TitleLinesTest, MemoHoldsTheFirstElevenCharactersZeroPadded) {
    struct Case {
        const char* text;
        const char memo[TitleMemoLength];
    };
    const Case cases[] = {
        {" p r o u d l y", {' ', 'p', ' ', 'r', ' ', 'o', ' ', 'u', ' ', 'd', ' '}},
        {" f o r ", {' ', 'f', ' ', 'o', ' ', 'r', ' ', 0, 0, 0, 0}},
        {"", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"abcdefghijk", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        std::memset(TitleTextMemo, 'x', sizeof TitleTextMemo);
        DrawSpacedTitle(c.text, 0.04f, 0);
        EXPECT_EQ(std::memcmp(TitleTextMemo, c.memo, sizeof c.memo), 0);
    }
}

TEST_F(TitleLinesTest, ShortTitleIsNeverReadPastItsEnd) {
    // Texts that end right before a page nobody may read: a read past the
    // terminator would crash the test.
    const long page = sysconf(_SC_PAGESIZE);
    char* pages = static_cast<char*>(
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
    for (const char* text : {"", "a", " f o r "}) {
        const size_t size = std::strlen(text) + 1;
        char* atEnd = pages + page - size;
        std::memcpy(atEnd, text, size);
        DrawSpacedTitle(atEnd, 0.04f, 1);
        DrawWobblyWord(atEnd, 0, 0, -0.5f, 0.8f);
    }
    munmap(pages, 2 * page);
}

TEST_F(TitleLinesTest, EmptyTitleDrawsOneBlankTileInTheMiddle) {
    // The very first call with an empty text sees no change against the
    // empty memo, and still starts at -8 from the unplaced depth.
    glBindTexture(GL_TEXTURE_2D, 999);
    bool whole = false;
    auto tiles = CaptureTiles([] { DrawSpacedTitle("", 0.04f, 1); }, &whole);
    EXPECT_TRUE(whole);
    EXPECT_EQ(TitleDepth, -7.96f);
    ExpectTitleAt(tiles, "", -7.96f);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 100);
}

TEST_F(TitleLinesTest, TitleLeavesFogOffAtPointFourBlendingOffAndTheIdentity) {
    for (bool fogBefore : {false, true})
        for (bool blendBefore : {false, true})
            for (int fog : {1, 0, 2}) {
                SCOPED_TRACE(testing::Message() << "fog before " << fogBefore << " blend before "
                                                << blendBefore << " fog argument " << fog);
                fogBefore ? glEnable(GL_FOG) : glDisable(GL_FOG);
                blendBefore ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
                glBlendFunc(GL_ONE, GL_ZERO);
                glFogf(GL_FOG_DENSITY, 0.9f);
                glTranslatef(1, 2, 3);
                glBindTexture(GL_TEXTURE_2D, 999);
                DrawSpacedTitle(" # v o r t a k ", 0.04f, fog);
                EXPECT_FALSE(glIsEnabled(GL_FOG));
                EXPECT_FALSE(glIsEnabled(GL_BLEND));
                GLfloat density = 0, m[16];
                glGetFloatv(GL_FOG_DENSITY, &density);
                EXPECT_EQ(density, 0.4f);
                GLint source = 0, destination = 0, bound = 0, attributes = 0, depth = 0;
                glGetIntegerv(GL_BLEND_SRC, &source);
                glGetIntegerv(GL_BLEND_DST, &destination);
                glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
                glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &attributes);
                glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
                EXPECT_EQ(source, GL_SRC_ALPHA);
                EXPECT_EQ(destination, GL_ONE);
                EXPECT_EQ(bound, 100) << "the terminator's blank stays bound";
                EXPECT_EQ(attributes, 0);
                EXPECT_EQ(depth, 1);
                glGetFloatv(GL_MODELVIEW_MATRIX, m);
                for (int i = 0; i < 16; ++i)
                    EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << "element " << i;
            }
}

TEST_F(TitleLinesTest, TitleComesOutOfBlackFogOfDensityPointOne) {
    // The letter "a" alone, centred on the screen, white on black: through
    // fog of density 0.1 its light is exp(-0.1 x distance) of full. Fog 1
    // switches the fog on; fog 0 fogs the line only when fog was on already.
    // White for the letter, so the light the tile adds shows its fog, and
    // black for the blank, which adds nothing.
    const GLuint white = MakeSolidTexture(255, 255, 255), black = MakeSolidTexture(0, 0, 0);
    LetterGlyphTextures[0] = white;
    BlankGlyphTexture = black;
    struct Case {
        int fog;
        bool fogBefore;
        bool fogged;
    };
    const Case cases[] = {
        {1, false, true}, {1, true, true}, {0, false, false}, {0, true, true}, {2, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fog " << c.fog << " fog before " << c.fogBefore);
        for (int frames : {1, 80, 160}) {
            ForgetTitle();
            c.fogBefore ? glEnable(GL_FOG) : glDisable(GL_FOG);
            glFogf(GL_FOG_DENSITY, 0.01f);
            glClearColor(0, 0, 0, 0);
            for (int k = 0; k < frames; ++k) {
                glClear(GL_COLOR_BUFFER_BIT);
                if (c.fogBefore) glEnable(GL_FOG);
                DrawSpacedTitle("a", 0.04f, c.fog);
            }
            const double distance = -(3.0 * TitleDepth + 1.0);
            const int level = (TestFramePixel(ReadTestFrame(), 512, 384) >> 24) & 0xFF;
            const double expected = c.fogged ? 255.0 * std::exp(-0.1 * distance) : 255.0;
            EXPECT_NEAR(level, expected, 3.0) << frames << " frames, distance " << distance;
        }
    }
    glDeleteTextures(1, &white);
    glDeleteTextures(1, &black);
}

TEST_F(TitleLinesTest, WobblyWordTiltsEachLetterByItsOwnRandomAngle) {
    // "waaa " with the timeline's arguments: six tiles at x = -7.5 to 5 in
    // steps of 2.5, y 3, z -7, each turned about the view axis by the next
    // random number modulo 25 degrees, which carries its centre on an arc.
    for (unsigned seed : {1u, 77u, 4242u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        SeedRandom(seed);
        std::vector<int> angles;
        for (int i = 0; i < 6; ++i)
            angles.push_back(NextRandom() % 25);
        const int after = NextRandom();
        SeedRandom(seed);
        bool whole = false;
        auto tiles = CaptureTiles([] { DrawWobblyWord("waaa ", 0, 0, -0.5f, 0.8f); }, &whole);
        EXPECT_TRUE(whole);
        ASSERT_EQ(tiles.size(), 6u);
        for (int i = 0; i < 6; ++i) {
            const double a = angles[i] * Pi / 180.0;
            const double x = -7.5 + 2.5 * i, y = 3.0;
            const double ex = std::cos(a) * x - std::sin(a) * y,
                         ey = std::sin(a) * x + std::cos(a) * y;
            // The centre of the face, one unit in front of z = -7.
            double cx = 0, cy = 0;
            for (const FeedbackVertex& v : tiles[i].corner) {
                cx += v.x / 6.0;
                cy += v.y / 6.0;
            }
            EXPECT_NEAR(cx, WindowX(ex, -6.0), 0.5) << "tile " << i << " angle " << angles[i];
            EXPECT_NEAR(cy, WindowY(ey, -6.0), 0.5) << "tile " << i << " angle " << angles[i];
        }
        EXPECT_EQ(NextRandom(), after) << "one number per tile";
    }
}

TEST_F(TitleLinesTest, WobblyWordLeavesDepthWritesOnAndHandsItsWordToTheTitle) {
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glBlendFunc(GL_ONE, GL_ZERO);
    glTranslatef(4, 5, 6);
    DrawWobblyWord("waaa ", 0, 0, -0.5f, 0.8f);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
    GLint source = 0, destination = 0, attributes = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &attributes);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE);
    EXPECT_EQ(attributes, 0);
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << "element " << i;
    EXPECT_EQ(TitleDepth, -3.0f);
    const char memo[TitleMemoLength] = {'w', 'a', 'a', 'a', ' ', 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(TitleTextMemo, memo, sizeof memo), 0);

    // A title with the word's first 11 characters carries on from -3; any
    // other starts at -8 as usual.
    DrawSpacedTitle("waaa ", 0.04f, 1);
    EXPECT_EQ(TitleDepth, -3.0f + 0.04f);
    DrawWobblyWord("waaa ", 0, 0, -0.5f, 0.8f);
    DrawSpacedTitle(" f o r ", 0.04f, 1);
    EXPECT_EQ(TitleDepth, -8.0f + 0.04f);
}

// --- Pictures of the opening for review ------------------------------------

// The demo's start-up: the real pictures, the field's layouts and the render
// state, then the fast-forward the console ends with.
void StartTheShow() {
    SetDemoProjection();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_TEXTURE_2D);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glDepthMask(GL_FALSE);
    glClearColor(0.1f, 0.0f, 0.1f, 0.9f);
    glDisable(GL_FOG);
    glFogf(GL_FOG_DENSITY, 1.0f);
    glColor4f(1, 1, 1, 1);
    SeedRandom(1);
    ResetPointField(1);
    ResetPointField(0);
    FieldSpin = 350.0f;
    DrawPointField(4);
    ForgetTitle();
}

class OpeningPictures : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        LoadGlyphTextures();
        StarfieldTexture = CreateTextureFromMemory(StarfieldPicture, StarfieldPictureSize);
    }
    void SetUp() override {
        ASSERT_NE(BlankGlyphTexture, 0u);
        ASSERT_NE(StarfieldTexture, 0u);
        UseMusicInk();
    }
    void TearDown() override { UseConsoleInk(); }
};

// Light in the band of the screen where the title stands (rows 300 to 468).
double TitleBandLight(const TestFrame& frame) {
    double light = 0;
    for (int y = 300; y < 468; ++y)
        for (int x = 0; x < frame.width; ++x)
            light += (TestFramePixel(frame, x, y) >> 16) & 0xFF;
    return light;
}

TEST_F(OpeningPictures, TitleCardsFlyOutOfTheFogOverTheStars) {
    // Orders 0 and 1 frame by frame: the stars, the dots, the card. A card
    // starts dim in the fog at 24 units and is bright by the time it is a
    // few units away; each new card starts far off again.
    StartTheShow();
    struct Card {
        const char* text;
        int frames;
        std::vector<int> shots;
        const char* name;
    };
    const Card cards[] = {
        {" # v o r t a k ", 269, {1, 60, 120, 170}, "vortak"},
        {" p r o u d l y  p r e s e n t s ", 305, {1, 120, 170}, "proudly_presents"},
        {" a n  i n v i t a t i o n ", 269, {120}, "an_invitation"},
        {" f o r ", 305, {120, 200}, "for"},
    };
    for (const Card& card : cards) {
        SCOPED_TRACE(card.text);
        double first = 0, brightest = 0;
        for (int k = 1; k <= card.frames; ++k) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glMatrixMode(GL_MODELVIEW);
            DrawSkybox();
            DrawPointField(1);
            DrawSpacedTitle(card.text, 0.04f, 1);
            const bool shot =
                std::find(card.shots.begin(), card.shots.end(), k) != card.shots.end();
            if (!shot && k != 1) continue;
            const TestFrame frame = ReadTestFrame();
            const double light = TitleBandLight(frame);
            if (k == 1) first = light;
            brightest = std::max(brightest, light);
            if (shot) {
                const std::string file =
                    std::string("opening_") + card.name + "_" + std::to_string(k) + ".png";
                EXPECT_TRUE(WriteTestFramePng(frame, TestOutputPath(file)));
            }
        }
        EXPECT_GT(brightest, 2.0 * first) << "the card brightens as it comes closer";
    }
    // After its last frame a card has flown past the viewer: only the stars
    // and dots are left, and no fog is left on for whoever draws next.
    EXPECT_GT(TitleDepth, 0.0f);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
}

TEST_F(OpeningPictures, WobblyWordShakesInPlace) {
    glClearColor(0, 0, 0, 0);
    SetDemoProjection();
    glColor4f(1, 1, 1, 1);
    SeedRandom(1);
    double light[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        glClear(GL_COLOR_BUFFER_BIT);
        DrawWobblyWord("waaa ", 0, 0, -0.5f, 0.8f);
        const TestFrame frame = ReadTestFrame();
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                light[k] += (TestFramePixel(frame, x, y) >> 16) & 0xFF;
        EXPECT_TRUE(WriteTestFramePng(
            frame, TestOutputPath("wobbly_word_" + std::to_string(k + 1) + ".png")));
    }
    // Four letters' worth of light each time, in new places.
    EXPECT_GT(light[0], 255.0 * 2000);
    EXPECT_NEAR(light[1], light[0], 0.2 * light[0]);
}

} // namespace
