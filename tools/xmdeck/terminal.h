// The terminal side of xmdeck's live mode: raw key input that is undone on
// every way out (normal end, error, Ctrl-C, a kill, suspension with Ctrl-Z).
#pragma once

// Keys the player reacts to; anything else reads as NoKey.
enum PlayerKey {
    NoKey,
    PauseKey,    // space
    PreviousKey, // cursor left
    NextKey,     // cursor right
    LouderKey,   // + (and =, its unshifted neighbour)
    QuieterKey,  // -
    QuitKey,     // q, Q, Esc
};

// The key a typed character stands for on every system: space, + and =, -
// and _, q and Q; NoKey for any other. Esc and the cursor keys arrive in ways
// of each system's own, which its terminal reads before asking this.
PlayerKey KeyForCharacter(int character);

// Puts standard input into raw mode (no echo, no line buffering, keys arrive
// at once) when it is a terminal, and installs the handlers that restore it.
// Returns 1 when keys can be read.
int EnterRawTerminal();

// Restores the terminal as it was found. Safe to call more than once.
void LeaveRawTerminal();

// The next key pressed, without waiting; NoKey when none is waiting.
PlayerKey ReadPlayerKey();

// Non-zero once SIGINT, SIGTERM, SIGHUP or SIGQUIT arrived: the number of the
// signal, so the caller can exit the way a shell expects (128 + signal).
int ExitSignal();

// Installs the signal handlers without touching the terminal (used while
// rendering to a file, so Ctrl-C still ends the program cleanly).
void CatchExitSignals();
