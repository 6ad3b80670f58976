// Threads on Win32: CreateThread, the time-critical priority class of the
// thread scheduler, and a wait on the thread's handle.
#include "platform/thread.h"

#include <windows.h>

#include <new>

struct ThreadHandle {
    HANDLE thread;
    ThreadRoutine routine;
    void* argument;
};

namespace {

DWORD WINAPI RunThread(LPVOID handle) {
    ThreadHandle* self = static_cast<ThreadHandle*>(handle);
    self->routine(self->argument);
    return 0;
}

} // namespace

ThreadHandle* StartThread(ThreadRoutine routine, void* argument) {
    if (!routine) return nullptr;
    ThreadHandle* handle = new (std::nothrow) ThreadHandle();
    if (!handle) return nullptr;
    handle->routine = routine;
    handle->argument = argument;
    // Default stack size, running at once.
    handle->thread = CreateThread(nullptr, 0, RunThread, handle, 0, nullptr);
    if (!handle->thread) {
        delete handle;
        return nullptr;
    }
    return handle;
}

int SetThreadTimeCritical(ThreadHandle* thread) {
    if (!thread) return 0;
    return SetThreadPriority(thread->thread, THREAD_PRIORITY_TIME_CRITICAL) ? 1 : 0;
}

void WaitForThread(ThreadHandle* thread) {
    if (thread) WaitForSingleObject(thread->thread, INFINITE);
}

void CloseThread(ThreadHandle* thread) {
    if (!thread) return;
    CloseHandle(thread->thread);
    delete thread;
}
