#include "tests/support/test_window.h"

#include <set>

#include "tests/support/x_display.h"

bool OpenTestWindow(const WindowClass& windowClass, const char* title, int width, int height,
                    WindowHandle* window, std::string* why) {
    *window = nullptr;
    if (!EnsureXDisplay(why)) return false;
    // The service refuses a second registration of one class, and test
    // fixtures run once per case in the same process.
    static std::set<std::string> registered;
    if (!registered.count(windowClass.name)) {
        WindowClass copy = windowClass;
        if (!RegisterWindowClass(&copy)) {
            *why = std::string("cannot register the class: ") + WindowServiceError();
            return false;
        }
        registered.insert(windowClass.name);
    }
    *window = CreatePopupWindow(windowClass.name, title, width, height);
    if (!*window) {
        *why = std::string("cannot create the window: ") + WindowServiceError();
        return false;
    }
    return true;
}
