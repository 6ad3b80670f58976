// alefest-record run as a program: what it writes (streams, audio, frames,
// stills, sheet, report), that it writes the same thing every time, also on
// a machine whose every core is busy, how it fails and how it stops.
//
// The show always opens with its console (about 1,120 frames), so the runs
// here stop a little after the music has started: enough frames to cross
// the start of the music, the first output thread refills and a few blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/busy_cores.h"
#include "tests/support/child_process.h"
#include "tests/support/offline_song.h"

namespace {

// 1,250 frames: the console, the frame that starts the music, and two
// seconds of the song: 93 output blocks, the device's looping buffer of 16
// played round almost six times.
constexpr int RecordedFrames = 1250;
constexpr int SamplesPerFrame = 750;

bool Exists(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

// The files in a folder, by name, sorted.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Whatever is next to `path` under a name that starts with it: the file
// itself and the work files a run writes it under.
std::vector<std::string> FilesNamedAfter(const std::string& path) {
    std::filesystem::path p(path);
    std::string folder = p.parent_path().empty() ? "." : p.parent_path().string();
    std::string name = p.filename().string();
    std::vector<std::string> found;
    for (const std::string& f : FilesIn(folder))
        if (f.rfind(name, 0) == 0) found.push_back(f);
    return found;
}

// A fresh, empty folder for one test's outputs.
std::string ScratchFolder(const std::string& name) {
    std::string folder = ScratchPath(name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

ChildResult RunRecorder(const std::vector<std::string>& args,
                        const std::vector<std::string>& environment = {}, int seconds = 240,
                        int signalAfterMs = 0, int signalNumber = SIGTERM) {
    ChildOptions options;
    // Mesa's software renderer on as many cores as the test machine has; the
    // virtual clock makes the result independent of it.
    options.environment = environment;
    options.timeoutSeconds = seconds;
    options.signalAfterMs = signalAfterMs;
    options.signalNumber = signalNumber;
    ChildResult result = RunChild(RECORDER_PATH, args, options);
    EXPECT_TRUE(result.started) << RECORDER_PATH;
    EXPECT_FALSE(result.timedOut) << "alefest-record ran longer than " << seconds << " s";
    return result;
}

// A recorder running in the background, its output going to files.
struct BackgroundRun {
    pid_t pid = -1;
    std::string outPath, errPath;
    BackgroundRun() = default;
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun(BackgroundRun&& other)
        : pid(other.pid), outPath(other.outPath), errPath(other.errPath) {
        other.pid = -1;
    }
    ~BackgroundRun() { // a failed check must not leave it running
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Starts the recorder without waiting for it. With a file size limit (in
// bytes) every write past that size fails, as on a full disk, and the
// signal that would otherwise come with it is ignored.
BackgroundRun StartRecorder(const std::vector<std::string>& args, const std::string& tag,
                            long fileSizeLimit = 0) {
    BackgroundRun run;
    run.outPath = ScratchPath("recorder_" + tag + ".out");
    run.errPath = ScratchPath("recorder_" + tag + ".err");
    std::vector<std::string> strings = {RECORDER_PATH};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : strings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    run.pid = fork();
    if (run.pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(run.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(run.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (fileSizeLimit > 0) {
            struct rlimit limit = {static_cast<rlim_t>(fileSizeLimit),
                                   static_cast<rlim_t>(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
            signal(SIGXFSZ, SIG_IGN);
        }
        execv(RECORDER_PATH, argv.data());
        _exit(127);
    }
    EXPECT_GT(run.pid, 0);
    return run;
}

// True once the run has ended (its result then filled in).
bool RecorderEnded(BackgroundRun& run, ChildResult* result) {
    int status = 0;
    if (run.pid <= 0 || waitpid(run.pid, &status, WNOHANG) != run.pid) return false;
    run.pid = -1;
    result->started = true;
    result->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result->out = ReadWholeFile(run.outPath);
    result->err = ReadWholeFile(run.errPath);
    std::remove(run.outPath.c_str());
    std::remove(run.errPath.c_str());
    return true;
}

ChildResult WaitForRecorder(BackgroundRun& run, int seconds) {
    ChildResult result;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!RecorderEnded(run, &result)) {
        if (std::chrono::steady_clock::now() > until) {
            kill(run.pid, SIGKILL);
            waitpid(run.pid, nullptr, 0);
            run.pid = -1;
            result.timedOut = true;
            ADD_FAILURE() << "alefest-record ran longer than " << seconds << " s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return result;
}

// ffprobe's view of the streams: one "key=value|key=value" line per stream.
std::vector<std::string> ProbeStreams(const std::string& file) {
    ChildResult probe =
        RunChild(FFPROBE_PATH, {"-v", "error", "-show_entries",
                                "stream=codec_name,pix_fmt,width,height,r_frame_rate,sample_rate,"
                                "channels,duration,nb_frames",
                                "-of", "compact=p=0", file});
    EXPECT_EQ(probe.exitCode, 0) << probe.err;
    std::vector<std::string> lines;
    std::istringstream in(probe.out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string Field(const std::string& line, const std::string& key) {
    std::string tag = key + "=";
    size_t at = 0;
    while ((at = line.find(tag, at)) != std::string::npos) {
        if (at == 0 || line[at - 1] == '|') {
            size_t end = line.find('|', at);
            return line.substr(at + tag.size(), end == std::string::npos ? std::string::npos
                                                                         : end - at - tag.size());
        }
        at += tag.size();
    }
    return "";
}

// The audio track decoded to interleaved 16-bit stereo.
std::vector<int16_t> DecodeAudio(const std::string& file) {
    std::string raw = ScratchPath("recorder_audio.raw");
    ChildResult decode = RunChild(FFMPEG_PATH, {"-v", "error", "-y", "-i", file, "-map", "0:a",
                                                "-f", "s16le", "-ac", "2", raw});
    EXPECT_EQ(decode.exitCode, 0) << decode.err;
    std::string bytes = ReadWholeFile(raw);
    std::remove(raw.c_str());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

struct LogLine {
    long frame, picture;
    int stage, consoleStep, order, row;
    uint32_t cursor;
    double drawMs;
};

std::vector<LogLine> ReadLog(const std::string& path) {
    std::vector<LogLine> lines;
    std::istringstream in(ReadWholeFile(path));
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line)) {
        LogLine l{};
        if (std::sscanf(line.c_str(), "%ld,%ld,%d,%d,%d,%d,%u,%lf", &l.frame, &l.picture, &l.stage,
                        &l.consoleStep, &l.order, &l.row, &l.cursor, &l.drawMs) == 8)
            lines.push_back(l);
    }
    return lines;
}

// The log without its timings, which are the one thing allowed to differ.
std::string LogWithoutTimes(const std::string& path) {
    std::string out;
    for (const LogLine& l : ReadLog(path)) {
        char text[128];
        std::snprintf(text, sizeof text, "%ld,%ld,%d,%d,%d,%d,%u\n", l.frame, l.picture, l.stage,
                      l.consoleStep, l.order, l.row, l.cursor);
        out += text;
    }
    return out;
}

// Width and height from a PNG file's header; 0 x 0 when it is not one.
void PngSize(const std::string& path, int* width, int* height) {
    std::string bytes = ReadWholeFile(path);
    *width = *height = 0;
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return;
    auto be32 = [&](size_t at) {
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
               (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3]);
    };
    *width = static_cast<int>(be32(16));
    *height = static_cast<int>(be32(20));
}

// One recording checked for what it holds, then made again with every core
// busy and compared byte for byte (the console's frames are the slow part of
// any run, so the two questions share the runs).
TEST(RecorderUnderLoad, LosslessRecordingHoldsTheShowAsHeardAndSeenAndIsTheSameWithEveryCoreBusy) {
    std::string video = ScratchPath("recorder_lossless.mkv");
    std::string log = ScratchPath("recorder_lossless.csv");
    std::string stills = ScratchPath("recorder_stills");
    std::string sheet = ScratchPath("recorder_sheet.png");
    std::string report = ScratchPath("recorder_report.csv");
    ChildResult run =
        RunRecorder({"--quiet", "--lossless", "--frames", std::to_string(RecordedFrames), "--log",
                     log, "--stills", stills, "--at", "0:0,0:2", "--contact-sheet", sheet,
                     "--report", report, video});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FilesNamedAfter(video),
              std::vector<std::string>{std::filesystem::path(video).filename().string()})
        << "the file and no work file";
    EXPECT_EQ(FilesIn(stills), (std::vector<std::string>{"order00-row00.png", "order00-row02.png"}))
        << "the stills and no work file";

    // The streams meant: FFV1 pictures of the demo's size at the show's rate,
    // FLAC at 48 kHz stereo, and both as long as the frames recorded.
    std::vector<std::string> streams = ProbeStreams(video);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(Field(streams[0], "codec_name"), "ffv1");
    EXPECT_EQ(Field(streams[0], "width"), "1024");
    EXPECT_EQ(Field(streams[0], "height"), "768");
    EXPECT_EQ(Field(streams[0], "r_frame_rate"), "64/1");
    EXPECT_EQ(Field(streams[1], "codec_name"), "flac");
    EXPECT_EQ(Field(streams[1], "sample_rate"), "48000");
    EXPECT_EQ(Field(streams[1], "channels"), "2");

    // The audio: silence until the frame that starts the music, then exactly
    // the embedded module's offline render.
    std::vector<LogLine> frames = ReadLog(log);
    ASSERT_EQ(frames.size(), static_cast<size_t>(RecordedFrames));
    long musicFrame = -1; // the console's last step starts the music during its frame
    for (const LogLine& l : frames)
        if (l.stage == 1) musicFrame = l.frame;
    ASSERT_GT(musicFrame, 1000);
    ASSERT_LT(musicFrame, RecordedFrames - 100);
    EXPECT_EQ(frames[musicFrame].consoleStep, 9);

    std::vector<int16_t> audio = DecodeAudio(video);
    ASSERT_EQ(audio.size(), static_cast<size_t>(RecordedFrames) * SamplesPerFrame * 2)
        << "the audio track should last as long as the frames, 750 samples each";
    size_t silent = static_cast<size_t>(musicFrame) * SamplesPerFrame * 2;
    for (size_t i = 0; i < silent; ++i)
        ASSERT_EQ(audio[i], 0) << "sample " << i / 2 << " before the music";
    std::vector<int16_t> offline;
    std::vector<uint32_t> positions;
    RenderOffline((audio.size() - silent) / 2, &offline, &positions);
    size_t music = audio.size() - silent;
    size_t mismatches = 0, first = 0;
    for (size_t i = 0; i < music; ++i)
        if (audio[silent + i] != offline[i] && mismatches++ == 0) first = i;
    EXPECT_EQ(mismatches, 0u) << "first difference at music sample " << first / 2;
    bool loud = false;
    for (size_t i = 0; i < music; ++i)
        loud = loud || audio[silent + i] > 1000 || audio[silent + i] < -1000;
    EXPECT_TRUE(loud) << "the music part of the track is (nearly) silent";
#ifdef XMDECK_PATH
    // The same as xmdeck writes when it plays the module the demo's way.
    {
        std::string wav = ScratchPath("recorder_xmdeck.wav");
        ChildResult render =
            RunChild(XMDECK_PATH, {"--demo-quirks", "--wav", wav, "--seconds", "3", MODULE_PATH});
        ASSERT_EQ(render.exitCode, 0) << render.err;
        std::string bytes = ReadWholeFile(wav);
        std::remove(wav.c_str());
        size_t data = bytes.find("data");
        ASSERT_NE(data, std::string::npos);
        std::string written = bytes.substr(data + 8);
        ASSERT_GE(written.size(), music * 2);
        EXPECT_EQ(std::memcmp(written.data(), audio.data() + silent, music * 2), 0)
            << "the music differs from what xmdeck --demo-quirks --wav writes";
    }
#endif

    // Every frame after the start reads the position of the block the cursor
    // is in, which is the block the listener hears during that frame: its
    // 750 samples start there and end in it or the next one.
    int checked = 0;
    for (const LogLine& l : frames) {
        if (l.frame <= musicFrame) {
            EXPECT_EQ(l.order, -1) << "frame " << l.frame << " read a position during the console";
            continue;
        }
        uint32_t heard = static_cast<uint32_t>(l.frame - musicFrame) * SamplesPerFrame;
        EXPECT_EQ(l.cursor, heard * 4) << "frame " << l.frame;
        uint32_t expected = positions[heard / 1024];
        ASSERT_EQ((static_cast<uint32_t>(l.order) << 16) | static_cast<uint32_t>(l.row), expected)
            << "frame " << l.frame << " read order " << l.order << " row " << l.row
            << " while hearing sample " << heard;
        ++checked;
    }
    EXPECT_EQ(checked, RecordedFrames - 1 - musicFrame);
    EXPECT_GT(frames.back().row, 2) << "the song position should have moved on";

    // Every frame went into the file.
    for (const LogLine& l : frames)
        ASSERT_EQ(l.picture, l.frame);

    // The stills and the sheet.
    int width = 0, height = 0;
    PngSize(stills + "/order00-row00.png", &width, &height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    PngSize(stills + "/order00-row02.png", &width, &height);
    EXPECT_EQ(width, 1024);
    PngSize(sheet, &width, &height);
    EXPECT_EQ(width, 4 + 6 * (256 + 4));
    EXPECT_EQ(height, 4 + 5 * (192 + 22 + 4));

    // The report: the console's frames and order 0's, as many as drawn.
    std::string table = ReadWholeFile(report);
    EXPECT_EQ(table.rfind("part,frames,median_ms,max_ms\n", 0), 0u) << table;
    char expectedConsole[64], expectedOrder[64];
    std::snprintf(expectedConsole, sizeof expectedConsole, "\nconsole,%ld,", musicFrame + 1);
    std::snprintf(expectedOrder, sizeof expectedOrder, "\n0,%ld,", RecordedFrames - 1 - musicFrame);
    EXPECT_NE(table.find(expectedConsole), std::string::npos) << table;
    EXPECT_NE(table.find(expectedOrder), std::string::npos) << table;
    EXPECT_NE(run.out.find("console"), std::string::npos) << run.out;

    for (const std::string& f :
         {sheet, report, stills + "/order00-row00.png", stills + "/order00-row02.png"})
        std::remove(f.c_str());
    rmdir(stills.c_str());

    // Again with every core busy, without the extra outputs (which only read
    // frames back): the same positions read on every frame and the same file
    // to the byte, every picture and every sample.
    std::string busy = ScratchPath("recorder_busy.mkv"), busyLog = ScratchPath("recorder_busy.csv");
    BusyCores load;
    StartBusyCores(&load);
    ChildResult second = RunRecorder({"--quiet", "--lossless", "--frames",
                                      std::to_string(RecordedFrames), "--log", busyLog, busy});
    StopBusyCores(&load);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    std::string a = LogWithoutTimes(log), b = LogWithoutTimes(busyLog);
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "the frames read different song positions";
    std::string fileA = ReadWholeFile(video), fileB = ReadWholeFile(busy);
    EXPECT_GT(fileA.size(), 1000000u);
    EXPECT_TRUE(fileA == fileB) << "the two recordings differ";

    // And that is not because the frames are all alike: the per-frame hashes
    // of the pictures change over the run.
    // Decoding 1,250 lossless frames takes over the default 30 s on a loaded machine.
    ChildOptions slow;
    slow.timeoutSeconds = 300;
    ChildResult hashes = RunChild(
        FFMPEG_PATH, {"-v", "error", "-i", video, "-map", "0:v", "-f", "framemd5", "-"}, slow);
    ASSERT_FALSE(hashes.timedOut) << "ffmpeg ran longer than 300 s";
    ASSERT_EQ(hashes.exitCode, 0) << hashes.err;
    std::istringstream in(hashes.out);
    std::vector<std::string> md5s;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') md5s.push_back(line.substr(line.rfind(',') + 1));
    ASSERT_EQ(md5s.size(), static_cast<size_t>(RecordedFrames));
    std::sort(md5s.begin(), md5s.end());
    EXPECT_GT(std::unique(md5s.begin(), md5s.end()) - md5s.begin(), 100);

    for (const std::string& f : {video, log, busy, busyLog})
        std::remove(f.c_str());
}

struct RateCase {
    std::string name;
    std::vector<std::string> extra;
    std::string rate;
    int pictures;
};

TEST(Recorder, DefaultFileIsH264AndAacAndLowerRatesDropFramesEvenly) {
    // 192 frames are three seconds of show.
    const RateCase cases[] = {
        {"64", {}, "64/1", 192},
        {"60", {"--fps", "60"}, "60/1", 180},
        {"30", {"--fps", "30"}, "30/1", 90},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE("--fps " + c.name);
        std::string video = ScratchPath("recorder_rate" + c.name + ".mp4");
        std::string log = ScratchPath("recorder_rate" + c.name + ".csv");
        std::vector<std::string> args = {"--quiet", "--frames", "192", "--log", log};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        args.push_back(video);
        ChildResult run = RunRecorder(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> streams = ProbeStreams(video);
        ASSERT_EQ(streams.size(), 2u);
        EXPECT_EQ(Field(streams[0], "codec_name"), "h264");
        EXPECT_EQ(Field(streams[0], "pix_fmt"), "yuv420p");
        EXPECT_EQ(Field(streams[0], "width"), "1024");
        EXPECT_EQ(Field(streams[0], "height"), "768");
        EXPECT_EQ(Field(streams[0], "r_frame_rate"), c.rate);
        EXPECT_EQ(Field(streams[0], "nb_frames"), std::to_string(c.pictures));
        EXPECT_EQ(Field(streams[1], "codec_name"), "aac");
        EXPECT_EQ(Field(streams[1], "sample_rate"), "48000");
        EXPECT_EQ(Field(streams[1], "channels"), "2");
        double videoSeconds = std::atof(Field(streams[0], "duration").c_str());
        double audioSeconds = std::atof(Field(streams[1], "duration").c_str());
        EXPECT_NEAR(videoSeconds, 3.0, 1e-6);
        EXPECT_NEAR(audioSeconds, videoSeconds, 1.0 / 64) << "audio and video should end together";

        // Dropped frames are spread evenly: picture j is the first show
        // frame at or after its time, j / rate.
        long rate = std::atol(c.name.c_str());
        for (const LogLine& l : ReadLog(log)) {
            long j = l.frame * rate / 64;
            bool due = l.frame == 0 || j != (l.frame - 1) * rate / 64;
            ASSERT_EQ(l.picture >= 0, due) << "frame " << l.frame;
            if (due) {
                ASSERT_EQ(l.picture, j) << "frame " << l.frame;
            }
        }
        std::remove(video.c_str());
        std::remove(log.c_str());
    }
}

TEST(Recorder, CtrlCAndTerminationStillLeaveAFinishedFile) {
    for (int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber == SIGINT ? "SIGINT" : "SIGTERM");
        std::string folder = ScratchFolder("recorder_interrupted");
        std::string video = folder + "/interrupted.mp4", log = folder + "/interrupted.csv";
        BackgroundRun started = StartRecorder({"--quiet", "--log", log, video}, "interrupted");
        // The signal comes once the recording is well under way, however
        // long the start-up took: when the log has written its first block.
        bool recording = false;
        for (int i = 0; i < 6000 && !recording; ++i) {
            for (const std::string& f : FilesIn(folder)) {
                struct stat status;
                if (f.rfind("interrupted.csv.", 0) == 0 &&
                    stat((folder + "/" + f).c_str(), &status) == 0 && status.st_size > 0)
                    recording = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(recording) << "the log was never written";
        kill(started.pid, signalNumber);
        ChildResult run = WaitForRecorder(started, 60);
        EXPECT_EQ(run.exitCode, 128 + signalNumber) << run.err;
        EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"interrupted.csv", "interrupted.mp4"}))
            << "the file and its log, no work file";
        ASSERT_TRUE(Exists(video));
        // It plays to its end without a complaint, and has some length.
        ChildResult play = RunChild(FFMPEG_PATH, {"-v", "error", "-i", video, "-f", "null", "-"});
        EXPECT_EQ(play.exitCode, 0);
        EXPECT_EQ(play.err, "");
        std::vector<std::string> streams = ProbeStreams(video);
        ASSERT_EQ(streams.size(), 2u);
        EXPECT_GT(std::atoi(Field(streams[0], "nb_frames").c_str()), 10);
        // Every frame the log lists is in the file.
        EXPECT_EQ(Field(streams[0], "nb_frames"), std::to_string(ReadLog(log).size()));
        double videoSeconds = std::atof(Field(streams[0], "duration").c_str());
        double audioSeconds = std::atof(Field(streams[1], "duration").c_str());
        EXPECT_NEAR(audioSeconds, videoSeconds, 1.0 / 64);
        std::filesystem::remove_all(folder);
    }
}

// A file the recorder has finished: ffmpeg decodes all of it without a
// complaint, and it has both streams.
void ExpectPlayableRecording(const std::string& video) {
    ChildResult play = RunChild(FFMPEG_PATH, {"-v", "error", "-i", video, "-f", "null", "-"});
    EXPECT_EQ(play.exitCode, 0);
    EXPECT_EQ(play.err, "");
    EXPECT_EQ(ProbeStreams(video).size(), 2u);
}

// The start-up (finding a GL context, opening the outputs, making the
// textures) takes a second or more; Ctrl+C or SIGTERM at any moment of it
// ends the run at once: a finished file of the frames recorded, or, before
// the first frame, no file at all. Either way with 130 or 143.
TEST(Recorder, ASignalDuringTheStartEndsTheRunAtOnce) {
    std::string folder = ScratchFolder("recorder_early_signal");
    std::string video = folder + "/early.mp4";
    const int delaysMs[] = {30, 60, 90, 120, 150, 200, 300, 500, 1000, 2000};
    int index = 0;
    for (int delay : delaysMs) {
        int signalNumber = index++ % 2 ? SIGINT : SIGTERM;
        SCOPED_TRACE(std::string(signalNumber == SIGINT ? "SIGINT" : "SIGTERM") + " after " +
                     std::to_string(delay) + " ms");
        // The whole show would take minutes: a lost signal shows as a timeout.
        ChildResult run = RunRecorder({"--quiet", video}, {}, 60, delay, signalNumber);
        EXPECT_EQ(run.exitCode, 128 + signalNumber) << run.err;
        EXPECT_LE(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        std::vector<std::string> left = FilesIn(folder);
        if (!left.empty()) {
            EXPECT_EQ(left, std::vector<std::string>{"early.mp4"}) << "only the finished file";
            ExpectPlayableRecording(video);
        }
        std::remove(video.c_str());
    }
    std::filesystem::remove_all(folder);
}

// Two runs asked for the same file at once: each writes a work file of its
// own, so neither spoils the other's, and each finished run leaves a whole
// file under the name; the last to finish wins.
TEST(Recorder, TwoRunsWithTheSameOutputEachFinishAWholeFile) {
    std::string folder = ScratchFolder("recorder_same_output");
    std::string video = folder + "/same.mp4";
    // The first run is long enough to be still at work when the second ends.
    const int longFrames = 900, shortFrames = 60;
    BackgroundRun first =
        StartRecorder({"--quiet", "--frames", std::to_string(longFrames), video}, "same_first");
    // Until the first run writes (its start-up is over).
    ChildResult firstResult;
    bool firstEnded = false;
    for (int i = 0; i < 3000 && FilesIn(folder).empty() && !firstEnded; ++i) {
        firstEnded = RecorderEnded(first, &firstResult);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(firstEnded) << firstResult.err;
    ASSERT_EQ(FilesNamedAfter(video).size(), 1u);

    ChildResult second = RunRecorder({"--quiet", "--frames", std::to_string(shortFrames), video});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    firstEnded = RecorderEnded(first, &firstResult);
    if (!firstEnded) {
        // The first is still writing its own file: the name holds the second's whole recording.
        std::vector<std::string> streams = ProbeStreams(video);
        ASSERT_EQ(streams.size(), 2u);
        EXPECT_EQ(Field(streams[0], "nb_frames"), std::to_string(shortFrames));
        firstResult = WaitForRecorder(first, 240);
    }
    EXPECT_EQ(firstResult.exitCode, 0) << firstResult.err;
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"same.mp4"}) << "no work file left";
    ExpectPlayableRecording(video);
    std::vector<std::string> streams = ProbeStreams(video);
    ASSERT_EQ(streams.size(), 2u);
    const std::string frames = Field(streams[0], "nb_frames");
    if (!firstEnded) {
        EXPECT_EQ(frames, std::to_string(longFrames)) << "the run that finished last";
    } else {
        // The first had ended by the time the second's end was seen: either
        // may have named its file last, and the name holds one of them whole.
        EXPECT_TRUE(frames == std::to_string(shortFrames) || frames == std::to_string(longFrames))
            << frames;
    }
    std::filesystem::remove_all(folder);
}

struct FullDiskCase {
    std::string name;
    std::vector<std::string> outputs; // options naming the outputs, in the case's folder
    long limit;                       // bytes any one file may have
    std::string says;                 // the file the one line names
};

// A run that cannot write one of its outputs fails with one line, and
// leaves none of them: not the video or the log finished before the sheet
// failed, nor a cut-off log. The limit on the size of a file stands in for
// a full disk (no mounting needed); with 60 frames the log has 1.6 kB, the
// video 14 kB, the sheet 26 kB and the report 54 bytes.
TEST(Recorder, AFailedRunLeavesNoneOfItsFiles) {
    const FullDiskCase cases[] = {
        {"log", {"--log", "log.csv", "--report", "report.csv"}, 1024, "cannot write LOG"},
        {"sheet",
         {"--log", "log.csv", "--report", "report.csv", "--contact-sheet", "sheet.png",
          "video.mp4"},
         20 * 1024,
         "cannot write SHEET"},
        {"video", {"--log", "log.csv", "--report", "report.csv", "video.mp4"}, 8 * 1024, "VIDEO"},
    };
    for (const FullDiskCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = ScratchFolder("recorder_full_" + c.name);
        std::vector<std::string> args = {"--quiet", "--frames", "60"};
        for (const std::string& a : c.outputs)
            args.push_back(a[0] == '-' ? a : folder + "/" + a);
        BackgroundRun started = StartRecorder(args, "full_" + c.name, c.limit);
        ChildResult run = WaitForRecorder(started, 120);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(run.err.rfind("alefest-record: ", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        std::string says = c.says;
        for (auto [tag, file] :
             {std::pair{"LOG", "log.csv"}, {"SHEET", "sheet.png"}, {"VIDEO", "video.mp4"}}) {
            size_t at = says.find(tag);
            if (at != std::string::npos) says.replace(at, std::strlen(tag), folder + "/" + file);
        }
        EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
        EXPECT_EQ(FilesIn(folder), std::vector<std::string>{}) << "files left by the failed run";
        std::filesystem::remove_all(folder);
    }
}

TEST(Recorder, UntilOrderStopsBeforeTheFirstFrameOfThatOrderAndReportsWithoutAVideo) {
    // Order 0 is read first on the frame after the one that starts the music,
    // so the recording is the console and that frame.
    std::string log = ScratchPath("recorder_until.csv"),
                report = ScratchPath("recorder_until_report.csv");
    ChildResult run =
        RunRecorder({"--quiet", "--until-order", "0", "--log", log, "--report", report});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<LogLine> frames = ReadLog(log);
    ASSERT_GT(frames.size(), 1000u);
    EXPECT_EQ(frames.back().stage, 1);
    EXPECT_EQ(frames.back().consoleStep, 9)
        << "the last frame should be the one that starts the music";
    for (const LogLine& l : frames) {
        EXPECT_EQ(l.order, -1);
        EXPECT_EQ(l.picture, -1) << "no video file, no pictures";
    }
    std::string table = ReadWholeFile(report);
    EXPECT_EQ(
        table.rfind("part,frames,median_ms,max_ms\nconsole," + std::to_string(frames.size()) + ",",
                    0),
        0u)
        << table;
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 2) << table;
    EXPECT_NE(run.out.find("console"), std::string::npos) << run.out;
    std::remove(log.c_str());
    std::remove(report.c_str());
}

struct BadCase {
    std::vector<std::string> args;
    std::vector<std::string> environment;
    int exitCode;
    std::string says;
};

TEST(Recorder, BadInputGetsOneLineAndLeavesNoFile) {
    std::string out = ScratchPath("recorder_bad.mp4");
    std::string stills = ScratchPath("recorder_bad_stills");
    const BadCase cases[] = {
        {{"--bogus", out}, {}, 2, "unknown option '--bogus'"},
        {{"--fps"}, {}, 2, "--fps needs"},
        {{"--fps", "25", out}, {}, 2, "'25' is not one of 64, 60, 50, 30"},
        {{"--until-order", "28", out}, {}, 2, "not a song order from 0 to 27"},
        {{"--frames", "0", out}, {}, 2, "--frames"},
        {{"--at", "1:0", out}, {}, 2, "--at needs --stills"},
        {{"--stills", stills, out}, {}, 2, "--stills needs --at"},
        {{"--stills", stills, "--at", "1:x", out}, {}, 2, "ORDER:ROW"},
        {{"--until-order", "3", "--stills", stills, "--at", "5:0", out}, {}, 2, "stops at order 3"},
        {{out, out + "2"}, {}, 2, "more than one output"},
        {{"--quiet"}, {}, 2, "nothing to record"},
        {{"/nonexistent-folder/x.mp4"}, {}, 1, "cannot create /nonexistent-folder/x.mp4"},
        {{out + ".unknownkind"}, {}, 1, "cannot tell the kind of file"},
        {{"--lossless", out}, {}, 1, "cannot hold FFV1 and FLAC"},
        {{"--report", "/nonexistent-folder/r.csv"},
         {},
         1,
         "cannot create /nonexistent-folder/r.csv"},
        {{"--contact-sheet", "/tmp", out}, {}, 1, "/tmp is a directory"},
        {{out}, {"SDL_VIDEODRIVER=dummy"}, 1, "no OpenGL context"},
    };
    for (const BadCase& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += " " + a;
        SCOPED_TRACE("alefest-record" + shown);
        ChildResult run = RunRecorder(c.args, c.environment, 30);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err.rfind("alefest-record: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(FilesNamedAfter(out), std::vector<std::string>{})
            << "the output or its work file";
    }
    rmdir(stills.c_str());
}

TEST(Recorder, HelpNamesEveryOption) {
    ChildResult run = RunRecorder({"--help"}, {}, 10);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    for (const char* option : {"--lossless", "--fps", "--until-order", "--frames", "--stills",
                               "--at", "--contact-sheet", "--report", "--log", "--quiet", "--help"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

} // namespace
