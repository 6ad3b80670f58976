// The real alefest binary on an X display: its window, its first frame, how
// it ends, and the address it leaves on the clipboard once it has gone.
// GoogleTest before Xlib: Xlib's macros (None, Bool...) would clash with it.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "build_settings.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/x_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct DemoRun {
    pid_t pid = -1;
    fs::path dir; // its standard output, standard error and captured frames
    DemoRun() = default;
    DemoRun(const DemoRun&) = delete;
    DemoRun(DemoRun&& other) : pid(other.pid), dir(other.dir) { other.pid = -1; }
    ~DemoRun() { // a failed check must not leave the demo running
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Starts the demo with its output in files, the frame-capturing preload in
// place, and the environment changed as asked (an empty value unsets).
DemoRun StartDemo(const std::string& name, const std::vector<std::string>& arguments,
                  const std::vector<std::pair<std::string, std::string>>& environment) {
    DemoRun run;
    run.dir = fs::path(TestOutputPath("demo_" + name));
    fs::remove_all(run.dir);
    fs::create_directories(run.dir);
    run.pid = fork();
    if (run.pid == 0) {
        int out = open((run.dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open((run.dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        setenv("LD_PRELOAD", ALEFEST_FRAME_CAPTURE, 1);
        setenv("ALEFEST_CAPTURE_DIR", run.dir.c_str(), 1);
        setenv("ALEFEST_CAPTURE_FRAMES", "1", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        for (const auto& [key, value] : environment) {
            if (value.empty())
                unsetenv(key.c_str());
            else
                setenv(key.c_str(), value.c_str(), 1);
        }
        std::vector<char*> argv = {const_cast<char*>(ALEFEST_BINARY)};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(ALEFEST_BINARY, argv.data());
        _exit(127);
    }
    return run;
}

// The exit status, or -1 when it has not ended in time (it is then killed).
int WaitForExit(DemoRun& run, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        pid_t done = waitpid(run.pid, &status, WNOHANG);
        if (done == run.pid) {
            run.pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(20ms);
    }
    kill(run.pid, SIGKILL);
    waitpid(run.pid, &status, 0);
    run.pid = -1;
    return -1;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The top-level window of process `pid` (by its _NET_WM_PID): other tests
// running at the same time open windows of class "alefest" too.
Window FindDemoWindow(Display* display, pid_t pid, std::chrono::milliseconds limit) {
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) { // looks at least once, even with no time to wait
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        Window found = None;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && found == None; ++i) {
                Atom type;
                int format;
                unsigned long items = 0, after;
                unsigned char* data = nullptr;
                if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL,
                                       &type, &format, &items, &after, &data) == Success &&
                    items == 1 && static_cast<pid_t>(*reinterpret_cast<long*>(data)) == pid)
                    found = children[i];
                if (data) XFree(data);
            }
            XFree(children);
        }
        if (found != None || std::chrono::steady_clock::now() >= until) return found;
        std::this_thread::sleep_for(20ms);
    }
}

bool WaitForFile(const fs::path& path, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Live processes running the demo's binary (the clipboard's server is one).
std::vector<pid_t> LiveDemoProcesses() {
    std::vector<pid_t> found;
    std::error_code ignored;
    fs::path binary = fs::canonical(ALEFEST_BINARY, ignored);
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (fs::read_symlink(entry.path() / "exe", ignored) != binary) continue;
        std::string stat = ReadFile(entry.path() / "stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos || stat.compare(close + 2, 1, "Z") == 0) continue;
        found.push_back(std::stoi(name));
    }
    return found;
}

void RequestClose(Display* display, Window window) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// Windows of other clients may vanish while we look at them.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

class DemoBinary : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(EnsureXDisplay(&why)) << why;
        for (const char* tool : {"xdotool", "xclip"}) {
            int status = 0;
            RunCommand(std::string("command -v ") + tool + " >/dev/null", &status);
            if (status != 0) GTEST_SKIP() << tool << " is not installed";
        }
        XSetErrorHandler(IgnoreXError);
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        if (display) XCloseDisplay(display);
    }
    Display* display = nullptr;
};

