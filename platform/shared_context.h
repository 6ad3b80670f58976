#pragma once
// Rendering contexts for helper threads. Each one shares the textures (and
// every other shareable object) of the context that is current on the thread
// that makes it, and has a drawing surface of its own that is never shown, so
// that a helper thread can make textures which the main thread then draws
// with. A context is current on one thread at a time.
//
// Typical use: the main thread makes one per helper, each helper makes its
// own current, works, calls glFinish so that its textures are complete before
// anyone else uses them, and makes none current again; after the helpers have
// ended, the main thread deletes the contexts.

struct PlatformSharedContext;
using SharedContext = PlatformSharedContext*;

// On a thread with a current rendering context: a new context sharing its
// objects, current nowhere; the calling thread's context stays current.
// nullptr when no context is current, when the driver will not share, or
// while shared contexts are refused (below).
SharedContext CreateSharedContext();

// Makes the context current on the calling thread, or none with nullptr.
bool MakeSharedContextCurrent(SharedContext context);

// On the thread that made it, once no thread has it current any more.
void DeleteSharedContext(SharedContext context);

// Gives the memory the C heap keeps for reuse back to the system. Every
// helper thread gets a heap of its own that keeps its peak once the thread
// has ended; call this after a burst of helpers.
void ReleaseFreedMemory();

// How many processors this process may run on (at least 1): with a narrower
// affinity (taskset, a container's share) fewer than the machine has.
int CountUsableProcessors();

// Makes CreateSharedContext refuse, as a driver without sharing does; for
// tests of what callers do then. false brings sharing back.
void RefuseSharedContexts(bool refuse);
