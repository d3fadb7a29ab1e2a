// The law of the word path's scores. A language's hits are the hits of
// sampleCount independent draws, with replacement, of the text's words, so
// each count is Binomial(sampleCount, held / words), held being the number of
// word positions whose word the language's list holds, and the languages'
// counts are independent of each other. Many seeded calls per text, counted
// serially, are held against that law: a language held by no word or by every
// word scores exactly 0 or 100, every other language's counts fit the exact
// binomial, and no two languages' counts are correlated.
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/detect.h"
#include "engine/lexicons/lexicon_tables.h"
#include "engine/thread_generator.h"
#include "engine/word_hits.h"
#include "tests/support/test_support.h"

namespace trelvanic {
namespace {

using lexicons::kLanguages;
using lexicons::LexiconKind;

struct LawCase {
  const char* name;
  std::string text;
  bool allLanguages;
  float ratio;
};

// Per language of the path (catalogue index): how many word positions of the
// text its listed entries hold, found by plain comparison with the listings.
std::map<std::size_t, std::int64_t> heldOnPath(const std::vector<std::string>& words, bool allLanguages) {
  const auto held = test::heldPositions(words);
  std::map<std::size_t, std::int64_t> onPath;
  for (std::size_t language = 0; language < kLanguages.size(); ++language) {
    if (kLanguages[language].kind != LexiconKind::stopWords) continue;
    if (!allLanguages && !kLanguages[language].alwaysBuilt) continue;
    onPath[language] = held[language];
  }
  return onPath;
}

std::vector<LawCase> lawCases() {
  const std::string english =
      "The old harbour town wakes early in the spring, when the boats come back from the north and the "
      "market fills with voices. Most of the people who live there have never been far from the sea, but "
      "they know every wind by its name and can tell from the colour of the sky whether the day will be "
      "kind to them or not.";
  return {
      {"words in no language", test::blankJoined("qqq zzzz", 40), true, 0.25f},
      {"one word held by three languages", test::blankJoined("hele", 60), true, 0.25f},
      {"one word of sixty letters", std::string(60, 'x'), true, 0.25f},
      {"half the words held by three languages", test::blankJoined("hele qqq", 50), true, 0.7f},
      {"a word held by many languages among others", test::blankJoined("a qqq zzz", 20), true, 0.25f},
      {"English prose, many words", english, true, 0.25f},
      {"English prose, the 42 languages", english, false, 1.0f},
      {"empty words from doubled blanks", "  the  cat  and  the  dog  were  not  in  the  house  when  we  came  ",
       true, 0.25f},
      {"ten words, drawn fifty times", "et la de en og a i o e u qq rr ss tt uu vv ww xx yy zz", true, 0.25f},
  };
}

TEST(WordPathLaw, EachLanguagesHitsAreBinomialAndIndependent) {
  constexpr int kCalls = 20'000;
  seedThreadGenerator(20261214);
  for (const LawCase& lawCase : lawCases()) {
    SCOPED_TRACE(lawCase.name);
    const std::vector<std::string> words = test::splitText(lawCase.text, " ");
    const auto wordCount = static_cast<std::int64_t>(words.size());
    const std::int32_t sampleCount = sampleCountFor(static_cast<std::int32_t>(wordCount), lawCase.ratio);
    const std::map<std::size_t, std::int64_t> held = heldOnPath(words, lawCase.allLanguages);

    // hits[language][call]
    std::map<std::size_t, std::vector<std::int32_t>> hits;
    for (const auto& [language, count] : held) hits[language].reserve(kCalls);
    for (int call = 0; call < kCalls; ++call) {
      const languageScores rows = detect(lawCase.text, lawCase.allLanguages, -1, lawCase.ratio, Counting::serial);
      std::map<std::string_view, double> scoreOf;
      for (const languageScore& row : rows) scoreOf[row.first] = row.second;
      for (auto& [language, counts] : hits) {
        const auto found = scoreOf.find(kLanguages[language].name);
        const double score = found == scoreOf.end() ? 0.0 : found->second;
        counts.push_back(static_cast<std::int32_t>(std::lround(score * sampleCount / 100.0)));
      }
    }

    std::vector<std::size_t> uncertain;
    for (const auto& [language, counts] : hits) {
      const std::int64_t h = held.at(language);
      SCOPED_TRACE(kLanguages[language].code);
      if (h == 0 || h == wordCount) {
        const std::int32_t certain = h == 0 ? 0 : sampleCount;
        for (const std::int32_t count : counts) ASSERT_EQ(count, certain);
        continue;
      }
      uncertain.push_back(language);
      std::vector<std::int64_t> observed(static_cast<std::size_t>(sampleCount) + 1);
      for (const std::int32_t count : counts) ++observed[static_cast<std::size_t>(count)];
      const double p = static_cast<double>(h) / static_cast<double>(wordCount);
      const test::ChiSquare fit = test::chiSquare(observed, test::binomialProbabilities(sampleCount, p));
      EXPECT_TRUE(fit.fits()) << h << " of " << wordCount << " words held, " << sampleCount
                              << " draws: chi-square " << fit.statistic << " on " << fit.degreesOfFreedom
                              << " degrees of freedom, critical " << fit.critical();
    }

    // Independent counts have a sample correlation of about N(0, 1 / calls).
    for (std::size_t a = 0; a < uncertain.size(); ++a) {
      for (std::size_t b = a + 1; b < uncertain.size(); ++b) {
        const std::vector<std::int32_t>& x = hits[uncertain[a]];
        const std::vector<std::int32_t>& y = hits[uncertain[b]];
        double meanX = 0, meanY = 0;
        for (int call = 0; call < kCalls; ++call) {
          meanX += x[call];
          meanY += y[call];
        }
        meanX /= kCalls;
        meanY /= kCalls;
        double xy = 0, xx = 0, yy = 0;
        for (int call = 0; call < kCalls; ++call) {
          xy += (x[call] - meanX) * (y[call] - meanY);
          xx += (x[call] - meanX) * (x[call] - meanX);
          yy += (y[call] - meanY) * (y[call] - meanY);
        }
        EXPECT_LT(std::fabs(xy / std::sqrt(xx * yy)), 5.0 / std::sqrt(kCalls))
            << kLanguages[uncertain[a]].code << " and " << kLanguages[uncertain[b]].code;
      }
    }
  }
}

}  // namespace
}  // namespace trelvanic
