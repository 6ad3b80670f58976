// The console side of xmdeck's live mode on Windows: keys come from the
// console's input queue without echo or line buffering (conio), and Ctrl-C,
// Ctrl-Break and closing the console window reach a handler instead of
// ending the process, so the player stops the way it does on a signal.
#include "tools/xmdeck/terminal.h"

#include <windows.h>
#include <conio.h>
#include <io.h>

#include <csignal>
#include <cstdio>

namespace {

volatile LONG CaughtSignal = 0;
bool HandlerInstalled = false;
bool KeysReadable = false;

BOOL WINAPI NoteConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
        InterlockedExchange(&CaughtSignal, SIGINT);
        return TRUE;
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        InterlockedExchange(&CaughtSignal, SIGTERM);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void CatchExitSignals() {
    if (HandlerInstalled) return;
    HandlerInstalled = true;
    SetConsoleCtrlHandler(NoteConsoleEvent, TRUE);
}

int EnterRawTerminal() {
    CatchExitSignals();
    // conio reads the console itself; with input from a pipe or a file there
    // are no keys to read.
    KeysReadable = _isatty(_fileno(stdin)) != 0;
    return KeysReadable ? 1 : 0;
}

// The console's modes are not changed: nothing to restore.
void LeaveRawTerminal() {}

PlayerKey ReadPlayerKey() {
    if (!KeysReadable || !_kbhit()) return NoKey;
    int c = _getch();
    if (c == 27) return QuitKey;
    if (c != 0 && c != 0xE0) return KeyForCharacter(c);
    // The cursor keys come as a prefix and a code of their own.
    int code = _getch();
    if (code == 0x4D) return NextKey;
    if (code == 0x4B) return PreviousKey;
    return NoKey;
}

int ExitSignal() {
    return static_cast<int>(CaughtSignal);
}
