// Threads over POSIX threads. SDL's own priority call acts only on the calling
// thread, but the player raises its output thread's priority from the thread
// that started it, so this goes to pthreads directly.
#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>

#include <new>

struct ThreadHandle {
    pthread_t thread;
    ThreadRoutine routine;
    void* argument;
};

namespace {

void* RunThread(void* handle) {
    ThreadHandle* self = static_cast<ThreadHandle*>(handle);
    self->routine(self->argument);
    return nullptr;
}

} // namespace

ThreadHandle* StartThread(ThreadRoutine routine, void* argument) {
    if (!routine) return nullptr;
    ThreadHandle* handle = new (std::nothrow) ThreadHandle();
    if (!handle) return nullptr;
    handle->routine = routine;
    handle->argument = argument;
    if (pthread_create(&handle->thread, nullptr, RunThread, handle) != 0) {
        delete handle;
        return nullptr;
    }
    return handle;
}

int SetThreadTimeCritical(ThreadHandle* thread) {
    if (!thread) return 0;
    // Real-time scheduling needs a privilege most users lack; without it the
    // call fails with EPERM and the thread keeps its normal priority.
    sched_param parameter{};
    parameter.sched_priority = sched_get_priority_max(SCHED_RR);
    return pthread_setschedparam(thread->thread, SCHED_RR, &parameter) == 0 ? 1 : 0;
}

void WaitForThread(ThreadHandle* thread) {
    if (thread) pthread_join(thread->thread, nullptr);
}

void CloseThread(ThreadHandle* thread) {
    delete thread;
}
