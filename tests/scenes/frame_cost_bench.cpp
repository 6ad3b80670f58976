// Where the time of a frame goes, in orders 9 and 12 and the opening: each
// routine those orders draw, alone, at the recorder's size (1024 x 768) on a real context,
// in the states the show gives it, each timed from a cleared frame to the end
// of glFinish. Not a test; run it by hand, on two cores of Mesa's software
// renderer as the show's budget is set:
//   LP_NUM_THREADS=2 xvfb-run -a build/tests/scenes/scenes_frame_cost_bench
#include "platform/gl.h"
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/frame_loop.h"
#include "assets/embedded.h"
#include "assets/textures.h"
#include "scenes/aerial_zoom.h"
#include "scenes/globe.h"
#include "scenes/head_grid.h"
#include "scenes/letterbox.h"
#include "scenes/logo.h"
#include "draw/plain_texture.h"
#include "scenes/point_field.h"
#include "scenes/rickshaw.h"
#include "scenes/skybox.h"
#include "platform/random.h"
#include "scenes/smoke_puffs.h"
#include "scenes/sphere_swarm.h"
#include "scenes/tunnel.h"
#include "tests/support/gl_test_context.h"
#include "app/demo_stage.h"
#include "text/glyph_text.h"
#include "text/scroller.h"
#include "text/title_lines.h"

