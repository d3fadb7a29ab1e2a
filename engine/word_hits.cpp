#include "engine/word_hits.h"

#include <algorithm>
#include <limits>

#include "engine/fault_injection.h"
#include "engine/lexicons/lexicon_tables.h"
#include "engine/random_int.h"
#include "engine/split_text.h"
#include "engine/text_limits.h"
#include "engine/word_table.h"

namespace trelvanic {

std::vector<std::uint16_t> textWords(std::string_view text) {
  std::vector<std::uint16_t> words;
  words.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), ' ')) + 1);
  forEachPiece(text, ' ', [&](std::string_view word) { words.push_back(languageSetOf(word)); });
  return words;
}

std::int32_t sampleCountFor(std::int32_t wordCount, float sampleRatio) {
  const float product = static_cast<float>(wordCount) * sampleRatio;
  // 2^31 words at ratio 1.0 round up past the largest int32_t.
  const std::int32_t drawn = product < 2147483648.0f ? static_cast<std::int32_t>(product)
                                                     : std::numeric_limits<std::int32_t>::max();
  return std::max(drawn, kMinTextLength);
}

std::int32_t countWordHits(std::size_t language, std::int32_t sampleCount,
                           const std::vector<std::uint16_t>& words) {
  injectFault();
  std::mt19937& generator = threadGenerator();
  const std::int32_t last = static_cast<std::int32_t>(words.size()) - 1;
  std::int32_t hits = 0;
  for (std::int32_t draw = 0; draw < sampleCount; ++draw) {
    const std::uint16_t languageSet = words[static_cast<std::size_t>(drawInt(generator, 0, last))];
    hits += lexicons::kLanguageSets[languageSet].contains(language);
  }
  return hits;
}

}  // namespace trelvanic