TEST_F(DemoBinary, OpensItsWindowShowsItsFirstFrameAndLeavesTheAddressBehind) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments; // the demo takes none: these change nothing
        const char* ending;
    };
    const Case cases[] = {
        {"esc", {}, "Esc"},
        {"close", {"--windowed", "--size", "640x480"}, "close request"},
        {"altf4", {"-h"}, "Alt+F4"},
        {"destroyed", {}, "window destroyed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Something else on the clipboard first, so the check below means something.
        // xclip takes the clipboard from a background process of its own:
        // wait until it has, or it might take it back from the demo later.
        int status = 0;
        RunCommand("printf stale | xclip -i -selection clipboard >/dev/null 2>&1", &status);
        for (int i = 0;
             i < 100 && RunCommand("xclip -o -selection clipboard 2>/dev/null") != "stale"; ++i)
            std::this_thread::sleep_for(20ms);

        // Window managers make this atom; SDL marks a borderless window with
        // it only when it exists.
        Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);

        DemoRun run = StartDemo(c.name, c.arguments, {});
        Window window = FindDemoWindow(display, run.pid, 10s);
        ASSERT_NE(window, None) << "the demo opened no window";
        XWindowAttributes attributes = {};
        for (int i = 0; i < 500; ++i) { // until it is on the screen
            if (XGetWindowAttributes(display, window, &attributes) &&
                attributes.map_state == IsViewable)
                break;
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_EQ(attributes.map_state, IsViewable);

        char* title = nullptr;
        ASSERT_TRUE(XFetchName(display, window, &title));
        EXPECT_STREQ(title, "Alefest01");
        XFree(title);
        XClassHint hint = {};
        ASSERT_TRUE(XGetClassHint(display, window, &hint));
        EXPECT_STREQ(hint.res_name, "alefest");
        EXPECT_STREQ(hint.res_class, "alefest");
        XFree(hint.res_name);
        XFree(hint.res_class);
        EXPECT_EQ(attributes.width, 1024) << "no window manager here to maximise it";
        EXPECT_EQ(attributes.height, 768);

        // Borderless: no decorations asked of a window manager.
        Atom type;
        int format;
        unsigned long count = 0, after;
        unsigned char* data = nullptr;
        ASSERT_EQ(XGetWindowProperty(display, window, motif, 0, 5, False, AnyPropertyType, &type,
                                     &format, &count, &after, &data),
                  Success);
        ASSERT_GE(count, 3u);
        EXPECT_EQ(reinterpret_cast<long*>(data)[2], 0) << "decorations";
        XFree(data);

        // No mouse cursor over the window: the one shown there is see-through.
        XWarpPointer(display, None, window, 0, 0, 0, 0, 200, 200);
        XSync(display, False);
        std::this_thread::sleep_for(50ms);
        XFixesCursorImage* cursor = XFixesGetCursorImage(display);
        ASSERT_NE(cursor, nullptr);
        bool seeThrough = true;
        for (int i = 0; i < cursor->width * cursor->height; ++i)
            if (cursor->pixels[i] >> 24) seeThrough = false;
        EXPECT_TRUE(seeThrough) << "a visible cursor of " << cursor->width << " x "
                                << cursor->height;
        XFree(cursor);

        // The first frame shown is cleared to the start-up colour; the
        // console writes at the top left, so the rest is background.
        ASSERT_TRUE(WaitForFile(run.dir / "frame_0001.png", 15s));
        TestFrame first;
        ASSERT_TRUE(ReadTestFramePng(run.dir / "frame_0001.png", &first));
        ASSERT_EQ(first.width, 1024);
        ASSERT_EQ(first.height, 768);
        for (auto [x, y] : {std::pair{1000, 740}, {512, 600}, {900, 100}, {20, 760}})
            EXPECT_EQ(TestFramePixel(first, x, y) & 0xFFFFFF00u, 0x1A001A00u) << x << "," << y;

        std::string ending = c.ending;
        if (ending == "Esc") {
            RunCommand("xdotool windowfocus " + std::to_string(window) + " key Escape", &status);
        } else if (ending == "Alt+F4") {
            RunCommand("xdotool windowfocus " + std::to_string(window) + " key alt+F4", &status);
        } else if (ending == "window destroyed") {
            RunCommand("xdotool windowclose " + std::to_string(window), &status);
        } else {
            RequestClose(display, window);
        }
        pid_t demoPid = run.pid;
        EXPECT_EQ(WaitForExit(run, 10s), 0) << c.ending << " ends the run with exit code 0";
        // Its window went with it (the clipboard's server holds no part of
        // the demo's display connection).
        bool windowGone = false;
        for (int i = 0; i < 100 && !windowGone; ++i) {
            windowGone = FindDemoWindow(display, demoPid, 0ms) == None;
            if (!windowGone) std::this_thread::sleep_for(20ms);
        }
        EXPECT_TRUE(windowGone);
        EXPECT_EQ(ReadFile(run.dir / "stdout"), "") << "no rendering errors";
        EXPECT_EQ(ReadFile(run.dir / "stderr"), "");

        // What serves the clipboard now holds nothing of the demo's: standard
        // streams on /dev/null and one display connection of its own.
        std::vector<pid_t> servers = LiveDemoProcesses();
        ASSERT_EQ(servers.size(), 1u) << "one clipboard server";
        std::vector<std::string> descriptors;
        for (const auto& fd :
             fs::directory_iterator("/proc/" + std::to_string(servers[0]) + "/fd")) {
            std::error_code ignored;
            descriptors.push_back(fd.path().filename().string() + " " +
                                  fs::read_symlink(fd.path(), ignored).string());
        }
        std::sort(descriptors.begin(), descriptors.end());
        ASSERT_EQ(descriptors.size(), 4u) << ::testing::PrintToString(descriptors);
        EXPECT_EQ(descriptors[0], "0 /dev/null");
        EXPECT_EQ(descriptors[1], "1 /dev/null");
        EXPECT_EQ(descriptors[2], "2 /dev/null");
        EXPECT_EQ(descriptors[3].rfind("3 socket:", 0), 0u) << descriptors[3];

        // The demo is gone, its address is not.
        EXPECT_EQ(RunCommand("xclip -o -selection clipboard", &status), PollAddress);
        EXPECT_EQ(status, 0);
    }
}

