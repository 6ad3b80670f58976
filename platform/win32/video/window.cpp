// The window service on Win32: one registered window class whose procedure
// forwards to the program's, WS_POPUP windows of it, and the thread's message
// queue read with PeekMessageA.
#include "platform/window.h"

#include <windows.h>

#include <string>

#include "platform/win32/video/win32_window.h"

namespace {

std::string ClassName;
WindowProcedure ClassProcedure = nullptr;
bool ClassRegistered = false;
std::string ServiceError = "no window class registered";
MessageSource InputSource = nullptr;

// The last message PeekAndRemoveMessage took from the system queue, kept
// whole (window, time, cursor point) so that translating and dispatching it
// hand the system exactly what it gave us, also for windows that are not
// ours (the hidden surfaces of shared contexts, the system's own).
MSG LastSystemMessage = {};
bool HaveLastSystemMessage = false;

WindowHandle WindowOf(HWND hwnd) {
    if (!hwnd) return nullptr;
    return reinterpret_cast<WindowHandle>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

LRESULT CALLBACK ForwardingWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowHandle window = WindowOf(hwnd);
    if (message == WM_NCDESTROY && window) {
        // Whoever destroyed it (DestroyPopupWindow or the default close), the
        // handle is dead from here on.
        LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        window->hwnd = nullptr;
        return result;
    }
    // Messages sent while the window is being created arrive before it is
    // tied to its record: the system's defaults answer those.
    if (!window || !window->procedure) return DefWindowProcA(hwnd, message, wParam, lParam);
    return static_cast<LRESULT>(window->procedure(window, message, wParam, lParam));
}

bool SameMessage(const WindowMessage* message, const MSG& system) {
    return HaveLastSystemMessage && message->message == system.message &&
           message->wParam == system.wParam && message->lParam == system.lParam &&
           (message->window ? message->window->hwnd == system.hwnd
                            : WindowOf(system.hwnd) == nullptr);
}

MSG SystemMessageOf(const WindowMessage* message) {
    if (SameMessage(message, LastSystemMessage)) return LastSystemMessage;
    MSG system = {};
    system.hwnd = message->window ? message->window->hwnd : nullptr;
    system.message = message->message;
    system.wParam = message->wParam;
    system.lParam = message->lParam;
    system.time = GetMessageTime();
    return system;
}

} // namespace

bool RegisterWindowClass(const WindowClass* windowClass) {
    if (ClassRegistered) {
        ServiceError = "a window class is registered already";
        return false;
    }
    if (!windowClass || !windowClass->name || !windowClass->procedure) {
        ServiceError = "the window class needs a name and a window procedure";
        return false;
    }
    WNDCLASSEXA record = {};
    record.cbSize = sizeof(WNDCLASSEXA);
    record.style = windowClass->ownDeviceContext ? CS_OWNDC : 0;
    record.lpfnWndProc = ForwardingWindowProc;
    record.cbClsExtra = 0;
    record.cbWndExtra = 0;
    record.hInstance = GetModuleHandleA(nullptr);
    record.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    record.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    record.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    record.lpszMenuName = nullptr;
    record.lpszClassName = windowClass->name;
    record.hIconSm = LoadIconA(nullptr, IDI_APPLICATION);
    if (!RegisterClassExA(&record)) {
        ServiceError =
            "cannot register the window class (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    ClassName = windowClass->name;
    ClassProcedure = windowClass->procedure;
    ClassRegistered = true;
    ServiceError.clear();
    return true;
}

const char* WindowServiceError() {
    return ServiceError.c_str();
}

WindowHandle CreatePopupWindow(const char* className, const char* title, int width, int height) {
    if (!ClassRegistered || !className || ClassName != className) return nullptr;
    WindowHandle window = new PlatformWindow{nullptr, ClassProcedure};
    HWND hwnd =
        CreateWindowExA(0, className, title ? title : "", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                        width, height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!hwnd) {
        ServiceError = "cannot create the window (error " + std::to_string(GetLastError()) + ")";
        delete window;
        return nullptr;
    }
    window->hwnd = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    return window;
}

// Windows maximises a window before ShowWindow returns. Wine on X11 reports
// the maximised size at once too, but the X window behind it gets that size
// only once the desktop's window manager has acted on it; a GL context first
// made current before then takes the old size for its viewport, and the whole
// show is drawn into a 1024 x 768 corner of the screen.
static bool SizedByAnotherWindowSystem() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void ShowWindowMaximised(WindowHandle window) {
    if (!window || !window->hwnd) return;
    RECT before;
    GetClientRect(window->hwnd, &before);
    ShowWindow(window->hwnd, SW_SHOWMAXIMIZED);
    if (!SizedByAnotherWindowSystem()) return;
    // Wait, for a second at most, until the window's size has changed,
    // letting the window system's answers in meanwhile (MsgWaitForMultipleObjects
    // handles them; posted messages stay queued for the frame loop). What
    // Wine reports of the monitor is no guide: in a virtual X display it can
    // say 1024 x 768 for a larger screen. A window that was created at its
    // screen's size already waits the whole second.
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 1000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        RECT client;
        GetClientRect(window->hwnd, &client);
        if (client.right - client.left != before.right - before.left ||
            client.bottom - client.top != before.bottom - before.top)
            return;
        Sleep(5);
    }
}

void HideCursor() {
    ShowCursor(FALSE);
}

void DestroyPopupWindow(WindowHandle window) {
    if (!window) return;
    HWND hwnd = window->hwnd;
    // The system sends WM_DESTROY to the procedure on the way.
    if (hwnd) DestroyWindow(hwnd);
    if (HaveLastSystemMessage && LastSystemMessage.hwnd == hwnd) HaveLastSystemMessage = false;
    delete window;
}

bool PeekAndRemoveMessage(WindowMessage* message) {
    MSG system;
    if (PeekMessageA(&system, nullptr, 0, 0, PM_REMOVE)) {
        LastSystemMessage = system;
        HaveLastSystemMessage = true;
        *message = {WindowOf(system.hwnd), system.message, system.wParam, system.lParam};
        return true;
    }
    HaveLastSystemMessage = false;
    return InputSource ? InputSource(message) : false;
}

void TranslateWindowMessage(const WindowMessage* message) {
    if (!message) return;
    MSG system = SystemMessageOf(message);
    TranslateMessage(&system);
}

intptr_t DispatchWindowMessage(const WindowMessage* message) {
    if (!message) return 0;
    MSG system = SystemMessageOf(message);
    if (!system.hwnd) return 0;
    return static_cast<intptr_t>(DispatchMessageA(&system));
}

void PostQuit(int exitCode) {
    PostQuitMessage(exitCode);
}

intptr_t DefaultWindowProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                                intptr_t lParam) {
    if (!window || !window->hwnd) return 0;
    return static_cast<intptr_t>(DefWindowProcA(window->hwnd, message, wParam, lParam));
}

void SetMessageSource(MessageSource next) {
    InputSource = next;
}
