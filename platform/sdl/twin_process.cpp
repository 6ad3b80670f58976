// The copy is a fork of the program, made before the program has threads, so
// that the copy starts from a plain single-threaded process and makes its own
// display connection, context and threads. It waits on a pipe: one byte
// starts its work; the pipe closing without one (the program ended it, or
// ended) lets it exit.
#include "platform/twin_process.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace {

pid_t Twin = -1;    // the copy, until it has been waited for
int StartPipe = -1; // the program's end of the pipe the copy waits on; closed once started

// Standard input, output and error go to /dev/null.
void SilenceStandardFiles() {
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing < 0) return;
    for (int fd = 0; fd <= 2; ++fd)
        dup2(nothing, fd);
    if (nothing > 2) close(nothing);
}

// The lowest priority there is: Linux runs an idle-class process only on a
// processor that nothing else wants; elsewhere the lowest nice level.
void TakeOnlyIdleTime() {
#if defined(SCHED_IDLE)
    sched_param none = {};
    if (sched_setscheduler(0, SCHED_IDLE, &none) == 0) return;
#endif
    setpriority(PRIO_PROCESS, 0, 19);
}

[[noreturn]] void BeTheTwin(int startEnd, pid_t program, void (*work)()) {
#if defined(__linux__)
    // Killed with the program however the program ends; if it has ended
    // already, before this took effect, the copy is another's child now.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    if (getppid() != program) _exit(0);
    SilenceStandardFiles();
    char byte = 0;
    ssize_t got;
    do {
        got = read(startEnd, &byte, 1);
    } while (got < 0 && errno == EINTR);
    close(startEnd);
    if (got != 1) _exit(0);
    TakeOnlyIdleTime();
    work();
    _exit(0);
}

} // namespace

bool PrepareTwinProcess(void (*work)()) {
    if (Twin > 0 || !work) return false;
    int start[2];
    // Close-on-exec: a program started later must not keep the copy waiting.
    if (pipe2(start, O_CLOEXEC) != 0) return false;
    const pid_t program = getpid();
    const pid_t child = fork();
    if (child < 0) {
        close(start[0]);
        close(start[1]);
        return false;
    }
    if (child == 0) {
        close(start[1]);
        BeTheTwin(start[0], program, work);
    }
    close(start[0]);
    Twin = child;
    StartPipe = start[1];
    return true;
}

bool StartTwinProcess() {
    if (Twin <= 0 || StartPipe < 0) return false;
    const char go = 1;
    ssize_t put;
    do {
        put = write(StartPipe, &go, 1);
    } while (put < 0 && errno == EINTR);
    close(StartPipe);
    StartPipe = -1;
    return put == 1;
}

void EndTwinProcess() {
    if (Twin <= 0) return;
    if (StartPipe >= 0) {
        // Never started: the pipe closing without a byte lets it exit.
        close(StartPipe);
        StartPipe = -1;
    } else {
        kill(Twin, SIGKILL);
    }
    int status = 0;
    while (waitpid(Twin, &status, 0) < 0 && errno == EINTR) {
    }
    Twin = -1;
}
