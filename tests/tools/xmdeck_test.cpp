// The xmdeck tool, run as a program: what it writes, what it prints, how it
// fails. Its WAV output must be exactly the player's offline blocks.
#include "player/interface.h"
#include "player/offline.h"
#include "tests/support/child_process.h"
#include "tools/xmdeck/wav.h"
#include "tools/xmwriter/xmwriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// ctest runs the cases of this file as separate processes side by side, so
// every scratch file carries the process number. The files a case names are
// removed when its process ends, whether the case passed or not.
std::string TempPath(const char* name) {
    static struct ScratchFiles {
        std::vector<std::string> paths;
        ~ScratchFiles() {
            for (const std::string& path : paths)
                std::remove(path.c_str());
        }
    } files;
    files.paths.push_back(ScratchPath(name));
    return files.paths.back();
}

std::string ReadText(const std::string& path) {
    return ReadWholeFile(path);
}

// Runs xmdeck with the arguments and extra environment entries; standard
// input is /dev/null, so it never waits for keys. A run that takes longer than
// the limit is killed and reported as timed out.
ChildResult RunXmdeck(const std::vector<std::string>& args,
                      const std::vector<std::string>& environment = {}, int seconds = 30,
                      int signalAfterMs = 0, int signalNumber = SIGTERM) {
    ChildOptions options;
    options.environment = environment;
    options.timeoutSeconds = seconds;
    options.signalAfterMs = signalAfterMs;
    options.signalNumber = signalNumber;
    ChildResult result = RunChild(XMDECK_PATH, args, options);
    EXPECT_TRUE(result.started) << XMDECK_PATH;
    return result;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

XmInstrument SquareInstrument(bool is16Bit, uint8_t loopType) {
    XmSample sample;
    for (int i = 0; i < 64; ++i)
        sample.data.push_back(static_cast<int16_t>((i < 32 ? 90 : -90) * (is16Bit ? 256 : 1)));
    sample.is16Bit = is16Bit;
    sample.loopType = loopType;
    sample.loopStart = 8;
    sample.loopLength = 48;
    return MakeXmInstrument(sample);
}

// Two orders of 8 rows at 1920 frames per row (30 blocks) at BPM 125, a note on every
// row; with backJump, the last row jumps back to order 0 (a song that loops).
std::vector<uint8_t> MakeSong(bool backJump, uint16_t bpm = 125) {
    XmModule module = MakeXmModule(2, 8);
    module.bpm = bpm;
    module.name = "xmdeck test song";
    module.tempo = 2;
    module.orders = {0, 1};
    for (int p = 0; p < 2; ++p) {
        for (uint16_t r = 0; r < 8; ++r) {
            XmCell& cell = XmCellAt(module, p, r, r % 2);
            cell.note = static_cast<uint8_t>(40 + p * 8 + r);
            cell.instrument = 1;
        }
        module.patterns[p].rows = 8;
    }
    if (backJump) {
        XmCellAt(module, 1, 7, 1).effect = 0xB;
        XmCellAt(module, 1, 7, 1).parameter = 0;
    }
    module.instruments.push_back(SquareInstrument(false, 1));
    return WriteXm(module);
}

// The offline entry's blocks of the same module, as 16-bit samples.
std::vector<int16_t> OfflineBlocks(const std::vector<uint8_t>& image, uint32_t flags,
                                   size_t maxBlocks) {
    std::vector<int16_t> samples;
    if (!LoadOfflineModule(image.data(), image.size(), SourceMemory | flags)) return samples;
    int16_t block[2048];
    for (size_t i = 0; i < maxBlocks && RenderNextBlock(block); ++i)
        samples.insert(samples.end(), block, block + 2 * RenderedFrames());
    UnloadOfflineModule();
    return samples;
}

struct Wav {
    bool valid = false;
    uint32_t rate = 0, channels = 0, bits = 0;
    std::vector<int16_t> samples;
};

Wav ReadWavFile(const std::string& path) {
    WavContent content;
    Wav wav;
    if (!ReadWav(path.c_str(), &content) || !content.canonical) return wav;
    wav.valid = true;
    wav.rate = content.framesPerSecond;
    wav.channels = content.channels;
    wav.bits = content.bitsPerSample;
    wav.samples = std::move(content.samples);
    return wav;
}

// --- bad input ----------------------------------------------------------------

TEST(Xmdeck, BadInputGivesOneLineNamingTheFileAndTheReason) {
    std::string empty = TempPath("xmdeck_empty.xm");
    WriteFile(empty, {});
    XmModule noChannels = MakeXmModule(1, 8);
    noChannels.channelField = 0;
    std::string rejected = TempPath("xmdeck_rejected.xm");
    WriteFile(rejected, WriteXm(noChannels));
    std::string good = TempPath("xmdeck_good.xm");
    WriteFile(good, MakeSong(false));
    std::string dir = testing::TempDir();

    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string named, reason;
    };
    const Case cases[] = {
        {{"/no/such/module.xm"}, 1, "/no/such/module.xm", "No such file or directory"},
        {{dir}, 1, dir, "is a directory"},
        {{empty}, 1, empty, "empty file"},
        // Reading one's own memory from its start fails even for root.
        {{"/proc/self/mem"}, 1, "/proc/self/mem", "cannot be read"},
        {{"/dev/zero"}, 1, "/dev/zero", "not a regular file"},
        {{rejected}, 1, rejected, "rejected by the loader"},
        {{"--info", rejected}, 1, rejected, "rejected by the loader"},
        {{"--wav", TempPath("xmdeck_never.wav"), rejected}, 1, rejected, "rejected by the loader"},
        {{"--wav", "/no/such/dir/out.wav", good}, 1, "/no/such/dir/out.wav", "cannot be created"},
        {{"--wav", dir, good}, 1, dir, "cannot be created"},
        {{"--wav", "/dev/full", good},
         1,
         "/dev/full",
         "cannot be written: No space left on device"},
        {{"--frobnicate", good}, 2, "--frobnicate", "unknown option"},
        {{"--wav", TempPath("x.wav"), "--seconds", "soon", good},
         2,
         "soon",
         "not a number of seconds"},
        {{"--wav", TempPath("x.wav"), "--seconds", "0", good}, 2, "'0'", "not a number of seconds"},
        // Lengths that round to no frame at 48 kHz.
        {{"--wav", TempPath("xmdeck_never.wav"), "--seconds", "0.00001", good},
         2,
         "'0.00001'",
         "less than one frame"},
        {{"--wav", TempPath("xmdeck_never.wav"), "--seconds", "0.0000104", good},
         2,
         "'0.0000104'",
         "less than one frame"},
        {{"--seconds", "3", good}, 2, "--seconds", "only goes with --wav"},
        {{"--wav"}, 2, "--wav", "needs the name"},
        {{}, 2, "xmdeck", "no module given"},
        {{good, good}, 2, good, "more than one module"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += a + " ";
        ChildResult r = RunXmdeck(c.args, {"SDL_AUDIODRIVER=dummy"}, 20);
        EXPECT_FALSE(r.timedOut) << shown;
        EXPECT_EQ(r.exitCode, c.exitCode) << shown << "\n" << r.err;
        EXPECT_EQ(r.out, "") << shown;
        ASSERT_FALSE(r.err.empty()) << shown;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << shown << ": not one line:\n" << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << shown << ": " << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << shown << ": " << r.err;
    }
    EXPECT_NE(access(TempPath("xmdeck_never.wav").c_str(), F_OK), 0)
        << "a rejected module must not create the output";
    // A rejected module with a device as the output leaves the device alone.
    ChildResult r = RunXmdeck({"--wav", "/dev/null", rejected});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(access("/dev/null", F_OK), 0);
}

TEST(Xmdeck, HelpDescribesEveryMode) {
    ChildResult r = RunXmdeck({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* word :
         {"--wav", "--seconds", "--info", "--loop", "--demo-quirks", "space", "q quit"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

// --- rendering ----------------------------------------------------------------

TEST(Xmdeck, WavIsBitIdenticalToTheOfflineBlocksAndEndsWhereTheSongDoes) {
    struct Case {
        const char* name;
        bool backJump;
        uint16_t bpm;
        std::vector<std::string> extra;
        size_t frames; // expected length
    };
    // 16 rows of 2 ticks. At BPM 125 a row is 1920 frames, the song 30720
    // (30 blocks); at BPM 130 a tick is 923 frames and the song 29536, which
    // ends inside a block. A song that ends plays its last row out, and one
    // that jumps back ends just before the row it jumps to: not one frame of
    // the row after the end. A set length is exact, and plays on past the
    // song's end.
    // Without --demo-quirks the tool plays the tracker's way.
    const Case cases[] = {
        {"ends", false, 125, {}, 30720},
        {"loops", true, 125, {}, 30720},
        {"ends inside a block", false, 130, {}, 29536},
        {"loops inside a block", true, 130, {}, 29536},
        {"seconds", false, 125, {"--seconds", "1.5"}, 72000},
        {"the shortest length, one frame", false, 125, {"--seconds", "0.0000105"}, 1},
        {"the demo's way", false, 130, {"--demo-quirks"}, 29536},
        {"the demo's way for a set length",
         true,
         125,
         {"--seconds", "1.5", "--demo-quirks"},
         72000},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = MakeSong(c.backJump, c.bpm);
        std::string module = TempPath("xmdeck_song.xm"), out = TempPath("xmdeck_song.wav");
        WriteFile(module, image);
        std::vector<std::string> args = {"--wav", out};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        args.push_back(module);
        ChildResult r = RunXmdeck(args);
        ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
        Wav wav = ReadWavFile(out);
        ASSERT_TRUE(wav.valid) << c.name;
        EXPECT_EQ(wav.rate, 48000u);
        EXPECT_EQ(wav.channels, 2u);
        EXPECT_EQ(wav.bits, 16u);
        EXPECT_EQ(wav.samples.size(), c.frames * 2) << c.name;
        // The song as the player plays it on and on, of which the file is
        // the start.
        bool demoWay = std::find(c.extra.begin(), c.extra.end(), "--demo-quirks") != c.extra.end();
        std::vector<int16_t> reference = OfflineBlocks(image, demoWay ? 0 : TrackerFaithful, 200);
        ASSERT_GE(reference.size(), wav.samples.size()) << c.name;
        EXPECT_TRUE(std::equal(wav.samples.begin(), wav.samples.end(), reference.begin()))
            << c.name;
    }
}

TEST(Xmdeck, WavOfARealModuleIsTheSongPlayedOnceToItsEnd) {
    const char* path = "/usr/share/games/heroes/mod/intro.xm";
    if (access(path, R_OK) != 0) GTEST_SKIP() << path << " is not installed";
    std::string out = TempPath("xmdeck_intro.wav");
    ChildResult r = RunXmdeck({"--wav", out, path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Wav wav = ReadWavFile(out);
    ASSERT_TRUE(wav.valid);
    std::string bytes = ReadText(path);
    std::vector<uint8_t> image(bytes.begin(), bytes.end());
    EXPECT_GT(wav.samples.size(), 48000u * 2 * 10) << "the song is over 20 s long";
    // Exactly the player's song played to its end, which is the start of the
    // song played on and on, and longer than a one-time play in the player
    // (which stops at the last row's first tick) by that last row: well
    // under a second here.
    std::vector<int16_t> toEnd = OfflineBlocks(image, TrackerFaithful | PlayToSongEnd, 100000);
    EXPECT_TRUE(wav.samples == toEnd);
    std::vector<int16_t> reference = OfflineBlocks(image, TrackerFaithful, 100000);
    ASSERT_GE(reference.size(), wav.samples.size());
    EXPECT_TRUE(std::equal(wav.samples.begin(), wav.samples.end(), reference.begin()));
    size_t once = OfflineBlocks(image, TrackerFaithful | PlayOnce, 100000).size();
    EXPECT_GT(wav.samples.size(), once);
    EXPECT_LE(wav.samples.size(), once + 2 * 48000);
    std::remove(out.c_str());
}

// --- the output file ------------------------------------------------------------

// A folder of its own for a case that must see every file a run leaves.
struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        std::string pattern = ScratchPath("xmdeck_folder_XXXXXX");
        path = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~ScratchFolder() {
        for (const std::string& name : Names())
            std::remove((path + "/" + name).c_str());
        rmdir(path.c_str());
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        if (DIR* dir = opendir(path.c_str())) {
            while (dirent* entry = readdir(dir))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    names.push_back(entry->d_name);
            closedir(dir);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST(Xmdeck, RefusesToWriteTheWavOverItsOwnModuleHoweverItIsNamed) {
    ScratchFolder folder;
    ASSERT_FALSE(folder.path.empty());
    std::vector<uint8_t> image = MakeSong(false);
    std::string module = folder / "song.xm";
    WriteFile(module, image);
    ASSERT_EQ(link(module.c_str(), (folder / "hard.xm").c_str()), 0);
    ASSERT_EQ(symlink(module.c_str(), (folder / "soft.wav").c_str()), 0);
    ASSERT_EQ(symlink(folder.path.c_str(), (folder / "here").c_str()), 0);
    struct Case {
        std::string out, in;
    };
    const Case cases[] = {
        {module, module},
        {folder / "./song.xm", module},
        {folder / "hard.xm", module},
        {folder / "soft.wav", module},
        {module, folder / "soft.wav"},
        {folder / "here/song.xm", module},
    };
    for (const Case& c : cases) {
        ChildResult r = RunXmdeck({"--wav", c.out, c.in});
        EXPECT_EQ(r.exitCode, 2) << c.out << " from " << c.in << "\n" << r.err;
        ASSERT_FALSE(r.err.empty()) << c.out;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "not one line:\n" << r.err;
        EXPECT_NE(r.err.find(c.out), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("is the module"), std::string::npos) << r.err;
        std::string now = ReadText(module);
        EXPECT_TRUE(std::vector<uint8_t>(now.begin(), now.end()) == image)
            << "the module was overwritten through " << c.out;
    }
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"hard.xm", "here", "soft.wav", "song.xm"}));
    // Another file is no reason to refuse.
    ChildResult r = RunXmdeck({"--wav", folder / "other.wav", module});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// xmdeck under a limit on the size of the files it writes, in KiB: a full
// disk as the process sees it (writes past the limit fail with EFBIG).
ChildResult RunXmdeckWithFileLimit(const std::vector<std::string>& args, int kilobytes) {
    std::vector<std::string> shellArgs = {
        "-c", "trap '' XFSZ; ulimit -f " + std::to_string(kilobytes) + "; exec \"$0\" \"$@\"",
        XMDECK_PATH};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    return RunChild("/bin/bash", shellArgs, ChildOptions{});
}

TEST(Xmdeck, AWavGetsItsNameOnlyWhenWholeAndAFailedOneLeavesNothing) {
    ScratchFolder folder;
    ASSERT_FALSE(folder.path.empty());
    std::vector<uint8_t> image = MakeSong(true);
    std::string module = folder / "song.xm";
    WriteFile(module, image);
    std::string out = folder / "out.wav";

    // The disk fills up five seconds in: nothing is left, not even a file
    // whose header claims no data.
    ChildResult full = RunXmdeckWithFileLimit({"--wav", out, "--seconds", "60", module}, 1024);
    EXPECT_EQ(full.exitCode, 1) << full.err;
    EXPECT_EQ(full.err.find('\n'), full.err.size() - 1) << "not one line:\n" << full.err;
    EXPECT_NE(full.err.find(out + ": cannot be written"), std::string::npos) << full.err;
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"song.xm"});

    // A file of that name already there stays as it was when the render
    // fails, and is replaced by the whole render when it succeeds, keeping
    // its permissions.
    WriteFile(out, {'k', 'e', 'e', 'p'});
    ASSERT_EQ(chmod(out.c_str(), 0640), 0);
    full = RunXmdeckWithFileLimit({"--wav", out, "--seconds", "60", module}, 1024);
    EXPECT_EQ(full.exitCode, 1) << full.err;
    EXPECT_TRUE(ReadText(out) == "keep") << "the file there was changed";
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"out.wav", "song.xm"}));
    ChildResult done = RunXmdeck({"--wav", out, "--seconds", "1", module});
    EXPECT_EQ(done.exitCode, 0) << done.err;
    EXPECT_EQ(ReadWavFile(out).samples.size(), 2u * 48000);
    struct stat status;
    ASSERT_EQ(stat(out.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"out.wav", "song.xm"}));

    // An output name that is a symbolic link is written through, and stays a link.
    std::string target = folder / "target.wav", link = folder / "link.wav";
    WriteFile(target, {'o', 'l', 'd'});
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    done = RunXmdeck({"--wav", link, "--seconds", "0.5", module});
    EXPECT_EQ(done.exitCode, 0) << done.err;
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(ReadWavFile(target).samples.size(), 2u * 24000);
    EXPECT_EQ(folder.Names(),
              (std::vector<std::string>{"link.wav", "out.wav", "song.xm", "target.wav"}));
}

TEST(Xmdeck, ASignalEndsARenderWithAWholeWavOfWhatWasRendered) {
    ScratchFolder folder;
    ASSERT_FALSE(folder.path.empty());
    std::vector<uint8_t> image = MakeSong(true);
    std::string module = folder / "song.xm", out = folder / "out.wav";
    WriteFile(module, image);
    for (int signalNumber : {SIGINT, SIGTERM}) {
        ChildResult r =
            RunXmdeck({"--wav", out, "--seconds", "3000", module}, {}, 60, 300, signalNumber);
        EXPECT_EQ(r.exitCode, 128 + signalNumber) << r.err;
        EXPECT_EQ(r.err, "");
        Wav wav = ReadWavFile(out);
        ASSERT_TRUE(wav.valid) << "signal " << signalNumber;
        EXPECT_GT(wav.samples.size(), 0u);
        EXPECT_LT(wav.samples.size(), 2u * 48000 * 3000);
        // What was rendered is the start of the song played on and on.
        std::vector<int16_t> reference = OfflineBlocks(image, TrackerFaithful, 200);
        size_t compared = std::min(reference.size(), wav.samples.size());
        EXPECT_TRUE(
            std::equal(reference.begin(), reference.begin() + compared, wav.samples.begin()));
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"out.wav", "song.xm"}));
        std::remove(out.c_str());
    }
}

