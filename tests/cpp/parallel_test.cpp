// Pieces shared between the calling thread and the helper threads.
#include <dirent.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "engine/cpu_quota.h"
#include "engine/parallel.h"

namespace trelvanic {
namespace {

using namespace std::chrono_literals;

std::size_t threadsOfProcess() {
  std::size_t threads = 0;
  DIR* const tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return 0;
  while (const dirent* entry = readdir(tasks)) threads += entry->d_name[0] != '.';
  closedir(tasks);
  return threads;
}

// The kernel's id of the calling thread: never that of another live thread,
// and not soon given to a thread started later.
pid_t kernelThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// The error of a failing piece, which names the piece.
class PieceError : public std::runtime_error {
 public:
  explicit PieceError(std::size_t index) : std::runtime_error(message(index)), index_(index) {}
  static std::string message(std::size_t index) { return "piece " + std::to_string(index) + " failed"; }
  std::size_t index() const { return index_; }

 private:
  std::size_t index_;
};

// The piece whose error forEachIndex(count, work) rethrew; nothing, with a
// failure added, when it returned or rethrew anything else than a piece's
// error as that piece threw it.
template <class Work>
std::optional<std::size_t> rethrownPiece(std::size_t count, const Work& work) {
  try {
    forEachIndex(count, work);
    ADD_FAILURE() << "nothing was rethrown";
  } catch (const PieceError& error) {
    EXPECT_EQ(error.what(), PieceError::message(error.index()));
    return error.index();
  } catch (const std::exception& error) {
    ADD_FAILURE() << "rethrown: " << typeid(error).name() << " \"" << error.what() << '"';
  } catch (...) {
    ADD_FAILURE() << "rethrown: something else than a std::exception";
  }
  return std::nullopt;
}

// Holds every helper in a step of one piece per usable CPU, run by a thread
// of its own, until release() or the object's end: meanwhile no helper is
// free to join another step, whose calling thread then takes every piece
// itself, one after another. With one usable CPU there are no helpers, and
// the step holds only its own thread.
class HeldHelpers {
 public:
  HeldHelpers() : holder_([this] { forEachIndex(cores_, [this](std::size_t) { hold(); }); }) {}
  ~HeldHelpers() { release(); }
  HeldHelpers(const HeldHelpers&) = delete;
  HeldHelpers& operator=(const HeldHelpers&) = delete;

  // Whether every piece is held, the step's own thread and every helper
  // holding one, within ten seconds.
  bool allHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return held_ == cores_; });
  }

  void release() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
    if (holder_.joinable()) holder_.join();
  }

 private:
  void hold() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++held_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
  }

  const std::size_t cores_ = usableCores();
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
  std::size_t held_ = 0;
  std::thread holder_;  // last: starts once the rest is made
};

// Pieces whose work does nothing.
std::shared_ptr<SharedPieces> idlePieces(std::size_t count) {
  static const int work = 0;
  return std::make_shared<SharedPieces>(count, &work, [](const void*, std::size_t) {});
}

// Whether offerToHelpers made an offer of count pieces; the pieces are then
// taken and the offer withdrawn, as a step does.
bool offered(std::size_t count) {
  const std::shared_ptr<SharedPieces> pieces = idlePieces(count);
  const bool made = offerToHelpers(pieces, count);
  pieces->takePieces();
  if (made) withdrawFromHelpers(pieces.get());
  pieces->finish();
  return made;
}

// The calling thread bound to one of its CPUs for the object's lifetime.
class OnOneCpu {
 public:
  OnOneCpu() {
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &all_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    EXPECT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  }
  ~OnOneCpu() { sched_setaffinity(0, sizeof all_, &all_); }
  OnOneCpu(const OnOneCpu&) = delete;
  OnOneCpu& operator=(const OnOneCpu&) = delete;

 private:
  cpu_set_t all_ = [] {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    sched_getaffinity(0, sizeof cpus, &cpus);
    return cpus;
  }();
};

