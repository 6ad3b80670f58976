// xmdeck: the module player on the command line. Plays an XM module through
// the sound device with a live status line, renders one to a WAV file faster
// than real time, or prints what is inside it.
#include "player/xmdeck.h"
#include "tools/xmdeck/render.h"
#include "tools/xmdeck/terminal.h"
#include "tools/xmdeck/wav.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
#if !defined(_WIN32)
#include <pthread.h>
#endif
#include <thread>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif
#include <vector>

namespace {

const char* const UsageText = "usage: xmdeck [--demo-quirks] [--loop] FILE\n"
                              "       xmdeck [--demo-quirks] --wav OUT.wav [--seconds N] FILE\n"
                              "       xmdeck [--demo-quirks] --info FILE\n"
                              "       xmdeck --help\n";

const char* const HelpText =
    "Plays an Extended Module (XM) file.\n"
    "\n"
    "  xmdeck FILE            play through the sound device until the song ends\n"
    "  --loop                 play the song again and again instead of ending\n"
    "  --wav OUT.wav          render 48 kHz 16-bit stereo to OUT.wav as fast as\n"
    "                         possible, until the song ends or comes back to a row\n"
    "                         it has already played\n"
    "  --seconds N            with --wav: render N seconds instead\n"
    "  --demo-quirks          play the module the way the demo plays its own\n"
    "                         music, instead of the way its tracker plays it\n"
    "  --info                 print the module's header, orders, patterns,\n"
    "                         instruments and samples\n"
    "  --help                 show this text\n"
    "\n"
    "Keys while playing: space pause/resume, left/right previous/next order,\n"
    "+/- volume up/down (2 dB steps), q quit.\n";

enum ExitCode { ExitOk = 0, ExitBadFile = 1, ExitUsage = 2 };

// Modules far larger than any real one are refused before being read whole.
constexpr uint64_t LargestModuleBytes = 512u << 20;

struct Options {
    const char* file = nullptr;
    const char* wavPath = nullptr;
    double seconds = 0; // 0: until the song ends
    bool loop = false;
    bool demoQuirks = false;
    bool info = false;
    bool help = false;
};

// The frames of a rendered length, rounded to the nearest.
uint64_t FramesOf(double seconds) {
    return static_cast<uint64_t>(seconds * 48000 + 0.5);
}

// Bad options get one line, like every other error; --help has the rest.
int UsageError(const char* message, const char* detail) {
    std::fprintf(stderr, "xmdeck: %s%s%s (see xmdeck --help)\n", message, detail ? " " : "",
                 detail ? detail : "");
    return ExitUsage;
}

// Returns -1 when the options are good, else the exit code after the error.
int ParseOptions(int argc, char** argv, Options* options) {
    bool secondsGiven = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!optionsEnded && arg[0] == '-' && arg[1] != 0) {
            if (std::strcmp(arg, "--") == 0) {
                optionsEnded = true;
            } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
                options->help = true;
            } else if (std::strcmp(arg, "--loop") == 0) {
                options->loop = true;
            } else if (std::strcmp(arg, "--demo-quirks") == 0) {
                options->demoQuirks = true;
            } else if (std::strcmp(arg, "--info") == 0) {
                options->info = true;
            } else if (std::strcmp(arg, "--wav") == 0) {
                if (i + 1 >= argc)
                    return UsageError("--wav needs the name of the file to write", nullptr);
                options->wavPath = argv[++i];
            } else if (std::strcmp(arg, "--seconds") == 0) {
                if (i + 1 >= argc)
                    return UsageError("--seconds needs a number of seconds", nullptr);
                const char* text = argv[++i];
                char* end = nullptr;
                errno = 0;
                double value = std::strtod(text, &end);
                // Up to 6 hours: a WAV file's 32-bit size holds about 6.2.
                if (end == text || *end != 0 || errno != 0 || !(value > 0) || value > 21600) {
                    std::string detail = std::string("'") + text +
                                         "' is not a number of seconds between 0 and 21600";
                    return UsageError("--seconds:", detail.c_str());
                }
                // A length that rounds to no frame would read as "no length
                // given", the whole song.
                if (FramesOf(value) == 0) {
                    std::string detail =
                        std::string("'") + text + "' is less than one frame (1/48000 s)";
                    return UsageError("--seconds:", detail.c_str());
                }
                options->seconds = value;
                secondsGiven = true;
            } else {
                std::string detail = std::string("'") + arg + "'";
                return UsageError("unknown option", detail.c_str());
            }
        } else {
            if (options->file) return UsageError("more than one module given:", arg);
            options->file = arg;
        }
    }
    if (options->help) return -1;
    if (!options->file) return UsageError("no module given", nullptr);
    if (options->info && options->wavPath)
        return UsageError("--info and --wav do not go together", nullptr);
    if (secondsGiven && !options->wavPath)
        return UsageError("--seconds only goes with --wav", nullptr);
    if (options->loop && (options->wavPath || options->info))
        return UsageError("--loop only goes with playing", nullptr);
    return -1;
}

