// alefest-record: the show captured frame by frame into a video file.
//
// This is the demo itself (the same start-up, frame loop, console, timeline,
// scenes and player) with four things replaced through the platform layer's
// hooks: the tick moves on by one step per drawn frame, the sound device's
// cursor by 750 frames per drawn frame, the window is an offscreen surface
// that is read back instead of shown, and there is no input. Every frame of
// the show is drawn; what the cursor passes over is the audio track.
#include "platform/gl.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/demo_entry.h"
#include "app/frame_loop.h"
#include "app/song_position.h"
#include "platform/render_context.h"
#include "platform/window.h"
#include "player/interface.h"
#include "app/demo_stage.h"
#include "tools/recorder/offscreen_check.h"
#include "tools/recorder/output_files.h"
#include "tools/recorder/pictures.h"
#include "tools/recorder/video_file.h"
#include "tools/recorder/virtual_time.h"

#if defined(ALEFEST_GL_GLES2)
// The OpenGL ES 2 draw calls the layer has made so far (gles2/layer.h).
extern "C" uint64_t LayerDrawCallCount(void);
#endif

namespace {

const char* const HelpText =
    "usage: alefest-record [options] [OUT]\n"
    "\n"
    "Records the show, frame by frame on a virtual clock, to a video file. Every\n"
    "frame is drawn (the animations count drawn frames) at 1024 x 768 without a\n"
    "desktop; the audio is exactly what a listener would hear. Two recordings of\n"
    "the same build are identical, on an idle or a busy machine.\n"
    "\n"
    "  OUT                  the video file: H.264 (yuv420p, CRF 18) and AAC stereo\n"
    "                       48 kHz at 64 frames a second; the container follows the\n"
    "                       name (.mp4, .mkv, .mov). It may be left out when stills,\n"
    "                       a contact sheet or a report are asked for.\n"
    "  --lossless           FFV1 (RGB) and FLAC instead, for checking; name OUT .mkv\n"
    "  --fps 64|60|50|30    frames a second in the file; the show is still drawn at\n"
    "                       64 and frames are dropped evenly\n"
    "  --until-order N      stop at the first frame that reads song order N (0 to 27;\n"
    "                       the show ends by itself at order 27)\n"
    "  --frames N           stop after N frames (the console alone is about 1,120)\n"
    "  --stills DIR         with --at: save the first frame that reads each position\n"
    "  --at O:R[,O:R...]    as DIR/orderOO-rowRR.png (the first frame at row R of\n"
    "                       order O or after it, within that order)\n"
    "  --contact-sheet PNG  one picture of each song order (its row 32 or the first\n"
    "                       frame after) and three of the console, labelled\n"
    "  --report CSV         for each song order: frames, median and maximum time to\n"
    "                       draw a frame (from its start to the end of glFinish), ms;\n"
    "                       also printed as a table\n"
    "  --log CSV            one line per frame: position, play cursor, draw time\n"
#if defined(ALEFEST_GL_GLES2)
    "                       and the OpenGL ES 2 draw calls the layer made\n"
#endif
    "  --quiet              no progress bar\n"
    "  --help               this text\n"
    "\n"
    "Ctrl+C (or SIGTERM) ends the recording early and still finishes the file; the\n"
    "exit status is then 130 (143). Errors: one line, status 1 (2 for bad options),\n"
    "and none of the outputs. Each output is written as NAME.XXXXXX.partial and\n"
    "gets its name when the whole run has succeeded. LP_NUM_THREADS sets how many\n"
    "cores Mesa's software renderer draws with.\n";

constexpr int FrameWidth = 1024;
constexpr int FrameHeight = 768;
constexpr int ShowFramesPerSecond = 64;
constexpr int LastOrder = 27; // the show closes when the song reaches it
constexpr int SheetRow = 32;
// The console steps the sheet shows, each on the frame that completes it:
// the first typed command, the error after the listing, the unpacking.
constexpr int SheetConsoleSteps[] = {-1, 4, 7};
constexpr int SheetConsoleCells = 3;
constexpr int SheetColumns = 6;
// Only for the progress bar's estimate until the music has run a while.
constexpr double GuessedConsoleFrames = 1123;
constexpr double GuessedFramesPerOrder = 491.5;

enum ExitCode { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

struct StillRequest {
    int order;
    int row;
    bool taken;
};

struct Options {
    std::string output;
    bool lossless = false;
    int framesPerSecond = ShowFramesPerSecond;
    int untilOrder = LastOrder;
    long long frameLimit = 0; // 0: none
    std::string stillsDir;
    std::vector<StillRequest> stills;
    std::string contactSheet;
    std::string report;
    std::string log;
    bool quiet = false;
    bool help = false;
};

Options Chosen;

// What the current frame is, gathered by the hooks as the pass runs.
struct FrameRecord {
    std::chrono::steady_clock::time_point start;
    int stage = 1;
    int consoleStep = 0;
    int order = -1; // -1: no position read (the console)
    int row = -1;
    uint32_t cursor = 0;
    bool beyondEnd = false;  // reads the order the recording stops at
    bool audioTaken = false; // the cursor has moved on for this frame
};

FrameRecord Current;
long long RecordedFrames = 0;
long long MusicStartFrame = -1; // the first recorded frame with the device playing
int64_t NextPicture = 0;        // for dropping frames at a lower rate
std::vector<uint8_t> ReadBack(static_cast<size_t>(FrameWidth) * FrameHeight * 4);
std::vector<int16_t> FrameAudio;
std::vector<std::vector<double>> DrawTimes; // [0]: console, [1 + order]: that order
std::vector<bool> SheetCellFilled;
FILE* LogFile = nullptr;
// The work files of the outputs written at the end.
std::string ReportWorkPath, SheetWorkPath;
bool StillsDirMade = false; // this run made the stills' folder
std::string Failure;        // the first error; ends the recording
bool ContextChecked = false;
std::string Renderer; // OpenGL's name for what draws the frames
bool VideoWanted = false;

volatile std::sig_atomic_t StopSignal = 0;

double WaitSeconds = 0, DrawSeconds = 0, ReadBackSeconds = 0, PictureSeconds = 0;
std::chrono::steady_clock::time_point RunStart;
std::chrono::steady_clock::time_point LastProgress;
bool ProgressOnTerminal = false;

double SecondsBetween(std::chrono::steady_clock::time_point a,
                      std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "alefest-record: %s (see alefest-record --help)\n", message.c_str());
    return ExitUsage;
}

bool ParseCount(const char* text, long long low, long long high, long long* value) {
    char* end = nullptr;
    errno = 0;
    long long n = std::strtoll(text, &end, 10);
    if (end == text || *end != 0 || errno != 0 || n < low || n > high) return false;
    *value = n;
    return true;
}

bool ParsePositions(const char* text, std::vector<StillRequest>* out) {
    std::string list = text;
    size_t at = 0;
    while (at <= list.size()) {
        size_t comma = list.find(',', at);
        std::string item =
            list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        size_t colon = item.find(':');
        if (colon == std::string::npos) return false;
        long long order = 0, row = 0;
        if (!ParseCount(item.substr(0, colon).c_str(), 0, 255, &order) ||
            !ParseCount(item.substr(colon + 1).c_str(), 0, 255, &row))
            return false;
        out->push_back({static_cast<int>(order), static_cast<int>(row), false});
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return !out->empty();
}

// -1 when the options are good, else the exit code after the message.
int ParseOptions(int argc, char** argv, Options* options) {
    bool optionsEnded = false;
    std::string atList;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // The option's value: the next argument, which must be there.
        auto value = [&](const char** out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        const char* text = nullptr;
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            if (!options->output.empty())
                return UsageError("more than one output given: '" + arg + "'");
            options->output = arg;
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            options->help = true;
        } else if (arg == "--lossless") {
            options->lossless = true;
        } else if (arg == "--quiet") {
            options->quiet = true;
        } else if (arg == "--fps") {
            long long n = 0;
            if (!value(&text)) return UsageError("--fps needs a number of frames a second");
            if (!ParseCount(text, 1, 64, &n) || (n != 64 && n != 60 && n != 50 && n != 30))
                return UsageError(std::string("--fps: '") + text +
                                  "' is not one of 64, 60, 50, 30");
            options->framesPerSecond = static_cast<int>(n);
        } else if (arg == "--until-order") {
            long long n = 0;
            if (!value(&text)) return UsageError("--until-order needs a song order");
            if (!ParseCount(text, 0, LastOrder, &n))
                return UsageError(std::string("--until-order: '") + text +
                                  "' is not a song order from 0 to 27");
            options->untilOrder = static_cast<int>(n);
        } else if (arg == "--frames") {
            if (!value(&text)) return UsageError("--frames needs a number of frames");
            if (!ParseCount(text, 1, 100000000, &options->frameLimit))
                return UsageError(std::string("--frames: '") + text +
                                  "' is not a number of frames from 1");
        } else if (arg == "--stills") {
            if (!value(&text)) return UsageError("--stills needs a directory");
            options->stillsDir = text;
        } else if (arg == "--at") {
            if (!value(&text))
                return UsageError("--at needs song positions, ORDER:ROW[,ORDER:ROW...]");
            if (!ParsePositions(text, &options->stills))
                return UsageError(std::string("--at: '") + text +
                                  "' is not a list of ORDER:ROW positions (each 0 to 255)");
        } else if (arg == "--contact-sheet") {
            if (!value(&text)) return UsageError("--contact-sheet needs the name of a PNG file");
            options->contactSheet = text;
        } else if (arg == "--report") {
            if (!value(&text)) return UsageError("--report needs the name of a CSV file");
            options->report = text;
        } else if (arg == "--log") {
            if (!value(&text)) return UsageError("--log needs the name of a CSV file");
            options->log = text;
        } else {
            return UsageError("unknown option '" + arg + "'");
        }
    }
    if (options->help) return -1;
    if (!options->stillsDir.empty() && options->stills.empty())
        return UsageError("--stills needs --at positions");
    if (options->stillsDir.empty() && !options->stills.empty())
        return UsageError("--at needs --stills DIR");
    for (const StillRequest& s : options->stills)
        if (s.order >= options->untilOrder)
            return UsageError("--at " + std::to_string(s.order) + ":" + std::to_string(s.row) +
                              " is not in the recording, which stops at order " +
                              std::to_string(options->untilOrder));
    if (options->output.empty() && options->stills.empty() && options->contactSheet.empty() &&
        options->report.empty() && options->log.empty())
        return UsageError(
            "nothing to record: give an output file, --stills, --contact-sheet or --report");
    if (options->output.empty() &&
        (options->lossless || options->framesPerSecond != ShowFramesPerSecond))
        return UsageError("--lossless and --fps need an output file");
    return -1;
}

void OnStopSignal(int signal) {
    StopSignal = signal;
    InterruptVirtualTime();
    // A second Ctrl+C ends the program at once.
    std::signal(signal, SIG_DFL);
}

bool IsDirectory(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

int PartIndex(int order) {
    return order < 0 ? 0 : 1 + order;
}

std::string PositionText(const FrameRecord& frame) {
    char text[64];
    if (frame.order < 0)
        std::snprintf(text, sizeof text, "console step %d", frame.consoleStep);
    else
        std::snprintf(text, sizeof text, "order %02d row %02d", frame.order, frame.row);
    return text;
}

void ShowProgress(bool final) {
    if (Chosen.quiet) return;
    auto now = std::chrono::steady_clock::now();
    double sinceLast = SecondsBetween(LastProgress, now);
    if (!final && sinceLast < (ProgressOnTerminal ? 0.2 : 10.0)) return;
    LastProgress = now;
    double elapsed = SecondsBetween(RunStart, now);
    double total = GuessedConsoleFrames + GuessedFramesPerOrder * Chosen.untilOrder;
    if (MusicStartFrame >= 0 && Current.order >= 0) {
        double ordersDone = Current.order + Current.row / 64.0;
        if (ordersDone > 0.5)
            total = MusicStartFrame +
                    (RecordedFrames - MusicStartFrame) / ordersDone * Chosen.untilOrder;
    }
    if (Chosen.frameLimit > 0 && Chosen.frameLimit < total)
        total = static_cast<double>(Chosen.frameLimit);
    double fraction = final ? 1.0 : std::min(0.999, RecordedFrames / std::max(total, 1.0));
    const int width = 24;
    char bar[width + 1];
    int filled = static_cast<int>(fraction * width);
    for (int i = 0; i < width; ++i)
        bar[i] = i < filled ? '#' : '-';
    bar[width] = 0;
    int seconds = static_cast<int>(elapsed);
    std::fprintf(stderr, "%s[%s] %3d%%  %02d:%02d  frame %lld  %-18s %5.1f fps%s",
                 ProgressOnTerminal ? "\r" : "", bar, static_cast<int>(fraction * 100),
                 seconds / 60, seconds % 60, RecordedFrames, PositionText(Current).c_str(),
                 elapsed > 0 ? RecordedFrames / elapsed : 0.0,
                 ProgressOnTerminal && !final ? "" : "\n");
    std::fflush(stderr);
}

// --- the hooks -----------------------------------------------------------

// The frame loop reads the tick once, at the top of each pass.
void StartFrame() {
    WaitSeconds += WaitForOutputThread();
    Current = FrameRecord{};
    Current.start = std::chrono::steady_clock::now();
    Current.stage = DemoStage;
    Current.consoleStep = ConsoleStep;
    Current.cursor = VirtualCursorBytes();
}

void FailWith(const std::string& why) {
    if (Failure.empty()) Failure = why;
    QuitFlag = 1;
}

// Moves the cursor on for the current frame and keeps what it passed over.
void TakeFrameAudio() {
    if (Current.audioTaken) return;
    FrameAudio.clear();
    AdvanceVirtualCursor(&FrameAudio);
    Current.audioTaken = true;
}

void WatchSongPosition(int order, int row) {
    Current.order = order;
    Current.row = row;
    // Without the music the song stays at its start and the show never ends.
    if (!VirtualDevicePlaying())
        return FailWith("the music did not start (the player refused the module)");
    if (order >= Chosen.untilOrder) {
        Current.beyondEnd = true;
        QuitFlag = 1;
        return;
    }
    // The frame has read all it reads of the player, so the cursor can move
    // on now: the output thread then mixes while this frame is drawn, and the
    // next frame's start waits for it only if the drawing was quicker.
    TakeFrameAudio();
}

void CheckContext() {
    if (ContextChecked) return;
    ContextChecked = true;
    if (glGetString(GL_VERSION) == nullptr) {
        Failure = "no OpenGL context: the show's window got none";
        QuitFlag = 1;
        return;
    }
    const GLubyte* renderer = glGetString(GL_RENDERER);
    Renderer = renderer ? reinterpret_cast<const char*>(renderer) : "";
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] != FrameWidth || viewport[3] != FrameHeight) {
        Failure = "the drawing surface is " + std::to_string(viewport[2]) + " x " +
                  std::to_string(viewport[3]) + ", not 1024 x 768";
        QuitFlag = 1;
    }
}

