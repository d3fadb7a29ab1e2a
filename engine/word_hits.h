// The word path's sample: how many of a language's draws from the text's
// words are its stop words.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>

#include "engine/binomial.h"
#include "engine/lexicons/lexicon_tables.h"

namespace trelvanic {

// Draws per language: the single-precision product of the word count and the
// ratio, truncated, and at least kMinTextLength.
std::int32_t sampleCountFor(std::int32_t wordCount, float sampleRatio);

// The hits of languages' samples from one text: sampleCount draws with
// replacement from words word positions, of which a language holds some
// (its stop words). Each draw hits with probability held / words,
// independently, so a language's hits are Binomial(sampleCount, held /
// words), drawn at once from that law; languages that hold equally many
// positions share the law, which is made once, but every language draws its
// own count.
class WordHits {
 public:
  WordHits(std::int32_t sampleCount, std::int64_t words) : sampleCount_(sampleCount), words_(words) {}

  // A language's hits: no draw is made when it holds none or all of the
  // positions. Most languages hold none, and skip the search for their law.
  std::int32_t draw(std::int64_t held, std::mt19937& generator) {
    return held == 0 ? 0 : drawFromLaw(held, generator);
  }

 private:
  std::int32_t drawFromLaw(std::int64_t held, std::mt19937& generator);

  struct Law {
    std::int64_t held;  // set when the law is made
    std::optional<BinomialDistribution> hits;
  };

  std::int32_t sampleCount_;
  std::int64_t words_;
  std::array<Law, lexicons::kLanguageCount> laws_;  // the first lawCount_ are made
  std::size_t lawCount_ = 0;
};

}  // namespace trelvanic
