#pragma once
// An X display for tests that need one (windows, clipboard, the demo itself).
#include <string>

// True when $DISPLAY names a display that accepts connections. Otherwise
// starts a private Xvfb (1280 x 1024, 24 bits) for the rest of the test
// process, points $DISPLAY at it, and stops it when the process exits.
// On failure returns false with the reason in *why.
bool EnsureXDisplay(std::string* why);

// Runs a shell command and returns its standard output (exit status in
// *status when given).
std::string RunCommand(const std::string& command, int* status = nullptr);