// Whether two names lead to the same file, through any links: rendering
// over the module would replace it.
#if defined(_WIN32)
// The C library gives every file the inode 0 there: the system's own file
// identity (volume and index) tells two files apart.
bool FileIdentity(const char* path, BY_HANDLE_FILE_INFORMATION* identity) {
    HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool known = GetFileInformationByHandle(file, identity) != 0;
    CloseHandle(file);
    return known;
}

bool SameFile(const char* a, const char* b) {
    BY_HANDLE_FILE_INFORMATION first, second;
    return FileIdentity(a, &first) && FileIdentity(b, &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}
#else
bool SameFile(const char* a, const char* b) {
    struct stat first, second;
    return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}
#endif

int FileError(const char* path, const char* reason) {
    std::fprintf(stderr, "xmdeck: %s: %s\n", path, reason);
    return ExitBadFile;
}

// Reads the whole module file. Only regular files: a device or a pipe could
// be endless, and a directory has no bytes to play.
bool ReadModuleFile(const char* path, std::vector<uint8_t>* bytes, std::string* reason) {
    struct stat status;
    if (stat(path, &status) != 0) {
        *reason = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        *reason = "is a directory";
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        *reason = "not a regular file";
        return false;
    }
    if (static_cast<uint64_t>(status.st_size) > LargestModuleBytes) {
        *reason = "too large to be a module";
        return false;
    }
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        *reason = std::strerror(errno);
        return false;
    }
    bytes->clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes->insert(bytes->end(), chunk, chunk + n);
        if (bytes->size() > LargestModuleBytes) break;
    }
    bool failed = std::ferror(file) != 0;
    int error = errno;
    std::fclose(file);
    if (failed) {
        *reason = std::string("cannot be read: ") + std::strerror(error);
        return false;
    }
    if (bytes->size() > LargestModuleBytes) {
        *reason = "too large to be a module";
        return false;
    }
    if (bytes->empty()) {
        *reason = "empty file";
        return false;
    }
    return true;
}

// The load flags of the way of playing the options ask for.
uint32_t WayOfPlaying(const Options& options) {
    return options.demoQuirks ? XmdeckDemoWay : 0;
}

int RejectedError(const char* path, XmdeckResult result) {
    std::string reason = std::string("rejected by the loader: ") + XmdeckResultMessage(result);
    return FileError(path, reason.c_str());
}

const char* LoopName(uint32_t loopType) {
    switch (loopType) {
    case XmdeckForwardLoop:
        return "forward";
    case XmdeckPingPongLoop:
        return "ping-pong";
    default:
        return "none";
    }
}

