// The script test: whether sampled characters lie in the token languages' scripts.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace trelvanic {

struct CodePointRange {
  std::int32_t first;
  std::int32_t last;  // inclusive
};

// The blocks of the nine script-token languages and some neighbours
// (presentation forms, fullwidth forms and U+FEFF among them).
inline constexpr std::array<CodePointRange, 13> scriptRanges = {{
    {0x0E00, 0x0EFF},    // Thai, Lao
    {0x0F00, 0x109F},    // Tibetan, Myanmar
    {0x1100, 0x11FF},    // Hangul Jamo
    {0x1780, 0x17FF},    // Khmer
    {0x19E0, 0x19FF},    // Khmer Symbols
    {0x3040, 0x31FF},    // Hiragana to Katakana Phonetic Extensions
    {0x3400, 0x9FFF},    // CJK Extension A, Yijing, CJK Unified Ideographs
    {0xA960, 0xA97F},    // Hangul Jamo Extended-A
    {0xAA20, 0xAA3F},    // middle of Cham
    {0xAA60, 0xAA7F},    // Myanmar Extended-A
    {0xAC00, 0xD7FF},    // Hangul Syllables, Hangul Jamo Extended-B
    {0xF900, 0xFF9F},    // CJK Compatibility Ideographs to halfwidth katakana
    {0x20000, 0x31132},  // CJK Extension B up to inside Extension G
}};

constexpr bool inScriptRanges(std::int32_t codePoint) {
  for (const CodePointRange& range : scriptRanges) {
    if (codePoint >= range.first && codePoint <= range.last) return true;
  }
  return false;
}

// Draws kMinTextLength character positions of the valid UTF-8 text with
// randomInt, with replacement, and returns how many of the drawn characters
// lie in scriptRanges.
std::int32_t countScriptHits(std::string_view text, std::int32_t codePointCount);

// The path choice: the share of hits in whole percent, compared with 0.75 as
// the system always has, so that a single hit chooses the script path.
bool choosesScriptPath(std::int32_t scriptHits);

}  // namespace trelvanic
