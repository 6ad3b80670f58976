#include "platform/clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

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

// The background processes serving our text are forks of this binary.
int CountClipboardServers() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1;
    self[n] = 0;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (std::stoi(name) == getpid()) continue;
        char exe[4096];
        ssize_t m = readlink((entry.path() / "exe").c_str(), exe, sizeof exe - 1);
        if (m <= 0) continue;
        exe[m] = 0;
        if (std::strcmp(exe, self) == 0) ++count;
    }
    return count;
}

// Server processes end in their own time; give them a second.
int CountClipboardServersSettled(int expected) {
    int count = CountClipboardServers();
    for (int i = 0; i < 100 && count != expected; ++i) {
        usleep(10000);
        count = CountClipboardServers();
    }
    return count;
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

} // namespace
