// Only for the ThreadSanitizer build (scripts/sanitize.sh puts this directory
// first on the include path): a stand-in for oneTBB's parallel_for on plain
// std::threads. The distribution's libtbb is not instrumented, so TSan cannot
// see the hand-offs of work inside it and reports every read of data that the
// calling thread prepared before the loop, in the engine's code as much as in
// TBB's. Here each hand-off is a thread start, a join or an atomic, all of
// which TSan sees, so whatever it reports lies in the engine.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace tbb {

// Calls body(i) once for every i in [first, last), on up to as many threads
// as the machine has cores, the calling thread among them, and returns when
// all calls have ended. body must not throw (the engine's bodies catch
// everything).
template <typename Index, typename Body>
void parallel_for(Index first, Index last, const Body& body) {
  if (!(first < last)) return;
  std::atomic<Index> next{first};
  const auto work = [&] {
    for (Index index = next++; index < last; index = next++) body(index);
  };
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t helpers = std::min(cores, static_cast<std::size_t>(last - first)) - 1;
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  for (std::size_t t = 0; t < helpers; ++t) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
}

}  // namespace tbb
