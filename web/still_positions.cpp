/*
 * Parses the list of wanted song positions, decides when a frame matches one, and names the
 * resulting still. StillIsDue only reads the taken flag; the caller sets it once the still is
 * handed over, or later frames would match again.
 */
#include "web/still_positions.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Reads a number of digits only at *text, up to `maximum`, and moves past it.
bool ReadNumber(const char** text, int maximum, int* value) {
    const char* p = *text;
    if (*p < '0' || *p > '9') return false;
    long n = 0;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p - '0');
        // Checked after each digit, so a long run of digits stops before n can overflow.
        if (n > maximum) return false;
        ++p;
    }
    *value = int(n);
    *text = p;
    return true;
}

} // namespace

bool ParseStillPositions(const char* text, std::vector<StillPosition>* positions) {
    if (!text || !*text) return false;
    // Collected apart so that a bad entry late in the list leaves the caller's vector untouched.
    std::vector<StillPosition> parsed;
    const char* p = text;
    for (;;) {
        StillPosition s = {0, 0, false};
        if (!ReadNumber(&p, 26, &s.order) || *p++ != ':' || !ReadNumber(&p, 255, &s.row))
            return false;
        parsed.push_back(s);
        // Only a position may end the text, so a trailing comma fails on the next pass.
        if (!*p) break;
        if (*p++ != ',') return false;
    }
    positions->insert(positions->end(), parsed.begin(), parsed.end());
    return true;
}

bool StillIsDue(const StillPosition& still, int order, int row) {
    return !still.taken && order == still.order && row >= still.row;
}

std::string StillName(const StillPosition& still) {
    char name[32];
    std::snprintf(name, sizeof name, "order%02d-row%02d", still.order, still.row);
    return name;
}
