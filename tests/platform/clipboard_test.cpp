#include "platform/clipboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/x_display.h"

namespace {

std::string Paste(const char* target) {
    int status = 0;
    std::string text =
        RunCommand(std::string("xclip -o -selection clipboard -t ") + target + " 2>&1", &status);
    return status == 0 ? text : "<xclip failed: " + text + ">";
}

class Clipboard : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(EnsureXDisplay(&why)) << why;
        int status = 0;
        RunCommand("command -v xclip", &status);
        if (status != 0) GTEST_SKIP() << "xclip is not installed";
    }
};

TEST_F(Clipboard, ServesTheTextUpToItsTerminatingZeroInEveryForm) {
    const char text[] = "www.example.org/polls/alefest01";
    ASSERT_TRUE(PutTextOnClipboard(text, sizeof text));
    EXPECT_EQ(Paste("UTF8_STRING"), "www.example.org/polls/alefest01");
    EXPECT_EQ(Paste("STRING"), "www.example.org/polls/alefest01");
    EXPECT_EQ(Paste("TEXT"), "www.example.org/polls/alefest01");
    std::string targets = Paste("TARGETS");
    for (const char* form : {"TARGETS", "UTF8_STRING", "STRING", "TEXT"})
        EXPECT_NE(targets.find(form), std::string::npos) << form << " in " << targets;
    EXPECT_NE(Paste("image/png").find("xclip failed"), std::string::npos)
        << "a form we do not offer is refused";
}

TEST_F(Clipboard, EightBitTextIsLatin1AsStringAndConvertedForUtf8) {
    const char text[] = "caf\xE9 bar";
    ASSERT_TRUE(PutTextOnClipboard(text, 4)); // the size ends the text too
    EXPECT_EQ(Paste("STRING"), "caf\xE9");
    EXPECT_EQ(Paste("UTF8_STRING"), "caf\xC3\xA9");
}

