// Each thread's own generator: seeded from the random device once per thread,
// afresh in a forked child, or with a chosen value on the calling thread alone.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/thread_generator.h"

namespace trelvanic {
namespace {

// A generator's next outputs.
std::vector<std::uint32_t> outputs(std::mt19937& generator, int count) {
  std::vector<std::uint32_t> values;
  for (int i = 0; i < count; ++i) values.push_back(generator());
  return values;
}

// The calling thread's generator's next outputs.
std::vector<std::uint32_t> draws(int count) { return outputs(threadGenerator(), count); }

std::vector<std::uint32_t> drawsOnNewThread(bool seed, std::uint32_t value) {
  std::vector<std::uint32_t> values;
  std::thread([&] {
    if (seed) seedThreadGenerator(value);
    values = draws(16);
  }).join();
  return values;
}

TEST(ThreadGenerator, SeedingRestartsTheThreadsSequenceWhichContinuesAcrossCalls) {
  seedThreadGenerator(12345);
  const std::vector<std::uint32_t> whole = draws(20);
  seedThreadGenerator(12345);
  std::vector<std::uint32_t> parts = draws(10);
  const std::vector<std::uint32_t> rest = draws(10);
  parts.insert(parts.end(), rest.begin(), rest.end());
  EXPECT_EQ(parts, whole);
  seedThreadGenerator(12346);
  EXPECT_NE(draws(20), whole);
}

TEST(ThreadGenerator, EveryThreadHasItsOwnGenerator) {
  // Same seed, same sequence, on any thread.
  seedThreadGenerator(777);
  const std::vector<std::uint32_t> here = draws(16);
  EXPECT_EQ(drawsOnNewThread(true, 777), here);

  // Fresh threads seed from the random device: their sequences differ from
  // each other and from a fixed seed's (equal seeds: chance 2^-32 each).
  const std::vector<std::uint32_t> first = drawsOnNewThread(false, 0);
  const std::vector<std::uint32_t> second = drawsOnNewThread(false, 0);
  EXPECT_NE(first, second);
  EXPECT_NE(first, drawsOnNewThread(true, 5489));  // std::mt19937's default seed

  // Seeding and drawing on another thread leaves this thread's sequence be.
  seedThreadGenerator(777);
  std::vector<std::uint32_t> interrupted = draws(8);
  std::thread([] {
    seedThreadGenerator(777);
    draws(100);
  }).join();
  const std::vector<std::uint32_t> rest = draws(8);
  interrupted.insert(interrupted.end(), rest.begin(), rest.end());
  EXPECT_EQ(interrupted, here);
}

// Runs draw in a forked child and returns what it drew, or nothing if the
// child did not end within ten seconds (it is then killed).
template <class Draw>
std::vector<std::uint32_t> drawsInForkedChild(const Draw& draw) {
  int ends[2];
  if (pipe(ends) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    const std::vector<std::uint32_t> values = draw();
    const auto size = static_cast<ssize_t>(values.size() * sizeof(std::uint32_t));
    _exit(write(ends[1], values.data(), static_cast<std::size_t>(size)) == size ? 0 : 1);
  }
  close(ends[1]);
  std::vector<std::uint32_t> values(64);
  pollfd readable{ends[0], POLLIN, 0};
  ssize_t size = -1;
  if (child > 0 && poll(&readable, 1, 10000) == 1) {
    size = read(ends[0], values.data(), values.size() * sizeof(std::uint32_t));
  }
  close(ends[0]);
  if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  values.resize(size > 0 ? static_cast<std::size_t>(size) / sizeof(std::uint32_t) : 0);
  return values;
}

TEST(ThreadGenerator, AForkedChildSeedsAfreshAndLeavesTheParentsSequenceBe) {
  seedThreadGenerator(4242);
  std::mt19937 reference(4242);
  ASSERT_EQ(draws(8), outputs(reference, 8));

  // The copies of this thread's generator and of a thread's started in the
  // child: neither goes on with the parent's sequence (chance 2^-32 each).
  const std::vector<std::uint32_t> child = drawsInForkedChild([] { return draws(16); });
  const std::vector<std::uint32_t> childsThread = drawsInForkedChild([] { return drawsOnNewThread(false, 0); });
  const std::vector<std::uint32_t> parent = draws(16);
  EXPECT_EQ(parent, outputs(reference, 16));
  ASSERT_EQ(child.size(), 16u);
  ASSERT_EQ(childsThread.size(), 16u);
  EXPECT_NE(child, parent);
  EXPECT_NE(childsThread, parent);

  // Nor does a child of a child go on with the child's sequence, nor one
  // child with another's (as the workers of a forking process pool).
  const std::vector<std::uint32_t> generations = drawsInForkedChild([] {
    draws(1);
    std::vector<std::uint32_t> both = drawsInForkedChild([] { return draws(16); });
    const std::vector<std::uint32_t> own = draws(16);
    both.insert(both.end(), own.begin(), own.end());
    return both;
  });
  ASSERT_EQ(generations.size(), 32u);
  EXPECT_NE(std::vector<std::uint32_t>(generations.begin(), generations.begin() + 16),
            std::vector<std::uint32_t>(generations.begin() + 16, generations.end()));
  EXPECT_NE(drawsInForkedChild([] { return draws(16); }), drawsInForkedChild([] { return draws(16); }));
}

TEST(ThreadGenerator, SeedingInAForkedChildRestartsItsSequence) {
  // The child's first draw would otherwise take the seed from the device.
  const std::vector<std::uint32_t> child = drawsInForkedChild([] {
    seedThreadGenerator(99);
    std::vector<std::uint32_t> values = draws(8);
    const std::vector<std::uint32_t> rest = draws(8);
    values.insert(values.end(), rest.begin(), rest.end());
    return values;
  });
  std::mt19937 reference(99);
  EXPECT_EQ(child, outputs(reference, 16));
}

}  // namespace
}  // namespace trelvanic
