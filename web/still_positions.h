#pragma once
// The song positions a deterministic run hands stills of to the page, as the
// recorder's --at takes them: "O:R[,O:R...]", each the first frame at row R
// of order O or after it, within that order.
#include <string>
#include <vector>

struct StillPosition {
    int order;
    int row;
    bool taken;
};

// Appends the positions of `text`; false (and nothing appended) when any is
// not order 0..26 and row 0..255 written as digits.
bool ParseStillPositions(const char* text, std::vector<StillPosition>* positions);

// Whether a frame that reads (order, row) is the one the still wants.
bool StillIsDue(const StillPosition& still, int order, int row);

// "orderOO-rowRR", the name of the recorder's still without ".png".
std::string StillName(const StillPosition& still);
