#include "platform/twin_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Where the copy reports; the copy has the program's memory as it was when
// it was made, so the name is set before preparing.
std::string Report;

std::string ReadReport() {
    std::ifstream in(Report);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Append(const std::string& line) {
    std::ofstream(Report, std::ios::app) << line << "\n";
}

// What the copy finds about itself: its scheduling class, where its output
// goes, and that it runs at all.
void ReportAndFinish() {
    const int policy = sched_getscheduler(0);
    struct stat out = {}, null = {};
    fstat(1, &out);
    stat("/dev/null", &null);
    const bool silenced = out.st_rdev == null.st_rdev && S_ISCHR(out.st_mode);
    std::printf("this must not reach the test's output\n");
    std::fflush(stdout);
    Append(std::string("ran") + (policy == SCHED_IDLE ? " idle" : " not-idle") +
           (silenced ? " silenced" : " loud"));
}

void ReportThenWorkForEver() {
    Append("started " + std::to_string(getpid()));
    for (;;)
        pause();
}

bool WaitFor(const std::string& text, int seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (ReadReport().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool ProcessGone(pid_t pid, int seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (kill(pid, 0) != 0) return true;
        // A zombie that nobody has reaped yet has ended too.
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string pidText, name, state;
        if (stat >> pidText >> name >> state && state == "Z") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

pid_t StartedPid() {
    const std::string text = ReadReport();
    const size_t at = text.find("started ");
    return at == std::string::npos ? -1 : std::stoi(text.substr(at + 8));
}

class TwinProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        Report = ::testing::TempDir() + "twin-report-" + std::to_string(getpid());
        std::remove(Report.c_str());
    }
    void TearDown() override {
        EndTwinProcess();
        std::remove(Report.c_str());
    }
};

} // namespace

// The copy does nothing until started; then it runs its work at idle
// priority, with its output going nowhere, and ending it waits for it.
TEST_F(TwinProcess, WorksOnlyOnceStartedAtIdlePrioritySilently) {
    ASSERT_TRUE(PrepareTwinProcess(ReportAndFinish));
    EXPECT_FALSE(PrepareTwinProcess(ReportAndFinish)) << "a second copy was prepared";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(ReadReport(), "") << "the copy worked before it was started";
    ASSERT_TRUE(StartTwinProcess());
    EXPECT_FALSE(StartTwinProcess()) << "started twice";
    ASSERT_TRUE(WaitFor("ran"));
    EndTwinProcess();
    EXPECT_EQ(ReadReport(), "ran idle silenced\n");
}

// Ended before it is started, the copy exits without its work; ended at
// work, it is stopped. Either way it can be prepared again.
TEST_F(TwinProcess, EndedBeforeItStartsItNeverWorksAndEndedAtWorkItStops) {
    ASSERT_TRUE(PrepareTwinProcess(ReportAndFinish));
    EndTwinProcess();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(ReadReport(), "");
    EXPECT_FALSE(StartTwinProcess()) << "started after it was ended";

    ASSERT_TRUE(PrepareTwinProcess(ReportThenWorkForEver));
    ASSERT_TRUE(StartTwinProcess());
    ASSERT_TRUE(WaitFor("started"));
    const pid_t twin = StartedPid();
    ASSERT_GT(twin, 0);
    EndTwinProcess();
    EXPECT_NE(kill(twin, 0), 0) << "the copy at work is still there";
}

// The copy ends with the program, even when the program ends without
// ending it (killed, or crashed).
TEST_F(TwinProcess, EndsWithTheProgram) {
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        if (!PrepareTwinProcess(ReportThenWorkForEver) || !StartTwinProcess()) _exit(1);
        if (!WaitFor("started")) _exit(2);
        _exit(0); // without ending the copy
    }
    int status = 0;
    ASSERT_EQ(waitpid(program, &status, 0), program);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const pid_t twin = StartedPid();
    ASSERT_GT(twin, 0);
    EXPECT_TRUE(ProcessGone(twin)) << "the copy outlived the program";
}

TEST_F(TwinProcess, NothingPreparedNothingHappens) {
    EXPECT_FALSE(StartTwinProcess());
    EndTwinProcess();
    EXPECT_FALSE(PrepareTwinProcess(nullptr));
    EXPECT_FALSE(StartTwinProcess());
}
