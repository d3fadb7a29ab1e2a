// The binomial sampler against the exact law, and the uniform draw it starts
// from.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/binomial.h"
#include "tests/support/test_support.h"

namespace trelvanic {
namespace {

// --- The uniform draw ------------------------------------------------------

constexpr double kGrid = 9007199254740992.0;  // 2^53

// The draw in steps of 2^-53: its 53 bits, exact for a value on the grid.
std::uint64_t gridSteps(double u) { return static_cast<std::uint64_t>(u * kGrid); }

// Each draw is the top 27 bits of one output over the top 26 of the next, on
// the 2^-53 grid below 1.
TEST(UniformUnit, DrawsAreTheTopBitsOfTwoOutputsBelowOne) {
  std::mt19937 generator(20260612);
  std::mt19937 twin = generator;
  for (int draw = 0; draw < 1'000'000; ++draw) {
    const double u = uniformUnit(generator);
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    const std::uint64_t high = twin() >> 5;
    const std::uint64_t low = twin() >> 6;
    const std::uint64_t bits = high << 26 | low;
    ASSERT_EQ(u, std::ldexp(static_cast<double>(bits), -53))
        << "draw " << draw << ": " << std::hexfloat << u << " from the bits " << std::hex << bits;
  }
  EXPECT_TRUE(generator == twin) << "the draws did not take two outputs each";
}

// Each of the 53 bits is set in half of the draws, the lowest ones (from the
// second output) too. 200,000 draws: a share 1% off a half is nine standard
// deviations away.
TEST(UniformUnit, EachOfThe53BitsIsSetInHalfTheDraws) {
  constexpr int kDraws = 200'000;
  std::mt19937 generator(20260613);
  std::array<int, 53> set{};
  for (int draw = 0; draw < kDraws; ++draw) {
    const double u = uniformUnit(generator);
    ASSERT_LT(u, 1.0);
    const std::uint64_t steps = gridSteps(u);
    for (std::size_t bit = 0; bit < set.size(); ++bit) set[bit] += static_cast<int>((steps >> bit) & 1);
  }
  for (std::size_t bit = 0; bit < set.size(); ++bit) {
    EXPECT_NEAR(set[bit] / static_cast<double>(kDraws), 0.5, 0.01) << "bit " << bit << " (0 the lowest)";
  }
}

// Even over 1024 bins of the interval, and over the 1024 values of the draws'
// lowest ten bits.
TEST(UniformUnit, DrawsSpreadEvenlyOverTheIntervalAndOverTheirLowestBits) {
  constexpr std::size_t kBins = 1024;
  std::mt19937 generator(20260614);
  std::vector<std::int64_t> coarse(kBins);
  std::vector<std::int64_t> fine(kBins);
  for (int draw = 0; draw < 2'000'000; ++draw) {
    const double u = uniformUnit(generator);
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    ++coarse[static_cast<std::size_t>(u * kBins)];
    ++fine[gridSteps(u) % kBins];
  }
  const std::vector<double> even(kBins, 1.0 / kBins);
  for (const auto& [name, observed] : {std::pair{"interval", &coarse}, std::pair{"lowest bits", &fine}}) {
    const test::ChiSquare fit = test::chiSquare(*observed, even);
    EXPECT_TRUE(fit.fits()) << name << ": chi-square " << fit.statistic << " on " << fit.degreesOfFreedom
                            << " degrees of freedom, critical " << fit.critical();
  }
}

// --- The binomial draw -----------------------------------------------------

struct Law {
  std::int32_t trials;
  double p;
  std::int64_t draws;
};

// Millions of draws at a fixed seed, binned, against the exact probabilities:
// a sampler off by a fraction of a percent at one count fails.
TEST(Binomial, CountsFollowTheExactLaw) {
  const Law laws[] = {
      {50, 0.2, 20'000'000}, {50, 0.5, 4'000'000},   {50, 0.97, 4'000'000}, {50, 0.02, 4'000'000},
      {200, 0.3, 4'000'000}, {100'000, 0.4, 1'000'000}, {1, 0.5, 1'000'000},   {7, 1.0 / 3, 2'000'000},
  };
  std::mt19937 generator(20260611);
  for (const Law& law : laws) {
    SCOPED_TRACE(testing::Message() << "Binomial(" << law.trials << ", " << law.p << ")");
    const BinomialDistribution distribution(law.trials, law.p);
    std::vector<std::int64_t> observed(static_cast<std::size_t>(law.trials) + 1);
    for (std::int64_t draw = 0; draw < law.draws; ++draw) {
      const std::int32_t count = distribution(generator);
      ASSERT_GE(count, 0);
      ASSERT_LE(count, law.trials);
      ++observed[static_cast<std::size_t>(count)];
    }
    const test::ChiSquare fit = test::chiSquare(observed, test::binomialProbabilities(law.trials, law.p));
    EXPECT_TRUE(fit.fits()) << "chi-square " << fit.statistic << " on " << fit.degreesOfFreedom
                            << " degrees of freedom, critical " << fit.critical();
  }
}

TEST(Binomial, ProbabilitiesMatchTheExactOnes) {
  for (const Law& law : {Law{50, 0.2, 0}, Law{1000, 0.999, 0}, Law{100'000, 0.4, 0}, Law{16, 0.5, 0}}) {
    const BinomialDistribution distribution(law.trials, law.p);
    const std::vector<double> exact = test::binomialProbabilities(law.trials, law.p);
    for (std::int32_t k = 0; k <= law.trials; ++k) {
      const double expected = exact[static_cast<std::size_t>(k)];
      if (expected < 1e-250) continue;
      EXPECT_NEAR(distribution.probability(k), expected, 1e-12 * expected) << law.trials << ", " << law.p << ", " << k;
    }
  }
}

TEST(Binomial, CertainAndEdgeCasesNeedNoLuck) {
  std::mt19937 generator(7);
  for (int draw = 0; draw < 1000; ++draw) {
    EXPECT_EQ(BinomialDistribution(50, 0.0)(generator), 0);
    EXPECT_EQ(BinomialDistribution(50, 1.0)(generator), 50);
    EXPECT_EQ(BinomialDistribution(0, 0.3)(generator), 0);
    EXPECT_EQ(BinomialDistribution(0, 0.05)(generator), 0);
    const std::int32_t large = BinomialDistribution(2'147'483'647, 0.5)(generator);
    EXPECT_NEAR(large, 1'073'741'823.5, 5 * 23'170.5);  // within five standard deviations
  }
}

// At the largest number of trials, with p at either end and next to it:
// (trials + 1) p, the count the walk starts from, reaches 2^31 at p = 1.
TEST(Binomial, LargestTrialsWithPAtAndNearItsEnds) {
  constexpr std::int32_t kTrials = std::numeric_limits<std::int32_t>::max();
  struct Case {
    double p;
    // Where the draws lie: a certain count, or, near an end, at most 20 away
    // from it. The count of misses (or hits) there has mean at most 1, and
    // exceeds 20 with chance below 1e-19.
    std::int32_t lowest;
    std::int32_t highest;
  };
  const Case cases[] = {
      {0.0, 0, 0},
      {1.0, kTrials, kTrials},
      {std::nextafter(0.0, 1.0), 0, 20},
      {std::nextafter(1.0, 0.0), kTrials - 20, kTrials},
      {std::ldexp(1.0, -31), 0, 20},
      {1.0 - std::ldexp(1.0, -31), kTrials - 20, kTrials},
  };
  std::mt19937 generator(31);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "p = " << std::hexfloat << c.p);
    const BinomialDistribution distribution(kTrials, c.p);
    for (int draw = 0; draw < 1000; ++draw) {
      const std::int32_t count = distribution(generator);
      ASSERT_GE(count, c.lowest);
      ASSERT_LE(count, c.highest);
    }
    // The counts the draws keep to carry all of the law but a negligible part.
    double nearEnd = 0.0;
    for (std::int64_t k = c.lowest; k <= c.highest; ++k) {
      const double probability = distribution.probability(static_cast<std::int32_t>(k));
      EXPECT_GE(probability, 0.0) << k;
      EXPECT_LE(probability, 1.0) << k;
      nearEnd += probability;
    }
    EXPECT_NEAR(nearEnd, 1.0, 1e-12);
    for (const std::int32_t k : {0, 1, 2, 21, kTrials / 2, kTrials - 21, kTrials - 2, kTrials - 1, kTrials}) {
      const double probability = distribution.probability(k);
      EXPECT_GE(probability, 0.0) << k;
      EXPECT_LE(probability, 1.0) << k;
    }
  }
  EXPECT_EQ(BinomialDistribution(kTrials, 0.0).probability(0), 1.0);
  EXPECT_EQ(BinomialDistribution(kTrials, 1.0).probability(kTrials), 1.0);
}

}  // namespace
}  // namespace trelvanic