TEST(OfferToHelpers, SaysWhetherItMadeAnOffer) {
  EXPECT_FALSE(offered(1)) << "one piece";
  {
    const OnOneCpu pinned;
    ASSERT_EQ(usableCores(), 1u);
    EXPECT_FALSE(offered(8)) << "one usable CPU";
  }
  if (usableCores() < 2) GTEST_SKIP() << "one usable CPU: there are no helpers";
  EXPECT_TRUE(offered(2));
  EXPECT_TRUE(offered(64));
}

// An offer that no helper is free to take stays open until it is withdrawn,
// and a step withdraws the one it made: it leaves none behind.
TEST(OfferToHelpers, AStepLeavesNoOfferBehind) {
  if (usableCores() < 2) GTEST_SKIP() << "one usable CPU: there are no helpers";
  HeldHelpers held;
  ASSERT_TRUE(held.allHeld()) << "not every helper joined the holding step";
  ASSERT_EQ(openOffers(), 0u);

  const std::shared_ptr<SharedPieces> pieces = idlePieces(4);
  ASSERT_TRUE(offerToHelpers(pieces, 4));
  EXPECT_EQ(openOffers(), 1u);
  pieces->takePieces();
  withdrawFromHelpers(pieces.get());
  pieces->finish();
  EXPECT_EQ(openOffers(), 0u);

  forEachIndex(64, [](std::size_t) {});
  EXPECT_EQ(openOffers(), 0u);
}

TEST(ForEachIndex, RunsEveryIndexOnceAndRethrowsAnErrorThatAPieceThrew) {
  for (const std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{5000}}) {
    SCOPED_TRACE(count);
    std::vector<std::atomic<int>> runs(count);
    forEachIndex(count, [&](std::size_t index) { ++runs[index]; });
    for (const std::atomic<int>& run : runs) ASSERT_EQ(run.load(), 1);

    // One failing piece, first, in the middle or last: its own error comes
    // back, whichever thread ran it.
    for (const std::size_t failing : {std::size_t{0}, count / 2, count - 1}) {
      std::vector<std::atomic<int>> attempts(count);
      EXPECT_EQ(rethrownPiece(count,
                              [&](std::size_t index) {
                                ++attempts[index];
                                if (index == failing) throw PieceError(index);
                              }),
                failing);
      for (const std::atomic<int>& attempt : attempts) ASSERT_EQ(attempt.load(), 1);
    }

    // Every third piece failing: the error that comes back is one of theirs,
    // as it was thrown.
    std::vector<std::atomic<int>> attempts(count);
    const std::optional<std::size_t> rethrown = rethrownPiece(count, [&](std::size_t index) {
      ++attempts[index];
      if (index % 3 == 0) throw PieceError(index);
    });
    ASSERT_TRUE(rethrown);
    EXPECT_LT(*rethrown, count);
    EXPECT_EQ(*rethrown % 3, 0u);
    for (const std::atomic<int>& attempt : attempts) ASSERT_EQ(attempt.load(), 1);
  }
}

// On the calling thread alone, pieces are taken in order: of the failing
// pieces 0, 3, 6, ... piece 0 throws first, and its error is the one kept.
TEST(ForEachIndex, TheFirstErrorIsKept) {
  HeldHelpers held;
  ASSERT_TRUE(held.allHeld()) << "not every helper joined the holding step";
  for (const std::size_t count : {std::size_t{7}, std::size_t{5000}}) {
    SCOPED_TRACE(count);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<std::size_t> elsewhere{0};
    EXPECT_EQ(rethrownPiece(count,
                            [&](std::size_t index) {
                              elsewhere += std::this_thread::get_id() != caller;
                              if (index % 3 == 0) throw PieceError(index);
                            }),
              std::size_t{0});
    EXPECT_EQ(elsewhere.load(), 0u) << "pieces ran on held helpers";
  }
}

