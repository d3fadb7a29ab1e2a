#include "engine/random_int.h"

#include <pthread.h>

#include <atomic>
#include <exception>
#include <new>
#include <stdexcept>

namespace trelvanic {
namespace {

// How many forks lie between this process and the one in which the
// generators were first used. A forked child starts with copies of its
// parent's generators, state and all; comparing the count a generator was
// seeded under with the current one makes every such copy count as unseeded,
// so that a child never draws its parent's numbers. Shared by all threads,
// this counter is part of the per-thread generators' state, and with them the
// only mutable state that outlives a call.
std::atomic<std::uint64_t> forkCount{0};

void countFork() noexcept { forkCount.fetch_add(1, std::memory_order_relaxed); }

// Has countFork run in the child of every later fork (the registration is
// inherited by forked children). Done once; if registering fails for want of
// memory, throws std::bad_alloc and tries again on the next use.
void countForks() {
  static const bool registered = [] {
    if (pthread_atfork(nullptr, nullptr, countFork) != 0) throw std::bad_alloc();
    return true;
  }();
  static_cast<void>(registered);
}

struct ThreadGenerator {
  std::mt19937 engine;
  bool seeded = false;
  std::uint64_t seededAfterForks = 0;

  bool seededInThisProcess() const {
    return seeded && seededAfterForks == forkCount.load(std::memory_order_relaxed);
  }

  void seed(std::uint32_t value) {
    countForks();
    engine.seed(value);
    seeded = true;
    seededAfterForks = forkCount.load(std::memory_order_relaxed);
  }
};

ThreadGenerator& thisThreadsGenerator() {
  thread_local ThreadGenerator generator;
  return generator;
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
