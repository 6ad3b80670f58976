// The shared-context service the texture helpers stand on, in a real OpenGL
// context: a texture one thread makes in its shared context is there, with its
// texels, for the thread that made the context; making one leaves the
// caller's context current; refusal and a missing context give none.
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <thread>
#include <vector>

#include "platform/shared_context.h"
#include "tests/support/gl_test_context.h"

namespace {

// Checks the shared-context calls against real SDL and OpenGL state, with a separate test for the
// processor count. Each fixture test starts with the test context current on its own thread, and a
// failed open in SetUp skips the test body. The refusal switch outlives a single test, so TearDown
// clears it even when an assertion ends a test early.
class SharedContexts : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(OpenTestGlContext()) << TestGlContextError(); }
    void TearDown() override { RefuseSharedContexts(false); }
};

TEST_F(SharedContexts, ATextureMadeOnAnotherThreadIsSeenHere) {
    SDL_GLContext own = SDL_GL_GetCurrentContext();
    SDL_Window* ownWindow = SDL_GL_GetCurrentWindow();
    SharedContext shared = CreateSharedContext();
    ASSERT_NE(shared, nullptr) << SDL_GetError();
    EXPECT_EQ(SDL_GL_GetCurrentContext(), own);
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), ownWindow);

    // the name comes from here, the texture from the other thread
    GLuint name = 0;
    glGenTextures(1, &name);
    // Two rows of two RGBA texels, all four different, so a swapped row or column would show in
    // the comparison.
    const unsigned char texels[2 * 2 * 4] = {255, 0, 0,   255, 0, 255, 0, 255,
                                             0,   0, 255, 255, 9, 8,   7, 255};
    bool current = false, released = false;
    std::thread helper([&] {
        current = MakeSharedContextCurrent(shared);
        if (!current) return;
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        // The upload must be complete before the other context reads the texture; commands in two
        // contexts have no order of their own.
        glFinish();
        // Released on the thread that holds it, so that the context is current nowhere when the
        // main thread deletes it.
        released = MakeSharedContextCurrent(nullptr);
    });
    // Joined before any ASSERT, which returns from the test: destroying a joinable thread would
    // terminate the process. The join also makes both flags safe to read.
    helper.join();
    ASSERT_TRUE(current);
    EXPECT_TRUE(released);

    // Binding after the helper has finished is what makes its changes to the object visible in
    // this context.
    glBindTexture(GL_TEXTURE_2D, name);
    unsigned char back[sizeof texels] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back);
    EXPECT_EQ(std::vector<unsigned char>(back, back + sizeof back),
              std::vector<unsigned char>(texels, texels + sizeof texels));
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_REPEAT);

    DeleteSharedContext(shared);
    // the texture lives on with the context that remains
    EXPECT_TRUE(glIsTexture(name));
    EXPECT_EQ(SDL_GL_GetCurrentContext(), own);
    glDeleteTextures(1, &name);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(SharedContexts, ContextsMadeAfterwardsShareNothingUnlessTheyAsk) {
    SharedContext shared = CreateSharedContext();
    ASSERT_NE(shared, nullptr);
    DeleteSharedContext(shared);
    int share = -1;
    // SDL keeps this attribute between context creations, so a leftover 1 would make later
    // contexts share too.
    SDL_GL_GetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, &share);
    EXPECT_EQ(share, 0);
}

TEST_F(SharedContexts, NoneWhenRefusedOrWithoutACurrentContext) {
    RefuseSharedContexts(true);
    EXPECT_EQ(CreateSharedContext(), nullptr);
    RefuseSharedContexts(false);
    SharedContext again = CreateSharedContext();
    EXPECT_NE(again, nullptr);
    DeleteSharedContext(again);

    // Both are saved first, because the context query gives null once it is released.
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    SDL_GL_MakeCurrent(window, nullptr);
    EXPECT_EQ(CreateSharedContext(), nullptr);
    SDL_GL_MakeCurrent(window, context);
}

TEST(UsableProcessors, FollowTheAffinity) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(CountUsableProcessors(), CPU_COUNT(&before));
    int first = 0;
    // Ends because a running thread has at least one processor allowed; with processors 2 and 3
    // allowed, first becomes 2 and the expected count drops from 2 to 1.
    while (!CPU_ISSET(first, &before))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(CountUsableProcessors(), 1);
    // Threads started later inherit this mask, so the old one is put back.
    sched_setaffinity(0, sizeof before, &before);
}

} // namespace
