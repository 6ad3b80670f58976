#pragma once
// The window service: one window class, popup windows of it, and a message
// queue read one message at a time.
//
// A class names a window procedure; input and requests from the desktop
// arrive as messages that the program takes from the queue, translates and
// dispatches to that procedure; a quit message, posted by the program, tells
// the loop to stop.
#include <cstdint>

struct PlatformWindow;
using WindowHandle = PlatformWindow*;

using WindowProcedure = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam,
                                     intptr_t lParam);

// Message numbers: the values Win32 gives the messages of the same names.
constexpr uint32_t MessageDestroy = 0x0002;
constexpr uint32_t MessageSetFocus = 0x0007;
constexpr uint32_t MessageKillFocus = 0x0008;
constexpr uint32_t MessagePaint = 0x000F;
constexpr uint32_t MessageClose = 0x0010;
constexpr uint32_t MessageQuit = 0x0012;
constexpr uint32_t MessageKeyDown = 0x0100;
constexpr uint32_t MessageKeyUp = 0x0101;
constexpr uint32_t MessageChar = 0x0102;
constexpr uint32_t MessageSysKeyDown = 0x0104; // a key pressed with Alt held
constexpr uint32_t MessageSysKeyUp = 0x0105;
constexpr uint32_t MessageMouseMove = 0x0200;
constexpr uint32_t MessageButtonDown = 0x0201;
constexpr uint32_t MessageButtonUp = 0x0202;

// Key codes carried in wParam of the key messages: letters and digits are
// their upper-case characters, the rest have codes of their own.
constexpr uintptr_t KeyBackspace = 0x08;
constexpr uintptr_t KeyTab = 0x09;
constexpr uintptr_t KeyReturn = 0x0D;
constexpr uintptr_t KeyEscape = 0x1B;
constexpr uintptr_t KeySpace = 0x20;
constexpr uintptr_t KeyLeft = 0x25;
constexpr uintptr_t KeyUp = 0x26;
constexpr uintptr_t KeyRight = 0x27;
constexpr uintptr_t KeyDown = 0x28;
constexpr uintptr_t KeyF4 = 0x73;
constexpr uintptr_t KeyOther = 0xFF; // any key without a code of its own

// One message as taken from the queue. The quit message has no window and
// carries the exit code in wParam.
struct WindowMessage {
    WindowHandle window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

struct WindowClass {
    const char* name;      // also the window's class on the desktop (X11 WM_CLASS)
    bool ownDeviceContext; // each window keeps one drawing surface for its life
    WindowProcedure procedure;
};

// Registers the class and connects to the display. Fails (false) when no
// display can be opened or a class is already registered; WindowServiceError
// then says why in one line.
bool RegisterWindowClass(const WindowClass* windowClass);
const char* WindowServiceError();

// A borderless popup of the registered class, not yet shown. Returns nullptr
// on failure. The window is made able to carry an OpenGL context.
WindowHandle CreatePopupWindow(const char* className, const char* title, int width, int height);
// Shows the window maximised over its screen.
void ShowWindowMaximised(WindowHandle window);
// Hides the mouse cursor while it is over the program's windows.
void HideCursor();
// Sends the destroy message to the window's procedure, then closes the window.
void DestroyPopupWindow(WindowHandle window);

// Takes the oldest message off the queue into *message; false when the queue
// is empty. The quit message comes once the queue holds nothing else.
bool PeekAndRemoveMessage(WindowMessage* message);
// Posts a character message after a key-down of a key that types a character.
void TranslateWindowMessage(const WindowMessage* message);
// Calls the procedure of the message's window and returns its result.
intptr_t DispatchWindowMessage(const WindowMessage* message);
// Asks the loop to end: a quit message carrying exitCode.
void PostQuit(int exitCode);
// What a window does with a message its procedure leaves alone: Alt+F4 sends
// the window a close message, closing destroys the window, everything else is
// ignored (result 0).
intptr_t DefaultWindowProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                                intptr_t lParam);

// Replaces the desktop as the source of messages: `next` is asked for the next
// message until it returns false, and takes the place of the display's events
// (posted messages and quit still work as usual). A test or a recorder
// feeds its own input this way; nullptr brings back the display.
using MessageSource = bool (*)(WindowMessage* message);
void SetMessageSource(MessageSource next);
