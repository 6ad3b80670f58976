// The window service over the page: the one window is the page's canvas,
// drawn at the size the program asks for and scaled by the page's style to
// fit the browser's window at the same shape. Input comes from the page's
// events, gathered by callbacks while the program gives the browser control
// and taken from the queue one message at a time.
#include "platform/window.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cctype>
#include <cstring>
#include <deque>
#include <string>

#include "platform/common/key_character.h"
#include "platform/web/video/web_window.h"

namespace {

// Page callbacks turn browser events into WindowMessages and append them to InputMessages;
// PeekAndRemoveMessage hands them out one at a time, and DispatchWindowMessage passes each to the
// window's procedure. TranslateWindowMessage adds character messages through PostedMessages, which
// is read first. All state is file-level and allows one class and one window: RegisterWindowClass
// must succeed before CreatePopupWindow, which starts the callbacks, and DestroyPopupWindow stops
// them and removes the window's queued messages.
struct RegisteredClass {
    std::string name;
    WindowProcedure procedure;
    bool registered;
};

RegisteredClass TheClass = {};
std::string ServiceError = "no window class registered";

// Null while no window exists. Queue then drops events, and OnKey leaves keys to the browser.
WindowHandle OpenWindow = nullptr;

// Input gathered by the page's event callbacks.
std::deque<WindowMessage> InputMessages;
// Messages the program posted itself, taken before any input.
std::deque<WindowMessage> PostedMessages;
// Quit is a flag rather than a queued message, so it comes after everything posted, and a second
// PostQuit before delivery only replaces the exit code.
bool QuitPosted = false;
int QuitExitCode = 0;
MessageSource InputSource = nullptr;
// Shift as of the latest key event; a WindowMessage has no field for it, so translation reads it
// here.
bool ShiftHeld = false;

// Works from the physical key, not the character typed, so the keyboard layout does not matter.
// "KeyA" gives 'A' and "Digit7" gives '7'; a key not recognised gives KeyOther.
uintptr_t KeyCodeOf(const EmscriptenKeyboardEvent& event) {
    const char* code = event.code;
    if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && !code[4])
        return uintptr_t(code[3]);
    if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && !code[6])
        return uintptr_t(code[5]);
    // "F5" gives 0x74 and "F12" gives n = 10 + 2, so 0x7B. "F13" sets n to 0 and falls through to
    // KeyOther.
    if (code[0] == 'F' && code[1] >= '1' && code[1] <= '9') {
        int n = code[1] - '0';
        if (code[2] >= '0' && code[2] <= '2' && !code[3] && n == 1)
            n = 10 + (code[2] - '0');
        else if (code[2])
            n = 0;
        if (n >= 1 && n <= 12) return 0x70 + (n - 1);
    }
    struct Named {
        const char* code;
        uintptr_t key;
    };
    static const Named named[] = {
        {"Escape", KeyEscape},  {"Enter", KeyReturn},        {"NumpadEnter", KeyReturn},
        {"Space", KeySpace},    {"Backspace", KeyBackspace}, {"Tab", KeyTab},
        {"ArrowLeft", KeyLeft}, {"ArrowUp", KeyUp},          {"ArrowRight", KeyRight},
        {"ArrowDown", KeyDown},
    };
    for (const Named& n : named)
        if (std::strcmp(code, n.code) == 0) return n.key;
    return KeyOther;
}

void Queue(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (OpenWindow) InputMessages.push_back({OpenWindow, message, wParam, lParam});
}

EM_BOOL OnKey(int eventType, const EmscriptenKeyboardEvent* event, void*) {
    ShiftHeld = event->shiftKey;
    bool down = eventType == EMSCRIPTEN_EVENT_KEYDOWN;
    bool system = event->altKey;
    uint32_t message = down ? (system ? MessageSysKeyDown : MessageKeyDown)
                            : (system ? MessageSysKeyUp : MessageKeyUp);
    // Repeat count 1, "was down before" and "being released".
    intptr_t bits = 1;
    // A first press carries 1, an auto-repeat also sets bit 30, and a release sets bits 30 and 31.
    if (!down || event->repeat) bits |= intptr_t(1) << 30;
    if (!down) bits |= intptr_t(1) << 31;
    Queue(message, KeyCodeOf(*event), bits);
    // The show's keys are the page's while it runs (Tab would leave the canvas).
    return OpenWindow != nullptr;
}

