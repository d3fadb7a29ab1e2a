// A Mersenne Twister of the calling thread's own, for the engine's random draws.
#pragma once

#include <cstdint>
#include <random>

namespace trelvanic {

// The calling thread's generator, seeded from std::random_device at the
// thread's first use. In a forked child the generator copied from the parent
// counts as unseeded, so its first use there seeds it afresh. If the device
// fails, throws std::out_of_range "invalid random_device value" and leaves the
// generator unseeded, so the next use tries again; if there is no memory for
// the generator, throws std::bad_alloc and makes it on the next use. The
// generator is freed when its thread ends.
std::mt19937& threadGenerator();

// Seeds the calling thread's generator with a chosen value, for reproducible
// tests; the engine itself never calls it. A forked child does not inherit
// the seeding either.
void seedThreadGenerator(std::uint32_t seed);

}  // namespace trelvanic
