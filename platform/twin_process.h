#pragma once
// A copy of the program that does one piece of work beside it, unseen and out
// of its way. It is made while the program is small (before it has threads, a
// window or textures), waits until the program tells it to start, and then
// runs at the lowest priority the system has, so that it only ever takes
// processor time the program leaves idle. Nothing it prints reaches the
// program's terminal, and it ends with the program at the latest.
//
// Where the system makes no such copies (Windows, a browser) preparing fails
// and the other calls do nothing.

// Makes the copy, which runs `work` once started and then exits. False when
// no copy could be made, or one is prepared already.
bool PrepareTwinProcess(void (*work)());

// Tells the prepared copy to run its work. False when none is prepared, or it
// was started or ended already.
bool StartTwinProcess();

// Ends the copy and waits until it has gone: one never started exits without
// doing its work, one at work is stopped. Does nothing when none is prepared.
// The copy can be prepared again afterwards.
void EndTwinProcess();
