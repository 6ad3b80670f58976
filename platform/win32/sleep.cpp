// The system's sleep: the kernel's Sleep (common/sleep.cpp dispatches to it).
#include "platform/sleep.h"

#include <windows.h>

// Sleep(0) gives the rest of the time slice to another ready thread.
void SystemSleepMilliseconds(uint32_t milliseconds) {
    Sleep(milliseconds);
}
