#include "platform/clipboard.h"

#include <SDL2/SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

// On X11 the clipboard is a selection owned by a client: the text is asked of
// the owner whenever someone pastes, and it is gone once the owner exits. So
// the text is handed to a small background process of our own that owns the
// selection and answers requests for it, and that ends when another program
// takes the clipboard over (or the display goes away), as clipboard tools do.
// That process is best started early, while the program is small (see
// PrepareClipboard): it then waits for the text on a socket of its own.

namespace {

// The program's ends of a prepared server's channels while it waits for its
// text: the socket the text goes down and the pipe its ready byte comes back on.
int preparedText = -1;
int preparedReady = -1;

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
    // The display connection takes the lowest free descriptor: leave it 3, so
    // the server holds its standard streams and that connection, nothing else.
    if (ready == 3) {
        int moved = fcntl(ready, F_DUPFD, 4);
        if (moved >= 0) {
            close(ready);
            ready = moved;
        }
    }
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

// Leaves the background process nothing of the program's but the one or two
// (`count`) descriptors in `keep`: no display connection (the window must
// close when the program ends), no terminal, no pipe a caller waits on for the
// program's output. A kept descriptor among the standard streams (a program
// started with one closed) moves above them, and `keep` says where.
void DetachFromProgram(int* keep, int count) {
    for (int i = 0; i < count; ++i) {
        if (keep[i] >= 0 && keep[i] < 3) {
            int moved = fcntl(keep[i], F_DUPFD, 3);
            if (moved >= 0) keep[i] = moved;
        }
    }
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
    }
    // close_range does it in a call per gap; older kernels lack it, then one by one.
    int sorted[2] = {-1, -1};
    count = std::min(count, 2);
    std::copy(keep, keep + count, sorted);
    if (count == 2 && sorted[1] < sorted[0]) std::swap(sorted[0], sorted[1]);
    bool closed = true;
    unsigned from = 3;
    for (int i = 0; i < count && closed; ++i) {
        unsigned fd = static_cast<unsigned>(sorted[i]);
        if (fd < from) continue;
        if (fd > from) closed = close_range(from, fd - 1, 0) == 0;
        from = fd + 1;
    }
    if (closed) closed = close_range(from, ~0U, 0) == 0;
    if (!closed) {
        long highest = sysconf(_SC_OPEN_MAX);
        if (highest < 0 || highest > 65536) highest = 65536;
        for (int fd = 3; fd < highest; ++fd)
            if (std::find(sorted, sorted + count, fd) == sorted + count) close(fd);
    }
    setsid();
}

// What a server's ready pipe says: it owns the clipboard, it could not take
// it, or it ended without a word (killed, or out of memory).
enum class ServerAnswer { Serving, Refused, Gone };

// Waits (briefly) for the server's answer, so the text can be pasted even if
// the program ends at once. No answer in time counts as refused: the server
// may still be there. Closes `ready`.
ServerAnswer WaitForAnswer(int ready) {
    ServerAnswer answer = ServerAnswer::Refused;
    pollfd wait = {ready, POLLIN, 0};
    int polled;
    do {
        polled = poll(&wait, 1, 3000);
    } while (polled < 0 && errno == EINTR);
    if (polled == 1) {
        char result = 0;
        ssize_t n;
        do {
            n = read(ready, &result, 1);
        } while (n < 0 && errno == EINTR);
        if (n == 1)
            answer = result == 1 ? ServerAnswer::Serving : ServerAnswer::Refused;
        else if (n == 0)
            answer = ServerAnswer::Gone;
    }
    close(ready);
    return answer;
}

bool WaitUntilServing(int ready) {
    return WaitForAnswer(ready) == ServerAnswer::Serving;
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
        DetachFromProgram(&ready[1], 1);
        // A second fork so the server is nobody's child: it is never left
        // as a zombie of the program, and outlives it.
        if (fork() == 0) ServeClipboard(text, ready[1]);
        _exit(0);
    }
    close(ready[1]);
    int status = 0;
    waitpid(child, &status, 0);
    return WaitUntilServing(ready[0]);
}

