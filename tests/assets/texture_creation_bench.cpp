// Where the time of creating the 85 textures goes. Each benchmark makes all
// of them from the embedded pictures and deletes them again; every step adds
// one stage of what CreateTextureFromMemory asks of the image library, so the
// differences between neighbours give the cost of each stage:
//   Decode               JPEG decoding only
//   DecodeUpload         + upload at the picture's own size
//   ...FlipPowerOfTwo    + vertical flip and rescale to power-of-two sides
//   ...Mipmaps           + the mipmap levels
//   ...Dxt (flags 50)    + DXT compression, what the demo does
#include <GL/gl.h>
#include <SOIL/SOIL.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "assets/textures.h"
#include "tests/support/gl_test_context.h"

namespace {

std::vector<const SceneTexture*> AllPictures() {
    std::vector<const SceneTexture*> all;
    for (const SceneTexture& e : SceneTextureTable)
        all.push_back(&e);
    for (const SceneTexture& e : GlyphTextureTable)
        all.push_back(&e);
    return all;
}

void Decode(benchmark::State& state) {
    auto pictures = AllPictures();
    for (auto _ : state) {
        for (const SceneTexture* p : pictures) {
            int w, h, c;
            unsigned char* pixels =
                SOIL_load_image_from_memory(p->bytes, (int)p->length, &w, &h, &c, SOIL_LOAD_AUTO);
            benchmark::DoNotOptimize(pixels);
            SOIL_free_image_data(pixels);
        }
    }
}

void CreateAll(benchmark::State& state, unsigned int flags,
               std::vector<const SceneTexture*> pictures = AllPictures()) {
    if (!OpenTestGlContext()) {
        state.SkipWithError(TestGlContextError().c_str());
        return;
    }
    std::vector<GLuint> made(pictures.size());
    for (auto _ : state) {
        for (size_t i = 0; i < pictures.size(); ++i)
            made[i] =
                SOIL_load_OGL_texture_from_memory(pictures[i]->bytes, (int)pictures[i]->length,
                                                  SOIL_LOAD_AUTO, SOIL_CREATE_NEW_ID, flags);
        glFinish();
        state.PauseTiming();
        glDeleteTextures((GLsizei)made.size(), made.data());
        glFinish();
        state.ResumeTiming();
    }
}

void DecodeUpload(benchmark::State& state) {
    CreateAll(state, 0);
}
void DecodeUploadFlipPowerOfTwo(benchmark::State& state) {
    CreateAll(state, SOIL_FLAG_INVERT_Y | SOIL_FLAG_POWER_OF_TWO);
}
void DecodeUploadFlipPowerOfTwoMipmaps(benchmark::State& state) {
    CreateAll(state, SOIL_FLAG_INVERT_Y | SOIL_FLAG_MIPMAPS);
}
void DecodeUploadFlipPowerOfTwoMipmapsDxt(benchmark::State& state) {
    CreateAll(state, SOIL_FLAG_INVERT_Y | SOIL_FLAG_MIPMAPS | SOIL_FLAG_COMPRESS_TO_DXT);
}

// The same with the demo's flags, for the four aerial pictures alone and for
// the picture-font group alone: which pictures the time goes to.
const unsigned int DemoFlags = SOIL_FLAG_INVERT_Y | SOIL_FLAG_MIPMAPS | SOIL_FLAG_COMPRESS_TO_DXT;
void AerialFour(benchmark::State& state) {
    std::vector<const SceneTexture*> aerial;
    for (int i = 6; i < 10; ++i)
        aerial.push_back(&SceneTextureTable[i]);
    CreateAll(state, DemoFlags, aerial);
}
void FontGroup(benchmark::State& state) {
    std::vector<const SceneTexture*> font;
    for (const SceneTexture& e : GlyphTextureTable)
        font.push_back(&e);
    CreateAll(state, DemoFlags, font);
}

// The demo's own two start-up calls, for comparison with the last line above.
void SceneAndGlyphGroups(benchmark::State& state) {
    if (!OpenTestGlContext()) {
        state.SkipWithError(TestGlContextError().c_str());
        return;
    }
    for (auto _ : state) {
        CreateSceneTextures();
        LoadGlyphTextures();
        glFinish();
        state.PauseTiming();
        for (const SceneTexture& e : SceneTextureTable)
            glDeleteTextures(1, e.texture);
        for (const SceneTexture& e : GlyphTextureTable)
            glDeleteTextures(1, e.texture);
        glFinish();
        state.ResumeTiming();
    }
}

BENCHMARK(Decode)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(DecodeUpload)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(DecodeUploadFlipPowerOfTwo)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(DecodeUploadFlipPowerOfTwoMipmaps)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(DecodeUploadFlipPowerOfTwoMipmapsDxt)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(AerialFour)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(FontGroup)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(SceneAndGlyphGroups)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

} // namespace

BENCHMARK_MAIN();
