// Real modules: every .xm file of Debian's heroes-sound-tracks, solarwolf and
// vodovod packages, rendered from start to end through the offline entry
// (played once; a song that loops forever is stopped after a bound). Each
// must load, end or reach the bound without a sanitizer report, keep its
// published position inside the song, and not be silent.
//
// Set ALEFEST_CORPUS_WAV to a folder to also get each rendering as a WAV
// file there, to listen to or to measure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "player/interface.h"
#include "player/offline.h"
#include "player/playback.h"
#include "reference_players.h"
#include "sound_measure.h"
#include "tests/support/child_process.h"
#include "tools/xmdeck/wav.h"

namespace {

// Twelve minutes of audio: longer than any of these songs played once.
constexpr uint32_t BlockBound = 12 * 60 * 48000 / 1024;

std::vector<std::string> CorpusFiles() {
    std::vector<std::string> files;
    ChildResult list =
        RunChild("/usr/bin/dpkg", {"-L", "heroes-sound-tracks", "solarwolf", "vodovod"});
    size_t start = 0;
    while (start < list.out.size()) {
        size_t end = list.out.find('\n', start);
        if (end == std::string::npos) end = list.out.size();
        std::string path = list.out.substr(start, end - start);
        start = end + 1;
        if (path.size() > 3 && path.compare(path.size() - 3, 3, ".xm") == 0 &&
            std::filesystem::is_regular_file(path))
            files.push_back(path);
    }
    return files;
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
    std::string name = std::filesystem::path(info.param).parent_path().filename().string() + "_" +
                       std::filesystem::path(info.param).stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class RealModule : public testing::TestWithParam<std::string> {};

TEST_P(RealModule, PlaysToItsEndAudiblyAndSafely) {
    const std::string& path = GetParam();
    ASSERT_TRUE(LoadOfflineModule(path.c_str(), 0, SourceFile | PlayOnce)) << path;
    const uint32_t songLength = DefaultPlayer.song.songLength;
    const char* wavFolder = std::getenv("ALEFEST_CORPUS_WAV");
    std::vector<int16_t> kept;

    int16_t block[1024 * 2];
    uint32_t blocks = 0;
    int peak = 0;
    double energy = 0;
    bool ended = false;
    while (blocks < BlockBound) {
        if (!RenderNextBlock(block)) {
            ended = true;
            break;
        }
        blocks++;
        uint32_t position = RenderedPosition();
        ASSERT_LT(position >> 16, songLength) << "block " << blocks;
        for (int16_t s : block) {
            peak = std::max(peak, std::abs(int(s)));
            energy += double(s) * s;
        }
        if (wavFolder) kept.insert(kept.end(), block, block + 2048);
    }
    UnloadOfflineModule();

    double seconds = blocks * 1024.0 / 48000;
    double rms = blocks ? std::sqrt(energy / (blocks * 2048.0)) : 0;
    std::printf("%s: %.1f s%s, peak %d, rms %.0f\n", path.c_str(), seconds,
                ended ? "" : " (stopped at the bound)", peak, rms);
    EXPECT_GT(blocks, 16u) << path;
    EXPECT_GT(peak, 1000) << path << " is silent";
    EXPECT_GT(rms, 100.0) << path << " is all but silent";
    if (wavFolder)
        WriteWavFile(
            (std::string(wavFolder) + "/" + std::filesystem::path(path).stem().string() + ".wav")
                .c_str(),
            kept.data(), kept.size() / 2, 48000, 2);
}

// The whole song as the player plays it to its end.
std::vector<int16_t> RenderToEnd(const std::string& path, uint32_t way) {
    std::vector<int16_t> samples;
    if (!LoadOfflineModule(path.c_str(), 0, SourceFile | PlayToSongEnd | way)) return samples;
    int16_t block[1024 * 2];
    for (uint32_t b = 0; b < BlockBound && RenderNextBlock(block); ++b)
        samples.insert(samples.end(), block, block + 2 * RenderedFrames());
    UnloadOfflineModule();
    return samples;
}

// The tracker's way against an established player, Debian's openmpt123, run
// as a black box: the loudness envelopes (the level of every 20 ms, relative
// to the loudest, floored at -60 dB) must correlate. The two established
// players agree with each other to 0.89 at worst on this corpus (heroes02,
// where they part on an effect; 0.90 for heroes06), and otherwise to 0.96
// and better; the very same render three ticks (60 ms) late already falls
// to between 0.29 and 0.87. So the bar is 0.88, and when xmp is installed
// too, the tracker's way must also be as close to openmpt123 as xmp is,
// within 0.01.
TEST_P(RealModule, TheTrackersWaySoundsLikeAnEstablishedPlayer) {
    if (!ReferenceInstalled(OpenMpt)) GTEST_SKIP() << "openmpt123 is not installed";
    const std::string& path = GetParam();
    std::vector<double> reference = RelativeLevels(RenderWithReference(OpenMpt, path));
    ASSERT_GT(reference.size(), 50u) << path;
    std::vector<double> tracker = RelativeLevels(RenderToEnd(path, TrackerFaithful));
    std::vector<double> demo = RelativeLevels(RenderToEnd(path, 0));
    double trackerCorrelation = Correlation(tracker, reference);
    double demoCorrelation = Correlation(demo, reference);
    double xmpCorrelation = -1;
    if (ReferenceInstalled(Xmp))
        xmpCorrelation = Correlation(RelativeLevels(RenderWithReference(Xmp, path)), reference);
    std::printf("%s: loudness against openmpt123: tracker's way %.4f, demo's way %.4f, xmp %.4f\n",
                path.c_str(), trackerCorrelation, demoCorrelation, xmpCorrelation);
    // The song is as long as the reference's, which renders 0.1 s past the end.
    EXPECT_NEAR(double(tracker.size()), double(reference.size()) - 5, 2) << path;
    EXPECT_GE(trackerCorrelation, 0.88) << path;
    if (xmpCorrelation >= 0) {
        EXPECT_GE(trackerCorrelation, xmpCorrelation - 0.01) << path;
    }
}

const std::vector<std::string> Files = CorpusFiles();

INSTANTIATE_TEST_SUITE_P(Debian, RealModule, testing::ValuesIn(Files), TestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RealModule);

TEST(RealModules, AreInstalled) {
    if (Files.empty())
        GTEST_SKIP() << "no real modules found: install Debian's heroes-sound-tracks, solarwolf "
                        "and vodovod packages";
    EXPECT_GE(Files.size(), 3u);
}

} // namespace
