#pragma once
// The show's random numbers. The scenes were made with the C library's rand,
// never seeded, so every run looked the same; but each C library has its own
// rand, so we carry one generator ourselves: the portable linear congruential
// generator printed in the C standard (multiplier 1103515245, increment 12345,
// 15 bits out of the high half), starting from the seed 1 an unseeded rand has.
// Every machine and every recording then shows the same field, swarm and shake.

// The largest value NextRandom returns (the C standard's smallest RAND_MAX).
constexpr int RandomMaximum = 32767;

// The next number of the sequence, 0 to RandomMaximum.
int NextRandom();

// Starts the sequence again from `seed` (1 is where a run starts); for tests.
void SeedRandom(unsigned int seed);