bool ReadAll(int fd, void* data, size_t size) {
    char* at = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = read(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// MSG_NOSIGNAL: a server that has gone fails the call instead of raising
// SIGPIPE in the program.
bool SendAll(int fd, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = send(fd, at, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Runs in a prepared server: waits for the text (its length, then its bytes)
// and serves it. The channel closing first means there is none to serve (the
// program ended, or gave it to a desktop that keeps it itself): the server then
// ends without ever opening the display.
[[noreturn]] void ServePreparedText(int channel, int ready) {
    uint64_t size = 0;
    if (!ReadAll(channel, &size, sizeof size)) _exit(0);
    ServedText text;
    char chunk[4096];
    while (text.latin1.size() < size) {
        size_t want =
            static_cast<size_t>(std::min<uint64_t>(sizeof chunk, size - text.latin1.size()));
        if (!ReadAll(channel, chunk, want)) _exit(0);
        text.latin1.append(chunk, want);
    }
    close(channel);
    text.utf8 = Latin1ToUtf8(text.latin1);
    ServeClipboard(text, ready);
}

// Hands the text to the prepared server and returns the pipe its ready byte
// comes on, or -1 when the server is not there to take it. Either way the
// program has no prepared server after this.
int HandToPrepared(const ServedText& text) {
    int channel = preparedText;
    int ready = preparedReady;
    preparedText = -1;
    preparedReady = -1;
    uint64_t size = text.latin1.size();
    bool sent = SendAll(channel, &size, sizeof size) &&
                SendAll(channel, text.latin1.data(), text.latin1.size());
    close(channel);
    if (sent) return ready;
    close(ready);
    return -1;
}

// A prepared server that will get no text: closing its channels ends it.
void DropPrepared() {
    if (preparedText < 0) return;
    close(preparedText);
    close(preparedReady);
    preparedText = -1;
    preparedReady = -1;
}

} // namespace

void PrepareClipboard() {
    if (preparedText >= 0) return;
    // Without an X display named no server of ours would ever be asked.
    if (!std::getenv("DISPLAY")) return;
    int channel[2];
    int ready[2];
    // Close-on-exec: a program the caller starts must not hold the server's
    // channel open, or the server would outlive an ending that sends nothing.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) return;
    if (pipe2(ready, O_CLOEXEC) != 0) {
        close(channel[0]);
        close(channel[1]);
        return;
    }
    pid_t child = fork();
    if (child < 0) {
        for (int fd : {channel[0], channel[1], ready[0], ready[1]})
            close(fd);
        return;
    }
    if (child == 0) {
        int keep[2] = {channel[1], ready[1]};
        DetachFromProgram(keep, 2);
        if (fork() == 0) ServePreparedText(keep[0], keep[1]);
        _exit(0);
    }
    close(channel[1]);
    close(ready[1]);
    int status = 0;
    waitpid(child, &status, 0);
    preparedText = channel[0];
    preparedReady = ready[0];
}

bool PutTextOnClipboard(const char* text, size_t size) {
    if (!text) return false;
    ServedText served;
    served.latin1.assign(text, strnlen(text, size));
    served.utf8 = Latin1ToUtf8(served.latin1);
    const char* driver = SDL_GetCurrentVideoDriver();
    bool onX11 = driver ? std::strcmp(driver, "x11") == 0 : std::getenv("DISPLAY") != nullptr;
    if (onX11) {
        // The prepared server if there is one (it is used once), else a new one.
        // A prepared server can also end after it took the text and before it
        // owns the clipboard: a new one then serves the text all the same.
        int ready = preparedText >= 0 ? HandToPrepared(served) : -1;
        if (ready >= 0) {
            const ServerAnswer answer = WaitForAnswer(ready);
            if (answer != ServerAnswer::Gone) return answer == ServerAnswer::Serving;
        }
        return ServeFromBackground(served);
    }
    // Other desktops keep the text themselves once it is given to them.
    DropPrepared();
    return SDL_SetClipboardText(served.utf8.c_str()) == 0;
}
