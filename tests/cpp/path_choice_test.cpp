// The path choice. The script test draws 50 characters at random positions,
// with replacement, and counts those in the script ranges; for a text of n
// characters of which s lie there the count is Binomial(50, s / n), and a
// single hit chooses the script path, which so is taken with probability
// 1 - (1 - s / n)^50.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/code_points.h"
#include "engine/detect.h"
#include "engine/path_choice.h"
#include "engine/script_ranges.h"
#include "engine/text_limits.h"
#include "engine/thread_generator.h"
#include "tests/support/test_support.h"

namespace trelvanic {
namespace {

TEST(PathChoice, OneHitInFiftyChoosesTheScriptPath) {
  EXPECT_FALSE(choosesScriptPath(0));
  for (std::int32_t hits = 1; hits <= kMinTextLength; ++hits) EXPECT_TRUE(choosesScriptPath(hits)) << hits;
}

TEST(PathChoice, ScriptRangesAtTheirBounds) {
  const std::pair<std::int32_t, bool> cases[] = {
      {0x41, false},    {0x0DFF, false}, {0x0E00, true},  {0x0EFF, true},  {0x0F00, true},   {0x10A0, false},
      {0x19E0, true},   {0x3000, false}, {0x3040, true},  {0x9FFF, true},  {0xAC00, true},   {0xD800, false},
      {0xFEFF, true},   {0xFF21, true},  {0xFF9F, true},  {0xFFA0, false}, {0x1F600, false}, {0x20000, true},
      {0x31132, true}, {0x31133, false}, {0x10FFFF, false},
  };
  for (const auto& [codePoint, inside] : cases) EXPECT_EQ(inScriptRanges(codePoint), inside) << std::hex << codePoint;
}

TEST(PathChoice, ScriptHitsFollowTheirLaw) {
  struct Case {
    std::size_t total;
    std::size_t inScriptRanges;
  };
  std::mt19937 generator(4242);
  for (const Case c : {Case{50, 1}, Case{60, 30}, Case{1000, 13}, Case{7, 6}, Case{10'000'000, 1}}) {
    SCOPED_TRACE(testing::Message() << c.inScriptRanges << " of " << c.total << " characters in the ranges");
    std::vector<std::int64_t> observed(kMinTextLength + 1);
    for (int draw = 0; draw < 400'000; ++draw) ++observed[drawScriptHits({c.total, c.inScriptRanges}, generator)];
    const double p = static_cast<double>(c.inScriptRanges) / static_cast<double>(c.total);
    const test::ChiSquare fit = test::chiSquare(observed, test::binomialProbabilities(kMinTextLength, p));
    if (fit.degreesOfFreedom > 0) {
      EXPECT_TRUE(fit.fits()) << "chi-square " << fit.statistic << ", critical " << fit.critical();
    } else {  // one outcome all but certain: hits only where the law puts them
      EXPECT_GE(observed[0], 399'000);
    }
  }
  // None or all of the characters in the ranges, up to the longest text.
  constexpr std::size_t kLongest = 2'147'483'647;
  for (int draw = 0; draw < 1000; ++draw) {
    EXPECT_EQ(drawScriptHits({60, 0}, generator), 0);
    EXPECT_EQ(drawScriptHits({60, 60}, generator), kMinTextLength);
    EXPECT_EQ(drawScriptHits({kLongest, 0}, generator), 0);
    EXPECT_EQ(drawScriptHits({kLongest, kLongest}, generator), kMinTextLength);
  }
}

// End to end: texts of 50 characters, one of them in the ranges (a leading
// U+FEFF, an ideograph, a fullwidth letter), the rest English stop words. The
// word path scores English for certain; the script path never does.
TEST(PathChoice, OneScriptCharacterInFiftyChoosesTheScriptPathAtItsRate) {
  constexpr int kCalls = 40'000;
  const double expected = 1.0 - std::pow(49.0 / 50.0, 50);  // 0.6358
  const double spread = 5.0 * std::sqrt(expected * (1 - expected) / kCalls);
  const std::string words = test::blankJoined("the", 11) + "    ";  // 47 characters
  seedThreadGenerator(99);
  for (const std::string& text : {"\xEF\xBB\xBF" + words + "to", "to\xE4\xB8\x80" + words, words + "of\xEF\xBC\xA1"}) {
    SCOPED_TRACE(text);
    ASSERT_EQ(countCodePoints(text, text.size()).total, 50u);
    int scriptPath = 0;
    for (int call = 0; call < kCalls; ++call) {
      const languageScores rows = detect(text, true, -1, 0.25f, Counting::serial);
      scriptPath += std::none_of(rows.begin(), rows.end(), [](const languageScore& row) { return row.first == "English"; });
    }
    EXPECT_NEAR(static_cast<double>(scriptPath) / kCalls, expected, spread);
  }
}

}  // namespace
}  // namespace trelvanic
