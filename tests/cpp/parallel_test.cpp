// Pieces shared between the calling thread and the helper threads.
#include <dirent.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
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

TEST(ForEachIndex, RunsEveryIndexOnceAndRethrowsTheFirstErrorAfterAll) {
  for (const std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{5000}}) {
    SCOPED_TRACE(count);
    std::vector<std::atomic<int>> runs(count);
    forEachIndex(count, [&](std::size_t index) { ++runs[index]; });
    for (const std::atomic<int>& run : runs) ASSERT_EQ(run.load(), 1);

    std::vector<std::atomic<int>> attempts(count);
    const auto failing = [&](std::size_t index) {
      ++attempts[index];
      if (index % 3 == 0) throw std::runtime_error("piece failed");
    };
    EXPECT_THROW(forEachIndex(count, failing), std::runtime_error);
    for (const std::atomic<int>& attempt : attempts) ASSERT_EQ(attempt.load(), 1);
  }
}

// While every helper is held up in another step, a step's calling thread
// takes every piece itself and returns, without waiting for any helper.
TEST(ForEachIndex, CallingThreadDoesNotWaitForHelpersThatAreBusyElsewhere) {
  if (usableCores() < 2) GTEST_SKIP() << "one usable CPU: there are no helpers";
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  std::size_t held = 0;

  // A step of one piece per usable CPU, each held until released: its
  // calling thread and every helper each hold one.
  std::thread holder([&] {
    forEachIndex(usableCores(), [&](std::size_t) {
      std::unique_lock<std::mutex> lock(mutex);
      ++held;
      changed.notify_all();
      changed.wait(lock, [&] { return released; });
    });
  });
  const auto release = [&] {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      released = true;
    }
    changed.notify_all();
    holder.join();
  };
  {
    std::unique_lock<std::mutex> lock(mutex);
    if (!changed.wait_for(lock, 10s, [&] { return held == usableCores(); })) {
      lock.unlock();
      release();
      FAIL() << "not every helper joined the first step";
    }
  }

  std::atomic<std::size_t> onCaller{0};
  auto second = std::async(std::launch::async, [&] {
    const std::thread::id secondCaller = std::this_thread::get_id();
    forEachIndex(64, [&](std::size_t) { onCaller += std::this_thread::get_id() == secondCaller; });
  });
  const bool returned = second.wait_for(10s) == std::future_status::ready;
  release();
  second.get();
  EXPECT_TRUE(returned) << "the second step waited for helpers held by the first";
  EXPECT_EQ(onCaller.load(), 64u);
}

// Helpers are started when first needed and then reused: however many steps
// run, the process holds at most one helper per further usable CPU.
TEST(ForEachIndex, HelpersAreStartedOnceAndReused) {
  forEachIndex(1000, [](std::size_t) {});
  const std::size_t before = threadsOfProcess();
  for (int step = 0; step < 200; ++step) forEachIndex(100, [](std::size_t) {});
  EXPECT_EQ(threadsOfProcess(), before);
}

}  // namespace
}  // namespace trelvanic
