#include "app/demo_entry.h"

#if defined(_WIN32)
// The Windows entry. The start-up code hands over the instance, the command
// line after the program's name and the show flag; the demo takes no options
// and always opens its window the same way, so it uses none of them (the
// window class takes the instance from the system).
struct HINSTANCE__;
extern "C" int __stdcall WinMain(HINSTANCE__*, HINSTANCE__*, char*, int) {
    return RunDemo();
}
#else
// The demo takes no options: whatever is on the command line is ignored.
int main(int, char**) {
    return RunDemo();
}
#endif
