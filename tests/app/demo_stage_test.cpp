// The show's stage and console step, and what setting them hands the picture
// font: the colour static lines are drawn in (looked at through feedback
// mode) and whether glyphs are stored plain.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "app/demo_stage.h"
#include "tests/support/gl_test_context.h"
#include "tests/text/tile_feedback.h"
#include "text/glyph_text.h"

namespace {

class DemoStageTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        SetDemoProjection();
        glEnable(GL_TEXTURE_2D);
    }
    void TearDown() override {
        SetDemoStage(ConsoleStage);
        SetConsoleStep(-3);
        glDisable(GL_TEXTURE_2D);
        EXPECT_EQ(glGetError(), GL_NO_ERROR);
    }
};

TEST_F(DemoStageTest, StartsInTheConsoleAtItsFirstStepWithTheFontGreenAndUnchanged) {
    EXPECT_EQ(DemoStage, ConsoleStage);
    EXPECT_EQ(ConsoleStep, -3);
    EXPECT_FALSE(StoreGlyphsPlain);
    EXPECT_EQ(TextLineColour[0], 0.0f);
    EXPECT_EQ(TextLineColour[1], 1.0f);
    EXPECT_EQ(TextLineColour[2], 0.0f);
    EXPECT_EQ(TextLineColour[3], 1.0f);
}

TEST_F(DemoStageTest, StaticLinesAreGreenInTheConsoleAndOnTheErrorScreenWhiteInTheMusic) {
    EXPECT_EQ(ConsoleStage, 1);
    EXPECT_EQ(MusicStage, 0);
    EXPECT_EQ(ErrorScreenStage, 4);
    struct Case {
        int stage, step;
        float green, others;
        bool plain;
    };
    // Set in this order, stage before step and step before stage, so a value
    // that only one of the two setters hands on shows up as a wrong colour.
    const Case cases[] = {
        {1, -3, 1.0f, 0.0f, false}, {1, 7, 1.0f, 0.0f, false}, {1, 8, 0.1f, 0.0f, false},
        {1, 9, 1.0f, 0.0f, false},  {4, 9, 1.0f, 0.0f, true},  {4, 8, 0.1f, 0.0f, true},
        {0, 9, 1.0f, 1.0f, true},   {0, 8, 1.0f, 1.0f, true},  {2, 3, 1.0f, 1.0f, true},
        {1, 8, 0.1f, 0.0f, false},
    };
    for (bool stageFirst : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "stage " << c.stage << " step " << c.step
                         << (stageFirst ? " stage set first" : " step set first"));
            if (stageFirst) {
                SetDemoStage(c.stage);
                SetConsoleStep(c.step);
            } else {
                SetConsoleStep(c.step);
                SetDemoStage(c.stage);
            }
            EXPECT_EQ(DemoStage, c.stage);
            EXPECT_EQ(ConsoleStep, c.step);
            EXPECT_EQ(StoreGlyphsPlain, c.plain);
            glColor4f(0.3f, 0.4f, 0.5f, 0.6f);
            auto tiles = CaptureTiles([] { DrawTextLine("hi !", -10.0f, 0.0f, -20.0f); });
            ASSERT_EQ(tiles.size(), 5u);
            for (const FeedbackTile& tile : tiles) {
                for (const FeedbackVertex& v : tile.corner) {
                    EXPECT_NEAR(v.r, c.others, 1e-3);
                    EXPECT_NEAR(v.g, c.green, 1e-3);
                    EXPECT_NEAR(v.b, c.others, 1e-3);
                    EXPECT_NEAR(v.a, 1.0f, 1e-3);
                }
            }
        }
    }
}

} // namespace
