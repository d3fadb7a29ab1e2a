// The script path: which listed tokens occur in the text, each language's
// count of them and its score, however the scan is divided.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/detect.h"
#include "engine/script_tokens.h"
#include "tests/support/lexicon_listing.h"
#include "tests/support/test_support.h"

namespace trelvanic {
namespace {

using lexicons::kLanguages;
using lexicons::kListings;
using lexicons::LexiconKind;
using test::languageIndex;
using test::languageName;
using test::repeated;
using test::scriptPadding;
using namespace std::string_literals;

using Hits = std::vector<std::pair<std::string_view, int>>;  // code, hits; in code order

// The name labels the trace, and hits lists the expected count per language code.
struct ScriptCase {
  const char* name;
  std::string text;
  Hits hits;
};

// Padding both sides keeps the middle away from the text's ends. The end cases ("555 at the end",
// "Khmer yok at the end") use scriptPadding() on one side only.
std::string padded(std::string_view middle) { return scriptPadding() + std::string(middle) + scriptPadding(); }

// Each text holds script characters enough that the script test cannot miss
// them: every code point but a few ASCII ones lies in the script ranges.
std::vector<ScriptCase> scriptCases() {
  // Each listed Korean token is followed by the filler. The case expects 63 hits.
  std::string koreanTokens;
  for (const std::string_view token : test::listing("ko")) koreanTokens.append(token).append(test::kScriptFiller);
  // Hits count distinct listed tokens, not occurrences. "이" found fifty times still gives 2, and a
  // hundred Thai repetition marks still give 1. Neighbouring cases differ only in spelling
  // (ellipsis against three full stops, one-character against two-character am, the order of
  // Burmese marks), so each spelling must be matched exactly.
  return {
      {"no token", scriptPadding(), {}},
      {"Korean token listed twice", padded("이"), {{"ko", 2}}},
      {"... and found fifty times", repeated("이", 50), {{"ko", 2}}},
      {"Korean token holding one listed twice", padded("이렇"), {{"ko", 3}}},
      {"every Korean token", koreanTokens, {{"ko", 63}}},
      {"Khmer token listed twice", padded("វា"), {{"km", 2}}},
      {"tokens inside a longer token", padded("一下"), {{"chi_sim", 3}, {"chi_tra", 3}, {"ja", 1}}},
      {"Tibetan with and without tsheg", padded("དུ་"), {{"bo", 2}}},
      {"Thai token starting with a tone mark", padded("ค่อย"), {{"th", 2}}},
      {"Thai repetition mark a hundred times", repeated("ๆ", 100), {{"th", 1}}},
      {"555 inside a digit run", padded("1234555678"), {{"th", 1}}},
      {"555 at the end", scriptPadding() + "555", {{"th", 1}}},
      {"55 5 is no 555", padded("55 5"), {}},
      {"NUL bytes hide nothing", scriptPadding() + "\0이렇\0"s, {{"ko", 3}}},
      {"Khmer yok before a blank", padded("យក "), {{"km", 1}}},
      {"Khmer yok before another character", padded("យក"), {}},
      {"Khmer yok at the end", scriptPadding() + "យក", {}},
      {"Khmer nov before U+200B", padded("នៅ\u200B"), {{"km", 1}}},
      {"Khmer nov alone", padded("នៅ"), {}},
      {"ellipsis is not three full stops", padded("不但…而且"), {{"chi_sim", 6}, {"chi_tra", 6}}},
      {"three full stops", padded("不但...而且"), {{"chi_sim", 7}, {"chi_tra", 7}}},
      {"fullwidth solidus", padded("元／吨"), {{"chi_sim", 1}}},
      {"number signs", padded("末##末"), {{"chi_sim", 1}, {"chi_tra", 1}}},
      {"Thai am as one character", padded("ทำ"), {}},
      {"Thai am as nikhahit and sara aa", padded("ทํา"), {{"th", 1}}},
      {"Lao am as two characters", padded("ສໍາລັບ"), {{"lo", 1}}},
      {"Lao am as one character", padded("ສຳລັບ"), {}},
      {"Burmese asat before dot below", padded("\u1014\u103E\u1004\u103A\u1037"), {{"my", 1}}},
      {"Burmese dot below before asat", padded("\u1014\u103E\u1004\u1037\u103A"), {}},
      {"all nine languages", padded("一下이វាདུ་ค่อยໄປပါ"),
       {{"bo", 2}, {"chi_sim", 3}, {"chi_tra", 3}, {"ja", 1}, {"km", 2}, {"ko", 2}, {"lo", 1}, {"my", 1},
        {"th", 2}}},
  };
}

// The rows for the given hits: 100 * hits / listed tokens, best first,
// equal scores in code order.
languageScores expectedRows(const Hits& hits) {
  // Rows start in the order of hits, which is code order.
  languageScores rows;
  for (const auto& [code, count] : hits) {
    rows.emplace_back(languageName(code), 100.0 * count / kLanguages[languageIndex(code)].listed);
  }
  // stable_sort keeps equal scores in their incoming order. For example, chi_sim and chi_tra, each
  // with 3 hits, stay in that order.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return rows;
}

// These are the indices into kLanguages of the languages scored by script tokens, in table order.
// Both token tests index counts through them.
std::vector<std::size_t> scriptLanguages() {
  std::vector<std::size_t> languages;
  for (std::size_t i = 0; i < kLanguages.size(); ++i) {
    if (kLanguages[i].kind == LexiconKind::scriptTokens) languages.push_back(i);
  }
  return languages;
}

// Each case must give identical rows whether counting is automatic, serial or parallel.
TEST(ScriptPath, ScoreIsTheShareOfListedTokensFoundInEveryCountingMode) {
  for (const ScriptCase& c : scriptCases()) {
    const languageScores expected = expectedRows(c.hits);
    for (const Counting counting : {Counting::automatic, Counting::serial, Counting::parallel}) {
      SCOPED_TRACE(testing::Message() << c.name << ", counting " << static_cast<int>(counting));
      EXPECT_EQ(detect(c.text, true, -1, 0.25f, counting), expected);
    }
  }
}

// findTokens at each chunk size must find the same set as the plain search in test::tokensIn, and
// give the same per-language counts.
TEST(ScriptTokens, PiecewiseScanFindsWhatAPlainSearchFinds) {
  std::vector<std::string> texts;
  for (const ScriptCase& c : scriptCases()) texts.push_back(c.text);
  texts.push_back(repeated("plain ASCII text, no token at all. ", 4));
  texts.push_back("我们一起去看看这个问题。今日は良い天気ですね。안녕하세요 여러분。ສະບາຍດີ ຂອບໃຈ။ မင်္ဂလာပါ");
  // NUL bytes sit between and after the tokens.
  texts.push_back("一\0下\0이\0렇\0ข้าฯ\0ฯลฯ\0"s);
  // The longest Thai token (21 characters, 63 bytes) and a Khmer token with
  // a trailing blank at every byte offset across a 64-byte boundary.
  for (std::size_t offset = 0; offset <= 70; ++offset) {
    // The leading dots shift the long Thai token and the Khmer token with its blank across a
    // 64-byte boundary.
    texts.push_back(std::string(offset, '.') + "เป็นเพราะเป็นเพราะว่า" + "យក " + "ห");
  }
  // Chunks of 1, 2, 3 and 5 bytes split multi-byte characters. 64 and 65 straddle the boundary the
  // offsets probe. The maximum leaves the text in one piece.
  const std::size_t chunkSizes[] = {1, 2, 3, 5, 64, 65, std::size_t{1} << 18,
                                    std::numeric_limits<std::size_t>::max()};
  const std::vector<std::size_t> languages = scriptLanguages();
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // This plain search and listedHits give the reference that every chunk size must reproduce.
    const TokenSet found = test::tokensIn(text);
    std::vector<std::int32_t> expected;
    for (const std::size_t language : languages) expected.push_back(test::listedHits(found, language));
    for (const std::size_t chunkBytes : chunkSizes) {
      SCOPED_TRACE(testing::Message() << "pieces of " << chunkBytes << " bytes");
      const TokenSet scanned = findTokens(text, chunkBytes);
      EXPECT_TRUE(scanned == found) << "the scan found other tokens than the plain search";
      // The counts are indexed by position in kLanguages, hence counts[languages[i]].
      const auto counts = countScriptTokens(scanned);
      for (std::size_t i = 0; i < languages.size(); ++i) {
        EXPECT_EQ(counts[languages[i]], expected[i]) << kLanguages[languages[i]].code;
      }
    }
  }
}

// Each listed token of each script language is followed by "|". Every token must be found at every
// chunk size, and each script language must reach its full listed count.
TEST(ScriptTokens, TextOfEveryTokenFindsEveryListedPosition) {
  std::string text;
  for (const std::size_t language : scriptLanguages()) {
    for (const std::string_view token : kListings[language]) text.append(token).append("|");
  }
  for (const std::size_t chunkBytes : {std::size_t{1}, std::size_t{64}, std::size_t{1} << 18,
                                       std::numeric_limits<std::size_t>::max()}) {
    SCOPED_TRACE(testing::Message() << "pieces of " << chunkBytes << " bytes");
    const TokenSet found = findTokens(text, chunkBytes);
    std::size_t foundCount = 0;
    // forEach calls the lambda once per token in the set.
    found.forEach([&](std::size_t) { ++foundCount; });
    EXPECT_EQ(foundCount, lexicons::kTokenCount);
    const auto counts = countScriptTokens(found);
    for (std::size_t language = 0; language < lexicons::kLanguageCount; ++language) {
      // Languages not scored by script tokens must count zero.
      const bool tokens = kLanguages[language].kind == LexiconKind::scriptTokens;
      EXPECT_EQ(counts[language], tokens ? kLanguages[language].listed : 0) << kLanguages[language].code;
    }
  }
}

}  // namespace
}  // namespace trelvanic
