// The word path: splitting at blanks, every language's own sample of the
// words, the sample size and the scores it gives.
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/detect.h"
#include "engine/ostrevik.h"
#include "engine/thread_generator.h"
#include "engine/word_hits.h"
#include "engine/word_tally.h"
#include "tests/support/test_support.h"

namespace trelvanic {
namespace {

using test::blankJoined;
using test::fullScores;
using test::repeated;

constexpr Counting kCountings[] = {Counting::serial, Counting::parallel, Counting::automatic};

// A text whose words are all the same: every draw of every language takes
// that word, so each language scores 100 or 0 and nothing is left to chance.
TEST(WordPath, TextOfOneRepeatedWordScoresEachLanguage100OrNothing) {
  struct Case {
    std::string_view word;
    std::vector<std::string_view> always;  // languages holding it, always built
    std::vector<std::string_view> further;  // all languages holding it
  };
  const std::vector<Case> cases = {
      {"hele", {"nb", "nl", "tr"}, {"nb", "nl", "tr"}},
      {"the", {"en"}, {"en"}},
      {"The", {}, {}},  // bytes decide: no list holds it capitalised
      {"ja",
       {"ca", "de", "et", "fi", "hr", "lt", "lv", "nb", "nl", "pl", "sk", "sq", "sv"},
       {"ca", "de", "et", "fi", "hr", "lt", "lv", "nb", "nl", "pl", "sk", "sq", "sv"}},
      {"и", {}, {"bg", "mk", "ru", "sr", "tg"}},
      {"сенен\tонан", {}, {"kk"}},  // a tab does not split a word
      {"", {"sl"}, {"bg", "el", "kk", "sl"}},  // blanks only: every word empty
  };
  for (const Case& c : cases) {
    const std::string text = c.word.empty() ? repeated(" ", 59) : blankJoined(c.word, 60);
    for (const bool allLanguages : {false, true}) {
      for (const Counting counting : kCountings) {
        SCOPED_TRACE(testing::Message() << "word '" << c.word << "', allLanguages " << allLanguages
                                        << ", counting " << static_cast<int>(counting));
        EXPECT_EQ(detect(text, allLanguages, -1, 0.25f, counting),
                  fullScores(allLanguages ? c.further : c.always));
      }
    }
  }
}

TEST(WordPath, TextWithoutBlanksIsOneWordInNoList) {
  const std::string texts[] = {
      repeated("a", 60),
      repeated("hele\t", 12),
      repeated("the\n", 15),
      repeated("og\r\n", 15),
      repeated("hele\xC2\xA0", 12),  // no-break space
  };
  for (const std::string& text : texts) {
    for (const Counting counting : kCountings) {
      SCOPED_TRACE(testing::Message() << "text '" << text << "', counting " << static_cast<int>(counting));
      EXPECT_EQ(detect(text, true, -1, 1.0f, counting), languageScores{});
    }
  }
}

// The tally counts every word once, however the text is cut into pieces:
// empty words at either end and between doubled blanks included.
TEST(WordPath, TallyCountsEachWordOnceInAnyPieces) {
  struct Case {
    std::string_view text;
    std::int64_t words;
    std::vector<std::pair<std::string_view, std::int64_t>> held;  // code, positions; others hold none
  };
  const Case cases[] = {
      {"", 1, {{"bg", 1}, {"el", 1}, {"kk", 1}, {"sl", 1}}},
      {" ", 2, {{"bg", 2}, {"el", 2}, {"kk", 2}, {"sl", 2}}},
      {"the", 1, {{"en", 1}}},
      {"the  hele the ", 5, {{"en", 2}, {"nb", 1}, {"nl", 1}, {"tr", 1}, {"bg", 2}, {"el", 2}, {"kk", 2}, {"sl", 2}}},
      {"qqq\tthe the\nthe", 2, {}},
  };
  for (const Case& c : cases) {
    for (std::size_t pieceBytes = 1; pieceBytes <= c.text.size() + 2; ++pieceBytes) {
      SCOPED_TRACE(testing::Message() << "'" << c.text << "' in pieces of " << pieceBytes);
      const WordTally tally = tallyWords(c.text, pieceBytes);
      EXPECT_EQ(tally.words, c.words);
      std::array<std::int64_t, lexicons::kLanguageCount> expected{};
      for (const auto& [code, positions] : c.held) expected[test::languageIndex(code)] = positions;
      EXPECT_EQ(tally.held, expected);
    }
  }
}

TEST(WordPath, SampleCountIsTheTruncatedFloatProductAndAtLeastFifty) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  struct Case {
    std::int32_t words;
    float ratio;
    std::int32_t draws;
  };
  const Case cases[] = {
      {100, 0.7f, 70},  // 69.99999881 in double precision, 70 in single
      {100, 0.25f, 50},
      {1000, 0.25f, 250},
      {1004, 0.25f, 251},
      {1002, 0.25f, 250},  // 250.5 truncated
      {1000, -0.0f, 50},
      {1000, 0.0f, 50},
      {1, 1.0f, 50},
      {199, 0.25f, 50},
      {kMax, 0.0f, 50},
      {kMax, 0.5f, 1 << 30},  // the float product rounds kMax up to 2^31
      {kMax, 1.0f, kMax},     // 2^31 saturates
      {kMax, std::nextafter(1.0f, 0.0f), 2147483520},
      {2147483584, 1.0f, kMax},        // the fewest words that round to 2^31 (a tie, to even)
      {2147483583, 1.0f, 2147483520},  // the most that round down
      {kMax, std::numeric_limits<float>::denorm_min(), 50},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sampleCountFor(c.words, c.ratio), c.draws) << c.words << " words at " << c.ratio;
  }
}

