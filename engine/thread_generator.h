// Uniform random integers from a Mersenne Twister of the calling thread's own.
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

// An integer uniformly distributed over [low, high], without modulo bias.
inline std::int32_t drawInt(std::mt19937& generator, std::int32_t low, std::int32_t high) {
  return std::uniform_int_distribution<std::int32_t>(low, high)(generator);
}

inline std::int32_t randomInt(std::int32_t low, std::int32_t high) {
  return drawInt(threadGenerator(), low, high);
}

}  // namespace trelvanic
