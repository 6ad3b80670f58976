// Esc during the console, end to end: the real demo on an X display with
// SDL's disk audio driver, which only creates its file once the sound device
// is opened, that is, once the console has handed over to the music.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/gl_test_context.h"
#include "tests/support/x_display.h"

namespace {

// Starts the demo, waits for its window, lets the console run for `seconds`,
// presses Esc and waits for the end. Returns what the shell printed: the
// demo's exit status.
std::string RunDemoAndPressEscape(const std::string& audioFile, double seconds, double* elapsed) {
    // The timeout ends a demo that ignores Esc long before the show would.
    // Other tests open windows of the same title: the demo's is found by its
    // process, the child of the timeout.
    const std::string command =
        std::string("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='") + audioFile + "' timeout 40 '" +
        ALEFEST_PATH +
        "' >/dev/null 2>&1 & pid=$!; "
        "for i in $(seq 200); do demo=$(pgrep -P $pid | head -n 1); [ -n \"$demo\" ] && "
        "xdotool search --all --pid $demo --name '^Alefest01$' >/dev/null 2>&1 "
        "&& break; sleep 0.05; done; sleep " +
        std::to_string(seconds) +
        "; xdotool search --all --pid $demo --name '^Alefest01$' windowfocus --sync key Escape "
        ">/dev/null 2>&1; wait $pid; echo $?";
    const auto start = std::chrono::steady_clock::now();
    std::string output = RunCommand(command);
    *elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
        output.pop_back();
    return output;
}

TEST(ConsoleEscape, EscDuringTheConsoleEndsTheRunBeforeAnyMusic) {
    std::string why;
    ASSERT_TRUE(EnsureXDisplay(&why)) << why;
    const std::string audioFile = TestOutputPath("console-escape-audio.raw");
    std::filesystem::remove(audioFile);

    // Three seconds in, the console is still typing its first command; the
    // whole console lasts about 17.5 seconds.
    double elapsed = 0;
    EXPECT_EQ(RunDemoAndPressEscape(audioFile, 3.0, &elapsed), "0");
    EXPECT_LT(elapsed, 15.0) << "the demo did not end on Esc";
    EXPECT_FALSE(std::filesystem::exists(audioFile))
        << "the sound device was opened during the console";
}

} // namespace