void PrintInfo(const XmdeckPlayer* player) {
    XmdeckModuleInfo song;
    if (XmdeckGetModuleInfo(player, &song) != XmdeckOk) return;
    std::printf("title: %s\n", song.title);
    std::printf("channels: %u\n", song.channelCount);
    std::printf("song length: %u orders, restart at %u\n", song.songLength, song.restartPosition);
    std::printf("tempo: speed %u, bpm %u\n", song.defaultSpeed, song.defaultBpm);
    std::printf("frequency table: %s\n", song.linearFrequencies ? "linear" : "amiga");
    std::printf("orders:");
    for (uint32_t i = 0; i < song.songLength; ++i)
        std::printf(" %u", song.orders[i]);
    std::printf("\n");
    std::printf("patterns: %u in the file, %u used\n", song.patternCount, song.patternSlotCount);
    for (uint32_t i = 0; i < song.patternSlotCount; ++i) {
        XmdeckPatternInfo pattern;
        if (XmdeckGetPatternInfo(player, i, &pattern) != XmdeckOk) continue;
        std::printf("  pattern %u: %u rows%s%s\n", i, pattern.rowCount,
                    pattern.hasData ? "" : ", no data",
                    pattern.inFile ? "" : " (missing from the file)");
    }
    // The effects the cells use, in the order of their numbers, with the E
    // command's sub-commands.
    std::printf("effects used:");
    const char* separator = " ";
    for (uint32_t e = 0; e < 256; ++e) {
        if (!(song.effectsUsed[e / 8] & (1u << (e % 8)))) continue;
        const char* name = XmdeckEffectName(e);
        std::printf("%s%c %s", separator, XmdeckEffectLetter(e), name ? name : "(ignored)");
        if (e == 0xE) {
            std::printf(" (");
            const char* space = "";
            for (int x = 0; x < 16; ++x)
                if (song.extendedEffectsUsed & (1u << x))
                    std::printf("%sE%X", space, x), space = " ";
            std::printf(")");
        }
        separator = ", ";
    }
    std::printf("%s\n", separator[0] == ' ' ? " none" : "");
    uint32_t empty = 0;
    XmdeckInstrumentInfo instrument;
    for (uint32_t i = 0; i < song.instrumentCount; ++i)
        empty += XmdeckGetInstrumentInfo(player, i, &instrument) == XmdeckOk &&
                 instrument.sampleCount == 0;
    std::printf("instruments: %u", song.instrumentCount);
    if (empty) std::printf(" (%u without samples, not listed)", empty);
    std::printf("\n");
    for (uint32_t i = 0; i < song.instrumentCount; ++i) {
        if (XmdeckGetInstrumentInfo(player, i, &instrument) != XmdeckOk) continue;
        uint32_t sampleCount = instrument.sampleCount;
        if (sampleCount == 0) continue;
        std::printf(
            "  instrument %u: %u sample%s, volume envelope %s, panning envelope %s, fadeout %u\n",
            i + 1, sampleCount, sampleCount == 1 ? "" : "s",
            instrument.volumeEnvelopeOn ? "on" : "off", instrument.panningEnvelopeOn ? "on" : "off",
            instrument.fadeout);
        for (uint32_t s = 0; s < sampleCount; ++s) {
            XmdeckSampleInfo sample;
            if (XmdeckGetSampleInfo(player, i, s, &sample) != XmdeckOk) continue;
            std::printf("    sample %u: %u samples, %s%s, loop %s", s, sample.length,
                        sample.is16Bit ? "16-bit" : "8-bit",
                        sample.deltaPacked ? " 4-bit delta packed" : "", LoopName(sample.loopType));
            if (sample.loopType == XmdeckForwardLoop || sample.loopType == XmdeckPingPongLoop) {
                std::printf(" from %u length %u", sample.loopStart, sample.loopLength);
            }
            std::printf(", volume %u, panning %u, finetune %d, relative note %d\n", sample.volume,
                        sample.panning, sample.finetune, sample.relativeNote);
        }
    }
}

// --- rendering to a file ---------------------------------------------------

void DrawProgress(double fraction, double seconds) {
    int filled = static_cast<int>(fraction * 30 + 0.5);
    if (filled > 30) filled = 30;
    std::fprintf(stderr, "\r[%.*s%*s] %3d%%  %d:%02d rendered\x1b[K", filled,
                 "##############################", 30 - filled, "",
                 static_cast<int>(fraction * 100), static_cast<int>(seconds) / 60,
                 static_cast<int>(seconds) % 60);
}

// Writes the rendered audio on a thread of its own, a stretch at a time, so
// that rendering goes on while the stretch before is written: writing tens
// of megabytes costs about as much as a third of the mixing. Blocks are
// rendered straight into the stretch, and a stretch is larger than the
// file's buffer, so the samples are copied once only, into the file.
struct BackgroundWriter {
    // Four seconds of stereo frames: handing a stretch over costs far more than
    // its size suggests (waking the thread), and shorter ones cost up to a
    // tenth of the rendering time.
    static constexpr size_t StretchSamples = 2 * 48000 * 4;
    WavFile* wav;
    std::vector<int16_t> filling, writing;
    size_t filled = 0, toWrite = 0; // samples in each
    std::mutex lock;
    std::condition_variable changed;
    bool handedOver = false, finished = false;
    bool failed = false; // a write went wrong (the WAV file's own flag is the thread's)
    std::thread thread;

