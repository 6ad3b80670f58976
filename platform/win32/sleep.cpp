#include "platform/sleep.h"

#include <windows.h>

// Sleep(0) gives the rest of the time slice to another ready thread.
void SleepMilliseconds(uint32_t milliseconds) {
    Sleep(milliseconds);
}
