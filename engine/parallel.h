// The helper threads: threads of the process's own that wait between calls,
// and running independent pieces of work on the calling thread and on
// whichever of them are free to join it.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace trelvanic {

// How many pieces of pieceBytes (at least 1) make up bytes, the last one
// possibly shorter, and at least one (an empty text is one empty piece);
// pieceBytes may be the largest size_t.
constexpr std::size_t pieceCount(std::size_t bytes, std::size_t pieceBytes) {
  return bytes == 0 ? 1 : bytes / pieceBytes + (bytes % pieceBytes != 0);
}

// The pieces of one step, numbered 0 to count - 1, which the calling thread
// and helpers take one at a time until none is left. work(index) runs for
// each exactly once; an exception it throws does not stop the others, and
// the first one is kept for the calling thread.
class SharedPieces {
 public:
  using Run = void (*)(const void* work, std::size_t index);

  // work must outlive every piece taken; run calls it.
  SharedPieces(std::size_t count, const void* work, Run run)
      : count_(count), unfinished_(count), work_(work), run_(run) {}

  // Takes and runs pieces until none is left.
  void takePieces() noexcept;
  bool anyLeft() const { return next_.load(std::memory_order_relaxed) < count_; }

  // Once the calling thread has taken what it could: waits until the pieces
  // that helpers took are done, then rethrows the first exception if any.
  void finish();

 private:
  const std::size_t count_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> unfinished_;
  const void* const work_;
  const Run run_;
  std::mutex mutex_;  // guards error_ and the wait for the last piece
  std::condition_variable lastDone_;
  std::exception_ptr error_;
};

// Offers the count pieces to helper threads of the process's own, one fewer
// than there are pieces or usable CPUs; they are started when first needed
// and then wait between calls. A helper joins only when it is free; the
// calling thread does not wait for it. When a thread cannot be started (no
// memory for its stack, a limit on tasks), the helpers there are, or none, do
// the work. Whether an offer was made: one piece, one usable CPU or no helper
// makes none.
bool offerToHelpers(const std::shared_ptr<SharedPieces>& pieces, std::size_t count) noexcept;

// Withdraws an offer made, once the calling thread has found no piece left.
void withdrawFromHelpers(const SharedPieces* pieces) noexcept;

// The offers that helpers may still join: made, and neither joined by all
// the helpers they asked for nor withdrawn. A stale offer costs the helpers
// that find it a wake-up and keeps its pieces alive; tests check that a step
// leaves none.
std::size_t openOffers() noexcept;

// Calls work(i) once for every i in [0, count): on the calling thread, which
// takes pieces until none is left, and on helper threads that are free to
// take some meanwhile. It then waits only for the pieces that helpers have
// taken, never for a helper that has not started. An exception thrown by one
// call does not stop the others; once all have ended, the first one is
// rethrown here.
template <class Work>
void forEachIndex(std::size_t count, const Work& work) {
  const SharedPieces::Run run = [](const void* erased, std::size_t index) {
    (*static_cast<const Work*>(erased))(index);
  };
  std::shared_ptr<SharedPieces> pieces;
  try {
    pieces = std::make_shared<SharedPieces>(count, &work, run);  // shared with helpers that join late
  } catch (const std::bad_alloc&) {
    SharedPieces alone(count, &work, run);  // no memory to share: the calling thread does it all
    alone.takePieces();
    alone.finish();
    return;
  }
  const bool offered = offerToHelpers(pieces, count);
  pieces->takePieces();
  if (offered) withdrawFromHelpers(pieces.get());
  pieces->finish();
}

// The results of piece(i) for every i in [0, count), count at least 1, run
// as forEachIndex runs them and merged as they end, with merge(into, from),
// one at a time and in any order. A single piece runs on the calling thread
// and is returned as it is.
template <class Piece, class Merge>
auto mergedPieces(std::size_t count, const Piece& piece, const Merge& merge) {
  using Result = decltype(piece(std::size_t{0}));
  if (count == 1) return piece(0);
  std::optional<Result> total;
  std::mutex totalMutex;
  forEachIndex(count, [&](std::size_t index) {
    Result result = piece(index);
    const std::lock_guard<std::mutex> lock(totalMutex);
    if (total) {
      merge(*total, result);
    } else {
      total.emplace(std::move(result));
    }
  });
  return std::move(*total);
}

}  // namespace trelvanic
