/*
 * Sizes each language's sample, then draws a language's stop-word hits from a binomial law. Laws
 * are made lazily in the fixed array, one per distinct held count, and reused by later languages
 * with that count.
 */
#include "engine/word_hits.h"

#include <algorithm>
#include <limits>

#include "engine/text_limits.h"

namespace trelvanic {

std::int32_t sampleCountFor(std::int32_t wordCount, float sampleRatio) {
  const float product = static_cast<float>(wordCount) * sampleRatio;
  // 2^31 words at ratio 1.0 round up past the largest int32_t.
  const std::int32_t drawn = product < 2147483648.0f ? static_cast<std::int32_t>(product)
                                                     : std::numeric_limits<std::int32_t>::max();
  // Truncation can go below kMinTextLength (10 words at 0.25 give 2), so the floor lifts it.
  return std::max(drawn, kMinTextLength);
}

std::int32_t WordHits::drawFromLaw(std::int64_t held, std::mt19937& generator) {
  const auto made = laws_.begin() + static_cast<std::ptrdiff_t>(lawCount_);
  auto law = std::find_if(laws_.begin(), made, [&](const Law& known) { return known.held == held; });
  // Not found: law points at the first unmade slot, which becomes the new law.
  if (law == made) {
    law->held = held;
    law->hits.emplace(sampleCount_, static_cast<double>(held) / static_cast<double>(words_));
    ++lawCount_;
  }
  return (*law->hits)(generator);
}

}  // namespace trelvanic
