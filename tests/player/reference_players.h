// Two established players of the format, Debian's openmpt123 and xmp, run as
// black boxes to render a module for comparison: 48 kHz, 16-bit stereo,
// linear interpolation, no dither.
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/child_process.h"
#include "tools/xmdeck/wav.h"

inline const char* const OpenMpt = "/usr/bin/openmpt123";
inline const char* const Xmp = "/usr/bin/xmp";

inline bool ReferenceInstalled(const char* player) {
    return access(player, X_OK) == 0;
}

// The player's rendering of the module file; empty when it failed.
inline std::vector<int16_t> RenderWithReference(const char* player, const std::string& module) {
    static int renders = 0;
    std::string wav = ScratchPath("reference_" + std::to_string(++renders) + ".wav");
    std::vector<std::string> args;
    if (std::string(player) == OpenMpt) {
        args = {"--batch",  "-q", "--no-float", "--samplerate", "48000", "--filter", "2",
                "--dither", "0",  "--force",    "--output",     wav,     module};
    } else {
        args = {"-q", "-f", "48000", "-i", "linear", "-o", wav, module};
    }
    ChildResult r = RunChild(player, args, ChildOptions{{}, "/dev/null", 120});
    WavContent content;
    bool ok = r.exitCode == 0 && ReadWav(wav.c_str(), &content) && content.channels == 2 &&
              content.framesPerSecond == 48000;
    std::remove(wav.c_str());
    return ok ? content.samples : std::vector<int16_t>{};
}