bool NoInput(WindowMessage*) {
    return false;
}

// Which cell of the contact sheet this frame fills, or -1.
int SheetCellOf(const FrameRecord& frame) {
    if (Chosen.contactSheet.empty()) return -1;
    int cell = -1;
    if (frame.order < 0) {
        // The frame that completes a step still shows it; the step has moved on by now.
        if (frame.stage == 1 && ConsoleStep != frame.consoleStep)
            for (int i = 0; i < SheetConsoleCells; ++i)
                if (SheetConsoleSteps[i] == frame.consoleStep) cell = i;
    } else if (frame.order < LastOrder && frame.row >= SheetRow) {
        cell = SheetConsoleCells + frame.order;
    }
    return cell >= 0 && !SheetCellFilled[cell] ? cell : -1;
}

// Called instead of showing the frame: time it, take its audio, read it back
// and hand it to the file, the stills and the sheet.
void RecordFrame(DeviceContext) {
    glFinish();
    auto drawn = std::chrono::steady_clock::now();
#if defined(ALEFEST_GL_GLES2)
    // The frame's draw calls: everything since the previous frame's finish.
    static uint64_t callsBefore = 0;
    const uint64_t calls = LayerDrawCallCount();
    const unsigned long long frameCalls = calls - callsBefore;
    callsBefore = calls;
#endif
    if (!Failure.empty() || Current.beyondEnd) return;
    double drawMs = SecondsBetween(Current.start, drawn) * 1000.0;
    DrawSeconds += drawMs / 1000.0;
    size_t part = static_cast<size_t>(PartIndex(Current.order));
    if (part >= DrawTimes.size()) DrawTimes.resize(part + 1);
    DrawTimes[part].push_back(drawMs);

    // A frame that read no position (the console's) moves the cursor on only
    // now; the one that starts the music makes its first move here.
    TakeFrameAudio();
    if (MusicStartFrame < 0 && VirtualDevicePlaying()) MusicStartFrame = RecordedFrames;

    std::string error;
    bool pictureDue = false;
    if (VideoWanted) {
        if (!WriteAudioSamples(FrameAudio.data(), CursorFramesPerFrame, &error))
            return FailWith(error);
        // Keep frame k when it is the first at or after the next picture's time.
        pictureDue = RecordedFrames * Chosen.framesPerSecond >= NextPicture * ShowFramesPerSecond;
    }
    std::vector<StillRequest*> stillsDue;
    for (StillRequest& s : Chosen.stills)
        if (!s.taken && Current.order == s.order && Current.row >= s.row) stillsDue.push_back(&s);
    int cell = SheetCellOf(Current);

    if (pictureDue || !stillsDue.empty() || cell >= 0) {
        // A picture for the file is read straight into a buffer of the encoding thread.
        uint8_t* pixels = pictureDue ? TakePictureBuffer() : ReadBack.data();
        auto start = std::chrono::steady_clock::now();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, FrameWidth, FrameHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
        auto picturesStart = std::chrono::steady_clock::now();
        ReadBackSeconds += SecondsBetween(start, picturesStart);
        bool stillsWritten = true;
        for (StillRequest* s : stillsDue) {
            char name[48];
            std::snprintf(name, sizeof name, "order%02d-row%02d.png", s->order, s->row);
            std::string path = (std::filesystem::path(Chosen.stillsDir) / name).string();
            std::string workPath;
            if (!CreateWorkFile(path, &workPath, &error) ||
                !WriteStillPng(workPath, path, pixels, FrameWidth, FrameHeight, &error)) {
                stillsWritten = false;
                break;
            }
            s->taken = true;
        }
        if (cell >= 0) {
            std::string label = PositionText(Current) + " f" + std::to_string(RecordedFrames);
            PutOnContactSheet(cell, pixels, label);
            SheetCellFilled[cell] = true;
        }
        PictureSeconds += SecondsBetween(picturesStart, std::chrono::steady_clock::now());
        // The buffer goes to the encoding thread even after a failed still, so it comes back.
        if (pictureDue) {
            std::string encodeError;
            if (!WriteVideoPicture(pixels, &encodeError)) return FailWith(encodeError);
            ++NextPicture;
        }
        if (!stillsWritten) return FailWith(error);
    }

    // A log that cannot be written ends the recording at once.
    if (LogFile &&
        std::fprintf(LogFile, "%lld,%lld,%d,%d,%d,%d,%u,%.3f", RecordedFrames,
                     pictureDue ? static_cast<long long>(NextPicture - 1) : -1LL, Current.stage,
                     Current.consoleStep, Current.order, Current.row, Current.cursor, drawMs) < 0)
        return FailWith("cannot write " + Chosen.log + ": " + std::strerror(errno));
#if defined(ALEFEST_GL_GLES2)
    if (LogFile && std::fprintf(LogFile, ",%llu", frameCalls) < 0)
        return FailWith("cannot write " + Chosen.log + ": " + std::strerror(errno));
#endif
    if (LogFile && std::fputc('\n', LogFile) == EOF)
        return FailWith("cannot write " + Chosen.log + ": " + std::strerror(errno));

    ++RecordedFrames;
    if (Chosen.frameLimit > 0 && RecordedFrames >= Chosen.frameLimit) QuitFlag = 1;
    if (StopSignal) QuitFlag = 1;
    ShowProgress(false);
}

