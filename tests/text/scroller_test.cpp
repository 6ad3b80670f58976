// The greeting scroller in a real OpenGL context, call by call: which slots
// it draws and where (feedback mode under a wide parallel projection, so no
// slot is ever clipped away), what it hands out of the message, how the line
// glides in, and the render state it leaves. Then the whole overlay of the
// middle part drawn with the real font and pictures, for review.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "assets/textures.h"
#include "scenes/letterbox.h"
#include "scenes/logo.h"
#include "tests/support/gl_test_context.h"
#include "tests/text/tile_feedback.h"
#include "text/scroller.h"

namespace {

const std::string Greeting = "1st official alefest of #vortak.hope you like the music, gfx n code, "
                             "please don't look too much into details that's just a alefest "
                             "after all !!!!";

// Eye-space place of a tile's centre and of its face under the parallel
// projection below: x and y scale linearly, window depth 0.5 - z / 2000.
constexpr double ViewHalfWidth = 100, ViewHalfHeight = 75;
struct TilePlace {
    double x, y, faceZ;
};
TilePlace PlaceOf(const FeedbackTile& tile) {
    return {(tile.centreX / 1024.0 * 2.0 - 1.0) * ViewHalfWidth,
            (tile.centreY / 768.0 * 2.0 - 1.0) * ViewHalfHeight,
            -(2.0 * tile.corner[0].z - 1.0) * 1000.0};
}

class ScrollerTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        std::memcpy(savedSlots, ScrollerSlots, sizeof savedSlots);
        savedDepth = ScrollerDepth;
        savedCursor = MessageCursor;
        savedLength = MessageLength;
        // As the show starts the scroller: reset at start-up, the rest at
        // its initial values.
        ResetScroller();
        ScrollerDepth = 40.0f;
        MessageCursor = 0;
        MessageLength = 0;

        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-ViewHalfWidth, ViewHalfWidth, -ViewHalfHeight, ViewHalfHeight, -1000, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glColor4f(1, 1, 1, 1);
    }
    void TearDown() override {
        std::memcpy(ScrollerSlots, savedSlots, sizeof savedSlots);
        ScrollerDepth = savedDepth;
        MessageCursor = savedCursor;
        MessageLength = savedLength;
        glViewport(0, 0, TestFrameWidth, TestFrameHeight);
        EXPECT_EQ(glGetError(), GL_NO_ERROR);
    }

    // Many calls without looking at them: drawn into a few pixels, so the
    // long runs cost next to nothing.
    static void RunCalls(int calls) {
        glViewport(0, 0, 8, 6);
        for (int k = 0; k < calls; ++k)
            DrawScroller();
        glViewport(0, 0, TestFrameWidth, TestFrameHeight);
    }

    ScrollerSlot savedSlots[ScrollerSlotCount];
    float savedDepth = 0;
    int savedCursor = 0, savedLength = 0;
};

TEST_F(ScrollerTest, MessageIsTheGreetingAndThirtyNineBlanks) {
    ASSERT_EQ(Greeting.size(), 145u);
    EXPECT_EQ(std::string(ScrollerMessage), Greeting + std::string(39, ' '));
    EXPECT_EQ(std::strlen(ScrollerMessage), 184u);
}

TEST_F(ScrollerTest, ResetLinesUpTwentyBlankSlots) {
    for (int i = 0; i < ScrollerSlotCount; ++i) {
        EXPECT_EQ(ScrollerSlots[i].x, static_cast<float>(i));
        EXPECT_EQ(ScrollerSlots[i].character, ' ');
    }
}

