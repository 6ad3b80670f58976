// Windows makes a new process from a program file, not a copy of a running
// one: there is none to make.
#include "platform/twin_process.h"

bool PrepareTwinProcess(void (*)()) {
    return false;
}

bool StartTwinProcess() {
    return false;
}

void EndTwinProcess() {}
