/*
 * Drives the one-window service from both ends: SDL events or a fake input source go in, and
 * messages come out of the queue or arrive at the window's procedure. The fixture opens a window
 * whose procedure records its calls, then empties the record and the queue, so that a test sees
 * what it caused itself. The record, the fake input and the chosen message source outlive a single
 * test, so they are reset before they are relied on.
 */
#include "platform/window.h"

#include <SDL2/SDL.h>
// GoogleTest before Xlib: Xlib's macros (None, Bool...) would clash with it.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/test_window.h"

namespace {

// The arguments of one call to the procedure, kept in call order so that a test can check
// sequences such as close before destroy.
struct Received {
    WindowHandle window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};
std::vector<Received> ReceivedMessages;

intptr_t RecordingProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam) {
    ReceivedMessages.push_back({window, message, wParam, lParam});
    // Paint stops here because default processing answers it with 0, which would not show whose
    // result came back.
    if (message == MessagePaint) return 77; // a result of its own, to see it come back
    return DefaultWindowProcedure(window, message, wParam, lParam);
}

// The class stays registered for the whole test process, as in the demo.
class WindowService : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(OpenTestWindow({"alefesttest", true, RecordingProcedure}, "window test", 320,
                                   240, &window, &why))
            << why;
        // Whatever opening the window recorded or queued is dropped, so that counts start from
        // nothing. The source is reset before the drain, because the drain reads from whichever
        // source is set.
        ReceivedMessages.clear();
        SetMessageSource(nullptr);
        Drain();
    }
    // A test that has already destroyed the window must set the member to null, or it would be
    // destroyed a second time here. The last drain keeps messages left by the destruction from
    // reaching the next test.
    void TearDown() override {
        SetMessageSource(nullptr);
        if (window) DestroyPopupWindow(window);
        Drain();
    }
    static void Drain() {
        WindowMessage m;
        while (PeekAndRemoveMessage(&m)) {
        }
    }
    std::vector<WindowMessage> TakeAll() {
        std::vector<WindowMessage> taken;
        WindowMessage m;
        while (PeekAndRemoveMessage(&m))
            taken.push_back(m);
        return taken;
    }
    WindowHandle window = nullptr;
};

// The fixture has registered the class and holds the one window. The last call names the right
// class, so only the existing window can be the reason it fails.
TEST_F(WindowService, RefusesASecondClassAWrongClassNameAndASecondWindow) {
    WindowClass again = {"alefesttest", true, RecordingProcedure};
    EXPECT_FALSE(RegisterWindowClass(&again));
    EXPECT_NE(std::string(WindowServiceError()), "");
    EXPECT_EQ(CreatePopupWindow("otherclass", "x", 10, 10), nullptr);
    EXPECT_EQ(CreatePopupWindow("alefesttest", "x", 10, 10), nullptr) << "one window at a time";
}

// The desktop knows the window by the class name and the title, whatever the
// program's file is called (this test's is not "alefesttest").
TEST_F(WindowService, TheClassNameIsTheWindowsClassOnTheDesktop) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root, parent, *children = nullptr, ours = 0;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count));
    // The window is matched by process id and not by class or title, since those are what the test
    // goes on to check.
    for (unsigned i = 0; i < count; ++i) {
        Atom type;
        int format;
        unsigned long items = 0, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            items == 1 && *reinterpret_cast<long*>(data) == getpid())
            ours = children[i];
        // Xlib allocates the data, and it has to be freed whether or not the property matched.
        if (data) XFree(data);
    }
    XFree(children);
    ASSERT_NE(ours, 0u);
    XClassHint hint = {};
    ASSERT_TRUE(XGetClassHint(display, ours, &hint));
    EXPECT_STREQ(hint.res_name, "alefesttest");
    EXPECT_STREQ(hint.res_class, "alefesttest");
    XFree(hint.res_name);
    XFree(hint.res_class);
    char* title = nullptr;
    ASSERT_TRUE(XFetchName(display, ours, &title));
    EXPECT_STREQ(title, "window test");
    XFree(title);
    XCloseDisplay(display);
}

