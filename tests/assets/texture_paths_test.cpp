// The start-up textures made both ways, each in a fresh context of its own:
// one by one on the calling thread (shared contexts refused, as by a driver
// without them) and shared out among helper threads. Everything a later
// frame can see of a texture must be the same: its name, its wrap and filter
// modes, and every mipmap level's size, internal format and stored bytes.
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "assets/textures.h"
#include "platform/shared_context.h"
#include "tests/support/gl_test_context.h"

namespace {

using GetCompressedTexImageFunction = void (*)(GLenum target, GLint level, void* pixels);

struct MadeLevel {
    GLint width = 0, height = 0, internalFormat = 0, compressed = 0;
    std::vector<unsigned char> bytes;
};

struct MadeTexture {
    std::string name;
    TextureId id = 0;
    GLint wrapS = 0, wrapT = 0, minFilter = 0, magFilter = 0;
    std::vector<MadeLevel> levels;
};

struct StartUp {
    std::vector<MadeTexture> textures;
    GLint boundAfterScenes = 0, boundAfterGlyphs = 0;
    int workersOfScenes = 0, workersOfGlyphs = 0;
    bool contextKept = false;  // the caller's context still current after each group
    int strayWindowEvents = 0; // events of windows other than the caller's
    GLenum error = GL_NO_ERROR;
};

MadeTexture ReadTexture(const SceneTexture& entry, GetCompressedTexImageFunction getCompressed) {
    MadeTexture made;
    made.name = entry.name;
    made.id = *entry.texture;
    glBindTexture(GL_TEXTURE_2D, made.id);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &made.wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &made.wrapT);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &made.minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &made.magFilter);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (GLint level = 0;; ++level) {
        MadeLevel l;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &l.width);
        if (l.width == 0) break;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &l.height);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_INTERNAL_FORMAT,
                                 &l.internalFormat);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED, &l.compressed);
        if (l.compressed) {
            GLint size = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
            l.bytes.resize(size);
            getCompressed(GL_TEXTURE_2D, level, l.bytes.data());
        } else {
            l.bytes.resize((size_t)l.width * l.height * 4);
            glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, l.bytes.data());
        }
        made.levels.push_back(std::move(l));
    }
    return made;
}

int CountStrayWindowEvents(SDL_Window* own) {
    SDL_PumpEvents();
    SDL_Event events[256];
    int count = SDL_PeepEvents(events, 256, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    int stray = 0;
    for (int i = 0; i < count; ++i)
        if (events[i].type == SDL_WINDOWEVENT && events[i].window.windowID != SDL_GetWindowID(own))
            ++stray;
    return stray;
}

// The start-up's two texture groups (the scenes', then the picture font's)
// and the render state, in a context of their own,
// with every texture read back.
StartUp RunStartUp(bool refuseSharing, int workers) {
    StartUp run;
    CloseTestGlContext();
    if (!OpenTestGlContext()) {
        ADD_FAILURE() << TestGlContextError();
        return run;
    }
    auto getCompressed = reinterpret_cast<GetCompressedTexImageFunction>(
        SDL_GL_GetProcAddress("glGetCompressedTexImage"));
    if (!getCompressed) {
        ADD_FAILURE() << "no glGetCompressedTexImage";
        return run;
    }
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    RefuseSharedContexts(refuseSharing);
    SetTextureWorkerCount(workers);

    CreateSceneTextures();
    run.workersOfScenes = TextureWorkersOfLastGroup();
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &run.boundAfterScenes);
    run.contextKept = SDL_GL_GetCurrentContext() == context && SDL_GL_GetCurrentWindow() == window;
    LoadGlyphTextures();
    run.workersOfGlyphs = TextureWorkersOfLastGroup();
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &run.boundAfterGlyphs);
    run.contextKept = run.contextKept && SDL_GL_GetCurrentContext() == context;
    SetStartupRenderState();
    run.error = glGetError();
    run.strayWindowEvents = CountStrayWindowEvents(window);

    for (const SceneTexture& entry : SceneTextureTable)
        run.textures.push_back(ReadTexture(entry, getCompressed));
    for (const SceneTexture& entry : GlyphTextureTable)
        run.textures.push_back(ReadTexture(entry, getCompressed));
    RefuseSharedContexts(false);
    SetTextureWorkerCount(0);
    CloseTestGlContext();
    return run;
}

