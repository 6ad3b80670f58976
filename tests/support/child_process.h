#pragma once
// Running a program as a child process from a test: its arguments, extra
// environment entries, standard input from a file, standard output and
// error caught, a time limit, and optionally a signal sent to it partway.
#include <csignal>
#include <string>
#include <vector>

struct ChildOptions {
    std::vector<std::string> environment; // NAME=value entries put before the test's own
    std::string input = "/dev/null";      // standard input, so the child never waits for keys
    int timeoutSeconds = 30;              // killed and reported as timed out after this
    int signalAfterMs = 0;                // 0: no signal
    int signalNumber = SIGTERM;
};

struct ChildResult {
    bool started = false;
    int exitCode = -1; // the exit status, or 128 + the signal that ended it
    bool timedOut = false;
    std::string out, err;
};

// Runs program (a path; argument 0 is the program itself) with args.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const ChildOptions& options = {});

// The environment for a child: the extra entries first (they win), then the
// test's own. The pointers stay valid while entries lives.
std::vector<char*> ChildEnvironment(std::vector<std::string>& entries);

// The whole content of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// A scratch file name in the test folder that carries the process number, so
// that test cases run side by side never share one.
std::string ScratchPath(const std::string& name);