// What the desktop sends becomes the matching message for the window.
TEST_F(WindowService, TurnsDesktopEventsIntoMessages) {
    struct Case {
        const char* what;
        SDL_Event event;
        // When false, the event must leave no message at all, and the two fields below are not
        // compared.
        bool makesMessage;
        uint32_t message;
        uintptr_t wParam;
    };
    auto key = [](Uint32 type, SDL_Keycode sym, Uint16 mod) {
        SDL_Event e = {};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        return e;
    };
    // The window id stays 0, which SDL gives to no window, yet the resulting message must still
    // name the fixture's window.
    auto windowEvent = [](Uint8 which) {
        SDL_Event e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.event = which;
        return e;
    };
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_Event user = {};
    user.type = SDL_USEREVENT;
    const Case cases[] = {
        {"Esc down", key(SDL_KEYDOWN, SDLK_ESCAPE, 0), true, MessageKeyDown, KeyEscape},
        {"Esc up", key(SDL_KEYUP, SDLK_ESCAPE, 0), true, MessageKeyUp, KeyEscape},
        {"a letter", key(SDL_KEYDOWN, SDLK_q, 0), true, MessageKeyDown, 'Q'},
        {"a digit", key(SDL_KEYDOWN, SDLK_7, 0), true, MessageKeyDown, '7'},
        {"a key without a code", key(SDL_KEYDOWN, SDLK_PRINTSCREEN, 0), true, MessageKeyDown,
         KeyOther},
        {"Alt+F4", key(SDL_KEYDOWN, SDLK_F4, KMOD_LALT), true, MessageSysKeyDown, KeyF4},
        {"close request", windowEvent(SDL_WINDOWEVENT_CLOSE), true, MessageClose, 0},
        {"termination signal", quit, true, MessageClose, 0},
        {"an event without a message", user, false, 0, 0},
    };
    for (const Case& c : cases) {
        // The case is const and SDL_PushEvent takes a non-const pointer, hence the copy. Emptying
        // the queue within each round keeps one case's messages out of the next.
        SDL_Event event = c.event;
        SDL_PushEvent(&event);
        std::vector<WindowMessage> taken = TakeAll();
        // The window manager may add its own (focus, paint); look for ours.
        const WindowMessage* found = nullptr;
        // Keeps the first message that passes the filter. For the user event nothing may pass, so
        // the pointer has to stay null.
        for (const WindowMessage& m : taken)
            if (m.message != MessagePaint && m.message != MessageSetFocus &&
                m.message != MessageKillFocus && m.message != MessageMouseMove)
                found = found ? found : &m;
        if (!c.makesMessage) {
            EXPECT_EQ(found, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.what;
        EXPECT_EQ(found->message, c.message) << c.what;
        EXPECT_EQ(found->wParam, c.wParam) << c.what;
        EXPECT_EQ(found->window, window) << c.what;
    }
}

WindowMessage FakeInput[4];
// How many entries of FakeInput are on offer, at most 4; FakeInputNext is the index of the next
// one to hand out.
int FakeInputCount = 0;
int FakeInputNext = 0;
// Returning false when the input is used up is what ends TakeAll. The comparison is >= because a
// test may set the count to 0 while the next index is still 1 from an earlier test; that must also
// read as empty.
bool TakeFakeInput(WindowMessage* message) {
    if (FakeInputNext >= FakeInputCount) return false;
    *message = FakeInput[FakeInputNext++];
    return true;
}

// Posted messages come first, then the quit message, then input, so a quit
// is never held up by a stream of input.
TEST_F(WindowService, QueueGivesPostedMessagesThenQuitThenInput) {
    // The three are supplied in the reverse of the expected order: input is ready first, the quit
    // follows, and the character is posted last. The order they are taken in therefore shows their
    // rank and not their arrival.
    FakeInput[0] = {window, MessageMouseMove, 0, (20 << 16) | 10};
    FakeInputCount = 1;
    FakeInputNext = 0;
    SetMessageSource(TakeFakeInput);
    PostQuit(5);
    WindowMessage keyDown = {window, MessageKeyDown, 'A', 1};
    TranslateWindowMessage(&keyDown);

    std::vector<WindowMessage> taken = TakeAll();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].message, MessageChar);
    EXPECT_EQ(taken[0].wParam, uintptr_t('a'));
    EXPECT_EQ(taken[0].window, window);
    EXPECT_EQ(taken[1].message, MessageQuit);
    EXPECT_EQ(taken[1].wParam, 5u);
    EXPECT_EQ(taken[1].window, nullptr);
    EXPECT_EQ(taken[2].message, MessageMouseMove);
    EXPECT_TRUE(ReceivedMessages.empty()) << "taking a message dispatches nothing";
}

