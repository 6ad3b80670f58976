#pragma once
// What each side (the reference OpenGL 1.1 build and the layer's build of
// the same drawing code, layer_scenes.inc) hands the comparison tests.
#include <string>
#include <vector>

// One small scene: draws into the current context from its initial state.
struct LayerScene {
    const char* name;
    void (*draw)(int param);
    int param;
    // Channel differences up to `tolerance` are rounding; at most
    // `allowedPixels` pixels may differ by more (edges where the two
    // pipelines round a covered sample differently).
    int tolerance;
    int allowedPixels;
};

// One piece of state changed inside a push of `mask` and, by the pop, either
// restored (when `mask` holds its group) or kept.
struct StatePiece {
    const char* name;
    unsigned int mask;
    void (*change)();
};

// One call that must fail with `error`, from a fresh context.
struct BadCall {
    const char* name;
    void (*call)();
    unsigned int error;
};

// One value read back with a glGet call, and what it is.
struct QueryValue {
    std::string what;
    double value;
};

enum class PieceRun { Untouched, Changed, Pushed };

struct SideApi {
    const LayerScene* scenes;
    int sceneCount;
    const StatePiece* pieces;
    int pieceCount;
    const BadCall* badCalls;
    int badCallCount;
    // Sets the common starting state, then runs a piece: not at all, changed
    // with no push, or changed inside its push and popped; then draws the probe
    // that shows every piece of state.
    void (*drawPiece)(int piece, PieceRun run);
    // The values the texture code and the start-up read back, after making
    // a plain and a compressed texture.
    std::vector<QueryValue> (*queries)();
    // The matrices a table of matrix calls leaves.
    std::vector<QueryValue> (*matrices)();
    // Errors read with glGetError until GL_NO_ERROR (at most 16).
    std::vector<unsigned int> (*drainErrors)();
    // Finishes the frame and reads it back (RGBA, bottom row first).
    void (*finishAndRead)(unsigned char* rgba, int width, int height);
};

const SideApi& ReferenceSide();
const SideApi& LayerSide();
