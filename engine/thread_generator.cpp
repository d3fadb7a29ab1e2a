#include "engine/thread_generator.h"

#include <exception>
#include <new>
#include <stdexcept>

#include "engine/fork_count.h"
#include "engine/thread_specific.h"

namespace trelvanic {
namespace {

// A forked child starts with copies of its parent's generators, state and
// all; a generator seeded under another fork count than the current one
// counts as unseeded, so that a child never draws its parent's numbers.
struct ThreadGenerator {
  std::mt19937 engine;
  bool seeded = false;
  std::uint64_t seededAfterForks = 0;

  bool seededInThisProcess() const { return seeded && seededAfterForks == forkCount(); }

  void seed(std::uint32_t value) {
    seededAfterForks = forkCount();
    engine.seed(value);
    seeded = true;
  }
};

// The calling thread's generator, made on its first use; throws
// std::bad_alloc when there is no memory for it.
ThreadGenerator& thisThreadsGenerator() {
  static ThreadSpecific<ThreadGenerator> generators;
  ThreadGenerator* const generator = generators.get();
  if (generator == nullptr) throw std::bad_alloc();
  return *generator;
}

std::uint32_t deviceSeed() {
  try {
    std::random_device device;
    return device();
  } catch (const std::exception&) {
    throw std::out_of_range("invalid random_device value");
  }
}

}  // namespace

std::mt19937& threadGenerator() {
  ThreadGenerator& generator = thisThreadsGenerator();
  if (!generator.seededInThisProcess()) generator.seed(deviceSeed());
  return generator.engine;
}

void seedThreadGenerator(std::uint32_t seed) { thisThreadsGenerator().seed(seed); }

}  // namespace trelvanic