TEST_F(WindowService, TranslatePostsACharacterOnlyForTypingKeys) {
    struct Case {
        uint32_t message;
        uintptr_t key;
        uintptr_t character; // 0: no character message
    };
    const Case cases[] = {
        {MessageKeyDown, 'A', 'a'},        {MessageKeyDown, '7', '7'},
        {MessageKeyDown, KeySpace, ' '},   {MessageKeyDown, KeyReturn, '\r'},
        {MessageKeyDown, KeyEscape, 0x1B}, {MessageKeyDown, KeyLeft, 0},
        {MessageKeyDown, KeyOther, 0},     {MessageKeyUp, 'A', 0},
        {MessageSysKeyDown, KeyF4, 0},
    };
    // An empty fake source shuts out real desktop events, so the exact sizes checked below count
    // only what translation posted.
    SetMessageSource(TakeFakeInput);
    FakeInputCount = 0;
    for (const Case& c : cases) {
        // The key message goes straight to translation and is never queued, so it does not turn up
        // among the messages taken. For 'A' the queue holds just the character 'a'; for KeyLeft it
        // holds nothing.
        WindowMessage m = {window, c.message, c.key, 0};
        TranslateWindowMessage(&m);
        std::vector<WindowMessage> taken = TakeAll();
        if (!c.character) {
            EXPECT_TRUE(taken.empty()) << "key " << c.key;
            continue;
        }
        ASSERT_EQ(taken.size(), 1u) << "key " << c.key;
        EXPECT_EQ(taken[0].message, MessageChar);
        EXPECT_EQ(taken[0].wParam, c.character);
    }
}

TEST_F(WindowService, DispatchCallsTheWindowsProcedureAndReturnsItsResult) {
    // The two parameters differ so that swapping them on the way to the procedure would show.
    WindowMessage paint = {window, MessagePaint, 3, 4};
    EXPECT_EQ(DispatchWindowMessage(&paint), 77);
    ASSERT_EQ(ReceivedMessages.size(), 1u);
    EXPECT_EQ(ReceivedMessages[0].window, window);
    EXPECT_EQ(ReceivedMessages[0].message, MessagePaint);
    EXPECT_EQ(ReceivedMessages[0].wParam, 3u);
    EXPECT_EQ(ReceivedMessages[0].lParam, 4);
    WindowMessage quit = {nullptr, MessageQuit, 0, 0};
    EXPECT_EQ(DispatchWindowMessage(&quit), 0);
    EXPECT_EQ(ReceivedMessages.size(), 1u) << "a message without a window reaches no procedure";
}

TEST_F(WindowService, DefaultProcessingClosesOnAltF4AndDestroysOnClose) {
    // Alt+F4 turns into a close message for the procedure, whose default
    // processing destroys the window: the procedure then sees the destroy.
    EXPECT_EQ(DefaultWindowProcedure(window, MessageSysKeyDown, KeyF4, 0), 0);
    // The Alt+F4 message was given to default processing directly, so it is not in the record
    // itself; only the two calls that followed from it are. The size is asserted because the lines
    // below index the record.
    ASSERT_EQ(ReceivedMessages.size(), 2u);
    EXPECT_EQ(ReceivedMessages[0].message, MessageClose);
    EXPECT_EQ(ReceivedMessages[1].message, MessageDestroy);
    window = nullptr; // destroyed
    // Now a new window may be made again.
    window = CreatePopupWindow("alefesttest", "again", 320, 240);
    ASSERT_NE(window, nullptr);
    // Emptied after the new window is made, so that calls caused by its creation are not counted.
    ReceivedMessages.clear();
    // The first two calls each lack one half of Alt+F4: F4 as a plain key, then a system key that
    // is not F4. Neither may lead to a close, and paint must not be passed back to the procedure.
    EXPECT_EQ(DefaultWindowProcedure(window, MessageKeyDown, KeyF4, 0), 0);
    EXPECT_EQ(DefaultWindowProcedure(window, MessageSysKeyDown, 'X', 0), 0);
    EXPECT_EQ(DefaultWindowProcedure(window, MessagePaint, 0, 0), 0);
    EXPECT_TRUE(ReceivedMessages.empty());
    // Left unset when the queue is empty; the && then keeps its message field from being read.
    WindowMessage none;
    EXPECT_FALSE(PeekAndRemoveMessage(&none) && none.message == MessageQuit)
        << "default processing never posts a quit";
}

} // namespace
