#include "engine/word_hits.h"

#include <algorithm>
#include <limits>

#include "engine/binomial.h"
#include "engine/text_limits.h"

namespace trelvanic {

std::int32_t sampleCountFor(std::int32_t wordCount, float sampleRatio) {
  const float product = static_cast<float>(wordCount) * sampleRatio;
  // 2^31 words at ratio 1.0 round up past the largest int32_t.
  const std::int32_t drawn = product < 2147483648.0f ? static_cast<std::int32_t>(product)
                                                     : std::numeric_limits<std::int32_t>::max();
  return std::max(drawn, kMinTextLength);
}

std::int32_t countWordHits(std::mt19937& generator, std::int32_t sampleCount, std::int64_t held,
                           std::int64_t words) {
  if (held == 0) return 0;
  if (held == words) return sampleCount;
  const double p = static_cast<double>(held) / static_cast<double>(words);
  return BinomialDistribution(sampleCount, p)(generator);
}

}  // namespace trelvanic
