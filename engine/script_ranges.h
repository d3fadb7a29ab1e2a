// The code-point ranges of the script-token languages' scripts.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace trelvanic {

struct CodePointRange {
  std::int32_t first;
  std::int32_t last;  // inclusive
};

// The blocks of the nine script-token languages and some neighbours
// (presentation forms, fullwidth forms and U+FEFF among them), in ascending
// order.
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

inline bool inScriptRanges(std::int32_t codePoint) {
  // The first range that does not end before the code point.
  const auto range = std::lower_bound(scriptRanges.begin(), scriptRanges.end(), codePoint,
                                      [](const CodePointRange& r, std::int32_t c) { return r.last < c; });
  return range != scriptRanges.end() && codePoint >= range->first;
}

}  // namespace trelvanic
