// Goodness-of-fit checks for tests of random counts: the exact binomial
// probabilities and Pearson's chi-square statistic against them.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace trelvanic::test {

// P(X = k) for X ~ Binomial(n, p), k = 0..n, from log-gamma in extended
// precision: independent of the sampler's own way of computing them.
inline std::vector<double> binomialProbabilities(std::int32_t n, double p) {
  std::vector<double> probabilities(static_cast<std::size_t>(n) + 1);
  const long double logP = std::log(static_cast<long double>(p));
  const long double logQ = std::log1p(-static_cast<long double>(p));
  const long double logNFactorial = std::lgamma(static_cast<long double>(n) + 1);
  for (std::int32_t k = 0; k <= n; ++k) {
    const long double logProbability = logNFactorial - std::lgamma(static_cast<long double>(k) + 1) -
                                       std::lgamma(static_cast<long double>(n - k) + 1) + k * logP +
                                       (n - k) * logQ;
    probabilities[static_cast<std::size_t>(k)] = static_cast<double>(std::exp(logProbability));
  }
  return probabilities;
}

struct ChiSquare {
  double statistic = 0.0;
  int degreesOfFreedom = 0;

  // The statistic's value that a correct sampler exceeds with probability
  // about 3e-7 (five standard deviations; Wilson and Hilferty's cube-root
  // approximation of the chi-square quantile).
  double critical() const {
    const double k = degreesOfFreedom;
    const double spread = 2.0 / (9.0 * k);
    return k * std::pow(1.0 - spread + 5.0 * std::sqrt(spread), 3);
  }
  bool fits() const { return degreesOfFreedom > 0 && statistic < critical(); }
};

// Pearson's statistic of observed[k] (counts of outcome k over draws draws)
// against probabilities[k], neighbouring outcomes merged into bins that
// expect at least 20 counts each.
inline ChiSquare chiSquare(const std::vector<std::int64_t>& observed, const std::vector<double>& probabilities) {
  double draws = 0;
  for (const std::int64_t count : observed) draws += static_cast<double>(count);
  std::vector<double> binExpected, binObserved;
  double expected = 0, seen = 0;
  for (std::size_t k = 0; k < probabilities.size(); ++k) {
    expected += probabilities[k] * draws;
    seen += static_cast<double>(observed[k]);
    if (expected >= 20) {
      binExpected.push_back(expected);
      binObserved.push_back(seen);
      expected = seen = 0;
    }
  }
  if (binExpected.empty()) return {};
  binExpected.back() += expected;  // the thin right tail joins the last bin
  binObserved.back() += seen;
  ChiSquare result;
  for (std::size_t bin = 0; bin < binExpected.size(); ++bin) {
    const double difference = binObserved[bin] - binExpected[bin];
    result.statistic += difference * difference / binExpected[bin];
  }
  result.degreesOfFreedom = static_cast<int>(binExpected.size()) - 1;
  return result;
}

}  // namespace trelvanic::test
