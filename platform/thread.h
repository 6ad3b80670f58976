// Threads and waits (sleeps are in platform/sleep.h).
#pragma once

#include <cstdint>

// Opaque thread handle.
struct ThreadHandle;

using ThreadRoutine = void (*)(void* argument);

// Starts routine(argument) on a new thread with the default stack; it runs at
// once. Returns null when no thread could be made.
ThreadHandle* StartThread(ThreadRoutine routine, void* argument);

// Asks for the highest scheduling priority for the thread (real-time
// round-robin where the system allows it). Best effort: a system that does not
// let this process raise priorities leaves the thread as it was, and that is
// not a failure. Returns 1 when the priority was raised, 0 otherwise.
int SetThreadTimeCritical(ThreadHandle* thread);

// Waits until the thread's routine has returned. Each thread is waited for at
// most once; then CloseThread.
void WaitForThread(ThreadHandle* thread);

// Frees the handle of a thread that has been waited for.
void CloseThread(ThreadHandle* thread);