// The largest samples, drawn for 2^31 - 1 words: a language holding every
// word hits on every draw and scores exactly 100, one holding none scores 0,
// and one holding all words but one misses about sampleCount / words <= 1
// times (more than 20 with chance below 1e-19).
TEST(WordPath, LargestSamplesScoreEveryWordHeldAt100) {
  constexpr std::int32_t kWords = std::numeric_limits<std::int32_t>::max();
  std::mt19937 generator(2147483647);
  for (const float ratio : {1.0f, std::nextafter(1.0f, 0.0f), 0.5f}) {
    const std::int32_t sampleCount = sampleCountFor(kWords, ratio);
    SCOPED_TRACE(testing::Message() << "ratio " << ratio << ", " << sampleCount << " draws");
    WordHits hits(sampleCount, kWords);
    for (int call = 0; call < 100; ++call) {
      const std::int32_t every = hits.draw(kWords, generator);
      ASSERT_EQ(every, sampleCount);
      ASSERT_EQ(100.0 * every / static_cast<double>(sampleCount), 100.0);
      ASSERT_EQ(hits.draw(0, generator), 0);
      const std::int32_t allButOne = hits.draw(kWords - 1, generator);
      ASSERT_GE(allButOne, sampleCount - 20);
      ASSERT_LE(allButOne, sampleCount);
    }
  }
}

// On the word path a score is 100 times the hits over the sample size.
TEST(WordPath, ScoresAreHitsOverTheSampleSize) {
  struct Case {
    int pairs;  // of the words "hele" (nb, nl, tr) and "qqq" (no list)
    float ratio;
    std::int32_t draws;
  };
  const Case cases[] = {{50, 0.7f, 70}, {50, 0.25f, 50}, {502, 0.25f, 251}, {25, 1.0f, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << 2 * c.pairs << " words at " << c.ratio);
    const languageScores rows = ostrevik(blankJoined("hele qqq", c.pairs), false, -1, c.ratio);
    ASSERT_EQ(rows.size(), 3u);
    for (const languageScore& row : rows) {
      // About half of the draws hit; none or all of them hit with chance
      // below 2^-49.
      const double hits = std::round(row.second * c.draws / 100.0);
      EXPECT_GT(hits, 0.0) << row.first;
      EXPECT_LT(hits, c.draws) << row.first;
      EXPECT_EQ(row.second, 100.0 * hits / c.draws) << row.first;
    }
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i - 1].second, rows[i].second);
  }
}

TEST(WordPath, EveryLanguageDrawsItsOwnSample) {
  // nb, nl and tr hold the same words of this text; with one shared sample
  // they would always score alike. Their own samples of 50 draws give three
  // equal scores with chance below 0.01 per call.
  const std::string text = blankJoined("hele qqq", 40);
  bool differ = false;
  for (int call = 0; call < 12 && !differ; ++call) {
    const languageScores rows = ostrevik(text, false, -1, 0.25f);
    ASSERT_EQ(rows.size(), 3u);
    differ = rows[0].second != rows[1].second || rows[1].second != rows[2].second;
  }
  EXPECT_TRUE(differ);
}

TEST(WordPath, SeededSerialCallsRepeatAndContinueTheThreadsSequence) {
  // "a" is a stop word of 21 always-built languages; each draws 50 times
  // from a half-and-half text, so two independent calls agree on all 21
  // scores with vanishing chance.
  const std::string text = blankJoined("a qqq", 50);
  const auto twoCalls = [&] {
    seedThreadGenerator(20240611);
    languageScores first = detect(text, true, -1, 0.25f, Counting::serial);
    languageScores second = detect(text, true, -1, 0.25f, Counting::serial);
    return std::make_pair(first, second);
  };
  const auto once = twoCalls();
  const auto again = twoCalls();
  EXPECT_EQ(once, again);
  EXPECT_NE(once.first, once.second) << "the second call started the sequence afresh";
  EXPECT_EQ(once.first.size(), 21u);
}

}  // namespace
}  // namespace trelvanic
