// The OpenGL ES 2 layer against Mesa's OpenGL 1.1, both in this process:
// the same small scenes, pieces of pushed state and failing calls, compiled
// once for each (layer_scenes.inc), and the frames, values and errors
// compared.
//
// Both contexts rasterise with the same software renderer, so edges land
// on the same pixels; what differs is where and in what precision the
// fixed-function maths is done (fog and lighting per vertex or per
// fragment, the texture environment and blending in fixed or floating
// point). That is a few levels of 255 inside a surface, so a channel
// differing by more than 3 (4 on lit spheres, where the lighting is
// interpolated over coarse triangles) counts as a differing pixel, and
// each scene allows a small number of them (about 0.2% to 0.4% of the
// frame) for pixels on an edge. An object missing, misplaced or in the
// wrong colour changes hundreds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/gles2/side_api.h"
#include "tests/gles2/two_contexts.h"

extern "C" uint64_t LayerDrawCallCount(void);

namespace {

constexpr unsigned int NoError = 0;

const SideApi& Api(Side side) {
    return side == Side::Layer ? LayerSide() : ReferenceSide();
}

#define USE_CONTEXT(side) ASSERT_TRUE(UseContext(side)) << TwoContextsError()

class LayerScenes : public testing::TestWithParam<int> {};

TEST_P(LayerScenes, MatchOpenGl11) {
    const LayerScene& scene = ReferenceSide().scenes[GetParam()];
    TestFrame frames[2];
    for (Side side : {Side::Reference, Side::Layer}) {
        USE_CONTEXT(side);
        const LayerScene& own = Api(side).scenes[GetParam()];
        ASSERT_STREQ(own.name, scene.name);
        EXPECT_EQ(Api(side).drainErrors(), std::vector<unsigned int>())
            << "errors left before the scene";
        own.draw(own.param);
        EXPECT_EQ(Api(side).drainErrors(), std::vector<unsigned int>())
            << (side == Side::Layer ? "the layer" : "OpenGL 1.1") << " raised errors";
        frames[side == Side::Layer] = ReadSide(side);
    }
    const std::string saved = SaveComparison(scene.name, frames[0], frames[1]);
    // A scene that draws nothing would compare equal whatever the layer does.
    ASSERT_GE(PixelsUnlikeCorner(frames[0]), 64) << "the reference drew almost nothing";
    const FrameDifference d = CompareFrames(frames[0], frames[1], scene.tolerance);
    EXPECT_LE(d.pixelsOver, scene.allowedPixels)
        << d.pixelsOver << " pixels differ by more than " << scene.tolerance
        << " (largest difference " << d.largest << "); see " << saved;
    RecordProperty("largest_difference", d.largest);
    RecordProperty("pixels_over", d.pixelsOver);
}

INSTANTIATE_TEST_SUITE_P(Scenes, LayerScenes, testing::Range(0, ReferenceSide().sceneCount),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(ReferenceSide().scenes[info.param].name);
                         });

// A piece of state changed inside a push must be what the pop leaves: back
// as before when the pushed groups hold it, kept when they do not. The
// probe drawn after the pop shows every piece; each side is judged against
// its own probes (untouched, changed with no push, changed and popped), so
// how the layer draws otherwise does not enter. OpenGL 1.1 says whether
// the piece is restored or kept; on both sides the probe must show the
// piece (the changed and the untouched probes differ), or the case could
// not fail.
class PoppedState : public testing::TestWithParam<int> {};

struct PieceFrames {
    TestFrame untouched, changed, popped;
};

PieceFrames DrawPieceRuns(Side side, int piece) {
    PieceFrames f;
    Api(side).drawPiece(piece, PieceRun::Untouched);
    f.untouched = ReadSide(side);
    Api(side).drawPiece(piece, PieceRun::Changed);
    f.changed = ReadSide(side);
    Api(side).drawPiece(piece, PieceRun::Pushed);
    f.popped = ReadSide(side);
    return f;
}

