// The script test's sample: the characters at the drawn positions, reached
// by counting first bytes, are the ones a full decoding puts there.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/random_int.h"
#include "engine/script_test.h"
#include "engine/text_limits.h"

namespace trelvanic {
namespace {

struct Character {
  std::string bytes;
  std::uint32_t codePoint;
};

// Characters of one to four bytes, alternately outside and inside the
// script ranges.
const Character kCharacters[] = {
    {"a", 0x61},
    {"\xE0\xB8\x81", 0x0E01},          // Thai ko kai
    {"\xD0\xB6", 0x0436},              // Cyrillic zhe
    {"\xE4\xB8\x80", 0x4E00},          // CJK one
    {"\xF0\x9F\x98\x80", 0x1F600},     // emoji
    {"\xF0\xA0\x80\x80", 0x20000},     // CJK Extension B
    {"\xE2\x82\xAC", 0x20AC},          // euro sign
    {"\xEA\xB0\x80", 0xAC00},          // Hangul ga
};

// A text of runs of one to nine equal characters, and its code points.
struct Text {
  std::string bytes;
  std::vector<std::uint32_t> codePoints;
};

Text mixedText(std::size_t atLeast, std::uint32_t seed) {
  std::mt19937 generator(seed);
  Text text;
  while (text.codePoints.size() < atLeast) {
    const Character& character = kCharacters[generator() % std::size(kCharacters)];
    for (std::uint32_t i = generator() % 9; i < 9; ++i) {
      text.bytes += character.bytes;
      text.codePoints.push_back(character.codePoint);
    }
  }
  return text;
}

TEST(ScriptSample, HitsAreThoseOfTheDrawnCharacters) {
  for (const std::size_t length : {std::size_t{50}, std::size_t{1000}, std::size_t{20'000}}) {
    const Text text = mixedText(length, static_cast<std::uint32_t>(length));
    const auto count = static_cast<std::int32_t>(text.codePoints.size());
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
      // The same draws as the engine's, on a generator seeded alike.
      std::mt19937 generator(seed);
      std::int32_t expected = 0;
      for (std::int32_t draw = 0; draw < kMinTextLength; ++draw) {
        const auto position = static_cast<std::size_t>(drawInt(generator, 0, count - 1));
        expected += inScriptRanges(static_cast<std::int32_t>(text.codePoints[position]));
      }
      seedThreadGenerator(seed);
      EXPECT_EQ(countScriptHits(text.bytes, count), expected) << count << " characters, seed " << seed;
    }
  }
}

}  // namespace
}  // namespace trelvanic
