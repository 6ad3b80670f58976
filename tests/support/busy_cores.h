#pragma once
// A machine with every core busy, for tests of timing that must not depend
// on it: one spinning thread per processor the test may run on, from
// StartBusyCores until StopBusyCores.
#include <atomic>
#include <cstdint>
#include <sched.h>
#include <thread>
#include <vector>

struct BusyCores {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
};

inline void StartBusyCores(BusyCores* load) {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    int n = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 2;
    for (int i = 0; i < n; ++i)
        load->threads.emplace_back([load] {
            volatile uint64_t x = 0;
            while (!load->stop.load(std::memory_order_relaxed))
                x = x * 6364136223846793005u + 1;
        });
}

inline void StopBusyCores(BusyCores* load) {
    load->stop = true;
    for (std::thread& t : load->threads)
        t.join();
    load->threads.clear();
}
