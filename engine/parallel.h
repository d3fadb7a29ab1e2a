// Running independent pieces of work on the thread pool.
#pragma once

#include <cstddef>
#include <exception>
#include <mutex>

#include <tbb/parallel_for.h>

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

// Calls work(i) once for every i in [0, count): on the calling thread alone,
// or on the thread pool with the calling thread taking part. An exception
// thrown by one call does not stop the others; once all have ended, the first
// one is rethrown here.
template <class Work>
void forEachIndex(std::size_t count, bool parallel, const Work& work) {
  FirstError error;
  const auto guarded = [&](std::size_t index) {
    try {
      work(index);
    } catch (...) {
      error.capture();
    }
  };
  if (parallel && count > 1) {
    tbb::parallel_for(std::size_t{0}, count, guarded);
  } else {
    for (std::size_t index = 0; index < count; ++index) guarded(index);
  }
  error.rethrowIfAny();
}

}  // namespace trelvanic
