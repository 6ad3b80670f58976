#pragma once
// The show's random numbers: one generator of our own with a fixed seed, so
// every run, every machine and every recording shows the same field, swarm
// and shake (every C runtime's rand is a sequence of its own, so it would not
// do). It is the portable linear congruential generator printed in the C
// standard (multiplier 1103515245, increment 12345, 15 bits out of the high
// half), started from seed 1.

// The largest value NextRandom returns (the C standard's smallest RAND_MAX).
constexpr int RandomMaximum = 32767;

// The next number of the sequence, 0 to RandomMaximum.
int NextRandom();

// Starts the sequence again from `seed` (1 is where a run starts); for tests.
void SeedRandom(unsigned int seed);
