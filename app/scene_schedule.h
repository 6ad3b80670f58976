#pragma once
// The show after the console: on every drawn frame the song position chooses
// what is drawn. The checks run in a fixed order and each one that holds draws
// its scene or moves a shared value, so a frame's picture follows from the
// position it read and what earlier frames left behind.

// Vertical scroll of the invitation text (orders 15 to 25); start-up sets 0.
extern float InviteScroll;
// Horizontal slide of the party list in order 4: 38, then 34, 30, ... -2.
extern float ListSlide;

// Runs every check for the song order and row the frame loop read. Before the
// first read both are NoSongPosition, and then no check holds.
void RunSceneSchedule(int songOrder, int songRow);

// The logo the frame of orders 4 to 14 shows: 1, 2, 3, 4, 5, 0, then 1.
float LogoVariantForOrder(int songOrder);

// The invitation's lines, each drawn at row InviteScroll - k while that row is
// 40 or below; three carry the build-time addresses.
struct InvitationLine {
    int k;
    const char* text;
};
constexpr int InvitationLineCount = 23;
extern const InvitationLine InvitationLines[InvitationLineCount];
