// The show in a web page. The page calls main when the show is to start (its
// start card's click, or at once with ?autostart) with the options below, and
// hears of the end through Module.onShowEnded.
//
//   --deterministic     the recorder's virtual clock and sound cursor: the
//                       tick steps 1000/64 ms per drawn frame and the cursor
//                       750 sound frames, so frame N is the recorder's frame
//                       N; no input is taken and nothing is heard
//   --at O:R[,O:R...]   with --deterministic: hands the page the first frame
//                       that reads each position (row R of order O or after
//                       it, within that order) as Module.onStill(name, rgba,
//                       width, height), name "orderOO-rowRR"
//   --until-order N     with --deterministic: end at the first frame that
//                       reads song order N (27, the show's own end, unless
//                       given)
#include <emscripten.h>

#include "platform/gl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/demo_entry.h"
#include "app/demo_stage.h"
#include "app/frame_loop.h"
#include "app/song_position.h"
#include "player/interface.h"
#include "platform/render_context.h"
#include "tools/recorder/virtual_time.h"
#include "web/still_positions.h"

namespace {

constexpr int FrameWidth = 1024;
constexpr int FrameHeight = 768;
constexpr int LastOrder = 27;

struct Options {
    bool deterministic = false;
    std::vector<StillPosition> stills;
    int untilOrder = LastOrder;
};

Options Chosen;

// The frame being drawn in the deterministic mode.
struct FrameRecord {
    int order = -1;
    int row = -1;
    bool audioTaken = false;
    bool beyondEnd = false;
    double start = 0;
};
FrameRecord Current;
long long DrawnFrames = 0;
std::vector<int16_t> FrameAudio; // what the cursor passed over, not heard
std::vector<uint8_t> Pixels;
// Milliseconds from each frame's start to the end of its drawing, by part of
// the show: the console, then each song order.
std::vector<std::vector<double>> DrawTimes(1 + LastOrder);
bool MusicFailed = false;

void StartFrame() {
    WaitForOutputThread();
    Current = FrameRecord{};
    Current.start = emscripten_get_now();
}

void TakeFrameAudio() {
    if (Current.audioTaken) return;
    FrameAudio.clear();
    AdvanceVirtualCursor(&FrameAudio);
    Current.audioTaken = true;
}

void WatchSongPosition(int order, int row) {
    Current.order = order;
    Current.row = row;
    if (!VirtualDevicePlaying()) {
        MusicFailed = true;
        QuitFlag = 1;
        return;
    }
    if (order >= Chosen.untilOrder) {
        Current.beyondEnd = true;
        QuitFlag = 1;
        return;
    }
    TakeFrameAudio();
}

bool NoInput(WindowMessage*) {
    return false;
}

EM_JS(void, HandStillToPage, (const char* name, const uint8_t* rgba, int width, int height), {
    var copy = HEAPU8.slice(rgba, rgba + width * height * 4);
    if (Module["onStill"]) Module["onStill"](UTF8ToString(name), copy, width, height);
});

EM_JS(void, CountDeterministicFrame, (),
      { Module["framesShown"] = (Module["framesShown"] || 0) + 1; });

// Instead of the swap: time the frame, move the cursor on, hand over the
// stills it is the first frame for, and give the browser control so the page
// shows the frame and stays alive.
void FinishDeterministicFrame(DeviceContext) {
    glFinish();
    if (Current.beyondEnd || MusicFailed) return;
    double drawMs = emscripten_get_now() - Current.start;
    size_t part = Current.order < 0 ? 0 : size_t(1 + std::min(Current.order, LastOrder - 1));
    DrawTimes[part].push_back(drawMs);
    TakeFrameAudio();
    bool read = false;
    for (StillPosition& s : Chosen.stills) {
        if (!StillIsDue(s, Current.order, Current.row)) continue;
        if (!read) {
            Pixels.resize(size_t(FrameWidth) * FrameHeight * 4);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, FrameWidth, FrameHeight, GL_RGBA, GL_UNSIGNED_BYTE, Pixels.data());
            read = true;
        }
        HandStillToPage(StillName(s).c_str(), Pixels.data(), FrameWidth, FrameHeight);
        s.taken = true;
    }
    ++DrawnFrames;
    CountDeterministicFrame();
    emscripten_sleep(0);
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void PrintDrawTimes() {
    std::printf("alefest: part,frames,median_ms,max_ms\n");
    for (size_t part = 0; part < DrawTimes.size(); ++part) {
        const auto& times = DrawTimes[part];
        if (times.empty()) continue;
        std::printf("alefest: %s%s,%zu,%.3f,%.3f\n", part == 0 ? "console" : "",
                    part == 0 ? "" : std::to_string(part - 1).c_str(), times.size(), Median(times),
                    *std::max_element(times.begin(), times.end()));
    }
}

bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        bool hasValue = i + 1 < argc;
        if (option == "--deterministic") {
            options->deterministic = true;
        } else if (option == "--at" && hasValue) {
            if (!ParseStillPositions(argv[++i], &options->stills)) {
                *error = std::string("bad positions for --at: ") + argv[i];
                return false;
            }
        } else if (option == "--until-order" && hasValue) {
            char* end = nullptr;
            long order = std::strtol(argv[++i], &end, 10);
            if (!*argv[i] || *end || order < 0 || order > LastOrder) {
                *error = std::string("bad order for --until-order: ") + argv[i];
                return false;
            }
            options->untilOrder = int(order);
        } else {
            *error = "unknown option " + option;
            return false;
        }
    }
    return true;
}

EM_JS(void, TellPageTheShowEnded, (int frames, int failed), {
    if (Module["onShowEnded"]) Module["onShowEnded"]({frames : frames, failed : !!failed});
});

} // namespace

// The song position being heard (order in the high 16 bits, row in the low),
// for the page and its tests.
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t AlefestSongPosition() {
    return GetMusicPosition();
}

int main(int argc, char** argv) {
    std::string error;
    if (!ParseOptions(argc, argv, &Chosen, &error)) {
        std::fprintf(stderr, "alefest: %s\n", error.c_str());
        TellPageTheShowEnded(0, 1);
        return 2;
    }
    if (Chosen.deterministic) {
        InstallVirtualTime(StartFrame);
        SetMessageSource(NoInput);
        SetSwapHook(FinishDeterministicFrame);
        SongPositionWatcher = WatchSongPosition;
    }
    int status = RunDemo();
    if (Chosen.deterministic) {
        // The player's thread waits in the virtual device; let it go first.
        ReleaseVirtualTime();
        PrintDrawTimes();
    }
    StopModule();
    if (MusicFailed) std::fprintf(stderr, "alefest: the music did not start\n");
    TellPageTheShowEnded(int(DrawnFrames), MusicFailed ? 1 : 0);
    return status;
}