namespace {

bool Ready = false;

bool OpenShowContext() {
    if (Ready) return true;
    if (!OpenTestGlContext(1024, 768)) return false;
    CreateSceneTextures();
    ResetScroller();
    ResetPointField(1);
    LoadGlyphTextures();
    ResetSmokePuffs();
    SetStartupRenderState();
    static float path[300];
    TubeVertexBuffer = path;
    SetDemoStage(MusicStage);
    ResetPointField(0);
    // The start-up state leaves the projection current; the frame loop makes
    // the modelview current before anything is drawn, and so must this, or
    // the first routine timed loads its identity into the projection and
    // every routine after it draws (almost) nothing.
    glMatrixMode(GL_MODELVIEW);
    Ready = true;
    return true;
}

// Times `draw` frame by frame; `setUp` runs untimed before each frame.
template <typename Draw> void TimeFrames(benchmark::State& state, Draw draw) {
    if (!OpenShowContext()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    // The first call stores its pictures plain; that is not a frame's cost.
    draw();
    glFinish();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        draw();
        glFinish();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void GlobeScene(benchmark::State& state) {
    SceneDepth = 0;
    VehicleDepth = 1;
    TimeFrames(state, [] {
        SceneDepth = static_cast<float>(SceneDepth + 0.1);
        if (SceneDepth > 1.5f) SceneDepth = 0;
        DrawGlobeScene();
    });
}

// The globe of order 9 as the eye reaches it (depth 4.5, row 6) and flies
// through it (6 to 10, rows 8 to 13), held at one depth, tenths given. (11 to
// 15 ms on two cores, three times a frame-sized copy; sampling its picture
// without mipmaps, or nearest, or clamped to the edge, gained less than the
// noise, and even untextured it took 7.5 to 10 ms: it is the filling of the
// screen by one lit, depth-tested surface.)
void GlobeNear(benchmark::State& state) {
    VehicleDepth = 1;
    const float depth = static_cast<float>(state.range(0)) / 10;
    TimeFrames(state, [depth] {
        SceneDepth = depth;
        DrawGlobeScene();
    });
}

// Range 1: the near puffs drawn over the puff alone, as the show does; 0:
// over their whole squares.
void SmokePuffs(benchmark::State& state) {
    SmokeCropNearPuffs = state.range(0) != 0;
    TimeFrames(state, [] { DrawSmokePuffs(); });
    SmokeCropNearPuffs = true;
}

// One whole journey of the puffs (198 frames) from the start-up scatter, per
// frame; range 1 with the near puffs drawn over the puff alone, 0 without.
void SmokeJourney(benchmark::State& state) {
    if (!OpenShowContext()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    SmokeCropNearPuffs = state.range(0) != 0;
    glClearColor(0, 0, 0, 1);
    for (auto _ : state) {
        SeedRandom(1);
        ResetSmokePuffs();
        auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < 198; ++frame) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            DrawSmokePuffs();
            glFinish();
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 198);
    }
    SmokeCropNearPuffs = true;
}

// The region picture at the depths of its frames in order 9.
void AerialFar(benchmark::State& state) {
    SceneDepth = 30;
    TimeFrames(state, [] {
        SceneDepth = static_cast<float>(SceneDepth + 0.3);
        if (SceneDepth >= 55) SceneDepth = 30;
        DrawAerialFar(-17);
    });
}

void AerialNear(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    SceneDepth = level == 3 ? 55 : 75;
    TimeFrames(state, [level] {
        SceneDepth = static_cast<float>(SceneDepth + (level == 3 ? 0.2 : 0.05));
        if (level == 3 && SceneDepth >= 75) SceneDepth = 55;
        DrawAerialNear(level == 3 ? -40 : -55, level);
    });
}

// Order 4: the sphere swarm streaming past, and the party list over it.
void SphereSwarm(benchmark::State& state) {
    TimeFrames(state, [] { DrawSphereSwarm(1); });
}

void PartyList(benchmark::State& state) {
    TimeFrames(state, [] {
        DrawTextLine("-1st time in paris ", -19, 10, -15);
        DrawTextLine("-a full afternoon event !!! ", -19, 5, -15);
        DrawTextLine("-friendly atmosphere ", -19, 0, -15);
        DrawTextLine("-lot of beers ", -19, -5, -15);
        DrawTextLine("-and goat milk thanks to tarvel :) ", -19, -10, -15);
    });
}

void WobblyWord(benchmark::State& state) {
    TimeFrames(state, [] { DrawWobblyWord("waaa ", 0, 0, -0.5f, 0.8f); });
}

void Tunnel(benchmark::State& state) {
    const int glow = static_cast<int>(state.range(0));
    TimeFrames(state, [glow] {
        glClearColor(0, 0, 0, 1);
        DrawTunnel(glow);
    });
}

// The tunnel with depth writes on, as the show draws it (the text lines of
// every earlier order leave them on, so every clear clears the depth too).
void TunnelDepthWrites(benchmark::State& state) {
    glDepthMask(GL_TRUE);
    TimeFrames(state, [] {
        glClearColor(0, 0, 0, 1);
        DrawTunnel(0);
    });
    glDepthMask(GL_FALSE);
}

void TunnelTextLines(benchmark::State& state) {
    TimeFrames(state, [] {
        DrawTextLine("     and you will talk about ... ", -23, 5, -10);
        DrawTextLine("                 ...effects... ", -23, -5, -10);
    });
}

// A screen of the invitation (orders 15 to 25): twelve lines of small tiles.
void InvitationText(benchmark::State& state) {
    TimeFrames(state, [] {
        for (int k = 0; k < 12; ++k)
            DrawTextLine("during our intensive effort to release ", -19, 30.0f - 4 * k, -10);
    });
}

// The head grid of order 13 as it passes closest to the eye (row 7, depth
// -3), filling the screen; range 1 with its silhouette stored plain, 0 as
// made. Range 0 runs first: a picture once stored plain stays so. (On two
// cores, medians of five: 18.0 ms as made, 14.6 to 15.9 ms plain, so the
// show stores it plain.)
void HeadGridNear(benchmark::State& state) {
    if (state.range(0) != 0) StoreTexturePlainOnce(HeadSilhouetteTexture);
    const float depth = static_cast<float>(state.range(1)) / 10;
    TimeFrames(state, [depth] { DrawHeadGrid(depth); });
}

// Letterbox, greeting scroller and logo, over every frame of orders 4 to 14.
void Overlay(benchmark::State& state) {
    const float variant = static_cast<float>(state.range(0));
    TimeFrames(state, [variant] {
        DrawLetterbox(1);
        DrawScroller();
        DrawLogo(variant);
    });
}

void Letterbox(benchmark::State& state) {
    TimeFrames(state, [] { DrawLetterbox(1); });
}
void Scroller(benchmark::State& state) {
    TimeFrames(state, [] { DrawScroller(); });
}
void Logo(benchmark::State& state) {
    TimeFrames(state, [] { DrawLogo(1); });
}
void ClearOnly(benchmark::State& state) {
    TimeFrames(state, [] {});
}
// The clear with depth writes on, as every frame after the first static text
// line has it, then one small quad (range 1) or nothing (range 0).
void ClearWithDepthWrites(benchmark::State& state) {
    const bool quad = state.range(0) != 0;
    glDepthMask(GL_TRUE);
    TimeFrames(state, [quad] {
        if (quad) DrawLogo(1);
    });
    glDepthMask(GL_FALSE);
}

// The opening's routines (orders 0 to 3): the sky (kept after its first
// frame, as in the show), the dots and a title.
void Skybox(benchmark::State& state) {
    TimeFrames(state, [] { DrawSkybox(); });
}
void OpeningPoints(benchmark::State& state) {
    TimeFrames(state, [] { DrawPointField(WindingSpiral); });
}
void OpeningTitle(benchmark::State& state) {
    TimeFrames(state, [] { DrawSpacedTitle(" p r o u d l y  p r e s e n t s ", 0.04f, 1); });
}
void OpeningFrame(benchmark::State& state) {
    TimeFrames(state, [] {
        DrawSkybox();
        DrawPointField(WindingSpiral);
        DrawSpacedTitle(" p r o u d l y  p r e s e n t s ", 0.04f, 1);
    });
}
// A frame-sized picture drawn texel for pixel: the floor under any routine
// that covers the whole screen.
void FrameCopy(benchmark::State& state) {
    if (!OpenShowContext()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    GLuint copy = 0;
    glGenTextures(1, &copy);
    glBindTexture(GL_TEXTURE_2D, copy);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 0, 0, 1024, 768, 0);
    TimeFrames(state, [copy] {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, copy);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(-1, -1);
        glTexCoord2f(1, 0);
        glVertex2f(1, -1);
        glTexCoord2f(1, 1);
        glVertex2f(1, 1);
        glTexCoord2f(0, 1);
        glVertex2f(-1, 1);
        glEnd();
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopAttrib();
    });
    glDeleteTextures(1, &copy);
}

// The one-off work the console does ahead of the scenes: the largest
// picture stored plain at once, and one part of it (the texels given) in the
// frame that does it.
void StorePlainLargest(benchmark::State& state) {
    const long budget = state.range(0);
    if (!OpenShowContext()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const GLuint texture =
            CreateTextureFromMemory(AerialRegionPicture, AerialRegionPictureSize);
        glFinish();
        double longest = 0;
        bool done = false;
        while (!done) {
            auto start = std::chrono::steady_clock::now();
            done =
                budget == 0 ? StoreTexturePlain(texture) : StoreTexturePlainStep(texture, budget);
            glFinish();
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (seconds > longest) longest = seconds;
        }
        state.SetIterationTime(longest);
        glDeleteTextures(1, &texture);
        state.ResumeTiming();
    }
}

BENCHMARK(StorePlainLargest)
    ->Arg(0)
    ->Arg(1024 * 768)
    ->Arg(512 * 512)
    ->Arg(256 * 256)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Skybox)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(OpeningPoints)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(OpeningTitle)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(OpeningFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FrameCopy)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ClearOnly)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ClearWithDepthWrites)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(GlobeScene)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(GlobeNear)->Arg(45)->Arg(60)->Arg(80)->Arg(100)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(SmokeJourney)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SmokePuffs)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(AerialFar)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(AerialNear)->Arg(3)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SphereSwarm)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PartyList)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WobblyWord)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Tunnel)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(TunnelDepthWrites)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(HeadGridNear)
    ->Args({0, -30})
    ->Args({1, -30})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(InvitationText)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(TunnelTextLines)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Overlay)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Letterbox)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Scroller)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Logo)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
