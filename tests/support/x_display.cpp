/*
 * Gives the process one X server of its own, and separately runs shell commands for their output.
 * EnsureXDisplay forks Xvfb, reads the display number it reports through a pipe, points $DISPLAY
 * at it and tests it with a real connection; if that fails, it tries whatever $DISPLAY then names.
 * PrivateServer holds the child's process id, and a value above 0 makes later calls return at
 * once.
 */
#include "tests/support/x_display.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t PrivateServer = 0;

// Runs on a failed start and again at exit; zeroing the id makes the second run do nothing.
void StopPrivateServer() {
    if (PrivateServer > 0) {
        kill(PrivateServer, SIGTERM);
        waitpid(PrivateServer, nullptr, 0);
        PrivateServer = 0;
    }
}

bool DisplayAnswers() {
    if (!std::getenv("DISPLAY")) return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

bool StartPrivateServer(std::string* why) {
    int numberPipe[2];
    if (pipe(numberPipe) != 0) {
        *why = "pipe failed";
        return false;
    }
    pid_t server = fork();
    if (server == 0) {
        close(numberPipe[0]);
        std::string fd = std::to_string(numberPipe[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        // Reached only if the exec fails; _exit skips the atexit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // With the parent's write end closed, a child that dies early gives end of file at once
    // instead of a ten-second wait.
    close(numberPipe[1]);
    if (server < 0) {
        close(numberPipe[0]);
        *why = "fork failed";
        return false;
    }
    PrivateServer = server;
    std::atexit(StopPrivateServer);
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    pollfd wait = {numberPipe[0], POLLIN, 0};
    char c;
    while (poll(&wait, 1, 10000) == 1 && read(numberPipe[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(numberPipe[0]);
    if (number.empty()) {
        *why = "Xvfb did not start (is it installed?)";
        StopPrivateServer();
        return false;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    if (!DisplayAnswers()) {
        *why = "Xvfb started on :" + number + " but does not answer";
        StopPrivateServer();
        return false;
    }
    return true;
}

} // namespace

bool EnsureXDisplay(std::string* why) {
    if (PrivateServer > 0) return true;
    if (StartPrivateServer(why)) return true;
    return DisplayAnswers();
}

std::string RunCommand(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status) *status = -1;
        return output;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    int result = pclose(pipe);
    // A command ended by a signal has no exit code and yields -1.
    if (status) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}
