// The rules of the detection call as the reference engine states them, each
// in its plainest form and none taken from the product engine. The reference
// engine follows them; the differential tests and the fuzz target judge the
// product by them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace trelvanic::reference {

// The fewest characters a text may have; also the number of characters the
// script test draws and the fewest draws a word language makes.
inline constexpr std::int32_t kMinTextLength = 50;

// The blocks of the nine script-token languages' scripts and some of their
// neighbours, each a pair of its first and last code point.
inline constexpr std::array<std::pair<char32_t, char32_t>, 13> kScriptRanges = {{
    {0x0E00, 0x0EFF},
    {0x0F00, 0x109F},
    {0x1100, 0x11FF},
    {0x1780, 0x17FF},
    {0x19E0, 0x19FF},
    {0x3040, 0x31FF},
    {0x3400, 0x9FFF},
    {0xA960, 0xA97F},
    {0xAA20, 0xAA3F},
    {0xAA60, 0xAA7F},
    {0xAC00, 0xD7FF},
    {0xF900, 0xFF9F},
    {0x20000, 0x31132},
}};

// Whether the code point lies in one of the script ranges, tried one by one.
inline bool inScriptRanges(char32_t codePoint) {
  for (const auto& [first, last] : kScriptRanges) {
    if (codePoint >= first && codePoint <= last) return true;
  }
  return false;
}

// The number of draws a word language makes: the word count times the ratio,
// multiplied in single precision and truncated, the largest int32 where that
// product reaches 2^31, and never fewer than kMinTextLength.
inline std::int32_t sampleCount(std::int32_t wordCount, float sampleRatio) {
  const float product = static_cast<float>(wordCount) * sampleRatio;
  if (product >= 2147483648.0f) return 2147483647;
  return std::max(static_cast<std::int32_t>(product), kMinTextLength);
}

// The most rows a call returns on a path of pathSize languages: maxResults,
// or every language of the path when maxResults is negative.
inline std::size_t rowLimit(std::int32_t maxResults, std::size_t pathSize) {
  if (maxResults < 0) return pathSize;
  return std::min(static_cast<std::size_t>(maxResults), pathSize);
}

}  // namespace trelvanic::reference