bool Same(const TestFrame& a, const TestFrame& b) {
    return CompareFrames(a, b, 3).pixelsOver == 0;
}

TEST_P(PoppedState, IsWhatOpenGl11Leaves) {
    const StatePiece& piece = ReferenceSide().pieces[GetParam()];
    USE_CONTEXT(Side::Reference);
    const PieceFrames reference = DrawPieceRuns(Side::Reference, GetParam());
    EXPECT_EQ(ReferenceSide().drainErrors(), std::vector<unsigned int>());
    if (CompareFrames(reference.untouched, reference.changed, 3).pixelsOver <= 100) {
        const std::string saved = SaveComparison(std::string("probe-") + piece.name,
                                                 reference.untouched, reference.changed);
        FAIL() << "the probe does not show " << piece.name << "; see " << saved;
    }
    const bool restored = Same(reference.popped, reference.untouched);
    ASSERT_TRUE(restored || Same(reference.popped, reference.changed))
        << "OpenGL 1.1 neither restores nor keeps " << piece.name;

    USE_CONTEXT(Side::Layer);
    ASSERT_STREQ(LayerSide().pieces[GetParam()].name, piece.name);
    const PieceFrames layer = DrawPieceRuns(Side::Layer, GetParam());
    EXPECT_EQ(LayerSide().drainErrors(), std::vector<unsigned int>()) << "the layer raised errors";
    SaveComparison(std::string("pop-") + piece.name, reference.popped, layer.popped);
    const std::string shown =
        SaveComparison(std::string("pop-layer-") + piece.name, layer.untouched, layer.changed);
    ASSERT_GT(CompareFrames(layer.untouched, layer.changed, 3).pixelsOver, 100)
        << "through the layer, " << piece.name << " does not show at all; see " << shown;
    const TestFrame& expected = restored ? layer.untouched : layer.changed;
    const FrameDifference d = CompareFrames(expected, layer.popped, 3);
    const std::string saved =
        SaveComparison(std::string("pop-layer-expected-") + piece.name, expected, layer.popped);
    EXPECT_EQ(d.pixelsOver, 0) << piece.name << " should be " << (restored ? "restored" : "kept")
                               << " by the pop; " << d.pixelsOver
                               << " pixels differ from the layer's "
                               << (restored ? "untouched" : "changed") << " probe (largest "
                               << d.largest << "); see " << saved;
}

INSTANTIATE_TEST_SUITE_P(Pieces, PoppedState, testing::Range(0, ReferenceSide().pieceCount),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(ReferenceSide().pieces[info.param].name);
                         });

// Each bad call raises its error, once, on both sides.
class BadCalls : public testing::TestWithParam<int> {};

TEST_P(BadCalls, RaiseTheirError) {
    for (Side side : {Side::Reference, Side::Layer}) {
        USE_CONTEXT(side);
        const BadCall& call = Api(side).badCalls[GetParam()];
        const char* who = side == Side::Layer ? "the layer" : "OpenGL 1.1";
        EXPECT_EQ(Api(side).drainErrors(), std::vector<unsigned int>());
        call.call();
        EXPECT_EQ(Api(side).drainErrors(), std::vector<unsigned int>{call.error})
            << who << ", " << call.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, BadCalls, testing::Range(0, ReferenceSide().badCallCount),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(ReferenceSide().badCalls[info.param].name);
                         });

const BadCall& LayerCall(const char* name) {
    const SideApi& api = LayerSide();
    for (int i = 0; i < api.badCallCount; ++i)
        if (std::string(api.badCalls[i].name) == name) return api.badCalls[i];
    ADD_FAILURE() << "no bad call " << name;
    return api.badCalls[0];
}