// Call by call over the glide and beyond: 20 tiles every call, each where its
// slot stood before this call's step; a slot that passes -6 is drawn at its
// old place in that call and at the right from the next, with the next
// character of the message. The first one goes on call 172 (6 / 0.035 =
// 171.4), then one every 28 or 29 calls, in slot order.
TEST_F(ScrollerTest, EveryCallDrawsTwentySlotsAndRecyclesThoseThatPassMinusSix) {
    struct Recycle {
        int call, slot;
    };
    std::vector<Recycle> recycles;
    std::vector<int> comingBack; // slots recycled in the previous call
    std::string handedOut;
    for (int call = 1; call <= 900; ++call) {
        SCOPED_TRACE(testing::Message() << "call " << call);
        ScrollerSlot before[ScrollerSlotCount];
        std::memcpy(before, ScrollerSlots, sizeof before);
        const int cursorBefore = MessageCursor;
        bool whole = false;
        auto tiles = CaptureTiles([] { DrawScroller(); }, &whole);
        ASSERT_TRUE(whole);
        ASSERT_EQ(tiles.size(), 20u);
        for (int i = 0; i < ScrollerSlotCount; ++i) {
            const TilePlace place = PlaceOf(tiles[i]);
            ASSERT_NEAR(place.x, 1.75 * before[i].x, 2e-3) << "slot " << i;
            ASSERT_NEAR(place.y, -6.25, 2e-3) << "slot " << i;
            const bool recycled = ScrollerSlots[i].x == 14.0f;
            if (recycled) {
                recycles.push_back({call, i});
                EXPECT_LT(static_cast<float>(before[i].x - 0.035), -6.0f);
                EXPECT_NEAR(place.x, -10.5, 0.07) << "drawn at its old place, on the left";
                EXPECT_EQ(ScrollerSlots[i].character, ScrollerMessage[cursorBefore]);
                handedOut += ScrollerSlots[i].character;
            } else {
                EXPECT_EQ(ScrollerSlots[i].x, static_cast<float>(before[i].x - 0.035));
                EXPECT_EQ(ScrollerSlots[i].character, before[i].character);
            }
            if (std::find(comingBack.begin(), comingBack.end(), i) != comingBack.end()) {
                EXPECT_NEAR(place.x, 24.5, 1e-4) << "back in at the right";
            }
        }
        comingBack.clear();
        for (const Recycle& r : recycles)
            if (r.call == call) comingBack.push_back(r.slot);
        ASSERT_LE(comingBack.size(), 1u) << "never two slots in one call";
        EXPECT_EQ(MessageCursor, static_cast<int>(recycles.size()));
    }
    ASSERT_GE(recycles.size(), 20u);
    EXPECT_EQ(recycles[0].call, 172);
    EXPECT_EQ(recycles[0].slot, 0);
    for (size_t k = 1; k < recycles.size(); ++k) {
        EXPECT_EQ(recycles[k].slot, static_cast<int>(k % 20));
        const int gap = recycles[k].call - recycles[k - 1].call;
        EXPECT_TRUE(gap == 28 || gap == 29) << "recycle " << k << " after " << gap;
    }
    // The characters handed out start the message.
    EXPECT_EQ(handedOut, std::string(ScrollerMessage, recycles.size()));
}

TEST_F(ScrollerTest, LineGlidesInATenthPerCallAndStopsAtTheFirstValueNotPositive) {
    // In the first call slot i stands 0.005 x (i + 1) nearer than 40.
    auto tiles = CaptureTiles([] { DrawScroller(); });
    ASSERT_EQ(tiles.size(), 20u);
    for (int i = 0; i < ScrollerSlotCount; ++i) {
        const double depth = 40.0 - 0.005 * (i + 1);
        EXPECT_NEAR(PlaceOf(tiles[i]).faceZ, (-2.0 - depth) * 3.5 + 1.0, 2e-3) << "slot " << i;
    }
    EXPECT_EQ(MessageLength, 184) << "measured on the first call";

    float previous = ScrollerDepth;
    int arrived = 0;
    for (int call = 2; call <= 600; ++call) {
        DrawScroller();
        if (call <= 390) {
            ASSERT_NEAR(previous - ScrollerDepth, 0.1, 1e-4) << "call " << call;
            ASSERT_NEAR(ScrollerDepth, 40.0 - 0.1 * call, 2e-3) << "call " << call;
        }
        if (!arrived && ScrollerDepth <= 0) {
            arrived = call;
            EXPECT_GT(previous, 0.0f);
            EXPECT_GT(ScrollerDepth, -0.005f);
        }
        if (arrived && call > arrived) {
            ASSERT_EQ(ScrollerDepth, previous) << "never moves again, call " << call;
        }
        previous = ScrollerDepth;
    }
    // 40 / 0.005 = 8000 single-precision steps: the last one comes on call
    // 400 or just after, however the rounding went.
    EXPECT_GE(arrived, 400);
    EXPECT_LE(arrived, 401);

    // At rest the line stands at z = -7 (faces at -6).
    tiles = CaptureTiles([] { DrawScroller(); });
    ASSERT_EQ(tiles.size(), 20u);
    EXPECT_NEAR(PlaceOf(tiles[0]).faceZ, (-2.0 - ScrollerDepth) * 3.5 + 1.0, 2e-3);
    EXPECT_NEAR(PlaceOf(tiles[0]).faceZ, -6.0, 0.02);
}

