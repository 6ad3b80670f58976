// The parts of the shared-context service that need no rendering context:
// the processor count that sizes the helper threads, and the trim of the C
// heap after them.
#include "platform/shared_context.h"

#if defined(__linux__)
#include <sched.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <thread>

void ReleaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

int CountUsableProcessors() {
#if defined(__linux__)
    // The affinity mask is what taskset and a container's share narrow.
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
        int count = CPU_COUNT(&allowed);
        if (count > 0) return count;
    }
#endif
    int count = static_cast<int>(std::thread::hardware_concurrency());
    return count > 0 ? count : 1;
}
