// The fog switch and the show's one light, in a real OpenGL context: what each
// call leaves switched on or off, and where the light ends up.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "draw/fog_lighting.h"
#include "tests/support/gl_test_context.h"

namespace {

class FogLightingTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_FOG);
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glDisable(GL_LIGHT1);
    }
    void TearDown() override {
        glDisable(GL_FOG);
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT1);
        glLoadIdentity();
        EXPECT_EQ(glGetError(), GL_NO_ERROR);
    }

    static std::vector<GLfloat> Light1(GLenum parameter) {
        std::vector<GLfloat> value(4);
        glGetLightfv(GL_LIGHT1, parameter, value.data());
        return value;
    }
    // Something no call of the show sets, to see a call overwrite it.
    static void SpoilLight1() {
        const GLfloat odd[4] = {0.25f, 0.5f, 0.75f, 0.125f};
        glLightfv(GL_LIGHT1, GL_AMBIENT, odd);
        glLightfv(GL_LIGHT1, GL_DIFFUSE, odd);
        glLightfv(GL_LIGHT1, GL_POSITION, odd);
        glLightfv(GL_LIGHT1, GL_SPECULAR, odd);
    }
};

TEST_F(FogLightingTest, FogSwitchFollowsOneAndZeroAndIgnoresOtherValues) {
    struct Case {
        bool before;
        int argument;
        bool after;
    };
    const Case cases[] = {
        {false, 1, true},  {true, 1, true}, {true, 0, false}, {false, 0, false},
        {false, 2, false}, {true, 2, true}, {true, -1, true}, {false, 7, false},
    };
    GLfloat density = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fog " << c.before << ", SetFog(" << c.argument << ")");
        c.before ? glEnable(GL_FOG) : glDisable(GL_FOG);
        glFogf(GL_FOG_DENSITY, 0.25f);
        SetFog(c.argument);
        EXPECT_EQ(glIsEnabled(GL_FOG) == GL_TRUE, c.after);
        // Only the switch: the density and the mode are the callers' business.
        glGetFloatv(GL_FOG_DENSITY, &density);
        EXPECT_EQ(density, 0.25f);
        GLint mode = 0;
        glGetIntegerv(GL_FOG_MODE, &mode);
        EXPECT_EQ(mode, GL_EXP);
    }
}

TEST_F(FogLightingTest, EveryPresetLoadsTheWhiteLightAndThenSwitchesIt) {
    struct Case {
        int preset;
        bool lightingBefore;
        bool on;
    };
    const Case cases[] = {{1, false, true},  {1, true, true},  {0, true, false},
                          {0, false, false}, {2, false, true}, {-1, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "preset " << c.preset << " lighting before " << c.lightingBefore);
        SpoilLight1();
        c.lightingBefore ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
        c.lightingBefore ? glEnable(GL_LIGHT1) : glDisable(GL_LIGHT1);
        SetLighting(c.preset);
        // Preset 0 too reloads the light before switching it off.
        EXPECT_EQ(Light1(GL_AMBIENT), (std::vector<GLfloat>{0, 0, 0, 1}));
        EXPECT_EQ(Light1(GL_DIFFUSE), (std::vector<GLfloat>{1, 1, 1, 1}));
        EXPECT_EQ(Light1(GL_POSITION), (std::vector<GLfloat>{5, 0, 0, 1}));
        EXPECT_EQ(Light1(GL_SPECULAR), (std::vector<GLfloat>{1, 1, 1, 1}));
        EXPECT_EQ(glIsEnabled(GL_LIGHTING) == GL_TRUE, c.on);
        EXPECT_EQ(glIsEnabled(GL_LIGHT1) == GL_TRUE, c.on);
        // The show's light is LIGHT1 alone.
        EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    }
}

TEST_F(FogLightingTest, LightIsPlacedInTheEyeSpaceOfTheCurrentMatrix) {
    struct Case {
        const char* matrix;
        std::vector<GLfloat> modelview; // column major
        std::vector<GLfloat> position;  // where the light lands in eye space
    };
    const std::vector<Case> cases = {
        {"identity: 5 to the right of the eye",
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
         {5, 0, 0, 1}},
        {"a camera 10 units back",
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1},
         {5, 0, -10, 1}},
        {"a quarter turn about z", {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 5, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.matrix);
        glLoadMatrixf(c.modelview.data());
        SetLighting(1);
        const std::vector<GLfloat> position = Light1(GL_POSITION);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(position[i], c.position[i], 1e-5) << "component " << i;
        // and a camera set afterwards does not move it.
        glTranslatef(3, 3, 3);
        EXPECT_EQ(Light1(GL_POSITION), position);
    }
}

TEST_F(FogLightingTest, LitSurfaceIsBrightestFacingTheLight) {
    // A quad in front of the eye, tilted towards the light on the right: its
    // right edge, nearer the light, comes out brighter. Draws through the
    // initial material, which no routine of the show changes.
    ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-4, 4, -3, 3, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    SetLighting(1);
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    glVertex3f(-4, -3, -5);
    glVertex3f(4, -3, -5);
    glVertex3f(4, 3, -5);
    glVertex3f(-4, 3, -5);
    glEnd();
    SetLighting(0);
    const TestFrame frame = ReadTestFrame();
    const int left = (TestFramePixel(frame, 100, 384) >> 24) & 0xFF;
    const int right = (TestFramePixel(frame, 924, 384) >> 24) & 0xFF;
    EXPECT_GT(right, left + 20) << "left " << left << " right " << right;
    EXPECT_GT(right, 60);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

} // namespace
