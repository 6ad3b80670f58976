#include "app/unseen_show.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "app/frame_loop.h"
#include "app/song_position.h"
#include "player/interface.h"

namespace {

namespace fs = std::filesystem;

// The frames a recording of the show gives each order of the music.
constexpr int RecordedFrames[27] = {491, 492, 491, 430, 492, 491, 492, 491, 492,
                                    491, 492, 491, 492, 491, 492, 430, 572, 573,
                                    574, 573, 574, 573, 574, 573, 574, 573, 573};

// What the unseen show did, frame by frame.
struct Watched {
    std::map<int, int> framesByOrder;
    int lastOrder = -1, lastRow = -1, backwards = 0;
    bool sounded = false;
    fs::path cache;                        // the renderer's cache of compiled states
    std::map<int, uintmax_t> cacheAtOrder; // its size as orders 0 and 15 began
};
Watched* Seen = nullptr;

uintmax_t BytesUnder(const fs::path& folder) {
    uintmax_t bytes = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator i(folder, error), end; !error && i != end;
         i.increment(error))
        if (i->is_regular_file(error)) bytes += i->file_size(error);
    return bytes;
}

// The renderer writes what it compiled on a thread of its own, a moment
// after the compile: this is time enough for it.
void LetTheCacheCatchUp() {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

void Watch(int order, int row) {
    const bool measured = order == 0 || order == 15;
    if (measured && !Seen->framesByOrder.count(order) && !Seen->cache.empty()) {
        LetTheCacheCatchUp();
        Seen->cacheAtOrder[order] = BytesUnder(Seen->cache);
    }
    ++Seen->framesByOrder[order];
    if (Seen->lastOrder >= 0 &&
        (order < Seen->lastOrder || (order == Seen->lastOrder && row < Seen->lastRow)))
        ++Seen->backwards;
    Seen->lastOrder = order;
    Seen->lastRow = row;
}

void WatchSound() {
    if (GetPlayTime() != 0) Seen->sounded = true;
}

void Play(Watched& watched, void (*play)()) {
    Seen = &watched;
    SongPositionWatcher = Watch;
    FrameLoopWatchers.drawnFrame = WatchSound;
    play();
    SongPositionWatcher = nullptr;
    FrameLoopWatchers.drawnFrame = nullptr;
    Seen = nullptr;
}

} // namespace

// The whole show, unseen, with an empty cache of compiled states: every
// order gets the frames a recording gives it (so that whatever a scene
// reaches by counting frames, it reaches here too), the song only moves
// forward, nothing sounds, and from order 15 on nothing new is compiled,
// which is why the twin stops there.
TEST(UnseenShow, TheWholeShowAtItsPaceCompilesNothingNewFromOrder15On) {
    Watched watched;
    watched.cache = fs::temp_directory_path() / ("unseen-show-cache-" + std::to_string(getpid()));
    fs::remove_all(watched.cache);
    fs::create_directories(watched.cache);
    // Read when the first context is made, which is the unseen show's own.
    setenv("MESA_SHADER_CACHE_DIR", watched.cache.c_str(), 1);
    Play(watched, [] { PlayShowUnseenTo(26); });
    LetTheCacheCatchUp();
    const uintmax_t atTheEnd = BytesUnder(watched.cache);
    fs::remove_all(watched.cache);
    if (watched.framesByOrder.empty())
        GTEST_SKIP() << "nothing was played ahead: not a software renderer, or no window (a second "
                        "test in the same process)";

    EXPECT_FALSE(watched.sounded);
    EXPECT_EQ(watched.backwards, 0);
    ASSERT_EQ(watched.framesByOrder.size(), 28u); // orders 0 to 26, and 27's one frame
    for (int order = 0; order < 27; ++order)
        EXPECT_NEAR(watched.framesByOrder[order], RecordedFrames[order], 1) << "order " << order;
    EXPECT_EQ(watched.framesByOrder[27], 1);

    if (watched.cacheAtOrder[15] == 0)
        GTEST_SKIP() << "the renderer keeps no cache of compiled states";
    EXPECT_GT(watched.cacheAtOrder[15], watched.cacheAtOrder[0]) << "the scenes compiled nothing";
    EXPECT_EQ(atTheEnd, watched.cacheAtOrder[15])
        << "orders 15 to 26 compiled states that orders 0 to 14 do not have";
}

// The twin's show stops at the first frame after the last order with new
// states, having played every order before it.
TEST(UnseenShow, TheTwinsShowStopsAtTheFirstFrameAfterTheLastOrderWithNewStates) {
    Watched watched;
    Play(watched, PlayShowUnseen);
    if (watched.framesByOrder.empty())
        GTEST_SKIP() << "nothing was played ahead: not a software renderer, or no window (a second "
                        "test in the same process)";
    EXPECT_FALSE(watched.sounded);
    ASSERT_EQ(watched.framesByOrder.size(), size_t(LastOrderWithNewStates + 2));
    for (int order = 0; order <= LastOrderWithNewStates; ++order)
        EXPECT_NEAR(watched.framesByOrder[order], RecordedFrames[order], 1) << "order " << order;
    EXPECT_EQ(watched.framesByOrder[LastOrderWithNewStates + 1], 1);
}

// The twin is not started where Mesa keeps no cache, read as Mesa reads its
// switch.
TEST(UnseenShow, MesasCacheSwitchIsReadAsMesaReadsIt) {
    unsetenv("MESA_SHADER_CACHE_DISABLE");
    EXPECT_TRUE(CompiledStatesKept());
    const struct {
        const char* value;
        bool kept;
    } cases[] = {{"true", false}, {"TRUE", false}, {"1", false}, {"yes", false}, {"Y", false},
                 {"0", true},     {"false", true}, {"no", true}, {"", true}};
    for (const auto& c : cases) {
        setenv("MESA_SHADER_CACHE_DISABLE", c.value, 1);
        EXPECT_EQ(CompiledStatesKept(), c.kept) << "MESA_SHADER_CACHE_DISABLE=" << c.value;
    }
    unsetenv("MESA_SHADER_CACHE_DISABLE");
}
