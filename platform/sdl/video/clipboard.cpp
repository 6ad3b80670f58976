#include "platform/clipboard.h"

#include <SDL2/SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

// On X11 the clipboard is a selection owned by a client: the text is asked of
// the owner whenever someone pastes, and it is gone once the owner exits. So
// the text is handed to a small background process of our own that owns the
// selection and answers requests for it, and that ends when another program
// takes the clipboard over (or the display goes away), as clipboard tools do.

namespace {

struct ServedText {
    std::string latin1; // the program's 8-bit text, as given
    std::string utf8;   // the same text for clients that ask for UTF-8
};

std::string Latin1ToUtf8(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

int EndQuietly(Display*) {
    _exit(0);
}

int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

void AnswerRequest(Display* display, const XSelectionRequestEvent& request, const ServedText& text,
                   Atom targets, Atom utf8String, Atom textAtom) {
    XSelectionEvent reply = {};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // Old clients name no property: the answer then goes in the target's own.
    Atom property = request.property != None ? request.property : request.target;
    reply.property = property;

    if (request.target == targets) {
        Atom offered[] = {targets, utf8String, XA_STRING, textAtom};
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(offered), 4);
    } else if (request.target == utf8String) {
        XChangeProperty(display, request.requestor, property, utf8String, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.utf8.data()),
                        static_cast<int>(text.utf8.size()));
    } else if (request.target == XA_STRING || request.target == textAtom) {
        XChangeProperty(display, request.requestor, property, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.latin1.data()),
                        static_cast<int>(text.latin1.size()));
    } else {
        reply.property = None; // a form we do not offer
    }
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display);
}

// Runs in the background process: takes the clipboard, tells the program
// whether that worked through `ready`, then serves until someone else owns it.
[[noreturn]] void ServeClipboard(const ServedText& text, int ready) {
    XSetIOErrorHandler(EndQuietly);
    XSetErrorHandler(IgnoreError); // a requestor that vanished mid-answer is no reason to stop
    char result = 0;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        (void)!write(ready, &result, 1);
        _exit(0);
    }
    Window owner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    Atom targets = XInternAtom(display, "TARGETS", False);
    Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
    Atom textAtom = XInternAtom(display, "TEXT", False);
    XSetSelectionOwner(display, clipboard, owner, CurrentTime);
    result = XGetSelectionOwner(display, clipboard) == owner ? 1 : 0;
    (void)!write(ready, &result, 1);
    close(ready);
    if (!result) _exit(0);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionClear && event.xselectionclear.selection == clipboard) _exit(0);
        if (event.type == SelectionRequest && event.xselectionrequest.selection == clipboard)
            AnswerRequest(display, event.xselectionrequest, text, targets, utf8String, textAtom);
    }
}

// Leaves the background process nothing of the program's: no display
// connection (the window must close when the program ends), no terminal, no
// pipe a caller waits on for the program's output.
void DetachFromProgram(int keep) {
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
    }
    // close_range does it in one call; older kernels lack it, then one by one.
    bool closed =
        (keep <= 3 || close_range(3, keep - 1, 0) == 0) && close_range(keep + 1, ~0U, 0) == 0;
    if (!closed) {
        long highest = sysconf(_SC_OPEN_MAX);
        if (highest < 0 || highest > 65536) highest = 65536;
        for (int fd = 3; fd < highest; ++fd)
            if (fd != keep) close(fd);
    }
    setsid();
}

bool ServeFromBackground(const ServedText& text) {
    int ready[2];
    if (pipe(ready) != 0) return false;
    pid_t child = fork();
    if (child < 0) {
        close(ready[0]);
        close(ready[1]);
        return false;
    }
    if (child == 0) {
        DetachFromProgram(ready[1]);
        // A second fork so the server is nobody's child: it is never left
        // as a zombie of the program, and outlives it.
        if (fork() == 0) ServeClipboard(text, ready[1]);
        _exit(0);
    }
    close(ready[1]);
    int status = 0;
    waitpid(child, &status, 0);
    // Wait (briefly) until the server owns the clipboard, so the text can be
    // pasted even if the program ends at once.
    char result = 0;
    pollfd wait = {ready[0], POLLIN, 0};
    if (poll(&wait, 1, 3000) == 1 && read(ready[0], &result, 1) != 1) result = 0;
    close(ready[0]);
    return result == 1;
}

} // namespace

bool PutTextOnClipboard(const char* text, size_t size) {
    if (!text) return false;
    ServedText served;
    served.latin1.assign(text, strnlen(text, size));
    served.utf8 = Latin1ToUtf8(served.latin1);
    const char* driver = SDL_GetCurrentVideoDriver();
    bool onX11 = driver ? std::strcmp(driver, "x11") == 0 : std::getenv("DISPLAY") != nullptr;
    if (onX11) return ServeFromBackground(served);
    // Other desktops keep the text themselves once it is given to them.
    return SDL_SetClipboardText(served.utf8.c_str()) == 0;
}
