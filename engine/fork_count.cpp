#include "engine/fork_count.h"

#include <pthread.h>

#include <atomic>
#include <new>

namespace trelvanic {
namespace {

// Shared by all threads and kept for the process's life, as are the
// per-thread generators, the helper threads and the cached reading of the
// CPU quota: the generators and the helper threads record this count when
// they are made, and are made afresh in a forked child.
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