void ExpectSameTextures(const StartUp& expected, const StartUp& actual, const char* what) {
    ASSERT_EQ(actual.textures.size(), expected.textures.size()) << what;
    for (size_t i = 0; i < expected.textures.size(); ++i) {
        const MadeTexture& e = expected.textures[i];
        const MadeTexture& a = actual.textures[i];
        SCOPED_TRACE(std::string(what) + ": " + e.name);
        EXPECT_EQ(a.id, e.id);
        EXPECT_EQ(a.wrapS, e.wrapS);
        EXPECT_EQ(a.wrapT, e.wrapT);
        EXPECT_EQ(a.minFilter, e.minFilter);
        EXPECT_EQ(a.magFilter, e.magFilter);
        ASSERT_EQ(a.levels.size(), e.levels.size());
        for (size_t level = 0; level < e.levels.size(); ++level) {
            const MadeLevel& el = e.levels[level];
            const MadeLevel& al = a.levels[level];
            EXPECT_EQ(al.width, el.width) << "level " << level;
            EXPECT_EQ(al.height, el.height) << "level " << level;
            EXPECT_EQ(al.internalFormat, el.internalFormat) << "level " << level;
            EXPECT_EQ(al.compressed, el.compressed) << "level " << level;
            EXPECT_TRUE(al.bytes == el.bytes) << "level " << level << " differs";
        }
    }
    EXPECT_EQ(actual.boundAfterScenes, expected.boundAfterScenes) << what;
    EXPECT_EQ(actual.boundAfterGlyphs, expected.boundAfterGlyphs) << what;
}

class TexturePaths : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        OneByOne = RunStartUp(true, 0);
        Shared = RunStartUp(false, 4);
    }
    static StartUp OneByOne, Shared;
};
StartUp TexturePaths::OneByOne, TexturePaths::Shared;

TEST_F(TexturePaths, RefusedSharingMakesThemOneByOneAndCompletes) {
    EXPECT_EQ(OneByOne.workersOfScenes, 1);
    EXPECT_EQ(OneByOne.workersOfGlyphs, 1);
    ASSERT_EQ(OneByOne.textures.size(), 85u);
    for (const MadeTexture& t : OneByOne.textures) {
        EXPECT_NE(t.id, 0u) << t.name;
        EXPECT_GT(t.levels.size(), 1u) << t.name << " has no mipmaps";
    }
    EXPECT_EQ(OneByOne.error, (GLenum)GL_NO_ERROR);
}

TEST_F(TexturePaths, HelpersMakeTheSameTexturesUnderTheSameNames) {
    // the comparison means nothing unless the helpers really did the work
    EXPECT_EQ(Shared.workersOfScenes, 4);
    EXPECT_EQ(Shared.workersOfGlyphs, 4);
    ExpectSameTextures(OneByOne, Shared, "shared out");
    EXPECT_EQ(Shared.error, (GLenum)GL_NO_ERROR);
}

TEST_F(TexturePaths, StartUpStateIsUnchanged) {
    for (const StartUp* run : {&OneByOne, &Shared}) {
        ASSERT_EQ(run->textures.size(), 85u);
        // the last tunnel panel stays bound after the scene group, the
        // number-sign glyph (made last) after the glyph group
        EXPECT_EQ((TextureId)run->boundAfterScenes, run->textures[12].id);
        EXPECT_EQ(run->textures[12].name, "RoadEdgeTexture");
        EXPECT_EQ((TextureId)run->boundAfterGlyphs, run->textures.back().id);
        EXPECT_EQ(run->textures.back().name, "NumberSignGlyph");
        EXPECT_TRUE(run->contextKept);
        EXPECT_EQ(run->strayWindowEvents, 0);
    }
    // names in creation order, one after the other, as a fresh context gives them
    for (size_t i = 0; i < Shared.textures.size(); ++i)
        EXPECT_EQ(Shared.textures[i].id, OneByOne.textures[0].id + i);
}

// Every processor count the helpers can meet gives the same textures: one
// helper per picture and more helpers than pictures among them.
TEST(TexturePathsByWorkers, AnyNumberOfWorkersMakesTheSameTextures) {
    StartUp expected = RunStartUp(true, 0);
    for (int workers : {2, 59, 100}) {
        StartUp run = RunStartUp(false, workers);
        // no more contexts are made once every picture has been taken
        EXPECT_GT(run.workersOfScenes, 1) << workers;
        EXPECT_LE(run.workersOfScenes, std::min(workers, 26)) << workers;
        EXPECT_GT(run.workersOfGlyphs, 1) << workers;
        EXPECT_LE(run.workersOfGlyphs, std::min(workers, 59)) << workers;
        ExpectSameTextures(expected, run, ("workers " + std::to_string(workers)).c_str());
    }
}

} // namespace
