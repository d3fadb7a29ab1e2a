// The product engine against the reference engine
// (tests/support/reference_engine.h), which rebuilds every lexicon per call,
// searches the text once per token and states every rule of the call in its
// own plain code. The script path has no random step once it is taken, so
// there every counting mode of the product must give the reference's rows.
// The path choice and the word path's scores are random (their laws are
// tested in path_choice_test.cpp and word_path_law_test.cpp); what they must
// share with the reference is compared where it is certain or all but
// certain: the path taken at every bound of the script ranges, the sample
// count that the word path's scores are fractions of, the row limit, and
// the checks of the arguments.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <utf8.h>

#include "engine/detect.h"
#include "engine/lexicons/lexicon_tables.h"
#include "engine/thread_generator.h"
#include "tests/support/invalid_utf8.h"
#include "tests/support/reference_engine.h"
#include "tests/support/reference_rules.h"
#include "tests/support/test_support.h"

namespace trelvanic {
namespace {

using lexicons::kLanguages;
using lexicons::LexiconKind;
using test::blankJoined;
using test::capture;
using test::listing;
using test::Outcome;
using test::repeated;
using test::utf8Of;

// Every step-th entry of the list, from the first, joined by separator.
std::string everyNth(std::string_view code, std::size_t step, std::string_view separator = "") {
  const lexicons::ListedEntries tokens = listing(code);
  std::string text;
  for (std::size_t i = 0; i < tokens.size(); i += step) {
    text += tokens[i];
    text += separator;
  }
  return text;
}

bool allScriptRows(const languageScores& rows) {
  return std::all_of(rows.begin(), rows.end(), [](const languageScore& row) {
    return kLanguages[test::languageIndexNamed(row.first)].kind == LexiconKind::scriptTokens;
  });
}

bool onScriptPath(const languageScores& rows) { return !rows.empty() && allScriptRows(rows); }

std::set<std::string> nameSet(const languageScores& rows) {
  const std::vector<std::string> names = test::namesOf(rows);
  return {names.begin(), names.end()};
}

// Tokens of all nine lists, some whole and some cut after their first
// character, between ideographs, kana, Hangul and the odd Latin letter or NUL.
std::string tokenSoup(std::uint32_t seed, std::size_t pieces) {
  static const char* const kCodes[] = {"bo", "chi_sim", "chi_tra", "ja", "km", "ko", "lo", "my", "th"};
  std::mt19937 generator(seed);
  const auto below = [&](std::size_t n) {
    return static_cast<std::size_t>(std::uniform_int_distribution<std::size_t>(0, n - 1)(generator));
  };
  std::vector<lexicons::ListedEntries> lists;
  for (const char* code : kCodes) lists.push_back(listing(code));
  std::string text;
  for (std::size_t piece = 0; piece < pieces; ++piece) {
    switch (below(6)) {
      case 0:
      case 1: {
        const auto& list = lists[below(lists.size())];
        text += list[below(list.size())];
        break;
      }
      case 2: {  // a token's first character only
        const auto& list = lists[below(lists.size())];
        const std::string_view token = list[below(list.size())];
        auto end = token.begin();
        utf8::next(end, token.end());
        text.append(token.begin(), end);
        break;
      }
      case 3:
        text += utf8Of(static_cast<char32_t>(0x4E00 + below(0x5200)));
        break;
      case 4:
        text += utf8Of(static_cast<char32_t>(0x3041 + below(0x56)));
        break;
      default:
        text += below(8) == 0 ? std::string(1, '\0') : utf8Of(static_cast<char32_t>(0xAC00 + below(0x2BA4)));
        break;
    }
  }
  return text;
}

// Long Hangul filler with multi-character Chinese, Thai and Japanese tokens
// spread through it at every alignment: however the product cuts the text
// into pieces, some tokens straddle the cuts.
std::string spreadTokens(std::size_t bytes) {
  const std::vector<lexicons::ListedEntries> lists = {listing("chi_sim"), listing("th"), listing("ja")};
  const std::string filler = utf8Of(U'\uB1E1');
  std::string text;
  std::size_t next = 0;
  while (text.size() < bytes) {
    const auto& list = lists[next % lists.size()];
    text += list[(next * 7) % list.size()];
    text += repeated(filler, static_cast<int>(300 + next % 17));
    ++next;
  }
  return text;
}

struct ScriptCase {
  const char* name;
  std::string text;
  bool surelyScript;  // every draw lands in the script ranges, or nearly so
};

std::vector<ScriptCase> scriptCases() {
  return {
      {"every Korean token, five of them listed twice", everyNth("ko", 1), true},
      {"every Khmer token, with the zero-width space and the space of two", everyNth("km", 1), true},
      {"Khmer words that lack the space and the zero-width space of the odd tokens",
       repeated("នៅផ្ទះយកវាទៅ", 8) + repeated("ក្នុង", 5), true},
      {"Khmer words followed by the space and the zero-width space",
       repeated("នៅ\u200bផ្ទះយក វាទៅ", 8) + repeated("ក្នុង", 5), true},
      {"Chinese: every third simplified and every fifth traditional token",
       everyNth("chi_sim", 3, "，") + everyNth("chi_tra", 5, "。"), true},
      {"Japanese: every other token in kana and kanji", everyNth("ja", 2, "、") + "日本語の文章です", true},
      {"Thai with the digits 555 and combining vowels", everyNth("th", 4) + "555" + repeated("กิ่งไม้", 6), true},
      {"Tibetan, Lao and Burmese", everyNth("bo", 2) + everyNth("lo", 2) + everyNth("my", 2), true},
      {"mixed scripts with Latin, Cyrillic and digits",
       everyNth("chi_tra", 40, " and ") + "привет мир 555 " + everyNth("th", 30, " the "), false},
      {"NUL bytes before, between and after tokens",
       std::string(3, '\0') + everyNth("ko", 3, std::string(1, '\0')) + std::string("\0", 1) +
           everyNth("ja", 5, std::string(2, '\0')),
       true},
      {"token soup 1", tokenSoup(1, 400), true},
      {"token soup 2", tokenSoup(2, 2000), true},
      {"token soup 3", tokenSoup(3, 9000), true},
      {"tokens spread through 600 KB of Hangul", spreadTokens(600'000), true},
  };
}

languageScores seededProduct(std::uint32_t seed, const std::string& text, bool all, std::int32_t maxResults,
                             float ratio, Counting counting) {
  seedThreadGenerator(seed);
  return detect(text, all, maxResults, ratio, counting);
}

languageScores seededReference(std::uint32_t seed, const std::string& text, bool all, std::int32_t maxResults,
                               float ratio) {
  seedThreadGenerator(seed);
  return reference::ostrevik(text, all, maxResults, ratio);
}

TEST(DifferentialTest, ScriptPathRowsMatchTheReferenceInEveryCountingMode) {
  for (const ScriptCase& scriptCase : scriptCases()) {
    SCOPED_TRACE(scriptCase.name);
    for (const std::uint32_t seed : {1u, 77u}) {
      SCOPED_TRACE(seed);
      const languageScores expected = seededReference(seed, scriptCase.text, true, -1, 0.25f);
      for (const Counting counting : {Counting::serial, Counting::automatic, Counting::parallel}) {
        const languageScores rows = seededProduct(seed, scriptCase.text, true, -1, 0.25f, counting);
        if (scriptCase.surelyScript) {
          ASSERT_TRUE(onScriptPath(expected)) << "the reference took the word path";
          ASSERT_TRUE(onScriptPath(rows)) << "the product took the word path";
        }
        if (onScriptPath(expected) && onScriptPath(rows)) {
          EXPECT_EQ(rows, expected);
        }
      }
    }
  }
}

TEST(DifferentialTest, ScriptPathRowLimitMatchesTheReference) {
  const std::string text = tokenSoup(4, 3000);
  for (const std::int32_t maxResults : {0, 1, 4, 9, 10, std::numeric_limits<std::int32_t>::min()}) {
    SCOPED_TRACE(maxResults);
    const languageScores expected = seededReference(5, text, true, maxResults, 0.25f);
    ASSERT_TRUE(maxResults == 0 || onScriptPath(expected));
    EXPECT_EQ(seededProduct(5, text, true, maxResults, 0.25f, Counting::automatic), expected);
  }
}

TEST(DifferentialTest, WordPathRowLimitMatchesTheReference) {
  // "a" is a stop word of 21 always-built languages and of no further one:
  // each of them scores 100 whatever the draws.
  const std::string text = blankJoined("a", 30);
  for (const bool all : {false, true}) {
    for (const std::int32_t maxResults : {0, 1, 2, 20, 21, 22, 42, 69, 70, -1,
                                          std::numeric_limits<std::int32_t>::max(),
                                          std::numeric_limits<std::int32_t>::min()}) {
      SCOPED_TRACE(testing::Message() << "allLanguages " << all << ", maxResults " << maxResults);
      EXPECT_EQ(seededProduct(6, text, all, maxResults, 0.25f, Counting::automatic),
                seededReference(6, text, all, maxResults, 0.25f));
    }
  }
}

TEST(DifferentialTest, ScriptTestMatchesTheReferenceAtEveryRangeBound) {
  // Words of one character twenty times, 80 % of the characters, between the
  // stop word "the", for the characters on both sides of every bound. Inside
  // the ranges the script test hits on some of its 50 draws (it misses on
  // all of them with chance 0.2^50) and the script path is taken; outside
  // them the word path, on which the languages that hold "the" get rows
  // (each misses on all of its draws with chance 2^-50).
  for (const auto& [first, last] : reference::kScriptRanges) {
    const char32_t sides[] = {first - 1, first, last, last + 1};
    for (const char32_t codePoint : sides) {
      if (codePoint >= 0xD800 && codePoint <= 0xDFFF) continue;  // a surrogate: no text holds it
      SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<std::uint32_t>(codePoint));
      const std::string text = blankJoined("the " + repeated(utf8Of(codePoint), 20), 10);
      const languageScores expected = seededReference(8, text, true, -1, 0.25f);
      const bool scriptPath = allScriptRows(expected);
      ASSERT_EQ(scriptPath, reference::inScriptRanges(codePoint)) << test::describeRows(expected);
      const languageScores rows = seededProduct(8, text, true, -1, 0.25f, Counting::automatic);
      EXPECT_EQ(allScriptRows(rows), scriptPath) << test::describeRows(rows);
      if (scriptPath) {
        EXPECT_EQ(rows, expected);
      } else {
        EXPECT_EQ(nameSet(rows), nameSet(expected));
      }
    }
  }
}

TEST(DifferentialTest, WordPathScoresAreFractionsOfTheReferenceSampleCount) {
  // Half of the words are "hele", a stop word of nb, nl and tr, the others in
  // no list: each of the three languages hits on some of its draws and misses
  // on others (it hits or misses on all with chance 2^-49 at most), so its
  // score, 100 times its hits over the sample count, is a fraction of no
  // other count than the reference's. In the first four cases the product
  // of the word count and the ratio truncates to one more in single
  // precision than in double precision; the last two draw the least, 50.
  const struct {
    int pairs;
    float ratio;
  } cases[] = {{50, 0.7f}, {40, 0.9f}, {150, 0.35f}, {500, 0.7f}, {501, 0.25f}, {25, 1.0f}, {60, 0.1f}};
  for (const auto& c : cases) {
    const std::string text = blankJoined("hele qqq", c.pairs);
    const std::int32_t draws = reference::sampleCount(2 * c.pairs, c.ratio);
    SCOPED_TRACE(testing::Message() << 2 * c.pairs << " words at " << c.ratio << ": " << draws << " draws");
    for (const std::uint32_t seed : {1u, 2u}) {
      const languageScores expected = seededReference(seed, text, true, -1, c.ratio);
      const languageScores rows = seededProduct(seed, text, true, -1, c.ratio, Counting::automatic);
      EXPECT_EQ(nameSet(rows), nameSet(expected));
      for (const auto& [name, score] : rows) {
        const double hits = std::round(score * draws / 100.0);
        EXPECT_TRUE(hits >= 1 && hits < draws && 100.0 * hits / draws == score)
            << name << " scores " << score << ", not a fraction of " << draws << " draws";
      }
    }
  }
}

// Texts that a check refuses, and texts just long enough.
struct CheckCase {
  std::string name;
  std::string text;
  float ratio;
  bool refused = true;
};

std::vector<CheckCase> checkCases() {
  const std::string fifty(50, 'a');
  std::vector<CheckCase> cases = {
      {"ratio above 1", fifty, std::nextafter(1.0f, 2.0f)},
      {"negative ratio", fifty, -0.25f},
      {"ratio not a number", fifty, std::nanf("")},
  };
  for (const std::string_view character : test::kCharactersOfEachLength) {
    const std::string bytes = std::to_string(character.size()) + "-byte characters";
    cases.push_back({"49 " + bytes, repeated(character, 49), 0.25f});
    cases.push_back({"50 " + bytes, repeated(character, 50), 0.25f, false});
  }
  for (const test::InvalidUtf8& c : test::kInvalidUtf8) {
    const std::string bytes(c.bytes);
    cases.push_back({std::string(c.name) + ", with a bad ratio", bytes, 2.0f});
    cases.push_back({std::string(c.name) + ", first", bytes + fifty, 0.25f});
    cases.push_back({std::string(c.name) + ", in the middle", fifty + bytes + fifty, 0.25f});
    cases.push_back({std::string(c.name) + ", last", fifty + bytes, 0.25f});
    cases.push_back({std::string(c.name) + ", in a short text", "ab" + bytes, 0.25f});
  }
  return cases;
}

TEST(DifferentialTest, ChecksMatchTheReference) {
  // The same exception type, message and printed line from both engines, and
  // where they accept, the same rows: a text of fifty equal characters holds
  // no stop word and no token.
  for (const CheckCase& c : checkCases()) {
    SCOPED_TRACE(c.name);
    for (const bool all : {false, true}) {
      const Outcome product = capture([&] { return ostrevik(c.text, all, 3, c.ratio); });
      const Outcome expected = capture([&] { return reference::ostrevik(c.text, all, 3, c.ratio); });
      EXPECT_EQ(expected.thrown != nullptr, c.refused) << expected.message;
      EXPECT_EQ(product.thrownName(), expected.thrownName());
      EXPECT_EQ(product.message, expected.message);
      EXPECT_EQ(product.printed, expected.printed);
      EXPECT_EQ(product.rows, expected.rows);
    }
  }
}

}  // namespace
}  // namespace trelvanic
