// The word path's sample: how many of a language's draws from the text's
// words are its stop words.
#pragma once

#include <cstdint>
#include <random>

namespace trelvanic {

// Draws per language: the single-precision product of the word count and the
// ratio, truncated, and at least kMinTextLength.
std::int32_t sampleCountFor(std::int32_t wordCount, float sampleRatio);

// The hits of sampleCount draws with replacement from words word positions,
// held of which are stop words of the language: each draw hits with
// probability held / words, independently, so the count is
// Binomial(sampleCount, held / words). No draw is made when none or all of
// the positions are held.
std::int32_t countWordHits(std::mt19937& generator, std::int32_t sampleCount, std::int64_t held,
                           std::int64_t words);

}  // namespace trelvanic