// --- info ---------------------------------------------------------------------

TEST(Xmdeck, InfoListsHeaderOrdersPatternsInstrumentsAndSamples) {
    XmModule module = MakeXmModule(3, 16);
    module.name = "info test";
    module.tempo = 5;
    module.bpm = 140;
    module.restartPosition = 1;
    module.orders = {0, 1, 0, 3}; // pattern 3 is not in the file
    XmCellAt(module, 1, 0, 0).note = 49;
    XmCellAt(module, 1, 3, 1) = {0, 0, 0, 0xE, 0x93};
    XmCellAt(module, 1, 4, 2) = {0, 0, 0, 0xC, 0x20};
    XmCellAt(module, 0, 5, 0) = {0, 0, 0, 0xE, 0xD1};
    XmCellAt(module, 0, 6, 0) = {0, 0, 0, 0x0, 0x00};  // no effect: an arpeggio needs a parameter
    XmCellAt(module, 0, 7, 0) = {0, 0, 0, 0x16, 0x01}; // a number the player ignores
    module.patterns[1].rows = 32;
    XmInstrument two = SquareInstrument(true, 1);
    two.samples.push_back(SquareInstrument(false, 2).samples[0]);
    module.instruments = {two, XmInstrument{}, SquareInstrument(false, 0)};
    std::string path = TempPath("xmdeck_info.xm");
    WriteFile(path, WriteXm(module));
    ChildResult r = RunXmdeck({"--info", path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const char* expected[] = {
        "title: info test\n",
        "channels: 3\n",
        "song length: 4 orders, restart at 1\n",
        "tempo: speed 5, bpm 140\n",
        "orders: 0 1 0 3\n",
        "patterns: 2 in the file, 4 used\n",
        "  pattern 0: 16 rows\n",
        "  pattern 1: 32 rows\n",
        "  pattern 3: 64 rows (missing from the file)\n",
        "effects used: C set volume, E extended (E9 ED), M (ignored)\n",
        "instruments: 3 (1 without samples, not listed)\n",
        "  instrument 1: 2 samples",
        "    sample 0: 64 samples, 16-bit, loop forward from 8 length 48",
        "    sample 1: 64 samples, 8-bit, loop ping-pong from 8 length 48",
        "  instrument 3: 1 sample",
        "    sample 0: 64 samples, 8-bit, loop none,",
    };
    for (const char* line : expected)
        EXPECT_NE(r.out.find(line), std::string::npos) << "missing: " << line << "\n" << r.out;
    EXPECT_EQ(r.out.find("instrument 2:"), std::string::npos);
}

// --- playing ------------------------------------------------------------------

TEST(Xmdeck, PlayingEndsAtTheSongsEndAndALoopEndsOnASignal) {
    std::string module = TempPath("xmdeck_play.xm");
    WriteFile(module, MakeSong(false)); // 0.64 s
    auto start = std::chrono::steady_clock::now();
    ChildResult once = RunXmdeck({module}, {"SDL_AUDIODRIVER=dummy"}, 20);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(once.timedOut);
    EXPECT_EQ(once.exitCode, 0) << once.err;
    EXPECT_EQ(once.err, "");
    // It plays in real time, minus the buffer that a one-time song drops.
    EXPECT_GE(took, std::chrono::milliseconds(200));

    ChildResult looped =
        RunXmdeck({"--loop", module}, {"SDL_AUDIODRIVER=dummy"}, 20, 1500, SIGTERM);
    EXPECT_FALSE(looped.timedOut) << "--loop must play until told to stop, then stop";
    EXPECT_EQ(looped.exitCode, 128 + SIGTERM);

    // Without any audio driver the silent device plays in real time too.
    ChildResult silent = RunXmdeck({module}, {"SDL_AUDIODRIVER=no-such-driver"}, 20);
    EXPECT_EQ(silent.exitCode, 0) << silent.err;
}

// --- keys on a terminal ----------------------------------------------------

// xmdeck on a pseudo-terminal: keys go in through the master side, the status
// line comes out of it. finish is what ends the run: a key sequence, or a
// signal when it starts with "SIG".
struct TerminalRun {
    std::string output;
    int exitCode = -1;
    bool timedOut = false;
    bool restored = false; // the terminal is back in line mode with echo
};

TerminalRun RunOnTerminal(const std::string& module,
                          const std::vector<std::pair<int, std::string>>& keys, int signalAtMs = 0,
                          int signalNumber = SIGTERM) {
    TerminalRun run;
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return run;
    std::string slavePath = ptsname(master);
    int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    termios before;
    tcgetattr(slave, &before);
    fcntl(master, F_SETFL, O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, slavePath.c_str(), O_RDWR, 0);
    posix_spawn_file_actions_addopen(&actions, 1, slavePath.c_str(), O_RDWR, 0);
    std::string program = XMDECK_PATH;
    std::vector<char*> argv = {program.data(), const_cast<char*>(module.c_str()), nullptr};
    std::vector<std::string> envStrings = {"SDL_AUDIODRIVER=dummy"};
    std::vector<char*> envp = ChildEnvironment(envStrings);
    pid_t pid;
    if (posix_spawn(&pid, XMDECK_PATH, &actions, nullptr, argv.data(), envp.data()) != 0)
        return run;
    posix_spawn_file_actions_destroy(&actions);

    auto start = std::chrono::steady_clock::now();
    size_t nextKey = 0;
    bool signalled = false;
    int status = 0;
    char buffer[4096];
    for (;;) {
        ssize_t n;
        while ((n = read(master, buffer, sizeof buffer)) > 0)
            run.output.append(buffer, n);
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - start)
                                      .count());
        if (nextKey < keys.size() && ms >= keys[nextKey].first) {
            (void)!write(master, keys[nextKey].second.data(), keys[nextKey].second.size());
            ++nextKey;
        }
        if (signalAtMs && !signalled && ms >= signalAtMs) {
            kill(pid, signalNumber);
            signalled = true;
        }
        if (ms > 20000) {
            run.timedOut = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    termios after;
    tcgetattr(slave, &after);
    run.restored = (after.c_lflag & (ICANON | ECHO)) == (before.c_lflag & (ICANON | ECHO)) &&
                   (before.c_lflag & ICANON) && after.c_cc[VMIN] == before.c_cc[VMIN];
    close(slave);
    close(master);
    return run;
}

TEST(Xmdeck, KeysActAndTheTerminalIsRestoredOnEveryWayOut) {
    // Four orders of 64 rows at 5760 frames per row, 7.68 s each, so order 1
    // is only heard this soon after a jump; and a short song of 1.3 s.
    auto song = [](uint16_t rows, uint16_t speed) {
        XmModule module = MakeXmModule(1, rows);
        module.name = "keys";
        module.tempo = speed;
        module.orders = {0, 0, 0, 0};
        for (uint16_t r = 0; r < rows; ++r) {
            XmCellAt(module, 0, r, 0).note = 49;
            XmCellAt(module, 0, r, 0).instrument = 1;
        }
        module.instruments.push_back(SquareInstrument(false, 1));
        return WriteXm(module);
    };
    std::string path = TempPath("xmdeck_keys.xm"), shortPath = TempPath("xmdeck_keys_short.xm");
    WriteFile(path, song(64, 6));
    WriteFile(shortPath, song(8, 2));

    // q quits at once, after a pause, a volume step down and a jump.
    TerminalRun quit =
        RunOnTerminal(path, {{200, " "}, {300, " "}, {350, "-"}, {400, "\x1b[C"}, {1800, "q"}});
    EXPECT_FALSE(quit.timedOut);
    EXPECT_EQ(quit.exitCode, 0);
    EXPECT_TRUE(quit.restored) << "q left the terminal raw";
    EXPECT_NE(quit.output.find("keys"), std::string::npos) << quit.output;
    EXPECT_NE(quit.output.find("paused"), std::string::npos) << "space did not pause";
    EXPECT_NE(quit.output.find("vol 24"), std::string::npos) << "- did not lower the volume";
    EXPECT_NE(quit.output.find("order   1/4"), std::string::npos) << "the right key did not jump";

    // Signals: the terminal comes back, and the exit status tells which.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        TerminalRun signalled = RunOnTerminal(shortPath, {}, 300, sig);
        EXPECT_FALSE(signalled.timedOut);
        EXPECT_EQ(signalled.exitCode, 128 + sig) << "signal " << sig;
        EXPECT_TRUE(signalled.restored) << "signal " << sig << " left the terminal raw";
    }

    // The song's end.
    TerminalRun ended = RunOnTerminal(shortPath, {});
    EXPECT_FALSE(ended.timedOut);
    EXPECT_EQ(ended.exitCode, 0);
    EXPECT_TRUE(ended.restored);
}

} // namespace
