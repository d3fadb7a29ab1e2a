// The product engine against the reference engine
// (tests/support/reference_engine.h), which rebuilds every lexicon per call
// and searches the text once per token. The script path has no random step
// once it is taken, so there every counting mode of the product must give the
// reference's rows. (The path choice and the word path's scores are random;
// their laws are tested in path_choice_test.cpp and word_path_law_test.cpp.)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <utf8.h>

#include "engine/detect.h"
#include "engine/lexicons/lexicon_tables.h"
#include "engine/random_int.h"
#include "tests/support/reference_engine.h"
#include "tests/support/test_support.h"

namespace trelvanic {
namespace {

using lexicons::kLanguages;
using lexicons::LexiconKind;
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

bool onScriptPath(const languageScores& rows) {
  return !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const languageScore& row) {
    return kLanguages[test::languageIndexNamed(row.first)].kind == LexiconKind::scriptTokens;
  });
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

TEST(DifferentialTest, FailuresMatchTheReference) {
  const std::string fifty(50, 'a');
  const struct {
    const char* name;
    std::string text;
    float ratio;
  } cases[] = {
      {"ratio above 1", fifty, std::nextafter(1.0f, 2.0f)},
      {"negative ratio", fifty, -0.25f},
      {"ratio not a number", fifty, std::nanf("")},
      {"bad ratio and bad text", "\xFF", 2.0f},
      {"49 characters", std::string(49, 'a'), 0.25f},
      {"49 four-byte characters", repeated("\xF0\x9F\x98\x80", 49), 0.25f},
      {"truncated sequence", fifty + "\xE4\xB8", 0.25f},
      {"stray continuation byte", "\x80" + fifty, 0.25f},
      {"overlong sequence", fifty + "\xC0\xAF", 0.25f},
      {"surrogate", fifty + "\xED\xA0\x80", 0.25f},
      {"above U+10FFFF", fifty + "\xF4\x90\x80\x80", 0.25f},
      {"invalid and too short", "ab\xFF", 0.25f},
  };
  // The same exception type, message and printed line from both engines.
  for (const auto& failureCase : cases) {
    SCOPED_TRACE(failureCase.name);
    for (const bool all : {false, true}) {
      const std::string& text = failureCase.text;
      const Outcome product = capture([&] { return ostrevik(text, all, 3, failureCase.ratio); });
      const Outcome expected = capture([&] { return reference::ostrevik(text, all, 3, failureCase.ratio); });
      EXPECT_NE(expected.thrown, nullptr) << "nothing thrown";
      EXPECT_EQ(product.thrownName(), expected.thrownName());
      EXPECT_EQ(product.message, expected.message);
      EXPECT_EQ(product.printed, expected.printed);
    }
  }
}

}  // namespace
}  // namespace trelvanic
