/*
 * Runs a program to its end for a test and gathers what it wrote and how it ended. RunChild points
 * the child's output and errors at two scratch files, so a child that writes a lot never stalls on
 * a full pipe while the parent only polls. The files are read back once the child has been reaped,
 * then removed.
 */
#include "tests/support/child_process.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

std::string ScratchPath(const std::string& name) {
    const char* dir = std::getenv("TEST_TMPDIR");
    // A variable that is set but empty counts as unset, which also keeps back() below off an empty
    // string.
    std::string folder = dir && *dir ? dir : "/tmp";
    if (folder.back() != '/') folder += '/';
    return folder + std::to_string(getpid()) + "_" + name;
}

std::string ReadWholeFile(const std::string& path) {
    std::string text;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return text;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, n);
    std::fclose(file);
    return text;
}

std::vector<char*> ChildEnvironment(std::vector<std::string>& entries) {
    for (char** e = environ; *e; ++e)
        entries.push_back(*e);
    std::vector<char*> envp;
    // Pointers are taken in a second pass because push_back may reallocate entries and move the
    // strings.
    for (std::string& e : entries)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    return envp;
}

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const ChildOptions& options) {
    // ScratchPath tells processes apart, and this counter tells runs within one process apart: the
    // second run of process 41 writes to 41_child_out_2.
    static int runs = 0;
    std::string tag = std::to_string(++runs);
    std::string outPath = ScratchPath("child_out_" + tag),
                errPath = ScratchPath("child_err_" + tag);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, options.input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<std::string> argStrings = {program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries = options.environment;
    std::vector<char*> envp = ChildEnvironment(entries);

    ChildResult result;
    pid_t pid;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return result;
    result.started = true;
    auto start = std::chrono::steady_clock::now();
    bool signalled = false;
    int status = 0;
    for (;;) {
        // With WNOHANG the call returns 0 while the child still runs, so the loop goes on to the
        // time checks.
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        auto elapsed = std::chrono::steady_clock::now() - start;
        if (options.signalAfterMs && !signalled &&
            elapsed > std::chrono::milliseconds(options.signalAfterMs)) {
            // Sent once; the loop then keeps waiting, so the child can end in its own way within
            // the same time limit.
            kill(pid, options.signalNumber);
            signalled = true;
        }
        if (elapsed > std::chrono::seconds(options.timeoutSeconds)) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            // A blocking wait is enough after SIGKILL; it reaps the child and fills status, so the
            // exit code becomes 128 + 9 = 137.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadWholeFile(outPath);
    result.err = ReadWholeFile(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return result;
}
