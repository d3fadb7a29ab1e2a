#include "engine/parallel.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/cpu_quota.h"
#include "engine/fork_count.h"

namespace trelvanic {

void SharedPieces::takePieces() noexcept {
  for (std::size_t index = next_++; index < count_; index = next_++) {
    try {
      run_(work_, index);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!error_) error_ = std::current_exception();
    }
    if (unfinished_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      const std::lock_guard<std::mutex> lock(mutex_);
      lastDone_.notify_all();
    }
  }
}

void SharedPieces::finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  lastDone_.wait(lock, [&] { return unfinished_.load(std::memory_order_acquire) == 0; });
  // Taken out, so that the exception ends on this thread once handled, and
  // not wherever a helper happens to drop the last share of the pieces.
  const std::exception_ptr error = std::move(error_);
  error_ = nullptr;
  lock.unlock();
  if (error) std::rethrow_exception(error);
}

namespace {

// The helper threads of one process. Each waits for offered pieces, takes
// pieces while any are left, and waits again; it lives as long as the
// process. The threads wake one another: an offer wakes two helpers, and
// each helper that joins while pieces are left wakes two more, up to the
// number the offer asked for. The calling thread pays for two wake-ups
// however many join, and the rounds of waking until all have joined grow
// only with the logarithm of their number (bench/README.md compares this
// with other ways of waking).
class HelperThreads {
 public:
  // The calling process's helper threads. A forked child has none of its
  // parent's threads, and may have copied their lock while a helper held it:
  // there new ones are made, and the copy is left untouched.
  static HelperThreads& current();

  HelperThreads(std::uint64_t forks, HelperThreads* forkedFrom) : forks_(forks), forkedFrom_(forkedFrom) {}

  // Whether the offer was made: not without a helper, nor without memory
  // for it, where the calling thread takes every piece.
  bool offer(const std::shared_ptr<SharedPieces>& pieces, std::size_t helpers) noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    startUpTo(helpers);
    if (started_ == 0) return false;
    try {
      offers_.push_back({pieces, helpers, helpers});
    } catch (const std::bad_alloc&) {
      return false;
    }
    wakeMore(offers_.back());
    return true;
  }

  void withdraw(const SharedPieces* pieces) noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    remove(pieces);
  }

  std::size_t openOffers() noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    return offers_.size();
  }

 private:
  struct Offer {
    std::shared_ptr<SharedPieces> pieces;
    std::size_t helpersWanted;  // that have not joined yet
    std::size_t helpersToWake;  // that no one has woken for it yet
  };

  // Wakes up to two more helpers for the offer. Called with mutex_ held.
  void wakeMore(Offer& offer) {
    for (int woken = 0; woken < 2 && offer.helpersToWake > 0; ++woken, --offer.helpersToWake) wake_.notify_one();
  }

  // Starts threads until there are count, or until one is refused. Helpers
  // block every asynchronous signal, which the threads of the process that
  // are not ours handle. The signals of a fault (SIGSEGV, SIGBUS, SIGFPE,
  // SIGILL) stay open, so that a fault in a helper reaches the process's
  // handlers (Python's faulthandler) as it would on any other thread; a new
  // thread takes the creating thread's mask. Called with mutex_ held.
  void startUpTo(std::size_t count) noexcept {
    if (started_ >= count) return;
    sigset_t asynchronous;
    sigset_t previous;
    sigfillset(&asynchronous);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&asynchronous, fault);
    pthread_sigmask(SIG_SETMASK, &asynchronous, &previous);
    try {
      for (; started_ < count; ++started_) std::thread(&HelperThreads::serve, this).detach();
    } catch (const std::system_error&) {  // the system refused a thread
    } catch (const std::bad_alloc&) {
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }

  void remove(const SharedPieces* pieces) {
    offers_.erase(std::remove_if(offers_.begin(), offers_.end(),
                                 [&](const Offer& offer) { return offer.pieces.get() == pieces; }),
                  offers_.end());
  }

  [[noreturn]] void serve() noexcept {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !offers_.empty(); });
      Offer& offer = offers_.front();
      const std::shared_ptr<SharedPieces> pieces = offer.pieces;
      if (--offer.helpersWanted == 0 || !pieces->anyLeft()) {
        remove(pieces.get());
      } else {
        wakeMore(offer);  // while this one works
      }
      lock.unlock();
      pieces->takePieces();
      lock.lock();
      remove(pieces.get());  // nothing left to take
    }
  }

  const std::uint64_t forks_;
  // The helper threads copied from the parent, kept reachable and never
  // used: their lock may be held for good.
  [[maybe_unused]] HelperThreads* const forkedFrom_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Offer> offers_;
  std::size_t started_ = 0;
};

HelperThreads& HelperThreads::current() {
  // HelperThreads are never destroyed: their threads wait on them until the
  // process ends, also while static objects are destroyed at exit.
  static std::atomic<HelperThreads*> latest{nullptr};
  const std::uint64_t forks = forkCount();
  HelperThreads* known = latest.load(std::memory_order_acquire);
  while (known == nullptr || known->forks_ != forks) {
    auto made = std::make_unique<HelperThreads>(forks, known);
    if (latest.compare_exchange_strong(known, made.get(), std::memory_order_acq_rel)) return *made.release();
  }
  return *known;
}

}  // namespace

bool offerToHelpers(const std::shared_ptr<SharedPieces>& pieces, std::size_t count) noexcept {
  const std::size_t helpers = count > 1 ? std::min(count, usableCores()) - 1 : 0;
  try {
    return helpers > 0 && HelperThreads::current().offer(pieces, helpers);
  } catch (const std::bad_alloc&) {  // no helper threads: the calling thread takes every piece
    return false;
  }
}

void withdrawFromHelpers(const SharedPieces* pieces) noexcept {
  try {
    HelperThreads::current().withdraw(pieces);
  } catch (const std::bad_alloc&) {
  }
}

std::size_t openOffers() noexcept {
  try {
    return HelperThreads::current().openOffers();
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace trelvanic