// The background processes serving our text are forks of this binary (and
// so are the programs the tests below start), in the order of their ids.
std::vector<pid_t> ClipboardServers() {
    std::vector<pid_t> found;
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return found;
    self[n] = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (std::stoi(name) == getpid()) continue;
        char exe[4096];
        ssize_t m = readlink((entry.path() / "exe").c_str(), exe, sizeof exe - 1);
        if (m <= 0) continue;
        exe[m] = 0;
        if (std::strcmp(exe, self) == 0) found.push_back(std::stoi(name));
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Server processes end in their own time; give them a second.
std::vector<pid_t> ClipboardServersSettled(size_t expected) {
    std::vector<pid_t> found = ClipboardServers();
    for (int i = 0; i < 100 && found.size() != expected; ++i) {
        usleep(10000);
        found = ClipboardServers();
    }
    return found;
}

int CountClipboardServersSettled(int expected) {
    return static_cast<int>(ClipboardServersSettled(expected).size());
}

TEST_F(Clipboard, ANewTextReplacesTheOldAndItsServerEndsWhenAnotherProgramCopies) {
    ASSERT_TRUE(PutTextOnClipboard("first", 6));
    EXPECT_EQ(CountClipboardServersSettled(1), 1);
    ASSERT_TRUE(PutTextOnClipboard("second", 7));
    EXPECT_EQ(Paste("UTF8_STRING"), "second");
    EXPECT_EQ(CountClipboardServersSettled(1), 1) << "the first server ended";

    int status = 0;
    RunCommand("printf other | xclip -i -selection clipboard >/dev/null 2>&1", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(CountClipboardServersSettled(0), 0) << "our server gave the clipboard up";
    EXPECT_EQ(Paste("UTF8_STRING"), "other");
}

// The program side of the clipboard in a child process of its own, so that
// it can end while its server goes on: each step runs when RunStep asks for
// it, and the program ends (without its remaining steps) at EndProgram.
struct Program {
    pid_t pid = -1;
    int go = -1;   // a byte here runs the next step
    int done = -1; // the step's result comes back here
};

Program StartProgram(const std::vector<std::function<bool()>>& steps) {
    Program program;
    int go[2], done[2];
    if (pipe(go) != 0) return program;
    if (pipe(done) != 0) {
        close(go[0]);
        close(go[1]);
        return program;
    }
    program.pid = fork();
    if (program.pid == 0) {
        close(go[1]);
        close(done[0]);
        for (const auto& step : steps) {
            char byte = 0;
            if (read(go[0], &byte, 1) != 1) break;
            byte = step() ? 1 : 0;
            if (write(done[1], &byte, 1) != 1) break;
        }
        char byte = 0;
        while (read(go[0], &byte, 1) == 1) {
        }
        _exit(0);
    }
    close(go[0]);
    close(done[1]);
    program.go = go[1];
    program.done = done[0];
    return program;
}

bool RunStep(const Program& program) {
    char byte = 1;
    if (write(program.go, &byte, 1) != 1) return false;
    return read(program.done, &byte, 1) == 1 && byte == 1;
}

void EndProgram(Program* program) {
    close(program->go);
    close(program->done);
    waitpid(program->pid, nullptr, 0);
}

// Something else on the clipboard first, so that a check of what it holds
// means something; that also ends every server of ours. xclip serves it from
// a background process of its own: wait until it does.
void CopyElsewhere(const char* text) {
    int status = 0;
    RunCommand(std::string("printf ") + text + " | xclip -i -selection clipboard >/dev/null 2>&1",
               &status);
    for (int i = 0; i < 100 && Paste("STRING") != text; ++i)
        usleep(20000);
}

std::vector<std::string> Descriptors(pid_t pid) {
    std::vector<std::string> found;
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        std::error_code ignored;
        found.push_back(fd.path().filename().string() + " " +
                        std::filesystem::read_symlink(fd.path(), ignored).string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

TEST_F(Clipboard, APreparedServerWaitsForTheTextAndServesItAfterTheProgramHasGone) {
    CopyElsewhere("stale");
    ASSERT_EQ(CountClipboardServersSettled(0), 0);
    Program program = StartProgram({
        [] {
            PrepareClipboard();
            return true;
        },
        [] { return PutTextOnClipboard("prepared caf\xE9", 14); },
    });
    ASSERT_TRUE(RunStep(program));
    std::vector<pid_t> running = ClipboardServers();
    ASSERT_EQ(running.size(), 2u) << "the program and the server it prepared";
    pid_t prepared = running[0] == program.pid ? running[1] : running[0];
    EXPECT_EQ(Paste("STRING"), "stale") << "a server without its text leaves the clipboard alone";

    EXPECT_TRUE(RunStep(program));
    EndProgram(&program);
    EXPECT_EQ(Paste("UTF8_STRING"), "prepared caf\xC3\xA9");
    EXPECT_EQ(Paste("STRING"), "prepared caf\xE9");
    EXPECT_EQ(ClipboardServersSettled(1), std::vector<pid_t>{prepared})
        << "the prepared server took the text";
    // Its channel from the program closed before it opened the display: it
    // holds its standard streams on /dev/null and its own connection.
    std::vector<std::string> descriptors = Descriptors(prepared);
    ASSERT_EQ(descriptors.size(), 4u) << ::testing::PrintToString(descriptors);
    EXPECT_EQ(descriptors[0], "0 /dev/null");
    EXPECT_EQ(descriptors[1], "1 /dev/null");
    EXPECT_EQ(descriptors[2], "2 /dev/null");
    EXPECT_EQ(descriptors[3].rfind("3 socket:", 0), 0u) << descriptors[3];
}

TEST_F(Clipboard, APreparedServerTakesOneTextAndTheNextGoesToANewServer) {
    CopyElsewhere("stale");
    ASSERT_EQ(CountClipboardServersSettled(0), 0);
    Program program = StartProgram({
        [] {
            PrepareClipboard();
            return true;
        },
        [] { return PutTextOnClipboard("first", 6); },
        [] { return PutTextOnClipboard("second", 7); },
    });
    ASSERT_TRUE(RunStep(program));
    std::vector<pid_t> prepared = ClipboardServers();
    ASSERT_TRUE(RunStep(program));
    EXPECT_EQ(Paste("UTF8_STRING"), "first");
    EXPECT_EQ(ClipboardServers(), prepared) << "no other server for the first text";

    ASSERT_TRUE(RunStep(program));
    EXPECT_EQ(Paste("UTF8_STRING"), "second");
    std::vector<pid_t> after = ClipboardServersSettled(2);
    ASSERT_EQ(after.size(), 2u) << "the program and one server";
    EXPECT_NE(after, prepared) << "the prepared server gave the clipboard up to the new one";
    EndProgram(&program);
    EXPECT_EQ(CountClipboardServersSettled(1), 1);
    EXPECT_EQ(Paste("UTF8_STRING"), "second");
}

// Whether the process sits in a poll: a program that has handed its text on
// and waits for the server's answer.
bool WaitsInPoll(pid_t pid) {
    std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/syscall").c_str(), "r");
    if (!file) return false;
    long call = -1;
    const bool read = std::fscanf(file, "%ld", &call) == 1;
    std::fclose(file);
#ifdef SYS_poll
    if (read && call == SYS_poll) return true;
#endif
    return read && call == SYS_ppoll;
}

// A prepared server that cannot serve the text (killed, or out of memory)
// leaves it to a new server, and the copy still succeeds: whether it is gone
// by the time the text comes, or ends after it took the text and before it
// owns the clipboard.
TEST_F(Clipboard, TextForAPreparedServerThatHasGoneGoesToANewServer) {
    for (const bool tookTheText : {false, true}) {
        SCOPED_TRACE(tookTheText ? "ended with the text unserved" : "gone before the text");
        CopyElsewhere("stale");
        ASSERT_EQ(CountClipboardServersSettled(0), 0);
        Program program = StartProgram({
            [] {
                PrepareClipboard();
                return true;
            },
            [] { return PutTextOnClipboard("rescued", 8); },
        });
        ASSERT_TRUE(RunStep(program));
        std::vector<pid_t> running = ClipboardServers();
        ASSERT_EQ(running.size(), 2u) << "the program and the server it prepared";
        pid_t prepared = running[0] == program.pid ? running[1] : running[0];
        char done = 0;
        if (!tookTheText) {
            ASSERT_EQ(kill(prepared, SIGKILL), 0);
            ASSERT_EQ(ClipboardServersSettled(1), std::vector<pid_t>{program.pid});
            done = RunStep(program) ? 1 : 0;
        } else {
            // Held still, the server takes the text into its socket but cannot
            // act on it; it is killed once the program waits for its answer.
            ASSERT_EQ(kill(prepared, SIGSTOP), 0);
            char go = 1;
            ASSERT_EQ(write(program.go, &go, 1), 1);
            bool waiting = false;
            for (int i = 0; i < 200 && !(waiting = WaitsInPoll(program.pid)); ++i)
                usleep(10000);
            EXPECT_TRUE(waiting) << "the program never waited for the prepared server";
            ASSERT_EQ(kill(prepared, SIGKILL), 0);
            EXPECT_EQ(read(program.done, &done, 1), 1);
        }
        EXPECT_EQ(done, 1) << "the copy reported a failure";
        EndProgram(&program);
        EXPECT_EQ(Paste("UTF8_STRING"), "rescued");
        std::vector<pid_t> after = ClipboardServersSettled(1);
        ASSERT_EQ(after.size(), 1u);
        EXPECT_NE(after[0], prepared);
    }
}

// A prepared server told nothing ends by itself, without having taken the
// clipboard: when the program ends before it has a text, and when the text
// goes to a desktop that keeps it itself (while the program goes on).
TEST_F(Clipboard, APreparedServerThatGetsNoTextEndsWithoutTakingTheClipboard) {
    struct Case {
        const char* name;
        std::vector<std::function<bool()>> steps;
        size_t runningAfterSteps; // our processes once the steps are done
    };
    const Case cases[] = {
        {"the program ends first",
         {[] {
             PrepareClipboard();
             return true;
         }},
         2},
        {"no X display to put it on",
         {[] {
              PrepareClipboard();
              return true;
          },
          [] {
              unsetenv("DISPLAY");
              PutTextOnClipboard("elsewhere", 10);
              return true;
          }},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyElsewhere("stale");
        ASSERT_EQ(CountClipboardServersSettled(0), 0);
        Program program = StartProgram(c.steps);
        for (size_t i = 0; i < c.steps.size(); ++i)
            ASSERT_TRUE(RunStep(program));
        EXPECT_EQ(ClipboardServersSettled(c.runningAfterSteps).size(), c.runningAfterSteps);
        EndProgram(&program);
        EXPECT_EQ(CountClipboardServersSettled(0), 0) << "nothing of ours is left";
        EXPECT_EQ(Paste("STRING"), "stale");
    }
}

} // namespace
