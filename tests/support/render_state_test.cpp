// The render-state snapshot: it sees every value it records change, names
// each one that differs, and reports nothing when nothing changed.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/gl_test_context.h"
#include "tests/support/render_state.h"

namespace {

// TearDown reads the GL error flag of whichever context is current when the body ends, so a test
// also fails if its own GL calls or the capture raised an error there.
class RenderStateTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(OpenTestGlContext(64, 64)) << TestGlContextError(); }
    void TearDown() override { EXPECT_EQ(glGetError(), GL_NO_ERROR); }
};

TEST_F(RenderStateTest, NothingChangedReportsNothing) {
    const RenderState before = CaptureRenderState();
    // The pop restores both the blend switch and the current colour and brings the attribute stack
    // back to its depth, so changes made and undone between two captures must not be reported.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnable(GL_BLEND);
    glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    glPopAttrib();
    EXPECT_EQ(RenderStateChanges(before, CaptureRenderState()), "");
}

TEST_F(RenderStateTest, EachValueItRecordsIsSeenToChangeAndNamed) {
    struct Case {
        // Compared as a prefix of the report: a name ending in its colon checks only which value
        // is named, a longer one also pins how the two values are printed.
        const char* name;
        std::function<void()> change;
    };
    // Each change has to move one recorded value off its default and leave the rest alone. The
    // blend defaults are GL_ONE and GL_ZERO, so (GL_SRC_ALPHA, GL_ZERO) moves only the source and
    // (GL_ONE, GL_ONE) only the destination.
    const Case cases[] = {
        {"GL_BLEND: expected off, found on", [] { glEnable(GL_BLEND); }},
        {"GL_DEPTH_TEST:", [] { glEnable(GL_DEPTH_TEST); }},
        {"GL_FOG:", [] { glEnable(GL_FOG); }},
        {"GL_LIGHTING:", [] { glEnable(GL_LIGHTING); }},
        {"GL_LIGHT1:", [] { glEnable(GL_LIGHT1); }},
        {"GL_TEXTURE_2D:", [] { glEnable(GL_TEXTURE_2D); }},
        {"GL_CULL_FACE:", [] { glEnable(GL_CULL_FACE); }},
        {"GL_ALPHA_TEST:", [] { glEnable(GL_ALPHA_TEST); }},
        {"GL_DEPTH_WRITEMASK:", [] { glDepthMask(GL_FALSE); }},
        {"GL_BLEND_SRC:", [] { glBlendFunc(GL_SRC_ALPHA, GL_ZERO); }},
        {"GL_BLEND_DST:", [] { glBlendFunc(GL_ONE, GL_ONE); }},
        {"GL_DEPTH_FUNC:", [] { glDepthFunc(GL_LEQUAL); }},
        {"GL_SHADE_MODEL:", [] { glShadeModel(GL_FLAT); }},
        {"GL_TEXTURE_BINDING_2D: expected 0, found 555 (0x022B)",
         [] { glBindTexture(GL_TEXTURE_2D, 555); }},
        {"GL_FOG_MODE:", [] { glFogi(GL_FOG_MODE, GL_LINEAR); }},
        {"GL_FOG_DENSITY: expected 1, found 0.25", [] { glFogf(GL_FOG_DENSITY, 0.25f); }},
        {"GL_FOG_START:", [] { glFogf(GL_FOG_START, 2.0f); }},
        {"GL_FOG_END:", [] { glFogf(GL_FOG_END, 9.0f); }},
        {"GL_FOG_COLOR:",
         [] {
             const GLfloat c[4] = {0, 0, 0.5f, 0};
             glFogfv(GL_FOG_COLOR, c);
         }},
        {"GL_CURRENT_COLOR: expected (1 1 1 1), found (1 1 0.5 1)",
         [] { glColor4f(1, 1, 0.5f, 1); }},
        {"GL_COLOR_CLEAR_VALUE:", [] { glClearColor(0.1f, 0, 0.1f, 0.9f); }},
        {"GL_POINT_SIZE:", [] { glPointSize(3.0f); }},
        {"GL_MATRIX_MODE:", [] { glMatrixMode(GL_PROJECTION); }},
        {"GL_MODELVIEW_STACK_DEPTH:", [] { glPushMatrix(); }},
        {"GL_PROJECTION_STACK_DEPTH:",
         [] {
             // The push acts on the current matrix mode's stack. Going back to GL_MODELVIEW keeps
             // GL_MATRIX_MODE out of the report, and the pushed copy equals the matrix below it,
             // so only the depth differs.
             glMatrixMode(GL_PROJECTION);
             glPushMatrix();
             glMatrixMode(GL_MODELVIEW);
         }},
        {"GL_ATTRIB_STACK_DEPTH:", [] { glPushAttrib(GL_CURRENT_BIT); }},
        {"GL_MODELVIEW_MATRIX:", [] { glTranslatef(0, 0, 1e-4f); }},
        {"GL_PROJECTION_MATRIX:",
         [] {
             glMatrixMode(GL_PROJECTION);
             glScalef(2, 2, 2);
             glMatrixMode(GL_MODELVIEW);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh context, whatever the case before left.
        CloseTestGlContext();
        ASSERT_TRUE(OpenTestGlContext(64, 64)) << TestGlContextError();
        const RenderState before = CaptureRenderState();
        c.change();
        const std::string changes = RenderStateChanges(before, CaptureRenderState());
        // Exactly the one value, named first and alone.
        EXPECT_EQ(changes.rfind(c.name, 0), 0u) << changes;
        // Entries are joined by "; ", so a report without a semicolon holds a single change.
        EXPECT_EQ(changes.find(';'), std::string::npos) << changes;
    }
}

TEST_F(RenderStateTest, SeveralChangesAreAllListed) {
    const RenderState before = CaptureRenderState();
    glEnable(GL_BLEND);
    glShadeModel(GL_FLAT);
    // The full text pins the order, the separator and the enum format: GL_SMOOTH is 7425 (0x1D01),
    // GL_FLAT 7424 (0x1D00).
    EXPECT_EQ(RenderStateChanges(before, CaptureRenderState()),
              "GL_BLEND: expected off, found on; GL_SHADE_MODEL: expected 7425 (0x1D01), found "
              "7424 (0x1D00)");
    // TearDown does not close the context, so both values are put back to their defaults here.
    glDisable(GL_BLEND);
    glShadeModel(GL_SMOOTH);
}

} // namespace
