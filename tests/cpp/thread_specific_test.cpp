// One object per thread, made on first use and destroyed when its thread ends.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "engine/thread_specific.h"

namespace trelvanic {
namespace {

std::atomic<int> alive{0};

struct Counted {
  Counted() { ++alive; }
  ~Counted() { --alive; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  int value = 0;
};

TEST(ThreadSpecific, OneObjectPerThreadDestroyedWhenTheThreadEnds) {
  ThreadSpecific<Counted> objects;
  Counted* const mine = objects.get();
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(objects.get(), mine);
  mine->value = 7;

  std::thread([&] {
    Counted* const theirs = objects.get();
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(theirs->value, 0);
    EXPECT_EQ(alive.load(), 2);
  }).join();
  EXPECT_EQ(alive.load(), 1);  // the other thread's object went with it
  EXPECT_EQ(objects.get()->value, 7);

  std::thread([] {}).join();  // a thread that never asks makes none
  EXPECT_EQ(alive.load(), 1);
}

}  // namespace
}  // namespace trelvanic
