#pragma once
// An X display for tests that need one (windows, clipboard, the demo itself).
#include <string>

// Gives the test process an X display of its own: a private Xvfb (1280 x
// 1024, 24 bits, no window manager) started on first use, $DISPLAY pointed at
// it, stopped when the process exits. So tests never touch the desktop they
// were started from (its screen, its clipboard), nor each other's. Only when
// Xvfb cannot be started does it fall back to a $DISPLAY that answers.
// On failure returns false with the reason in *why.
bool EnsureXDisplay(std::string* why);

// Runs a shell command and returns its standard output (exit status in
// *status when given).
std::string RunCommand(const std::string& command, int* status = nullptr);
