#include "engine/parallel.h"

#include <sched.h>

#include <new>
#include <system_error>

namespace trelvanic {

std::size_t usableCores() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0) {
    return static_cast<std::size_t>(CPU_COUNT(&cpus));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

HelperThreads::HelperThreads(std::size_t count, const std::function<void()>& task) noexcept {
  // std::thread reports a refused pthread_create as std::system_error, and
  // bad_alloc may come from its own bookkeeping or from reserve.
  try {
    threads_.reserve(count);
    for (std::size_t started = 0; started < count; ++started) threads_.emplace_back(task);
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
}

HelperThreads::~HelperThreads() {
  for (std::thread& thread : threads_) thread.join();
}

}  // namespace trelvanic
