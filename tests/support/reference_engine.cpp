/*
 * Runs the detection call the plain way, with fresh containers in every call. It checks the ratio,
 * decodes the text and checks its length. It then builds the first 42 lists in build sequence, or
 * all of them with allLanguages after a script test of 50 random characters. The script path
 * scores each script-token language by the share of its listed tokens found anywhere in the text,
 * and the word path scores each stop-word language by the share of random word draws its set
 * holds. Hits from the parallel passes go into one map under one mutex, then the scores are ranked
 * best first and cut at the row limit and at zero.
 */
#include "tests/support/reference_engine.h"

#include <algorithm>
#include <cmath>
#include <execution>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <unordered_set>
#include <utility>
#include <vector>

#include <utf8.h>

#include "engine/lexicons/lexicon_tables.h"
#include "engine/thread_generator.h"
#include "tests/support/lexicon_listing.h"
#include "tests/support/reference_rules.h"
#include "tests/support/refusals.h"
#include "tests/support/test_support.h"

namespace trelvanic::reference {
namespace {

using lexicons::kLanguageCount;
using lexicons::kLanguages;
using lexicons::kListings;
using lexicons::LexiconKind;

using LanguageNames = std::map<std::string, std::string>;
using WordLexicon = std::map<std::string, std::unordered_set<std::string>>;
using ScriptLexicon = std::map<std::string, std::vector<std::string>>;
using HitCounts = std::map<std::string, double>;
using ScoreRanks = std::map<double, std::vector<std::string>>;

// The number of lists built in every call; the others only with allLanguages.
constexpr std::size_t kAlwaysBuilt = 42;

// A position in [0, size), uniformly, from the calling thread's generator.
std::int32_t drawPosition(std::int32_t size) {
  // size must be at least 1. The callers pass a code-point count of at least kMinTextLength, or a
  // word count from splitText, which always yields at least one piece.
  return std::uniform_int_distribution<std::int32_t>(0, size - 1)(threadGenerator());
}

// The number of characters or words as an int32; more than 2^31 - 1 of them
// are refused.
std::int32_t countOf(std::size_t count, const char* counted) {
  // This check runs before the length rule, so a text too long to count throws std::length_error
  // and prints nothing.
  if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error(test::countLimitMessage(counted));
  }
  return static_cast<std::int32_t>(count);
}

[[noreturn]] void refuse(const test::Refusal& refusal) {
  // The line is flushed before the throw, so a redirected standard output already holds it when
  // the exception is caught.
  std::cout << refusal.printed << std::flush;
  throw std::runtime_error(std::string(refusal.message));
}

LanguageNames buildLanguageNames() {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const lexicons::Language& language : kLanguages) {
    pairs.emplace_back(std::string(language.code), std::string(language.name));
  }
  return LanguageNames(pairs.begin(), pairs.end());
}

// Catalogue indexes in build sequence.
std::vector<std::size_t> buildSequence() {
  std::vector<std::size_t> order(kLanguageCount);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Orders catalogue indexes by their place in kBuildSequences, so position 0 is the language
  // built first and the first kAlwaysBuilt positions are the lists that every call builds.
  std::sort(order.begin(), order.end(), [](std::size_t a, std::size_t b) {
    return lexicons::kBuildSequences[a] < lexicons::kBuildSequences[b];
  });
  return order;
}

void buildList(std::size_t language, WordLexicon& wordLexicon, ScriptLexicon& scriptLexicon) {
  const std::vector<std::string> entries(kListings[language].begin(), kListings[language].end());
  const std::string code(kLanguages[language].code);
  // Stop-word lists become sets, so a repeated entry counts once. Script lists are copied as
  // vectors, so a repeat stays and counts both as a hit and in the score's denominator.
  if (kLanguages[language].kind == LexiconKind::stopWords) {
    std::unordered_set<std::string>& words = wordLexicon[code];
    words.clear();
    for (const std::string& entry : entries) words.insert(entry);
  } else {
    scriptLexicon[code] = entries;
  }
}

void buildLists(const std::vector<std::size_t>& sequence, std::size_t first, std::size_t last,
                WordLexicon& wordLexicon, ScriptLexicon& scriptLexicon) {
  for (std::size_t position = first; position < last; ++position) {
    buildList(sequence[position], wordLexicon, scriptLexicon);
  }
}

void addHit(std::mutex& countMutex, HitCounts& hitCounts, const std::string& code) {
  const std::lock_guard<std::mutex> lock(countMutex);
  hitCounts[code] += 1.0;
}

// One search over the whole text per listed token.
struct CountScriptTokens {
  const std::string& text;
  std::mutex& countMutex;
  HitCounts& hitCounts;

  void operator()(const ScriptLexicon::value_type& entry) const {
    const std::int32_t tokenCount = static_cast<std::int32_t>(entry.second.size());
    for (std::int32_t i = 0; i < tokenCount; ++i) {
      // find only asks whether the token occurs, so a token present several times still adds one
      // hit.
      if (text.find(entry.second[static_cast<std::size_t>(i)]) != std::string::npos) {
        addHit(countMutex, hitCounts, entry.first);
      }
    }
  }
};

