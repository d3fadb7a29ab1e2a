// The binomial sampler against the exact law.
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/binomial.h"
#include "tests/support/test_support.h"

namespace trelvanic {
namespace {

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

}  // namespace
}  // namespace trelvanic
