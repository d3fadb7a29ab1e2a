// The code-point ranges of the script-token languages' scripts.
#pragma once

#include <array>
#include <cstddef>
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

namespace script_ranges_detail {

inline constexpr std::int32_t kPlaneSize = 0x10000;

// One bit per code point of the Basic Multilingual Plane: whether it lies in
// scriptRanges. Built at compile time.
struct PlaneBits {
  std::array<std::uint64_t, kPlaneSize / 64> words{};
};

constexpr PlaneBits basicPlaneBits() {
  PlaneBits bits;
  for (const CodePointRange& range : scriptRanges) {
    for (std::int32_t codePoint = range.first; codePoint <= range.last && codePoint < kPlaneSize; ++codePoint) {
      bits.words[static_cast<std::size_t>(codePoint / 64)] |= std::uint64_t{1} << (codePoint % 64);
    }
  }
  return bits;
}

inline constexpr PlaneBits kBasicPlane = basicPlaneBits();

}  // namespace script_ranges_detail

constexpr bool inScriptRanges(std::int32_t codePoint) {
  using namespace script_ranges_detail;
  if (codePoint >= 0 && codePoint < kPlaneSize) {
    return (kBasicPlane.words[static_cast<std::size_t>(codePoint / 64)] >> (codePoint % 64)) & 1u;
  }
  for (const CodePointRange& range : scriptRanges) {
    if (codePoint >= range.first && codePoint <= range.last) return true;
  }
  return false;
}

}  // namespace trelvanic
