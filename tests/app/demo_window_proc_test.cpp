#include "app/demo_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_window.h"

namespace {

// What the platform's default processing hands back to the window.
std::vector<uint32_t> SentToWindow;

intptr_t WatchedDemoWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam,
                               intptr_t lParam) {
    SentToWindow.push_back(message);
    return DemoWindowProc(window, message, wParam, lParam);
}

bool NoInput(WindowMessage*) {
    return false;
}

class DemoWindowProcedure : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(OpenTestWindow({DemoClassName, true, WatchedDemoWindowProc}, DemoWindowTitle,
                                   320, 240, &window, &why))
            << why;
        SetMessageSource(NoInput); // only what the procedure posts reaches the queue
        SentToWindow.clear();
    }
    void TearDown() override {
        if (window) DestroyPopupWindow(window);
        SetMessageSource(nullptr);
    }
    WindowHandle window = nullptr;
};

TEST_F(DemoWindowProcedure, AnswersEveryMessageAsItsTableSays) {
    struct Row {
        const char* what;
        uint32_t message;
        uintptr_t wParam;
        bool quits;                     // a quit message with exit code 0 is posted
        std::vector<uint32_t> sentBack; // what default processing sends the window
    };
    const Row rows[] = {
        {"close request", MessageClose, 0, true, {}},
        {"destroy", MessageDestroy, 0, false, {}},
        {"Esc", MessageKeyDown, KeyEscape, true, {}},
        {"another key", MessageKeyDown, 'A', false, {}},
        {"F4 without Alt", MessageKeyDown, KeyF4, false, {}},
        {"Return", MessageKeyDown, KeyReturn, false, {}},
        {"Esc released", MessageKeyUp, KeyEscape, false, {}},
        // Anything else gets the default processing: Alt+F4 is a close
        // request, which comes back to the procedure and ends the run.
        {"Alt+F4", MessageSysKeyDown, KeyF4, true, {MessageClose}},
        {"Alt+X", MessageSysKeyDown, 'X', false, {}},
        {"a typed character", MessageChar, 'a', false, {}},
        {"mouse move", MessageMouseMove, 0, false, {}},
        {"paint", MessagePaint, 0, false, {}},
    };
    for (const Row& row : rows) {
        SentToWindow.clear();
        EXPECT_EQ(DemoWindowProc(window, row.message, row.wParam, 0), 0) << row.what;
        EXPECT_EQ(SentToWindow, row.sentBack) << row.what;
        WindowMessage taken = {};
        bool quit = PeekAndRemoveMessage(&taken) && taken.message == MessageQuit;
        EXPECT_EQ(quit, row.quits) << row.what;
        if (quit) {
            EXPECT_EQ(taken.wParam, 0u) << row.what;
        }
        EXPECT_FALSE(PeekAndRemoveMessage(&taken)) << row.what << ": one message at most";
    }
    // The close request was answered by the procedure itself: the window
    // still exists, so making a second one is refused.
    EXPECT_EQ(CreatePopupWindow(DemoClassName, DemoWindowTitle, 320, 240), nullptr);
}

} // namespace
