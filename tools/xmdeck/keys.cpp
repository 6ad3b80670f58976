/*
 * A plain lookup that the terminals' ReadPlayerKey calls once Esc and cursor keys are dealt with.
 */
#include "tools/xmdeck/terminal.h"

PlayerKey KeyForCharacter(int character) {
    switch (character) {
    case ' ':
        return PauseKey;
    case '+':
    case '=':
        return LouderKey;
    case '-':
    case '_':
        return QuieterKey;
    case 'q':
    case 'Q':
        return QuitKey;
    default:
        return NoKey;
    }
}