// Packs y into the high 16 bits and x into the low 16: x = 300, y = 200 gives 0x00C8012C. The
// masks keep a negative x from spilling into y.
intptr_t PointOf(const EmscriptenMouseEvent& event) {
    return ((intptr_t(event.targetY) & 0xFFFF) << 16) | (intptr_t(event.targetX) & 0xFFFF);
}

EM_BOOL OnMouse(int eventType, const EmscriptenMouseEvent* event, void*) {
    uint32_t message = eventType == EMSCRIPTEN_EVENT_MOUSEMOVE   ? MessageMouseMove
                       : eventType == EMSCRIPTEN_EVENT_MOUSEDOWN ? MessageButtonDown
                                                                 : MessageButtonUp;
    // The browser numbers buttons from 0, so the left button arrives as 1; 0 is left to mean a
    // move.
    Queue(message, message == MessageMouseMove ? 0 : uintptr_t(event->button) + 1, PointOf(*event));
    return false;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    Queue(event->hidden ? MessageKillFocus : MessageSetFocus, 0, 0);
    if (!event->hidden) Queue(MessagePaint, 0, 0);
    return false;
}

// Leaving the page is the desktop asking the window to close.
const char* OnUnload(int, const void*, void*) {
    Queue(MessageClose, 0, 0);
    // Null asks for no confirmation, so the browser shows no prompt.
    return nullptr;
}

// Keys are heard on the whole browser window, so the canvas needs no focus; mouse events count
// only on the canvas.
void ListenToThePage() {
    const char* target = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(target, nullptr, true, OnKey);
    emscripten_set_keyup_callback(target, nullptr, true, OnKey);
    emscripten_set_mousedown_callback(CanvasSelector, nullptr, true, OnMouse);
    emscripten_set_mouseup_callback(CanvasSelector, nullptr, true, OnMouse);
    emscripten_set_mousemove_callback(CanvasSelector, nullptr, true, OnMouse);
    emscripten_set_visibilitychange_callback(nullptr, true, OnVisibility);
    emscripten_set_beforeunload_callback(nullptr, OnUnload);
}

// Must mirror ListenToThePage target for target: a null callback removes the one set there.
void StopListening() {
    const char* target = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(target, nullptr, true, nullptr);
    emscripten_set_keyup_callback(target, nullptr, true, nullptr);
    emscripten_set_mousedown_callback(CanvasSelector, nullptr, true, nullptr);
    emscripten_set_mouseup_callback(CanvasSelector, nullptr, true, nullptr);
    emscripten_set_mousemove_callback(CanvasSelector, nullptr, true, nullptr);
    emscripten_set_visibilitychange_callback(nullptr, true, nullptr);
    emscripten_set_beforeunload_callback(nullptr, nullptr);
}

// The canvas keeps the drawing size's shape at any size of the browser's
// window, centred on black.
EM_JS(int, FitCanvasToPage, (const char* selector, const char* title), {
    var canvas = document.querySelector(UTF8ToString(selector));
    if (!canvas) return 0;
    document.title = UTF8ToString(title);
    var fit = function() {
        var w = window.innerWidth, h = window.innerHeight;
        // The smaller ratio wins: an 800 x 600 canvas in a 1600 x 900 window gets min(2, 1.5) and
        // shows at 1200 x 900. Only the style changes, not the drawing size.
        var scale = Math.min(w / canvas.width, h / canvas.height);
        canvas.style.width = Math.floor(canvas.width * scale) + "px";
        canvas.style.height = Math.floor(canvas.height * scale) + "px";
    };
    fit();
    window.addEventListener("resize", fit);
    return 1;
});

} // namespace

bool RegisterWindowClass(const WindowClass* windowClass) {
    if (TheClass.registered) {
        ServiceError = "a window class is registered already";
        return false;
    }
    if (!windowClass || !windowClass->name || !windowClass->procedure) {
        ServiceError = "the window class needs a name and a window procedure";
        return false;
    }
    // The name is copied into a std::string, so the caller's text need not outlive the call.
    TheClass = {windowClass->name, windowClass->procedure, true};
    ServiceError.clear();
    return true;
}

