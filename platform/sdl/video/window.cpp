#include "platform/window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <dlfcn.h>

#include <cctype>
#include <cstdlib>
#include <deque>
#include <string>

#include "platform/common/key_character.h"
#include "platform/sdl/video/sdl_window.h"

namespace {

struct RegisteredClass {
    std::string name;
    WindowProcedure procedure;
    bool registered;
};

RegisteredClass TheClass = {};
std::string ServiceError = "no window class registered";

// The one window the program opens (the service allows one at a time).
WindowHandle OpenWindow = nullptr;

// Messages the program posted itself, taken before any input.
std::deque<WindowMessage> PostedMessages;
bool QuitPosted = false;
int QuitExitCode = 0;
MessageSource InputSource = nullptr;

// Another program may destroy the window (xdotool windowclose, a crashing
// window manager). That is a close request: the X window's end is noticed
// from its DestroyNotify or from the first request that fails on it, and the
// failures of the requests still made on it (the swaps until the close is
// taken, destroying it) are not errors that end the program.
Window OpenXWindow = 0;
bool XWindowGone = false;
bool GoneWindowClosed = false; // the close request for it has been handed out
XErrorHandler EarlierXErrorHandler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
    if (OpenXWindow != 0 && (XWindowGone || error->resourceid == OpenXWindow)) {
        XWindowGone = true;
        return 0;
    }
    return EarlierXErrorHandler ? EarlierXErrorHandler(display, error) : 0;
}

} // namespace

// The size of a window that no longer exists, asked by the GL driver. Mesa's
// software-rendering GLX loader sizes a window's buffers with XGetGeometry
// after every swap and never looks at whether the request succeeded: for a
// window destroyed from outside it takes the size from locals the failed
// request never wrote (often the two halves of a heap pointer, so a width
// of a thousand million and a height of twenty thousand). The buffers it
// then gets are far smaller than the size it claims, and its rasterizer
// threads clear the whole claimed size, past their end: the demo ended with
// SIGSEGV in about one run of three when its window went at the first frame
// (the clear of the next pass, carried out while the context is deleted),
// and a few such clears corrupt the heap. The next swap comes right
// after the window's end, sooner than anything here can learn of it, so the
// answer itself is mended: this definition stands in front of Xlib's for
// the whole program (the executable exports it, see x_geometry.list) and
// answers a failed request with nothing, a window of 0 x 0 that the driver
// gives no buffers and draws nothing into.
extern "C" Status XGetGeometry(Display* display, Drawable drawable, Window* root, int* x, int* y,
                               unsigned int* width, unsigned int* height, unsigned int* border,
                               unsigned int* depth) {
    using Query = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned int*, unsigned int*,
                             unsigned int*, unsigned int*);
    static const Query xlibQuery = reinterpret_cast<Query>(dlsym(RTLD_NEXT, "XGetGeometry"));
    Status status =
        xlibQuery ? xlibQuery(display, drawable, root, x, y, width, height, border, depth) : 0;
    if (!status) {
        for (unsigned int* value : {width, height, border, depth})
            if (value) *value = 0;
        if (x) *x = 0;
        if (y) *y = 0;
        if (root) *root = 0;
    }
    return status;
}

namespace {

void WatchXWindow(SDL_Window* sdlWindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11) return;
    OpenXWindow = info.info.x11.window;
    XWindowGone = GoneWindowClosed = false;
    // X events come as SDL events too, DestroyNotify among them.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    XErrorHandler earlier = XSetErrorHandler(OnXError);
    if (earlier != OnXError) EarlierXErrorHandler = earlier;
}

uintptr_t KeyCodeOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return 0x70 + (key - SDLK_F1);
    switch (key) {
    case SDLK_ESCAPE:
        return KeyEscape;
    case SDLK_RETURN:
        return KeyReturn;
    case SDLK_SPACE:
        return KeySpace;
    case SDLK_BACKSPACE:
        return KeyBackspace;
    case SDLK_TAB:
        return KeyTab;
    case SDLK_LEFT:
        return KeyLeft;
    case SDLK_UP:
        return KeyUp;
    case SDLK_RIGHT:
        return KeyRight;
    case SDLK_DOWN:
        return KeyDown;
    default:
        return KeyOther;
    }
}

// Turns one SDL event into a message for the open window; false for events
// that have no message.
bool MessageFromEvent(const SDL_Event& event, WindowMessage* message) {
    *message = {OpenWindow, 0, 0, 0};
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        bool down = event.type == SDL_KEYDOWN;
        // Keys pressed with Alt held are system keys (Alt+F4 closes the window).
        bool system = event.key.keysym.mod & KMOD_ALT;
        message->message = down ? (system ? MessageSysKeyDown : MessageKeyDown)
                                : (system ? MessageSysKeyUp : MessageKeyUp);
        message->wParam = KeyCodeOf(event.key.keysym.sym);
        // Repeat count 1, the scan code, "was down before" and "being released".
        intptr_t bits = 1 | (intptr_t(event.key.keysym.scancode & 0xFF) << 16);
        if (!down || event.key.repeat) bits |= intptr_t(1) << 30;
        if (!down) bits |= intptr_t(1) << 31;
        message->lParam = bits;
        return true;
    }
    case SDL_MOUSEMOTION:
        message->message = MessageMouseMove;
        message->lParam = ((event.motion.y & 0xFFFF) << 16) | (event.motion.x & 0xFFFF);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        message->message = event.type == SDL_MOUSEBUTTONDOWN ? MessageButtonDown : MessageButtonUp;
        message->wParam = event.button.button;
        message->lParam = ((event.button.y & 0xFFFF) << 16) | (event.button.x & 0xFFFF);
        return true;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            message->message = MessageClose;
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            message->message = MessageSetFocus;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            message->message = MessageKillFocus;
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
            message->message = MessagePaint;
            return true;
        default:
            return false;
        }
    case SDL_SYSWMEVENT:
        if (event.syswm.msg && event.syswm.msg->subsystem == SDL_SYSWM_X11 && OpenXWindow != 0 &&
            event.syswm.msg->msg.x11.event.type == DestroyNotify &&
            event.syswm.msg->msg.x11.event.xdestroywindow.window == OpenXWindow)
            XWindowGone = true;
        return false;
    case SDL_QUIT:
        // Only a termination signal gets here (closing the window does not
        // quit SDL by itself); treat it as the desktop asking to close.
        message->message = MessageClose;
        return true;
    default:
        return false;
    }
}

