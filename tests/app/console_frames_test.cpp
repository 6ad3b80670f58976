// The console intro inside the real frame loop, on a virtual clock, with
// window messages arriving between the frames: the script counts drawn frames
// only, so the music step comes on the 1123rd drawn frame however many
// message passes there were.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "app/frame_loop.h"
#include "app/plain_pictures.h"
#include "assets/textures.h"
#include "draw/plain_texture.h"
#include "platform/tick.h"
#include "player/interface.h"
#include "platform/window.h"
#include "scenes/point_field.h"
#include "scenes/skybox.h"
#include "tests/support/render_state.h"
#include "tests/support/gl_test_context.h"
#include "app/demo_stage.h"
#include "text/glyph_text.h"
#include "text/title_lines.h"
#include "text/typed_text.h"

namespace {

uint32_t VirtualNow = 0;
uint32_t ReadVirtualTick() {
    return VirtualNow;
}
void WaitVirtualTick(uint32_t start) {
    VirtualNow = start + 16;
}
const TickSource VirtualClock = {ReadVirtualTick, WaitVirtualTick};

// How many messages arrive before each drawn frame, cycling.
std::vector<int> Burst;
size_t BurstAt = 0;
int MessagesLeft = 0;
int MessagesTaken = 0;
int DrawnFrames = 0;
int HandOverFrame = 0;

bool NextMessage(WindowMessage* message) {
    if (MessagesLeft == 0) return false;
    --MessagesLeft;
    ++MessagesTaken;
    *message = {nullptr, MessageMouseMove, 0, 0};
    return true;
}

void CountDrawnFrame() {
    ++DrawnFrames;
    if (DemoStage != 1 && HandOverFrame == 0) {
        HandOverFrame = DrawnFrames;
        QuitFlag = 1; // takes effect at the top of the next pass
    }
    if (DrawnFrames > 5000) QuitFlag = 1;
    MessagesLeft = Burst[BurstAt++ % Burst.size()];
}

class ConsoleFramesTest : public testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Nothing here looks at pixels: a small frame keeps the 1123 frames quick.
        ASSERT_TRUE(OpenTestGlContext(128, 96)) << TestGlContextError();
    }
    void TearDown() override {
        StopModule();
        FrameLoopWatchers = {};
        SetMessageSource(nullptr);
        SetTickSource(nullptr);
    }

    // Runs the loop from the console's first step until the frame that hands
    // over to the music, with `pattern` messages before the drawn frames.
    void RunConsoleWithMessages(const std::vector<int>& pattern) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        SetStartupRenderState();
        SetTickSource(&VirtualClock);
        SetMessageSource(NextMessage);
        FrameLoopWatchers = {nullptr, CountDrawnFrame};
        SetDemoStage(ConsoleStage);
        SetConsoleStep(-3);
        TypingCursor = 0;
        TypingTick = 0;
        BurstAt = 0;
        MessagesTaken = DrawnFrames = HandOverFrame = 0;
        Burst = pattern;
        MessagesLeft = pattern[0];
        RunFrameLoop(nullptr);
        StopModule();
    }
};

TEST_F(ConsoleFramesTest, MusicStepComesOnDrawnFrame1123WhateverTheMessages) {
    const std::vector<std::vector<int>> patterns = {{0}, {1}, {3, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 7}};
    for (const std::vector<int>& pattern : patterns) {
        SCOPED_TRACE(testing::Message()
                     << "pattern starting " << pattern[0] << ", " << pattern.size() << " long");
        RunConsoleWithMessages(pattern);
        EXPECT_EQ(HandOverFrame, 1123);
        EXPECT_EQ(DemoStage, 0);
        EXPECT_EQ(ConsoleStep, 9);
        if (pattern.size() > 1 || pattern[0] > 0) {
            EXPECT_GT(MessagesTaken, 1000);
        }
    }
}