// draws draws of the text's words per language.
struct CountWordHits {
  const std::int32_t& draws;
  const std::vector<std::string>& textWords;
  const std::int32_t& wordCount;
  std::mutex& countMutex;
  HitCounts& hitCounts;

  void operator()(const WordLexicon::value_type& entry) const {
    for (std::int32_t i = 0; i < draws; ++i) {
      // Draws are with replacement: one word position can be drawn more than once, and each draw
      // that the language's set holds adds a hit.
      const std::string& word = textWords[static_cast<std::size_t>(drawPosition(wordCount))];
      if (entry.second.find(word) != entry.second.end()) addHit(countMutex, hitCounts, entry.first);
    }
  }
};

}  // namespace

languageScores ostrevik(const std::string& text, bool allLanguages, std::int32_t maxResults,
                        float sampleRatio) {
  // The checks, in this order: the ratio, the decoding, the length.
  const double ratio = sampleRatio;
  if (ratio > 1.0 || ratio < 0.0 || std::isnan(ratio)) refuse(test::kRatioRefusal);

  std::u32string codePoints;
  // Invalid UTF-8 throws utfcpp's exception here, after the ratio check and before the length
  // check can print anything.
  utf8::utf8to32(text.begin(), text.end(), std::back_inserter(codePoints));

  std::int32_t scriptHits = 0;
  bool useScriptPath = false;
  const double scriptThreshold = 0.75;

  LanguageNames languageNames = buildLanguageNames();
  WordLexicon wordLexicon;
  ScriptLexicon scriptLexicon;
  HitCounts hitCounts;
  ScoreRanks scoreRanks;
  std::mutex countMutex;

  const std::int32_t codePointCount = countOf(codePoints.size(), "characters");
  // The length is counted in code points, not bytes: 50 three-byte characters pass, while 49 do
  // not.
  if (codePointCount < kMinTextLength) refuse(test::kLengthRefusal);

  const std::vector<std::size_t> sequence = buildSequence();
  buildLists(sequence, 0, kAlwaysBuilt, wordLexicon, scriptLexicon);

  if (allLanguages) {
    for (std::int32_t draw = 0; draw < kMinTextLength; ++draw) {
      if (inScriptRanges(codePoints[static_cast<std::size_t>(drawPosition(codePointCount))])) ++scriptHits;
    }
    buildLists(sequence, kAlwaysBuilt, kLanguageCount, wordLexicon, scriptLexicon);
    // The percent is an integer, and each of the 50 draws is worth 2. One hit gives 2, which
    // exceeds 0.75, so a single drawn character in the script ranges selects the script path.
    const std::int32_t scriptPercent = scriptHits * 100 / kMinTextLength;
    useScriptPath = static_cast<double>(scriptPercent) > scriptThreshold;
  }

  const std::size_t limit = rowLimit(maxResults, useScriptPath ? scriptLexicon.size() : wordLexicon.size());
  if (useScriptPath) {
    std::for_each(std::execution::par, scriptLexicon.begin(), scriptLexicon.end(),
                  CountScriptTokens{text, countMutex, hitCounts});
    for (const auto& [code, tokens] : scriptLexicon) {
      // After the parallel pass no lock is needed. hitCounts[code] inserts 0 for a language with
      // no hit. For example, 3 of 12 listed tokens found gives 25.
      const double score = 100.0 * hitCounts[code] / static_cast<double>(tokens.size());
      scoreRanks[score].push_back(languageNames[code]);
    }
  } else {
    std::vector<std::string> textWords = test::splitText(text, " ");
    const std::int32_t wordCount = countOf(textWords.size(), "words");
    // draws is never below kMinTextLength, so the division below never divides by zero; a 10-word
    // text still gets 50 draws.
    const std::int32_t draws = sampleCount(wordCount, sampleRatio);
    std::for_each(std::execution::par, wordLexicon.begin(), wordLexicon.end(),
                  CountWordHits{draws, textWords, wordCount, countMutex, hitCounts});
    for (const auto& entry : wordLexicon) {
      // For example, 20 hits in 50 draws gives 40.
      const double score = 100.0 * hitCounts[entry.first] / static_cast<double>(draws);
      scoreRanks[score].push_back(languageNames[entry.first]);
    }
    textWords = {};
  }

  languageScores result;
  // Scores are walked from the highest down. A rank of 0 ends the rows, so a language with no hit
  // never appears.
  for (auto rank = scoreRanks.rbegin(); rank != scoreRanks.rend(); ++rank) {
    if (result.size() >= limit || !(rank->first > 0.0)) break;
    for (const std::string& name : rank->second) {
      // The limit can fall inside a rank. Tied languages are then cut after those earlier in the
      // code order of the map walk.
      if (result.size() >= limit) break;
      result.emplace_back(name, rank->first);
    }
  }
  return result;
}

}  // namespace trelvanic::reference
