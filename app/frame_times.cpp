/*
 * Sums times per song order and divides only when formatting, so a table written midway leaves the
 * sums intact. StartsNewOrder must be asked before Add, which overwrites the last order.
 */
#include "app/frame_times.h"

#include <cstdio>
#include <cstdlib>

void FrameTimeTable::Add(int order, double workMs, double frameMs) {
    // An order's first frame creates its zeroed entry, so Format never divides by zero.
    Sums& sums = orders_[order];
    ++sums.frames;
    sums.workMs += workMs;
    sums.frameMs += frameMs;
    lastOrder_ = order;
}

bool FrameTimeTable::StartsNewOrder(int order) const {
    return !orders_.empty() && order != lastOrder_;
}

std::string FrameTimeTable::Format() const {
    std::string text = "order,frames,work_ms,frame_ms\n";
    for (const auto& [order, sums] : orders_) {
        char line[96];
        std::snprintf(line, sizeof line, "%d,%ld,%.3f,%.3f\n", order, sums.frames,
                      sums.workMs / sums.frames, sums.frameMs / sums.frames);
        text += line;
    }
    return text;
}

bool FrameTimeTable::WriteTo(const char* path) const {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    std::string text = Format();
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Closing comes first, so it happens even after a short write.
    return std::fclose(file) == 0 && written;
}

const char* FrameTimesPath() {
    const char* path = std::getenv("ALEFEST_FRAME_TIMES");
    return path && *path ? path : nullptr;
}
