#include "engine/fork_count.h"

#include <pthread.h>

#include <atomic>
#include <new>

namespace trelvanic {
namespace {

// Shared by all threads, this counter is part of the state of the per-thread
// generators and of the helper threads, the only mutable state that outlives
// a call.
std::atomic<std::uint64_t> forks{0};

void countFork() noexcept { forks.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

std::uint64_t forkCount() {
  // The registration is inherited by forked children.
  static const bool registered = [] {
    if (pthread_atfork(nullptr, nullptr, countFork) != 0) throw std::bad_alloc();
    return true;
  }();
  static_cast<void>(registered);
  return forks.load(std::memory_order_relaxed);
}

}  // namespace trelvanic