// Another program destroying the window (xdotool windowclose) is a close
// request at any moment, also while the demo is still starting up: exit code
// 0, no error text.
TEST_F(DemoBinary, AWindowDestroyedByAnotherProgramIsACloseRequest) {
    for (auto after : {0ms, 300ms, 1500ms}) {
        SCOPED_TRACE("destroyed " + std::to_string(after.count()) + " ms after it appeared");
        DemoRun run =
            StartDemo("destroyed_" + std::to_string(after.count()), {}, {{"LD_PRELOAD", ""}});
        Window window = FindDemoWindow(display, run.pid, 10s);
        ASSERT_NE(window, None) << "the demo opened no window";
        std::this_thread::sleep_for(after);
        int status = 0;
        RunCommand("xdotool windowclose " + std::to_string(window), &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(WaitForExit(run, 10s), 0) << "a destroyed window ends the run with exit code 0";
        std::string error = ReadFile(run.dir / "stderr");
        EXPECT_LE(std::count(error.begin(), error.end(), '\n'), 1) << error;
        EXPECT_EQ(error.find("X Error"), std::string::npos) << error;
        EXPECT_EQ(ReadFile(run.dir / "stdout"), "") << "no rendering errors";
    }
}

TEST_F(DemoBinary, WithoutADisplaySaysWhyOnOneLineAndExitsZero) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> environment;
    };
    const Case cases[] = {
        {"nodisplay", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}},
        {"baddisplay", {{"DISPLAY", ":4242"}, {"WAYLAND_DISPLAY", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoRun run = StartDemo(c.name, {}, c.environment);
        EXPECT_EQ(WaitForExit(run, 10s), 0);
        std::string error = ReadFile(run.dir / "stderr");
        EXPECT_NE(error.find("display"), std::string::npos) << error;
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
        EXPECT_EQ(error.back(), '\n');
        EXPECT_EQ(ReadFile(run.dir / "stdout"), "");
        EXPECT_FALSE(fs::exists(run.dir / "frame_0001.png")) << "nothing was drawn";
    }
}

} // namespace

// The song ends the show: at its order 27, about four minutes after the
// console handed over, the demo quits by itself with exit code 0, and no
// rendering error was printed on the way.
TEST_F(DemoBinary, TheShowEndsByItselfAtTheSongsOrderTwentySeven) {
    const auto start = std::chrono::steady_clock::now();
    DemoRun run = StartDemo("whole_show", {}, {{"LD_PRELOAD", ""}});
    const int exitCode = WaitForExit(run, 480s);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(exitCode, 0);
    // Console and show take about 240 s here; a loaded machine only adds
    // start-up time, since the song sets the pace.
    EXPECT_GT(seconds, 200) << "the show ended early";
    EXPECT_LT(seconds, 360) << "the show did not end at order 27";
    EXPECT_EQ(ReadFile(run.dir / "stdout"), "") << "no rendering errors";
}

// Esc, Alt+F4 and a close request still end the run in the middle of the show.
TEST_F(DemoBinary, EscAltF4AndACloseRequestEndTheShowAtAnyMoment) {
    struct Case {
        const char* name;
        const char* ending;
        std::chrono::seconds into; // after the window appeared; the music starts near 18 s
    };
    const Case cases[] = {
        {"show_esc", "Esc", 24s},
        {"show_altf4", "Alt+F4", 31s},
        {"show_close", "close request", 38s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoRun run = StartDemo(c.name, {}, {{"LD_PRELOAD", ""}});
        Window window = FindDemoWindow(display, run.pid, 10s);
        ASSERT_NE(window, None) << "the demo opened no window";
        std::this_thread::sleep_for(c.into);
        int status = 0;
        const std::string ending = c.ending;
        if (ending == "Esc")
            RunCommand("xdotool windowfocus " + std::to_string(window) + " key Escape", &status);
        else if (ending == "Alt+F4")
            RunCommand("xdotool windowfocus " + std::to_string(window) + " key alt+F4", &status);
        else
            RequestClose(display, window);
        EXPECT_EQ(WaitForExit(run, 10s), 0) << c.ending << " ends the show with exit code 0";
        EXPECT_EQ(ReadFile(run.dir / "stdout"), "") << "no rendering errors";
    }
}