// --- the end -------------------------------------------------------------

// Closes a file written through stdio: false, with errno saying why, when
// any of its writes failed, the last ones still in the buffer included.
bool CloseWrittenFile(FILE* file) {
    bool failedBefore = std::ferror(file) != 0;
    errno = 0;
    bool flushed = std::fflush(file) == 0;
    int why = errno;
    bool closed = std::fclose(file) == 0;
    if (flushed && closed && !failedBefore) return true;
    if (why == 0) why = errno != 0 ? errno : EIO;
    errno = why;
    return false;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool WriteReport(std::string* error) {
    FILE* csv = nullptr;
    if (!Chosen.report.empty()) {
        csv = std::fopen(ReportWorkPath.c_str(), "w");
        if (!csv) {
            *error = "cannot create " + Chosen.report + ": " + std::strerror(errno);
            return false;
        }
        std::fprintf(csv, "part,frames,median_ms,max_ms\n");
    }
    std::printf("%-10s %7s %10s %10s\n", "part", "frames", "median ms", "max ms");
    for (size_t part = 0; part < DrawTimes.size(); ++part) {
        const std::vector<double>& times = DrawTimes[part];
        if (times.empty()) continue;
        double median = Median(times);
        double most = *std::max_element(times.begin(), times.end());
        std::string name = part == 0 ? "console" : "order " + std::to_string(part - 1);
        std::printf("%-10s %7zu %10.2f %10.2f\n", name.c_str(), times.size(), median, most);
        if (csv)
            std::fprintf(csv, "%s,%zu,%.3f,%.3f\n",
                         part == 0 ? "console" : std::to_string(part - 1).c_str(), times.size(),
                         median, most);
    }
    if (csv && !CloseWrittenFile(csv)) {
        *error = "cannot write " + Chosen.report + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void PrintSummary(double elapsed) {
    double show = RecordedFrames / static_cast<double>(ShowFramesPerSecond);
    double queueWait = VideoQueueWaitSeconds();
    double other =
        elapsed - WaitSeconds - DrawSeconds - ReadBackSeconds - PictureSeconds - queueWait;
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("drawn by %s%s%s\n", Renderer.c_str(), threads ? ", LP_NUM_THREADS=" : "",
                threads ? threads : "");
    std::printf("%lld frames (%.1f s of show) in %.1f s: %.1f frames a second, %.2f x real time\n",
                RecordedFrames, show, elapsed, elapsed > 0 ? RecordedFrames / elapsed : 0.0,
                elapsed > 0 ? show / elapsed : 0.0);
#if defined(ALEFEST_GL_GLES2)
    const uint64_t drawCalls = LayerDrawCallCount();
    std::printf("OpenGL ES 2 layer: %llu draw calls, %.1f a frame\n",
                static_cast<unsigned long long>(drawCalls),
                RecordedFrames > 0 ? static_cast<double>(drawCalls) / RecordedFrames : 0.0);
#endif
    std::printf(
        "main thread: drawing %.1f s, read-back %.1f s, stills and sheet %.1f s, waiting for the "
        "player %.1f s, waiting for the encoder %.1f s, other %.1f s\n",
        DrawSeconds, ReadBackSeconds, PictureSeconds, WaitSeconds, queueWait, other);
    if (VideoConversionSeconds() > 0 || VideoEncodingSeconds() > 0)
        std::printf("encoding thread (meanwhile): conversion %.1f s, encoding and writing %.1f s\n",
                    VideoConversionSeconds(), VideoEncodingSeconds());
}

// Nothing of a run that does not succeed is left behind.
void RemoveOutputs() {
    if (VideoWanted) AbandonVideoFile();
    VideoWanted = false;
    if (LogFile) {
        std::fclose(LogFile);
        LogFile = nullptr;
    }
    RemoveWorkFiles();
    if (StillsDirMade) {
        std::error_code ignored;
        std::filesystem::remove(Chosen.stillsDir, ignored); // only when empty
        StillsDirMade = false;
    }
}

int Fail(const std::string& why) {
    RemoveOutputs();
    if (ProgressOnTerminal && !Chosen.quiet) std::fprintf(stderr, "\n");
    std::fprintf(stderr, "alefest-record: %s\n", why.c_str());
    return ExitFailed;
}

// Ctrl+C or SIGTERM before the first frame was recorded: there is nothing
// to finish.
int StoppedBeforeTheFirstFrame() {
    RemoveOutputs();
    std::fprintf(stderr, "alefest-record: stopped by %s before the first frame; nothing written\n",
                 StopSignal == SIGINT ? "Ctrl+C" : "SIGTERM");
    return 128 + StopSignal;
}

} // namespace

int main(int argc, char** argv) {
    // Ctrl+C and SIGTERM are ours from the start, and SDL is told to leave
    // them alone: its handler would only queue a quit event that nobody reads.
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);

    int usage = ParseOptions(argc, argv, &Chosen);
    if (usage >= 0) return usage;
    if (Chosen.help) {
        std::fputs(HelpText, stdout);
        return ExitOk;
    }

    std::string why;
    if (!CheckOffscreenContext(&why)) return Fail(why);
    if (StopSignal) return StoppedBeforeTheFirstFrame();

    // Every output is created before the show starts, so that a bad name
    // costs nothing.
    if (!Chosen.stillsDir.empty()) {
        std::error_code ignored;
        StillsDirMade = std::filesystem::create_directories(Chosen.stillsDir, ignored);
        if (!IsDirectory(Chosen.stillsDir))
            return Fail("cannot create the directory " + Chosen.stillsDir);
        if (access(Chosen.stillsDir.c_str(), W_OK) != 0)
            return Fail("cannot write into " + Chosen.stillsDir + ": " + std::strerror(errno));
    }
    for (const std::string* path :
         {&Chosen.output, &Chosen.report, &Chosen.contactSheet, &Chosen.log}) {
        if (!path->empty() && IsDirectory(*path)) return Fail(*path + " is a directory");
    }
    // The sheet and the report are written at the end: their folder must be there now.
    for (const std::string* path : {&Chosen.report, &Chosen.contactSheet}) {
        if (path->empty()) continue;
        std::string parent = std::filesystem::path(*path).parent_path().string();
        if (parent.empty()) parent = ".";
        if (!IsDirectory(parent)) return Fail("cannot create " + *path + ": no such directory");
        if (access(parent.c_str(), W_OK) != 0)
            return Fail("cannot create " + *path + ": " + std::strerror(errno));
    }
    if (!Chosen.report.empty() && !CreateWorkFile(Chosen.report, &ReportWorkPath, &why))
        return Fail(why);
    if (!Chosen.contactSheet.empty() && !CreateWorkFile(Chosen.contactSheet, &SheetWorkPath, &why))
        return Fail(why);
    if (!Chosen.log.empty()) {
        std::string workPath;
        if (!CreateWorkFile(Chosen.log, &workPath, &why)) return Fail(why);
        LogFile = std::fopen(workPath.c_str(), "w");
        if (!LogFile) return Fail("cannot create " + Chosen.log + ": " + std::strerror(errno));
#if defined(ALEFEST_GL_GLES2)
        std::fprintf(
            LogFile,
            "frame,picture,stage,console_step,order,row,cursor_bytes,draw_ms,draw_calls\n");
#else
        std::fprintf(LogFile, "frame,picture,stage,console_step,order,row,cursor_bytes,draw_ms\n");
#endif
    }
    if (!Chosen.output.empty()) {
        VideoFileSettings settings = {Chosen.output,          "",         Chosen.lossless,
                                      Chosen.framesPerSecond, FrameWidth, FrameHeight};
        if (!CreateWorkFile(Chosen.output, &settings.workPath, &why)) return Fail(why);
        if (!OpenVideoFile(settings, &why)) return Fail(why);
        VideoWanted = true;
    }
    if (!Chosen.contactSheet.empty()) {
        StartContactSheet(SheetConsoleCells + LastOrder, SheetColumns, FrameWidth, FrameHeight);
        SheetCellFilled.assign(SheetConsoleCells + LastOrder, false);
    }
    DrawTimes.assign(1 + LastOrder, {});
    if (StopSignal) return StoppedBeforeTheFirstFrame();

    ProgressOnTerminal = isatty(STDERR_FILENO);
    RunStart = LastProgress = std::chrono::steady_clock::now();

    InstallVirtualTime(StartFrame);
    SetMessageSource(NoInput);
    SetSwapHook(RecordFrame);
    // Frames are read back as BGRA: from a surface that stores it, a copy.
    SetSurfacesKeepAlpha(true);
    SongPositionWatcher = WatchSongPosition;
    FrameLoopWatchers.firstPass = CheckContext;

    RunDemo();

    // The player's thread waits in the virtual device; let it go, then stop it.
    ReleaseVirtualTime();
    StopModule();

    if (!ContextChecked && Failure.empty())
        Failure = "no OpenGL context: the show never drew a frame";
    if (!Failure.empty()) return Fail(Failure);
    if (RecordedFrames == 0 && StopSignal) return StoppedBeforeTheFirstFrame();
    if (RecordedFrames == 0) return Fail("stopped before the first frame");
    ShowProgress(true);

    if (VideoWanted) {
        bool finished = FinishVideoFile(&why);
        VideoWanted = false;
        if (!finished) return Fail(why);
    }
    if (LogFile) {
        bool written = CloseWrittenFile(LogFile);
        LogFile = nullptr;
        if (!written) return Fail("cannot write " + Chosen.log + ": " + std::strerror(errno));
    }
    if (!Chosen.contactSheet.empty()) {
        for (int cell = 0; cell < SheetConsoleCells + LastOrder; ++cell) {
            if (SheetCellFilled[cell]) continue;
            char label[48];
            if (cell < SheetConsoleCells)
                std::snprintf(label, sizeof label, "console step %d not recorded",
                              SheetConsoleSteps[cell]);
            else
                std::snprintf(label, sizeof label, "order %02d not recorded",
                              cell - SheetConsoleCells);
            LabelContactSheetCell(cell, label);
        }
        if (!WriteContactSheet(SheetWorkPath, Chosen.contactSheet, &why)) return Fail(why);
    }
    if (!WriteReport(&why)) return Fail(why);
    // Everything is written: now, and only now, the outputs get their names.
    if (!GiveOutputsTheirNames(&why)) return Fail(why);
    StillsDirMade = false;
    PrintSummary(SecondsBetween(RunStart, std::chrono::steady_clock::now()));
    for (const StillRequest& s : Chosen.stills)
        if (!s.taken)
            std::fprintf(stderr,
                         "alefest-record: no frame read order %d row %d or later in that order\n",
                         s.order, s.row);
    if (StopSignal) return 128 + StopSignal;
    return ExitOk;
}