// The console stores the scenes' pictures plain before the music needs
// them, so no scene's first frame has that work left.
TEST_F(ConsoleFramesTest, ThePicturesTheScenesSamplePlainArePlainWhenTheMusicStarts) {
    CreateSceneTextures();
    LoadGlyphTextures();
    ASSERT_GT(PicturesLeftToStorePlain(), 60);
    RunConsoleWithMessages({0});
    EXPECT_EQ(HandOverFrame, 1123) << "the console's own course is unchanged";
    EXPECT_EQ(PicturesLeftToStorePlain(), 0);
    std::vector<TextureId> pictures = {
        StarfieldTexture,    GlowBallTexture,       EarthMapTexture,      SmokeTexture,
        AerialRegionTexture, AerialDistrictTexture, AerialStreetsTexture, RoadEdgeTexture,
        WallLightTexture,    RoadTexture,           GlowTexture,          HeadSilhouetteTexture};
    const std::vector<TextureId> glyphs = GlyphTextures();
    pictures.insert(pictures.end(), glyphs.begin(), glyphs.end());
    for (TextureId picture : pictures) {
        ASSERT_NE(picture, 0u);
        glBindTexture(GL_TEXTURE_2D, picture);
        GLint compressed = GL_TRUE;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
        EXPECT_FALSE(compressed) << "texture " << picture;
    }
    // The opening's sky is kept already: its first frame draws the copy
    // rather than taking it.
    const int taken = KeptSkyCopiesTaken();
    EXPECT_GE(taken, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    DrawSkybox();
    EXPECT_EQ(KeptSkyCopiesTaken(), taken) << "the first frame of the music took the sky";
    // Every glyph's ink is measured, and the opening's first states were
    // drawn once in the console.
    for (TextureId glyph : glyphs)
        EXPECT_FALSE(MeasureGlyphInkAhead(glyph)) << "the ink of glyph " << glyph << " was left";
    EXPECT_FALSE(WarmUpOpeningAhead()) << "the opening was not warmed up in the console";
    // The pictures no scene fills the screen with stay as they were made.
    for (TextureId picture : {RickshawTexture, LogoChromeTexture, WalkFrameTexture1}) {
        glBindTexture(GL_TEXTURE_2D, picture);
        GLint compressed = GL_FALSE;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
        EXPECT_TRUE(compressed) << "texture " << picture;
    }
}

// A picture of the test's own bound with wrap modes the show never uses,
// and a current colour and coordinates of its own: what the console's work
// ahead must give back.
GLuint BindAnotherPicture() {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glColor4f(0.3f, 0.4f, 0.5f, 0.6f);
    glTexCoord2f(0.2f, 0.7f);
    return name;
}

// The console keeps the opening's sky in a frame of its own: the frame and
// every state the sky touches come back as they were, so the next sky, drawn
// from the same state, finds the copy.
TEST_F(ConsoleFramesTest, KeepingTheSkyAheadLeavesTheFrameAndTheStateAsTheyWere) {
    CreateSceneTextures();
    StoreTexturePlainOnce(StarfieldTexture);
    ASSERT_TRUE(TextureKnownPlain(StarfieldTexture));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    SetStartupRenderState();
    glMatrixMode(GL_MODELVIEW);
    const GLuint before = BindAnotherPicture();
    glClearColor(0.0f, 0.1f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const TestFrame cleared = ReadTestFrame(128, 96);
    const int taken = KeptSkyCopiesTaken();

    KeepSkyAhead();

    EXPECT_EQ(KeptSkyCopiesTaken(), taken + 1);
    EXPECT_TRUE(ReadTestFrame(128, 96).rgba == cleared.rgba) << "the sky is left in the frame";
    GLint bound = 0, wrapS = 0, wrapT = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), before);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    EXPECT_EQ(wrapS, GL_CLAMP);
    EXPECT_EQ(wrapT, GL_CLAMP);
    GLfloat colour[4], coords[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coords);
    EXPECT_EQ(std::vector<GLfloat>(colour, colour + 4),
              (std::vector<GLfloat>{0.3f, 0.4f, 0.5f, 0.6f}));
    EXPECT_EQ(std::vector<GLfloat>(coords, coords + 2), (std::vector<GLfloat>{0.2f, 0.7f}));
    // Once per starfield, and the sky drawn next from the same state draws
    // the copy.
    KeepSkyAhead();
    DrawSkybox();
    EXPECT_EQ(KeptSkyCopiesTaken(), taken + 1) << "the sky was taken again";
    glDeleteTextures(1, &before);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

// The console draws the opening's first dots and title once so that the
// renderer is set up for them: the frame, the field, the title and the state
// come back as they were, and it happens only once the glyphs are plain.
TEST_F(ConsoleFramesTest, WarmingUpTheOpeningLeavesTheFrameTheFieldTheTitleAndTheStateAsTheyWere) {
    CreateSceneTextures();
    LoadGlyphTextures();
    StoreTexturePlainOnce(StarfieldTexture);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    SetStartupRenderState();
    EXPECT_FALSE(WarmUpOpeningAhead()) << "drawn with glyphs still compressed";
    for (TextureId glyph : GlyphTextures())
        StoreTexturePlainOnce(glyph);
    EXPECT_FALSE(WarmUpOpeningAhead()) << "drawn with the glyphs' ink still unknown";
    for (TextureId glyph : GlyphTextures())
        MeasureGlyphInkAhead(glyph);

    // A state unlike the one the routines leave: another picture bound with
    // other wrap modes, blending and fog of other kinds, a matrix of its own.
    const GLuint before = BindAnotherPicture();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glEnable(GL_FOG);
    glFogf(GL_FOG_DENSITY, 0.7f);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(std::vector<GLfloat>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}.data());
    glMatrixMode(GL_PROJECTION);
    for (int i = 1; i <= PointCount; ++i) {
        PointZ[i] = static_cast<float>(i % 50);
        PointGlow[i] = 0.5f;
    }
    FieldSpin = 351.0f;
    TitleDepth = -300.0f;
    const std::vector<float> depths(PointZ, PointZ + PointSlots),
        glows(PointGlow, PointGlow + PointSlots);
    const std::vector<char> memo(TitleTextMemo, TitleTextMemo + TitleMemoLength);
    glClearColor(0.0f, 0.1f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const TestFrame cleared = ReadTestFrame(128, 96);
    const RenderState expected = CaptureRenderState();

    EXPECT_TRUE(WarmUpOpeningAhead());

    EXPECT_TRUE(ReadTestFrame(128, 96).rgba == cleared.rgba) << "the dots or the title are left";
    EXPECT_EQ(RenderStateChanges(expected, CaptureRenderState()), "");
    GLint wrapS = 0, wrapT = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    EXPECT_EQ(wrapS, GL_CLAMP);
    EXPECT_EQ(wrapT, GL_CLAMP);
    GLfloat coords[4];
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coords);
    EXPECT_EQ(std::vector<GLfloat>(coords, coords + 2), (std::vector<GLfloat>{0.2f, 0.7f}));
    EXPECT_TRUE(std::vector<float>(PointZ, PointZ + PointSlots) == depths);
    EXPECT_TRUE(std::vector<float>(PointGlow, PointGlow + PointSlots) == glows);
    EXPECT_EQ(FieldSpin, 351.0f);
    EXPECT_EQ(TitleDepth, -300.0f);
    EXPECT_TRUE(std::vector<char>(TitleTextMemo, TitleTextMemo + TitleMemoLength) == memo);
    EXPECT_FALSE(WarmUpOpeningAhead()) << "warmed up twice";
    glDisable(GL_FOG);
    glDeleteTextures(1, &before);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

} // namespace