// An X11 window manager announces itself on the root window; on other
// desktops there always is one.
bool HasWindowManager(SDL_Window* sdlWindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                    XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                 count == 1;
    if (data) XFree(data);
    return found;
}

bool TakeInputMessage(WindowMessage* message) {
    if (InputSource) return InputSource(message);
    if (!TheClass.registered) return false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (OpenWindow && MessageFromEvent(event, message)) return true;
    }
    if (OpenWindow && XWindowGone && !GoneWindowClosed) {
        GoneWindowClosed = true;
        *message = {OpenWindow, MessageClose, 0, 0};
        return true;
    }
    return false;
}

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
    // The class name is what the desktop knows the program's windows by.
    SDL_SetHint(SDL_HINT_APP_NAME, windowClass->name);
    setenv("SDL_VIDEO_X11_WMCLASS", windowClass->name, 0);
    // Only a real display will do: without one SDL would fall back to drawing
    // into memory, and the show would run unseen. SDL_VIDEODRIVER still wins.
    std::string displays;
    if (std::getenv("DISPLAY")) displays = "x11";
    if (std::getenv("WAYLAND_DISPLAY")) displays += displays.empty() ? "wayland" : ",wayland";
    if (displays.empty() && !std::getenv("SDL_VIDEODRIVER")) {
        ServiceError = "cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, displays.c_str(), SDL_HINT_DEFAULT);
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        ServiceError = std::string("cannot open a display (") + displays + " " +
                       (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "") +
                       "): " + SDL_GetError();
        return false;
    }
    TheClass = {windowClass->name, windowClass->procedure, true};
    ServiceError.clear();
    return true;
}

const char* WindowServiceError() {
    return ServiceError.c_str();
}

WindowHandle CreatePopupWindow(const char* className, const char* title, int width, int height) {
    if (!TheClass.registered || !className || TheClass.name != className || OpenWindow)
        return nullptr;
    SetOfferedPixelFormatAttributes();
    SDL_Window* sdlWindow = SDL_CreateWindow(
        title ? title : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
        SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (!sdlWindow) {
        ServiceError = std::string("cannot create the window: ") + SDL_GetError();
        return nullptr;
    }
    WindowHandle window = new PlatformWindow{sdlWindow, TheClass.procedure, {}};
    window->deviceContext = {window, 0};
    OpenWindow = window;
    WatchXWindow(sdlWindow);
    return window;
}

void ShowWindowMaximised(WindowHandle window) {
    if (!window) return;
    SDL_ShowWindow(window->sdlWindow);
    SDL_MaximizeWindow(window->sdlWindow);
    if (!HasWindowManager(window->sdlWindow)) return; // nobody to maximise it: keep the size
    // The window manager maximises a window in its own time, but the drawing
    // surface should have its final size before a context is made on it (the
    // first make-current fixes the viewport). Events met meanwhile stay queued.
    int startWidth = 0, startHeight = 0;
    SDL_GetWindowSize(window->sdlWindow, &startWidth, &startHeight);
    Uint32 until = SDL_GetTicks() + 500;
    while (!SDL_TICKS_PASSED(SDL_GetTicks(), until)) {
        SDL_PumpEvents();
        int w = 0, h = 0;
        SDL_GetWindowSize(window->sdlWindow, &w, &h);
        if ((SDL_GetWindowFlags(window->sdlWindow) & SDL_WINDOW_MAXIMIZED) || w != startWidth ||
            h != startHeight)
            break;
        SDL_Delay(5);
    }
}

void HideCursor() {
    if (TheClass.registered) SDL_ShowCursor(SDL_DISABLE);
}

void DestroyPopupWindow(WindowHandle window) {
    if (!window) return;
    window->procedure(window, MessageDestroy, 0, 0);
    SDL_DestroyWindow(window->sdlWindow);
    for (auto it = PostedMessages.begin(); it != PostedMessages.end();)
        it = it->window == window ? PostedMessages.erase(it) : it + 1;
    if (OpenWindow == window) OpenWindow = nullptr;
    // A window destroyed from outside still answers its last requests with
    // errors; one destroyed here does not.
    if (!XWindowGone) OpenXWindow = 0;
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
    return TakeInputMessage(message);
}

void TranslateWindowMessage(const WindowMessage* message) {
    if (!message || message->message != MessageKeyDown) return;
    uintptr_t character = CharacterForKey(
        message->wParam, TheClass.registered && (SDL_GetModState() & (KMOD_SHIFT | KMOD_CAPS)));
    if (character)
        PostedMessages.push_back({message->window, MessageChar, character, message->lParam});
}

intptr_t DispatchWindowMessage(const WindowMessage* message) {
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
    if (message == MessageSysKeyDown && wParam == KeyF4) {
        // Alt+F4 is a close request, handed straight to the window's procedure.
        return window->procedure(window, MessageClose, 0, 0);
    }
    if (message == MessageClose) DestroyPopupWindow(window);
    return 0;
}

void SetMessageSource(MessageSource next) {
    InputSource = next;
}
