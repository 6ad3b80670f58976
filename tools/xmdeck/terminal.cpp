#include "tools/xmdeck/terminal.h"

#include <csignal>
#include <initializer_list>
#include <cstdlib>
#include <termios.h>
#include <unistd.h>

namespace {

termios SavedTerminal;
volatile sig_atomic_t TerminalIsRaw = 0;
volatile sig_atomic_t CaughtSignal = 0;
int HandlersInstalled = 0;

void MakeRaw() {
    termios raw = SavedTerminal;
    // Keep ISIG: Ctrl-C and Ctrl-Z still raise their signals, which end or
    // suspend the player through the handlers below.
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) TerminalIsRaw = 1;
}

// Only async-signal-safe calls in here: tcsetattr, signal, raise, write.
void RestoreOnSignal(int signal) {
    if (TerminalIsRaw) {
        tcsetattr(STDIN_FILENO, TCSANOW, &SavedTerminal);
        TerminalIsRaw = 0;
    }
    CaughtSignal = signal;
}

void SuspendOnSignal(int) {
    int wasRaw = TerminalIsRaw;
    if (wasRaw) tcsetattr(STDIN_FILENO, TCSANOW, &SavedTerminal);
    TerminalIsRaw = 0;
    std::signal(SIGTSTP, SIG_DFL);
    std::raise(SIGTSTP);
    // Running again (SIGCONT): take the terminal back.
    std::signal(SIGTSTP, SuspendOnSignal);
    if (wasRaw) MakeRaw();
}

} // namespace

void CatchExitSignals() {
    if (HandlersInstalled) return;
    HandlersInstalled = 1;
    struct sigaction action {};
    action.sa_handler = RestoreOnSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(s, &action, nullptr);
    // A closed terminal or pipe must not kill us silently with the terminal raw.
    std::signal(SIGPIPE, SIG_IGN);
}

int EnterRawTerminal() {
    CatchExitSignals();
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &SavedTerminal) != 0) return 0;
    std::atexit(LeaveRawTerminal);
    std::signal(SIGTSTP, SuspendOnSignal);
    MakeRaw();
    return TerminalIsRaw ? 1 : 0;
}

void LeaveRawTerminal() {
    if (TerminalIsRaw) {
        tcsetattr(STDIN_FILENO, TCSANOW, &SavedTerminal);
        TerminalIsRaw = 0;
    }
}

PlayerKey ReadPlayerKey() {
    if (!TerminalIsRaw) return NoKey;
    unsigned char c;
    if (read(STDIN_FILENO, &c, 1) != 1) return NoKey;
    if (c != 27) return KeyForCharacter(c);
    // A lone Esc quits; Esc [ C and Esc [ D are the cursor keys (Esc O C in
    // application mode).
    unsigned char sequence[2];
    if (read(STDIN_FILENO, &sequence[0], 1) != 1) return QuitKey;
    if (sequence[0] != '[' && sequence[0] != 'O') return NoKey;
    if (read(STDIN_FILENO, &sequence[1], 1) != 1) return NoKey;
    if (sequence[1] == 'C') return NextKey;
    if (sequence[1] == 'D') return PreviousKey;
    return NoKey;
}

int ExitSignal() {
    return CaughtSignal;
}
