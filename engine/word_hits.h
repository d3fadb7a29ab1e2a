// The word path: the text's words and each language's random sample of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace trelvanic {

// The text's words, split at the blank (0x20) only, each held as the id of
// the set of languages whose stop words include it. A text longer than
// chunkBytes is cut at blanks into pieces of about that size, split and
// looked up on the thread pool; the words keep the text's order.
std::vector<std::uint16_t> textWords(std::string_view text,
                                     std::size_t chunkBytes = std::numeric_limits<std::size_t>::max());

// Draws per language: the single-precision product of the word count and the
// ratio, truncated, and at least kMinTextLength.
std::int32_t sampleCountFor(std::int32_t wordCount, float sampleRatio);

// Makes sampleCount draws with replacement from words (not empty) on the
// calling thread's generator and returns how many are stop words of the
// language (a catalogue index).
std::int32_t countWordHits(std::size_t language, std::int32_t sampleCount,
                           const std::vector<std::uint16_t>& words);

}  // namespace trelvanic
