// Exact draws from the binomial distribution, and the uniform draw they start
// from.
#pragma once

#include <cstdint>
#include <random>

namespace trelvanic {

// A double uniformly distributed over [0, 1) on the 2^-53 grid, from two
// outputs of the generator (27 bits of the first, 26 of the second): the
// uniform draw that every binomial draw below starts from.
double uniformUnit(std::mt19937& generator);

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

  // A draw; none is made from the generator when the count is certain.
  std::int32_t operator()(std::mt19937& generator) const;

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

}  // namespace trelvanic
