// A browser page is one process: there is no copy of it to make.
#include "platform/twin_process.h"

bool PrepareTwinProcess(void (*)()) {
    return false;
}

bool StartTwinProcess() {
    return false;
}

void EndTwinProcess() {}
