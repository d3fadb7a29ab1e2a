#include "engine/word_hits.h"

#include <algorithm>
#include <limits>

#include "engine/fault_injection.h"
#include "engine/lexicons/lexicon_tables.h"
#include "engine/parallel.h"
#include "engine/random_int.h"
#include "engine/split_text.h"
#include "engine/text_limits.h"
#include "engine/word_table.h"

namespace trelvanic {

namespace {

// Stretches of the text about chunkBytes long, each but the last ended by a
// blank that belongs to neither: splitting each stretch and joining the
// words gives the words of the whole text.
std::vector<std::string_view> stretchesOf(std::string_view text, std::size_t chunkBytes) {
  chunkBytes = std::max<std::size_t>(chunkBytes, 1);
  std::vector<std::string_view> stretches;
  while (text.size() > chunkBytes) {
    const std::size_t blank = text.find(' ', chunkBytes);
    if (blank == std::string_view::npos) break;
    stretches.push_back(text.substr(0, blank));
    text.remove_prefix(blank + 1);
  }
  stretches.push_back(text);
  return stretches;
}

std::size_t blanks(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), ' '));
}

void lookUpWords(std::string_view text, std::uint16_t* out) {
  forEachPiece(text, ' ', [&](std::string_view word) { *out++ = languageSetOf(word); });
}

}  // namespace

std::vector<std::uint16_t> textWords(std::string_view text, std::size_t chunkBytes) {
  const std::vector<std::string_view> stretches = stretchesOf(text, chunkBytes);
  if (stretches.size() == 1) {
    std::vector<std::uint16_t> words(blanks(text) + 1);
    lookUpWords(text, words.data());
    return words;
  }
  // The first word of each stretch, from the blanks before it.
  std::vector<std::size_t> firstWord(stretches.size() + 1);
  forEachIndex(stretches.size(), true,
               [&](std::size_t i) { firstWord[i + 1] = blanks(stretches[i]) + 1; });
  for (std::size_t i = 1; i < firstWord.size(); ++i) firstWord[i] += firstWord[i - 1];
  std::vector<std::uint16_t> words(firstWord.back());
  forEachIndex(stretches.size(), true,
               [&](std::size_t i) { lookUpWords(stretches[i], words.data() + firstWord[i]); });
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
