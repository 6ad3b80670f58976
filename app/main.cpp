#include "app/demo_entry.h"
#include "app/unseen_show.h"
#include "platform/twin_process.h"

#if defined(_WIN32)
// The Windows entry. The start-up code hands over the instance, the command
// line after the program's name and the show flag; the demo takes no options
// and always opens its window the same way, so it uses none of them (the
// window class takes the instance from the system).
struct HINSTANCE__;
extern "C" int __stdcall WinMain(HINSTANCE__*, HINSTANCE__*, char*, int) {
    PrepareTwinProcess(PlayShowUnseen);
    return RunDemo();
}
#else
// The demo takes no options: whatever is on the command line is ignored.
// Its twin, which plays the show ahead unseen where that pays, is made
// first, while the program is at its smallest.
int main(int, char**) {
    PrepareTwinProcess(PlayShowUnseen);
    return RunDemo();
}
#endif
