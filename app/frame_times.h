#pragma once
// How long the frames of each song order take, for benchmarks that compare
// builds or machines on the real show. Off unless the environment variable
// ALEFEST_FRAME_TIMES names a file: the frame loop then adds every drawn frame
// and writes the table there as CSV when it ends, and also at the first frame
// of every new order (with the orders before it), so a benchmark can tell how
// far the show has come:
//
//   order,frames,work_ms,frame_ms
//
// one line per song order in rising order (-1: the console before the music),
// work_ms being the mean time from the start of a drawn pass to the return of
// its swap, frame_ms the mean time from its start to the end of its pacing
// wait, so 1000 / frame_ms is the order's frame rate.
#include <map>
#include <string>

class FrameTimeTable {
  public:
    void Add(int order, double workMs, double frameMs);
    // True when frames have been added and the last of them was of another order.
    bool StartsNewOrder(int order) const;
    // The CSV above, header included; only the header when nothing was added.
    std::string Format() const;
    // Writes Format() to `path`; false when the file cannot be written.
    bool WriteTo(const char* path) const;

  private:
    struct Sums {
        long frames = 0;
        double workMs = 0;
        double frameMs = 0;
    };
    std::map<int, Sums> orders_;
    int lastOrder_ = 0;
};

// The file named by ALEFEST_FRAME_TIMES, or null when the table is not wanted.
const char* FrameTimesPath();
