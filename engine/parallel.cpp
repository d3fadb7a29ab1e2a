#include "engine/parallel.h"

#include <sched.h>

#include <new>
#include <optional>
#include <system_error>

#include "engine/cpu_quota.h"

namespace trelvanic {

std::size_t usableCores() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const std::size_t affinity = sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0
                                   ? static_cast<std::size_t>(CPU_COUNT(&cpus))
                                   : std::max(1u, std::thread::hardware_concurrency());
  // A cgroup CPU quota caps what the mask allows; it is read on every call,
  // since it can be set or changed while the process runs.
  const std::optional<std::size_t> quota = cpuQuotaCores();
  return quota ? std::min(affinity, *quota) : affinity;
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
