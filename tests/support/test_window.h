#pragma once
// A window for tests of the window service and of the demo's own procedure.
#include <string>

#include "platform/window.h"

// Opens a popup window of the given class on the test process's own X
// display. The class is registered the first time it is asked for and stays
// registered for the rest of the process, as the demo's does. On failure
// returns false with the reason in *why.
bool OpenTestWindow(const WindowClass& windowClass, const char* title, int width, int height,
                    WindowHandle* window, std::string* why);
