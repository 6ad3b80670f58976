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
#include "tests/support/child_process.h"
#include "tools/xmplay/wav.h"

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
    const uint32_t songLength = Song.songLength;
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
