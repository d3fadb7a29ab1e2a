// Running independent pieces of work on several threads at once.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace trelvanic {

// How many pieces of pieceBytes (at least 1) make up bytes, the last one
// possibly shorter; pieceBytes may be the largest size_t.
constexpr std::size_t pieceCount(std::size_t bytes, std::size_t pieceBytes) {
  return bytes / pieceBytes + (bytes % pieceBytes != 0);
}

// Keeps the first exception that any of several concurrent workers throws.
class FirstError {
 public:
  void capture() noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!error_) error_ = std::current_exception();
  }

  void rethrowIfAny() const {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  std::mutex mutex_;
  std::exception_ptr error_;
};

// How many CPUs the process may run on (its affinity mask), at least 1.
std::size_t usableCores();

// Threads that run a task alongside the calling thread while the object
// lives. The constructor starts up to count threads, each running task once;
// once the system refuses one (no memory for its stack, a limit on tasks), it
// starts no further one, and the task goes on with the threads that did start,
// or with the calling thread alone. Nothing is thrown: the refusal is the
// calling thread's to absorb. The destructor waits for every started thread
// to end. task must not throw and must outlive the object.
class HelperThreads {
 public:
  HelperThreads(std::size_t count, const std::function<void()>& task) noexcept;
  ~HelperThreads();
  HelperThreads(const HelperThreads&) = delete;
  HelperThreads& operator=(const HelperThreads&) = delete;

 private:
  std::vector<std::thread> threads_;
};

// Calls work(i) once for every i in [0, count): on the calling thread alone,
// or, with parallel, on the calling thread together with up to one helper
// thread per further CPU, started for this call (see HelperThreads: without
// helpers the calling thread does all of it, with the same result). An
// exception thrown by one call does not stop the others; once all have ended,
// the first one is rethrown here.
template <class Work>
void forEachIndex(std::size_t count, bool parallel, const Work& work) {
  FirstError error;
  std::atomic<std::size_t> next{0};
  const auto takeIndexes = [&] {
    for (std::size_t index = next++; index < count; index = next++) {
      try {
        work(index);
      } catch (...) {
        error.capture();
      }
    }
  };
  if (parallel && count > 1) {
    const HelperThreads helpers(std::min(count, usableCores()) - 1, std::cref(takeIndexes));
    takeIndexes();
  } else {
    takeIndexes();
  }
  error.rethrowIfAny();
}

}  // namespace trelvanic