// While every helper is held up in another step, a step's calling thread
// takes every piece itself and returns, without waiting for any helper.
TEST(ForEachIndex, CallingThreadDoesNotWaitForHelpersThatAreBusyElsewhere) {
  if (usableCores() < 2) GTEST_SKIP() << "one usable CPU: there are no helpers";
  HeldHelpers held;
  ASSERT_TRUE(held.allHeld()) << "not every helper joined the first step";

  std::atomic<std::size_t> onCaller{0};
  auto second = std::async(std::launch::async, [&] {
    const std::thread::id secondCaller = std::this_thread::get_id();
    forEachIndex(64, [&](std::size_t) { onCaller += std::this_thread::get_id() == secondCaller; });
  });
  const bool returned = second.wait_for(10s) == std::future_status::ready;
  held.release();
  second.get();
  EXPECT_TRUE(returned) << "the second step waited for helpers held by the first";
  EXPECT_EQ(onCaller.load(), 64u);
}

// A step returns only once the pieces that helpers took are done: the
// calling thread finishes its own piece while a helper still holds the other.
TEST(ForEachIndex, CallingThreadWaitsForThePiecesThatHelpersTook) {
  if (usableCores() < 2) GTEST_SKIP() << "one usable CPU: there are no helpers";
  std::mutex mutex;
  std::condition_variable changed;
  bool helperHolds = false;
  bool released = false;
  auto step = std::async(std::launch::async, [&] {
    const std::thread::id caller = std::this_thread::get_id();
    forEachIndex(2, [&](std::size_t) {
      std::unique_lock<std::mutex> lock(mutex);
      if (std::this_thread::get_id() == caller) {
        changed.wait_for(lock, 10s, [&] { return helperHolds; });  // until a helper has taken the other
      } else {
        helperHolds = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
      }
    });
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return helperHolds; })) << "no helper took a piece";
  }
  const bool returnedEarly = step.wait_for(100ms) == std::future_status::ready;
  {
    const std::lock_guard<std::mutex> lock(mutex);
    released = true;
  }
  changed.notify_all();
  step.get();
  EXPECT_FALSE(returnedEarly) << "the step returned while a helper still ran a piece";
}

// Helpers are started when first needed and then reused: over 200 steps, in
// each of which a helper joins (when there are helpers), the pieces run on
// the calling thread and at most one helper per further usable CPU, the same
// threads every step, and the process holds no more threads than before.
TEST(ForEachIndex, HelpersAreStartedOnceAndReused) {
  const std::size_t cores = usableCores();
  forEachIndex(1000, [](std::size_t) {});
  const std::size_t before = threadsOfProcess();
  std::mutex runnersMutex;
  std::set<pid_t> runners;
  for (int step = 0; step < 200; ++step) {
    // The thread that takes the first piece holds it until another thread
    // has taken one.
    std::atomic<pid_t> first{0};
    std::atomic<bool> joined{false};
    forEachIndex(2 * cores, [&](std::size_t) {
      const pid_t self = kernelThreadId();
      {
        const std::lock_guard<std::mutex> lock(runnersMutex);
        runners.insert(self);
      }
      pid_t none = 0;
      if (!first.compare_exchange_strong(none, self)) {
        if (none != self) joined = true;
        return;
      }
      const auto deadline = std::chrono::steady_clock::now() + 10s;
      while (cores > 1 && !joined && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20us);
    });
    ASSERT_TRUE(cores == 1 || joined) << "step " << step << ": no second thread took a piece within ten seconds";
  }
  EXPECT_LE(runners.size(), cores) << "threads that ran pieces, with " << cores << " usable CPUs";
  EXPECT_GE(runners.size(), std::min<std::size_t>(cores, 2)) << "no helper ran a piece";
  EXPECT_EQ(threadsOfProcess(), before);
}

}  // namespace
}  // namespace trelvanic
