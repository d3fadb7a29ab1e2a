// Each thread's own generator: seeded once per thread, afresh in a forked
// child; uniform integers drawn from it.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/thread_generator.h"

namespace trelvanic {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// An integer uniformly distributed over [low, high], without modulo bias.
std::int32_t drawInt(std::mt19937& generator, std::int32_t low, std::int32_t high) {
  return std::uniform_int_distribution<std::int32_t>(low, high)(generator);
}

std::int32_t randomInt(std::int32_t low, std::int32_t high) { return drawInt(threadGenerator(), low, high); }

std::vector<std::int32_t> draws(int count) {
  std::vector<std::int32_t> values;
  for (int i = 0; i < count; ++i) values.push_back(randomInt(0, kMax));
  return values;
}

std::vector<std::int32_t> drawsOnNewThread(bool seed, std::uint32_t value) {
  std::vector<std::int32_t> values;
  std::thread([&] {
    if (seed) seedThreadGenerator(value);
    values = draws(16);
  }).join();
  return values;
}

TEST(RandomInt, SmallRangesYieldEveryValueEvenlyAndNothingElse) {
  struct Case {
    std::int32_t low;
    std::int32_t high;
  };
  const Case cases[] = {{0, 0}, {0, 1}, {0, 49}, {-3, 3}, {kMax - 2, kMax}, {kMin, kMin + 2}, {kMin, kMin}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.low << ".." << c.high);
    // 400 expected per value, standard deviation under 20: a value outside
    // 200..600 is more than ten deviations off.
    const std::int64_t size = std::int64_t{c.high} - c.low + 1;
    std::map<std::int32_t, int> seen;
    for (std::int64_t i = 0; i < 400 * size; ++i) ++seen[randomInt(c.low, c.high)];
    ASSERT_EQ(static_cast<std::int64_t>(seen.size()), size);
    EXPECT_EQ(seen.begin()->first, c.low);
    EXPECT_EQ(seen.rbegin()->first, c.high);
    for (const auto& [value, count] : seen) {
      if (size > 1) {
        EXPECT_GE(count, 200) << value;
        EXPECT_LE(count, 600) << value;
      }
    }
  }
}

TEST(RandomInt, WideRangesStayInBounds) {
  for (const auto& [low, high] : {std::pair{kMin, kMax}, std::pair{kMin, 0}, std::pair{-1, kMax}}) {
    std::int32_t least = kMax;
    std::int32_t most = kMin;
    for (int i = 0; i < 1000; ++i) {
      const std::int32_t value = randomInt(low, high);
      ASSERT_GE(value, low);
      ASSERT_LE(value, high);
      least = std::min(least, value);
      most = std::max(most, value);
    }
    // 1000 draws all in one eighth of the range: chance 8^-999 * 8.
    EXPECT_GT(static_cast<double>(most) - least, (static_cast<double>(high) - low) / 8) << low << ".." << high;
  }
}

TEST(RandomInt, SeedingRestartsTheThreadsSequenceWhichContinuesAcrossCalls) {
  seedThreadGenerator(12345);
  const std::vector<std::int32_t> whole = draws(20);
  seedThreadGenerator(12345);
  std::vector<std::int32_t> parts = draws(10);
  const std::vector<std::int32_t> rest = draws(10);
  parts.insert(parts.end(), rest.begin(), rest.end());
  EXPECT_EQ(parts, whole);
  seedThreadGenerator(12346);
  EXPECT_NE(draws(20), whole);
}

TEST(RandomInt, EveryThreadHasItsOwnGenerator) {
  // Same seed, same sequence, on any thread.
  seedThreadGenerator(777);
  const std::vector<std::int32_t> here = draws(16);
  EXPECT_EQ(drawsOnNewThread(true, 777), here);

  // Fresh threads seed from the random device: their sequences differ from
  // each other and from a fixed seed's (equal seeds: chance 2^-32 each).
  const std::vector<std::int32_t> first = drawsOnNewThread(false, 0);
  const std::vector<std::int32_t> second = drawsOnNewThread(false, 0);
  EXPECT_NE(first, second);
  EXPECT_NE(first, drawsOnNewThread(true, 5489));  // std::mt19937's default seed

  // Seeding and drawing on another thread leaves this thread's sequence be.
  seedThreadGenerator(777);
  std::vector<std::int32_t> interrupted = draws(8);
  std::thread([] {
    seedThreadGenerator(777);
    draws(100);
  }).join();
  const std::vector<std::int32_t> rest = draws(8);
  interrupted.insert(interrupted.end(), rest.begin(), rest.end());
  EXPECT_EQ(interrupted, here);
}

// Runs draw in a forked child and returns what it drew, or nothing if the
// child did not end within ten seconds (it is then killed).
template <class Draw>
std::vector<std::int32_t> drawsInForkedChild(const Draw& draw) {
  int ends[2];
  if (pipe(ends) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    const std::vector<std::int32_t> values = draw();
    const auto size = static_cast<ssize_t>(values.size() * sizeof(std::int32_t));
    _exit(write(ends[1], values.data(), static_cast<std::size_t>(size)) == size ? 0 : 1);
  }
  close(ends[1]);
  std::vector<std::int32_t> values(64);
  pollfd readable{ends[0], POLLIN, 0};
  ssize_t size = -1;
  if (child > 0 && poll(&readable, 1, 10000) == 1) {
    size = read(ends[0], values.data(), values.size() * sizeof(std::int32_t));
  }
  close(ends[0]);
  if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  values.resize(size > 0 ? static_cast<std::size_t>(size) / sizeof(std::int32_t) : 0);
  return values;
}

TEST(RandomInt, AForkedChildSeedsAfreshAndLeavesTheParentsSequenceBe) {
  seedThreadGenerator(4242);
  std::mt19937 reference(4242);
  const auto expected = [&reference](int count) {
    std::vector<std::int32_t> values;
    for (int i = 0; i < count; ++i) values.push_back(drawInt(reference, 0, kMax));
    return values;
  };
  ASSERT_EQ(draws(8), expected(8));

  // The copies of this thread's generator and of a thread's started in the
  // child: neither goes on with the parent's sequence (chance 2^-32 each).
  const std::vector<std::int32_t> child = drawsInForkedChild([] { return draws(16); });
  const std::vector<std::int32_t> childsThread = drawsInForkedChild([] { return drawsOnNewThread(false, 0); });
  const std::vector<std::int32_t> parent = draws(16);
  EXPECT_EQ(parent, expected(16));
  ASSERT_EQ(child.size(), 16u);
  ASSERT_EQ(childsThread.size(), 16u);
  EXPECT_NE(child, parent);
  EXPECT_NE(childsThread, parent);

  // Nor does a child of a child go on with the child's sequence, nor one
  // child with another's (as the workers of a forking process pool).
  const std::vector<std::int32_t> generations = drawsInForkedChild([] {
    draws(1);
    std::vector<std::int32_t> both = drawsInForkedChild([] { return draws(16); });
    const std::vector<std::int32_t> own = draws(16);
    both.insert(both.end(), own.begin(), own.end());
    return both;
  });
  ASSERT_EQ(generations.size(), 32u);
  EXPECT_NE(std::vector<std::int32_t>(generations.begin(), generations.begin() + 16),
            std::vector<std::int32_t>(generations.begin() + 16, generations.end()));
  EXPECT_NE(drawsInForkedChild([] { return draws(16); }), drawsInForkedChild([] { return draws(16); }));
}

}  // namespace
}  // namespace trelvanic