// Long enough for the whole message and a good way into its second time:
// the characters come out in order, the 39 blanks after the last "!", and
// the cursor wraps to the first character, never past the end.
TEST_F(ScrollerTest, MessageRepeatsWithItsGapAndWrapsToTheFirstCharacter) {
    std::string handedOut;
    int wrappedAtCall = 0;
    for (int call = 1; handedOut.size() < 184 + 30; ++call) {
        ASSERT_LT(call, 8000);
        const int cursorBefore = MessageCursor;
        ScrollerSlot before[ScrollerSlotCount];
        std::memcpy(before, ScrollerSlots, sizeof before);
        RunCalls(1);
        for (int i = 0; i < ScrollerSlotCount; ++i)
            if (ScrollerSlots[i].x == 14.0f && before[i].x != 14.0f)
                handedOut += ScrollerSlots[i].character;
        if (cursorBefore == 184 && MessageCursor != 184) {
            wrappedAtCall = call;
            EXPECT_EQ(MessageCursor, 1);
            EXPECT_EQ(handedOut.back(), '1');
        }
        ASSERT_LE(MessageCursor, MessageLength);
    }
    EXPECT_GT(wrappedAtCall, 0);
    EXPECT_EQ(handedOut.substr(0, 184), std::string(ScrollerMessage));
    EXPECT_EQ(handedOut.substr(184), std::string(ScrollerMessage, 30));
    // Seen from the screen: after the last "!" come 39 blank slots, then "1st".
    const size_t bang = handedOut.find("!!!!") + 3;
    EXPECT_EQ(handedOut.substr(bang + 1, 39), std::string(39, ' '));
    EXPECT_EQ(handedOut.substr(bang + 40, 3), "1st");

    // The slots, read from left to right, spell a piece of the message.
    std::vector<ScrollerSlot> line(ScrollerSlots, ScrollerSlots + ScrollerSlotCount);
    std::sort(line.begin(), line.end(),
              [](const ScrollerSlot& a, const ScrollerSlot& b) { return a.x < b.x; });
    std::string shown;
    for (const ScrollerSlot& slot : line)
        shown += slot.character;
    const std::string twice = std::string(ScrollerMessage) + ScrollerMessage;
    EXPECT_NE(twice.find(shown), std::string::npos) << "\"" << shown << "\"";
}

TEST_F(ScrollerTest, CursorAtTheEndHandsOutTheFirstCharacter) {
    // A length measured earlier, the cursor run up to it: the next slot to
    // pass -6 takes "1", and the cursor goes on from 1.
    RunCalls(1);
    MessageCursor = MessageLength;
    ScrollerSlots[5].x = -5.98f;
    RunCalls(1);
    EXPECT_EQ(ScrollerSlots[5].character, '1');
    EXPECT_EQ(ScrollerSlots[5].x, 14.0f);
    EXPECT_EQ(MessageCursor, 1);
}

TEST_F(ScrollerTest, ResetMidRunBlanksTheSlotsButKeepsTheCursorAndTheDepth) {
    RunCalls(1000);
    const int cursor = MessageCursor;
    const float depth = ScrollerDepth;
    ASSERT_GT(cursor, 20);
    bool anyLetter = false;
    for (const ScrollerSlot& slot : ScrollerSlots)
        anyLetter = anyLetter || slot.character != ' ';
    ASSERT_TRUE(anyLetter);

    ResetScroller();
    for (int i = 0; i < ScrollerSlotCount; ++i) {
        EXPECT_EQ(ScrollerSlots[i].x, static_cast<float>(i));
        EXPECT_EQ(ScrollerSlots[i].character, ' ');
    }
    EXPECT_EQ(MessageCursor, cursor);
    EXPECT_EQ(ScrollerDepth, depth);
    EXPECT_EQ(MessageLength, 184);

    // The message carries on where it was, 172 calls later.
    RunCalls(171);
    EXPECT_EQ(MessageCursor, cursor);
    RunCalls(1);
    EXPECT_EQ(MessageCursor, cursor + 1);
    EXPECT_EQ(ScrollerSlots[0].character, ScrollerMessage[cursor]);
}