    explicit BackgroundWriter(WavFile* file) : wav(file) {
        filling.resize(StretchSamples + 2 * RenderBlockFrames);
        writing.resize(StretchSamples + 2 * RenderBlockFrames);
#if defined(_WIN32)
        // Console events reach a handler thread of their own, never this one.
        thread = std::thread([this] { Run(); });
#else
        // The exit signals go to the rendering thread, which checks for them.
        sigset_t exitSignals, before;
        sigemptyset(&exitSignals);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
            sigaddset(&exitSignals, s);
        pthread_sigmask(SIG_BLOCK, &exitSignals, &before);
        thread = std::thread([this] { Run(); });
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
#endif
    }

    void Run() {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            changed.wait(held, [this] { return handedOver || finished; });
            if (handedOver) {
                held.unlock();
                WriteWavFrames(wav, writing.data(), static_cast<uint32_t>(toWrite / 2), 2);
                held.lock();
                failed = wav->failed != 0;
                handedOver = false;
                changed.notify_all();
            } else {
                return;
            }
        }
    }

    // Hands the filled stretch to the thread once it has written the last.
    void HandOver() {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [this] { return !handedOver; });
        std::swap(filling, writing);
        toWrite = filled;
        filled = 0;
        handedOver = true;
        changed.notify_all();
    }

    // Room for one block at the end of the stretch being filled.
    int16_t* Room() {
        return filling.data() + filled;
    }

    // The frames just rendered into Room() belong to the stretch.
    void Add(uint32_t frames) {
        filled += 2 * size_t(frames);
        if (filled >= StretchSamples) HandOver();
    }

    // A write that went wrong shows a stretch late; rendering then stops.
    bool Failed() {
        std::lock_guard<std::mutex> held(lock);
        return failed;
    }

    // Writes what is left and waits for the thread.
    void Finish() {
        if (filled != 0) HandOver();
        {
            std::unique_lock<std::mutex> held(lock);
            changed.wait(held, [this] { return !handedOver; });
            finished = true;
            changed.notify_all();
        }
        thread.join();
    }
};

// The file a render goes to. A regular file, or a name not yet taken, is
// written under a temporary name of its own next to it, made exclusively, and
// given its name only once it is whole: a render that fails leaves nothing
// (and a file already there as it was), and two renders to one name never
// write into each other's file. Anything else (a device such as /dev/null, a
// pipe) is written in place, as it is, and never removed.
struct OutputFile {
    std::string name;      // where the finished file goes, through a symbolic link
    std::string temporary; // empty when written in place
};

