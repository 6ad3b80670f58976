/*
 * Each call steps one shared state, modulo 2^32; seed 1 first yields 16838.
 */
#include "platform/random.h"

#include <cstdint>

namespace {
uint32_t RandomState = 1;
}

int NextRandom() {
    RandomState = RandomState * 1103515245u + 12345u;
    return static_cast<int>((RandomState / 65536u) % 32768u);
}

void SeedRandom(unsigned int seed) {
    RandomState = seed;
}
