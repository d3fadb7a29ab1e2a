#include "engine/binomial.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace trelvanic {
namespace {

// stirlingError(n) = ln(n!) - ln(sqrt(2 pi n) (n / e)^n), the error of
// Stirling's formula: exact values up to 15, the asymptotic series above.
double stirlingError(double n) {
  static constexpr std::array<double, 16> kSmall = {
      0.0,
      0.08106146679532726,  0.0413406959554093,    0.02767792568499834,   0.020790672103765093,
      0.016644691189821193, 0.013876128823070748,  0.01189670994589177,   0.010411265261972096,
      0.009255462182712733, 0.00833056343336287,   0.007573675487951841,  0.00694284010720953,
      0.006408994188004207, 0.0059513701127588475, 0.005554733551962801,
  };
  constexpr double s0 = 1.0 / 12, s1 = 1.0 / 360, s2 = 1.0 / 1260, s3 = 1.0 / 1680, s4 = 1.0 / 1188;
  if (n <= 15) return kSmall[static_cast<std::size_t>(n)];
  const double nn = n * n;
  if (n > 500) return (s0 - s1 / nn) / n;
  if (n > 80) return (s0 - (s1 - s2 / nn) / nn) / n;
  if (n > 35) return (s0 - (s1 - (s2 - s3 / nn) / nn) / nn) / n;
  return (s0 - (s1 - (s2 - (s3 - s4 / nn) / nn) / nn) / nn) / n;
}

// The deviance term x ln(x / mean) + mean - x, without the cancellation of
// that formula when x is near the mean.
double deviance(double x, double mean) {
  if (std::fabs(x - mean) >= 0.1 * (x + mean)) return x * std::log(x / mean) + mean - x;
  double v = (x - mean) / (x + mean);
  double sum = (x - mean) * v;
  double term = 2 * x * v;
  v *= v;
  for (int j = 1;; ++j) {
    term *= v;
    const double next = sum + term / (2 * j + 1);
    if (next == sum) return next;
    sum = next;
  }
}

// The most likely count, floor((trials + 1) p), at most trials. Bounded
// before the conversion: at p = 1 and the largest trials the product is
// 2^31, one past the int32_t range.
std::int32_t modeOf(std::int32_t trials, double p) {
  return static_cast<std::int32_t>(std::min(std::floor((trials + 1.0) * p), static_cast<double>(trials)));
}

}  // namespace

double uniformUnit(std::mt19937& generator) {
  const std::uint32_t high = generator() >> 5;  // 27 bits
  const std::uint32_t low = generator() >> 6;   // 26 bits
  return (high * 67108864.0 + low) * (1.0 / 9007199254740992.0);
}

BinomialDistribution::BinomialDistribution(std::int32_t trials, double p)
    : trials_(trials),
      p_(p),
      q_(1.0 - p),
      odds_(p / (1.0 - p)),
      mode_(modeOf(trials, p)),
      // A certain count needs neither the expansion nor a draw.
      modeProbability_(p <= 0.0 || p >= 1.0 ? 1.0 : probability(mode_)) {}

double BinomialDistribution::probability(std::int32_t count) const {
  if (count < 0 || count > trials_) return 0.0;
  if (trials_ == 0) return 1.0;
  const double n = trials_;
  const double x = count;
  if (count == 0) return p_ < 0.1 ? std::exp(-deviance(n, n * q_) - n * p_) : std::exp(n * std::log(q_));
  if (count == trials_) return q_ < 0.1 ? std::exp(-deviance(n, n * p_) - n * q_) : std::exp(n * std::log(p_));
  constexpr double kTwoPi = 6.283185307179586;
  const double logCore = stirlingError(n) - stirlingError(x) - stirlingError(n - x) - deviance(x, n * p_) -
                         deviance(n - x, n * q_);
  // ln(2 pi x (n - x) / n). Above n / 2, 1 - x / n loses the low digits of
  // n - x (a relative error of 2^-31 at n = 2^31 - 1, x = n - 1), so there the
  // exact difference is divided instead.
  const double logRest = x > 0.5 * n ? std::log((n - x) / n) : std::log1p(-x / n);
  const double logSpread = std::log(kTwoPi) + std::log(x) + logRest;
  return std::exp(logCore - 0.5 * logSpread);
}

std::int32_t BinomialDistribution::operator()(std::mt19937& generator) const {
  if (modeProbability_ == 1.0) return mode_;  // p is 0 or 1, or there are no trials
  for (;;) {
    double u = uniformUnit(generator);
    if (u < modeProbability_) return mode_;
    u -= modeProbability_;
    std::int32_t above = mode_;
    std::int32_t below = mode_;
    double aboveProbability = modeProbability_;
    double belowProbability = modeProbability_;
    while (aboveProbability > 0.0 || belowProbability > 0.0) {
      if (above < trials_) {
        aboveProbability *= odds_ * (trials_ - above) / (above + 1.0);
        ++above;
        if (u < aboveProbability) return above;
        u -= aboveProbability;
      } else {
        aboveProbability = 0.0;
      }
      if (below > 0) {
        belowProbability *= below / (odds_ * (trials_ - below + 1.0));
        --below;
        if (u < belowProbability) return below;
        u -= belowProbability;
      } else {
        belowProbability = 0.0;
      }
    }
  }
}

}  // namespace trelvanic