// The pointer holds only until ServiceError next changes. The text is empty after a successful
// registration.
const char* WindowServiceError() {
    return ServiceError.c_str();
}

WindowHandle CreatePopupWindow(const char* className, const char* title, int width, int height) {
    if (!TheClass.registered || !className || TheClass.name != className || OpenWindow)
        return nullptr;
    // The size is set before the fit, which reads the canvas's width and height.
    if (width <= 0 || height <= 0 ||
        emscripten_set_canvas_element_size(CanvasSelector, width, height) !=
            EMSCRIPTEN_RESULT_SUCCESS ||
        !FitCanvasToPage(CanvasSelector, title ? title : "")) {
        ServiceError = "the page has no canvas to draw on";
        return nullptr;
    }
    WindowHandle window = new PlatformWindow{TheClass.procedure, {}};
    // The device context points back to its own window; format 0 means none is applied yet.
    window->deviceContext = {window, 0};
    OpenWindow = window;
    ListenToThePage();
    return window;
}

// The page is the whole of the program's screen: the canvas already fills it.
void ShowWindowMaximised(WindowHandle) {}

EM_JS(void, HideCanvasCursor, (const char* selector), {
    var canvas = document.querySelector(UTF8ToString(selector));
    if (canvas) canvas.style.cursor = "none";
});

void HideCursor() {
    if (OpenWindow) HideCanvasCursor(CanvasSelector);
}

void DestroyPopupWindow(WindowHandle window) {
    if (!window) return;
    // The procedure runs while the window is still whole. Whatever it posts to this window is
    // removed below, but a PostQuit made here survives.
    window->procedure(window, MessageDestroy, 0, 0);
    // A message left behind would make DispatchWindowMessage follow a deleted window.
    for (auto* queue : {&PostedMessages, &InputMessages})
        for (auto it = queue->begin(); it != queue->end();)
            it = it->window == window ? queue->erase(it) : it + 1;
    if (OpenWindow == window) {
        OpenWindow = nullptr;
        StopListening();
    }
    delete window;
}

bool PeekAndRemoveMessage(WindowMessage* message) {
    if (!PostedMessages.empty()) {
        *message = PostedMessages.front();
        PostedMessages.pop_front();
        return true;
    }
    if (QuitPosted) {
        QuitPosted = false;
        *message = {nullptr, MessageQuit, static_cast<uintptr_t>(QuitExitCode), 0};
        return true;
    }
    // A source set by SetMessageSource replaces the page's input entirely, yet posted messages and
    // quit still go ahead of it.
    if (InputSource) return InputSource(message);
    if (InputMessages.empty()) return false;
    *message = InputMessages.front();
    InputMessages.pop_front();
    return true;
}

// The character goes to PostedMessages, so it is taken before any later input. Keys pressed with
// Alt arrive as MessageSysKeyDown and yield none.
void TranslateWindowMessage(const WindowMessage* message) {
    if (!message || message->message != MessageKeyDown) return;
    uintptr_t character = CharacterForKey(message->wParam, ShiftHeld);
    if (character)
        PostedMessages.push_back({message->window, MessageChar, character, message->lParam});
}

intptr_t DispatchWindowMessage(const WindowMessage* message) {
    // The quit message has a null window and ends here.
    if (!message || !message->window) return 0;
    return message->window->procedure(message->window, message->message, message->wParam,
                                      message->lParam);
}

void PostQuit(int exitCode) {
    QuitPosted = true;
    QuitExitCode = exitCode;
}

intptr_t DefaultWindowProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t) {
    if (!window) return 0;
    // Alt+F4 goes through the window's own procedure, which can handle the close itself or pass it
    // back here.
    if (message == MessageSysKeyDown && wParam == KeyF4)
        return window->procedure(window, MessageClose, 0, 0);
    // The handle is invalid once this returns.
    if (message == MessageClose) DestroyPopupWindow(window);
    return 0;
}

void SetMessageSource(MessageSource next) {
    InputSource = next;
}