// Opens the output for writing, or returns null with errno set.
FILE* OpenOutput(const char* path, OutputFile* output) {
    output->name = path;
    output->temporary.clear();
    struct stat status;
    bool exists = stat(path, &status) == 0;
    if (!exists && errno != ENOENT) return std::fopen(path, "wb");
    if (exists && !S_ISREG(status.st_mode)) return std::fopen(path, "wb");
#if !defined(_WIN32)
    if (exists) {
        // Through links to the file itself, which keeps its place and its
        // permissions; the link stays a link.
        char* resolved = realpath(path, nullptr);
        if (resolved) output->name = resolved;
        std::free(resolved);
    } else {
        struct stat link;
        // A link to a file not there yet is followed as a plain open would.
        if (lstat(path, &link) == 0) return std::fopen(path, "wb");
    }
#endif
    std::string pattern = output->name + ".partial-XXXXXX";
    int fd = mkstemp(pattern.data());
    // A file one may write in a folder one may not: in place, as ever.
    if (fd < 0 && exists && (errno == EACCES || errno == EPERM)) return std::fopen(path, "wb");
    if (fd < 0) return nullptr;
#if defined(_WIN32)
    _setmode(fd, _O_BINARY);
    FILE* file = fdopen(fd, "wb");
#else
    mode_t mode;
    if (exists) {
        mode = status.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    FILE* file = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
#endif
    if (!file) {
        int error = errno;
        close(fd);
        unlink(pattern.c_str());
        errno = error;
        return nullptr;
    }
    output->temporary = pattern;
    return file;
}

// Gives a whole file its name; returns false with errno set.
bool NameOutput(const OutputFile& output) {
    if (output.temporary.empty()) return true;
#if defined(_WIN32)
    // The system's rename stops at a file already there; this one replaces it.
    std::error_code failure;
    std::filesystem::rename(output.temporary, output.name, failure);
    if (!failure) return true;
    errno = failure.value() ? EACCES : 0;
#else
    if (rename(output.temporary.c_str(), output.name.c_str()) == 0) return true;
#endif
    int error = errno;
    unlink(output.temporary.c_str());
    errno = error;
    return false;
}

void DropOutput(const OutputFile& output) {
    if (!output.temporary.empty()) unlink(output.temporary.c_str());
}

int RenderToWav(const Options& options, const std::vector<uint8_t>& bytes) {
    RenderLimits limits;
    limits.maximumFrames = options.seconds > 0 ? FramesOf(options.seconds) : 0;
    limits.demoWay = options.demoQuirks;
    RenderState state;
    // The module first: a rejected one must not cost the output file, which
    // may be anything the user named (never delete it afterwards: it could be
    // a device such as /dev/null).
    XmdeckResult loaded =
        StartRender(&state, bytes.data(), static_cast<uint32_t>(bytes.size()), limits);
    if (loaded != XmdeckOk) return RejectedError(options.file, loaded);
    // The handlers first, so that a signal from now on ends the render with
    // a whole file rather than leaving a temporary one behind.
    CatchExitSignals();
    WavFile wav;
    OutputFile output;
    if (!StartWav(&wav, OpenOutput(options.wavPath, &output), 48000, 2)) {
        int error = errno;
        StopRender(&state);
        std::string reason = std::string("cannot be created: ") + std::strerror(error);
        return FileError(options.wavPath, reason.c_str());
    }
    bool showProgress = isatty(STDERR_FILENO);
    bool progressShown = false;
    auto started = std::chrono::steady_clock::now();
    auto lastDrawn = started;
    uint32_t frames;
    BackgroundWriter writer(&wav);
    while ((frames = RenderWavBlock(&state, writer.Room())) > 0) {
        writer.Add(frames);
        if (ExitSignal() || ((state.blocksRendered & 63) == 0 && writer.Failed())) break;
        if (showProgress && (state.blocksRendered & 15) == 0) {
            auto now = std::chrono::steady_clock::now();
            // Only a render that takes a while gets a progress bar.
            if (now - started > std::chrono::milliseconds(500) &&
                now - lastDrawn > std::chrono::milliseconds(100)) {
                double fraction =
                    limits.maximumFrames
                        ? static_cast<double>(state.framesRendered) / limits.maximumFrames
                        : static_cast<double>(state.lastOrder) / state.songLength;
                DrawProgress(fraction, state.framesRendered / 48000.0);
                lastDrawn = now;
                progressShown = true;
            }
        }
    }
    writer.Finish();
    StopRender(&state);
    if (progressShown) {
        DrawProgress(1.0, state.framesRendered / 48000.0);
        std::fputc('\n', stderr);
    }
    if (!FinishWav(&wav)) {
        std::string reason = std::string("cannot be written: ") + std::strerror(errno);
        DropOutput(output);
        return FileError(options.wavPath, reason.c_str());
    }
    if (!NameOutput(output)) {
        std::string reason = std::string("cannot be written: ") + std::strerror(errno);
        return FileError(options.wavPath, reason.c_str());
    }
    if (ExitSignal()) return 128 + ExitSignal();
    return ExitOk;
}

// --- playing ---------------------------------------------------------------

// The volume steps of XmdeckSetVolume: 25 is full, each step 2 dB.
constexpr int TopVolumeStep = 25;

// A level meter of width cells on a decibel scale: -48 dB and below is empty.
void DrawMeter(char* out, uint32_t level, int width) {
    double db = level > 0 ? 20.0 * std::log10(level / 32767.0) : -96.0;
    int cells = static_cast<int>((db + 48.0) / 48.0 * width + 0.5);
    if (cells < 0) cells = 0;
    if (cells > width) cells = width;
    for (int i = 0; i < width; ++i)
        out[i] = i < cells ? '#' : '.';
    out[width] = 0;
}

void DrawStatus(const XmdeckPlayer* player, const char* title, int volumeStep, bool paused) {
    XmdeckPosition position;
    // A one-time song may have ended since it was last asked.
    if (XmdeckGetPosition(player, &position) != XmdeckOk) return;
    // The time counts mixed audio, a buffer (16 blocks) ahead of what is heard.
    uint32_t mixed = position.mixedMilliseconds;
    uint32_t heard = mixed > 341 ? mixed - 341 : 0;
    char left[9], right[9];
    DrawMeter(left, position.leftLevel, 8);
    DrawMeter(right, position.rightLevel, 8);
    // At most 78 columns: a line that wraps can no longer be redrawn in place.
    std::printf("\r%-16.16s order %3u/%-3u row %3u %2u:%02u L%s R%s vol %2d%s\x1b[K", title,
                position.order, position.songLength, position.row, heard / 60000, heard / 1000 % 60,
                left, right, volumeStep, paused ? " paused" : "");
    std::fflush(stdout);
}

int PlayLive(const Options& options, XmdeckPlayer* player) {
    XmdeckSetVolume(player, TopVolumeStep);
    XmdeckModuleInfo info;
    XmdeckGetModuleInfo(player, &info);
    XmdeckResult started = XmdeckStartOutput(player);
    if (started == XmdeckErrorSongTooShort)
        return FileError(options.file, "the song is over within its first third of a second");
    if (started != XmdeckOk) return FileError(options.file, "the sound device could not play it");
    std::string title = info.title;
    while (!title.empty() && title.back() == ' ')
        title.pop_back();
    if (title.empty()) {
        const char* slash = std::strrchr(options.file, '/');
        title = slash ? slash + 1 : options.file;
    }
    bool interactive = EnterRawTerminal();
    bool showStatus = isatty(STDOUT_FILENO);
    int volumeStep = TopVolumeStep;
    bool paused = false;
    for (;;) {
        if (ExitSignal()) break;
        // A one-time song tears itself down at its end.
        if (!XmdeckOutputPlaying(player)) break;
        bool quit = false;
        for (PlayerKey key; (key = interactive ? ReadPlayerKey() : NoKey) != NoKey;) {
            XmdeckPosition position;
            if (XmdeckGetPosition(player, &position) != XmdeckOk) break;
            uint32_t order = position.order;
            switch (key) {
            case PauseKey:
                paused = !paused;
                XmdeckSetPaused(player, paused ? 1 : 0);
                break;
            case PreviousKey:
                XmdeckJumpToOrder(player, order > 0 ? order - 1 : 0);
                break;
            // Past the last order the song starts again.
            case NextKey:
                XmdeckJumpToOrder(player, order + 1 < position.songLength ? order + 1 : 0);
                break;
            case LouderKey:
                if (volumeStep < TopVolumeStep) XmdeckSetVolume(player, ++volumeStep);
                break;
            case QuieterKey:
                if (volumeStep > 0) XmdeckSetVolume(player, --volumeStep);
                break;
            case QuitKey:
                quit = true;
                break;
            case NoKey:
                break;
            }
        }
        if (quit) break;
        if (showStatus) DrawStatus(player, title.c_str(), volumeStep, paused);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    XmdeckStopOutput(player);
    LeaveRawTerminal();
    if (showStatus) std::printf("\n");
    return ExitSignal() ? 128 + ExitSignal() : ExitOk;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    int result = ParseOptions(argc, argv, &options);
    if (result >= 0) return result;
    if (options.help) {
        std::fputs(UsageText, stdout);
        std::fputs("\n", stdout);
        std::fputs(HelpText, stdout);
        return ExitOk;
    }
    if (options.wavPath && SameFile(options.wavPath, options.file)) {
        std::string detail = std::string(options.wavPath) + ": the output is the module itself";
        return UsageError("--wav", detail.c_str());
    }
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!ReadModuleFile(options.file, &bytes, &reason))
        return FileError(options.file, reason.c_str());
    // Rendering loads the module itself, and checks it before the output
    // file is made.
    if (options.wavPath) return RenderToWav(options, bytes);
    XmdeckPlayer* player = XmdeckCreatePlayer();
    if (player == nullptr)
        return FileError(options.file, XmdeckResultMessage(XmdeckErrorOutOfMemory));
    // Played once unless looped, to where the song ends.
    uint32_t flags = WayOfPlaying(options) | (options.loop || options.info ? 0 : XmdeckPlayToEnd);
    XmdeckResult loaded = XmdeckLoadMemory(player, bytes.data(), bytes.size(), flags);
    if (loaded != XmdeckOk) {
        XmdeckDestroyPlayer(player);
        return RejectedError(options.file, loaded);
    }
    if (options.info) {
        PrintInfo(player);
        XmdeckDestroyPlayer(player);
        return std::fflush(stdout) == 0 && !std::ferror(stdout)
                   ? ExitOk
                   : FileError("standard output", "write failed");
    }
    result = PlayLive(options, player);
    XmdeckDestroyPlayer(player);
    return result;
}
