// Exact draws from the binomial distribution.
#pragma once

#include <cstdint>
#include <random>

namespace trelvanic {

// The number of successes in trials independent trials of probability p:
// Binomial(trials, p), for every trials >= 0 and p in [0, 1].
//
// Sampled by inversion from the mode: one uniform draw of 53 bits is walked
// outwards from the most likely count, alternately above and below it, each
// count's probability taken from its neighbour's by the ratio of successive
// binomial probabilities. The mode's probability comes from the saddle-point
// expansion (Stirling's series and the deviance term), accurate to a few
// units in the last place for every trials, so the counts follow the law to
// double precision; nothing is approximated by another distribution. A walk
// costs about 1.6 standard deviations of steps, and a walk that rounding
// leaves uncovered (the probabilities summed to less than the draw) starts
// again with a new draw.
class BinomialDistribution {
 public:
  BinomialDistribution(std::int32_t trials, double p);

  std::int32_t operator()(std::mt19937& generator) const;

  std::int32_t mode() const { return mode_; }
  // The probability of count (0 to trials) under this distribution.
  double probability(std::int32_t count) const;

 private:
  std::int32_t trials_;
  double p_;
  double q_;      // 1 - p
  double odds_;   // p / q: the ratio of successive probabilities, but for the counts
  std::int32_t mode_;
  double modeProbability_;
};

// A double uniformly distributed over [0, 1) on the 2^-53 grid, from two
// outputs of the generator.
inline double uniformUnit(std::mt19937& generator) {
  const std::uint32_t high = generator() >> 5;  // 27 bits
  const std::uint32_t low = generator() >> 6;   // 26 bits
  return (high * 67108864.0 + low) * (1.0 / 9007199254740992.0);
}

}  // namespace trelvanic