TEST_F(ScrollerTest, LeavesBlendingOffWithTheAdditiveFunctionAndTheRestAsFound) {
    struct Case {
        bool blend, depthTest;
        GLenum source, destination;
    };
    const Case cases[] = {{false, false, GL_ONE, GL_ZERO},
                          {true, false, GL_SRC_ALPHA, GL_ONE},
                          {true, true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "blend " << c.blend << " function " << c.source << ", " << c.destination);
        c.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        c.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        glBlendFunc(c.source, c.destination);
        glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
        glBindTexture(GL_TEXTURE_2D, 77);
        const std::vector<GLfloat> matrix = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 5, 5, 1};
        glLoadMatrixf(matrix.data());

        DrawScroller();

        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        GLint source = 0, destination = 0, bound = 0;
        glGetIntegerv(GL_BLEND_SRC, &source);
        glGetIntegerv(GL_BLEND_DST, &destination);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(source, GL_SRC_ALPHA);
        EXPECT_EQ(destination, GL_ONE);
        EXPECT_EQ(bound, 77);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, c.depthTest);
        GLfloat colour[4], m[16];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_EQ(colour[0], 0.25f);
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(m[i], matrix[i]) << "element " << i;
    }
    glDisable(GL_DEPTH_TEST);
    glLoadIdentity();
}

// The overlay of the middle part as the show draws it, with the real font and
// pictures under the demo's projection, over a frame that a scene left with
// blending off and depth writes on (a static text line ends that way).
class OverlayPictureTest : public ScrollerTest {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        CreateSceneTextures();
        LoadGlyphTextures();
    }
    void SetUp() override {
        ScrollerTest::SetUp();
        ASSERT_NE(BlankGlyphTexture, 0u);
        UseMusicInk();
    }
    void TearDown() override {
        UseConsoleInk();
        glDisable(GL_DEPTH_TEST);
        glLoadIdentity();
        ScrollerTest::TearDown();
    }
    // One frame of the middle part: the clear, the overlay, read back.
    static TestFrame DrawOverlayFrame(bool lastOrder) {
        SetDemoProjection();
        glEnable(GL_TEXTURE_2D);
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        glColor4f(1, 1, 1, 1);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glClearColor(0.1f, 0.0f, 0.1f, 0.9f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawLetterbox(1);
        DrawScroller();
        DrawLogo(1);
        if (lastOrder) DrawLetterbox(1);
        return ReadTestFrame();
    }
    // Pixels of the band of rows [top, bottom) that are neither black nor
    // the purple ground: the glyphs' light strokes.
    static int LitPixels(const TestFrame& frame, int top, int bottom) {
        int lit = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < frame.width; ++x) {
                const uint32_t p = TestFramePixel(frame, x, y);
                lit += ((p >> 24) & 0xFF) > 80 && ((p >> 16) & 0xFF) > 80;
            }
        return lit;
    }
};

TEST_F(OverlayPictureTest, LineRunsAlongTheBottomOverTheBarsAndTheLastOrderCoversIt) {
    // Far away while gliding in, then at rest with the message running.
    const int shots[] = {1, 250, 1200, 1600};
    int called = 0;
    for (int shot : shots) {
        SCOPED_TRACE(testing::Message() << "call " << shot);
        // Only the scroller moves from frame to frame; the calls between
        // the shots go into a few pixels.
        glViewport(0, 0, 8, 6);
        for (; called < shot - 1; ++called)
            DrawScroller();
        glViewport(0, 0, TestFrameWidth, TestFrameHeight);
        const TestFrame frame = DrawOverlayFrame(false);
        ++called;
        ASSERT_TRUE(WriteTestFramePng(
            frame, TestOutputPath("overlay-call" + std::to_string(shot) + ".png")));
        if (shot >= 1200) {
            // At rest: the line's tiles are centred at y = -6.25 on faces 6
            // units away, row 720 from the top, and 107 pixels tall; its
            // strokes show over the bottom bar.
            const double centre = 384.0 * (1.0 + 6.25 / (6.0 * std::tan(50.0 * M_PI / 180.0)));
            EXPECT_NEAR(centre, 719.6, 0.5);
            EXPECT_GT(LitPixels(frame, 680, 768), 2000);
            EXPECT_EQ(LitPixels(frame, 120, 640), 0) << "nothing in the middle";
        }
    }
    // The last order of the middle part draws the bars again over it all:
    // the line and the logo are gone, only the bars' black and their lilac
    // lines remain there.
    const TestFrame last = DrawOverlayFrame(true);
    ASSERT_TRUE(WriteTestFramePng(last, TestOutputPath("overlay-last-order.png")));
    for (int y : {10, 40, 62, 90, 680, 720, 760})
        for (int x = 0; x < 1024; x += 7)
            ASSERT_EQ(TestFramePixel(last, x, y), 0x000000FFu) << x << ", " << y;
}

} // namespace