// The end of every frame reads errors until there are none: they come out
// one at a time in the order they were made, then GL_NO_ERROR, and reading
// an empty queue changes nothing.
TEST(LayerErrors, QueueInOrderThenNoError) {
    USE_CONTEXT(Side::Layer);
    const SideApi& api = LayerSide();
    EXPECT_EQ(api.drainErrors(), std::vector<unsigned int>());
    for (const char* name :
         {"pop_attrib_empty", "enable_bad_enum", "negative_point_size", "end_without_begin"})
        LayerCall(name).call();
    EXPECT_EQ(api.drainErrors(), (std::vector<unsigned int>{
                                     0x0504 /* GL_STACK_UNDERFLOW */, 0x0500 /* INVALID_ENUM */,
                                     0x0501 /* INVALID_VALUE */, 0x0502 /* INVALID_OPERATION */}));
    EXPECT_EQ(api.drainErrors(), std::vector<unsigned int>());
    LayerCall("blend_function_bad_enum").call();
    EXPECT_EQ(api.drainErrors(), std::vector<unsigned int>{0x0500});
    EXPECT_EQ(api.drainErrors(), std::vector<unsigned int>());
    (void)NoError;
}

// The values the picture code, the plain-copy store and the start-up read
// back: texture levels and parameters of a plain and a DXT1 picture, the
// frame's shape, the unpacking around the client stack, the matrices.
TEST(LayerQueries, AnswerAsOpenGl11) {
    std::vector<QueryValue> values[2];
    for (Side side : {Side::Reference, Side::Layer}) {
        USE_CONTEXT(side);
        values[side == Side::Layer] = Api(side).queries();
        EXPECT_EQ(Api(side).drainErrors(), std::vector<unsigned int>())
            << (side == Side::Layer ? "the layer" : "OpenGL 1.1") << " raised errors";
    }
    ASSERT_EQ(values[0].size(), values[1].size());
    for (size_t i = 0; i < values[0].size(); ++i) {
        const double expected = values[0][i].value;
        EXPECT_NEAR(values[1][i].value, expected, 1e-4 * (1.0 + std::fabs(expected)))
            << values[0][i].what;
    }
}

// Primitives given under one draw state go to the renderer in one draw,
// whatever modelview each was given under: the ring's twelve spheres are
// one draw unlit and one lit (the layer counts its draws).
TEST(LayerBatching, SpheresSharingTheirStateAreOneDraw) {
    USE_CONTEXT(Side::Layer);
    const SideApi& api = LayerSide();
    for (const char* name : {"sphere_ring", "sphere_ring_lit"}) {
        const LayerScene* scene = nullptr;
        for (int i = 0; i < api.sceneCount; ++i)
            if (std::string(api.scenes[i].name) == name) scene = &api.scenes[i];
        ASSERT_NE(scene, nullptr) << name;
        // Twice, so that the second run starts from what the first left.
        for (int run = 0; run < 2; ++run) {
            const uint64_t before = LayerDrawCallCount();
            scene->draw(scene->param);
            ReadSide(Side::Layer);
            EXPECT_EQ(LayerDrawCallCount() - before, 1u) << name << ", run " << run;
        }
    }
}

// The matrices the matrix calls leave are the desktop OpenGL's to the last
// bit: vertices are transformed by them, and a point that a rotation puts
// on a pixel's edge lights a pixel by the last bits of its position.
TEST(LayerMatrices, AreOpenGl11sToTheBit) {
    std::vector<QueryValue> values[2];
    for (Side side : {Side::Reference, Side::Layer}) {
        USE_CONTEXT(side);
        values[side == Side::Layer] = Api(side).matrices();
        EXPECT_EQ(Api(side).drainErrors(), std::vector<unsigned int>());
    }
    ASSERT_EQ(values[0].size(), values[1].size());
    for (size_t i = 0; i < values[0].size(); ++i)
        EXPECT_EQ(values[1][i].value, values[0][i].value) << values[0][i].what;
}

} // namespace
