// The detection call: the argument checks, the path choice, each path's
// scores and the ranking.
#include "engine/detect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/code_points.h"
#include "engine/lexicons/lexicon_tables.h"
#include "engine/path_choice.h"
#include "engine/print_line.h"
#include "engine/script_tokens.h"
#include "engine/text_limits.h"
#include "engine/thread_generator.h"
#include "engine/word_hits.h"
#include "engine/word_tally.h"

namespace trelvanic {
namespace {

using lexicons::kLanguageCount;
using lexicons::kLanguages;
using lexicons::LexiconKind;

// How a step shares out a text among helper threads: a text shorter than
// parallelFrom bytes stays on the calling thread, where helpers would cost
// more than they gain (measured by bench/step_benchmark.cpp on an idle
// machine, see bench/README.md); a longer one goes in pieces of pieceBytes,
// small enough that the calling thread, once it finds no piece left, waits
// only briefly for the pieces that helpers are still working on.
struct StepPieces {
  std::size_t parallelFrom;
  std::size_t pieceBytes;
  std::size_t forcedPieceBytes;  // with parallel counting forced: as small as practical

  std::size_t pieceBytesFor(std::size_t textBytes, Counting counting) const {
    switch (counting) {
      case Counting::serial: return std::numeric_limits<std::size_t>::max();
      case Counting::parallel: return forcedPieceBytes;
      case Counting::automatic: break;
    }
    return textBytes < parallelFrom ? std::numeric_limits<std::size_t>::max() : pieceBytes;
  }
};

constexpr StepPieces kValidation{std::size_t{512} << 10, std::size_t{16} << 10, 16};
constexpr StepPieces kTokenScan{std::size_t{256} << 10, std::size_t{16} << 10, 64};
constexpr StepPieces kWordTally{std::size_t{128} << 10, std::size_t{16} << 10, 16};

void checkSampleRatio(float sampleRatio) {
  const double ratio = sampleRatio;
  if (ratio > 1.0 || ratio < 0.0 || std::isnan(ratio)) {
    printLine("Error: The sampleRatio must be between 0.0 and 1.0");
    throw std::runtime_error("Error: The sampleRatio must be between 0.0 and 1.0.\n");
  }
}

void checkLength(std::size_t codePoints) {
  if (checkedCount(codePoints, "characters") < kMinTextLength) {
    printLine("Error: The input string must be longer than " + std::to_string(kMinTextLength) + " characters.");
    throw std::runtime_error("Error: The input string length must be longer than:" +
                             std::to_string(kMinTextLength));
  }
}

// The catalogue indexes of the languages scored on a path, in code order.
struct Path {
  std::array<std::size_t, kLanguageCount> languages;
  std::size_t size = 0;
};

Path languagesOf(LexiconKind kind, bool allLanguages) {
  Path path{};
  for (std::size_t language = 0; language < kLanguageCount; ++language) {
    if (kLanguages[language].kind == kind && (allLanguages || kLanguages[language].alwaysBuilt)) {
      path.languages[path.size++] = language;
    }
  }
  return path;
}

// The three paths a call can take, each found once. The script path is taken
// only with all languages.
const Path& pathLanguages(LexiconKind kind, bool allLanguages) {
  static const Path alwaysBuiltWords = languagesOf(LexiconKind::stopWords, false);
  static const Path allWords = languagesOf(LexiconKind::stopWords, true);
  static const Path scripts = languagesOf(LexiconKind::scriptTokens, true);
  if (kind == LexiconKind::scriptTokens) return scripts;
  return allLanguages ? allWords : alwaysBuiltWords;
}

// The row limit: at most the path's number of languages; negative means all.
std::size_t rowLimit(std::int32_t maxResults, std::size_t pathSize) {
  return maxResults < 0 ? pathSize : std::min(static_cast<std::size_t>(maxResults), pathSize);
}

// Rows for the languages scoring above 0, best first, equal scores in code
// order, at most limit of them.
languageScores rank(const Path& path, const std::array<double, kLanguageCount>& scores, std::size_t limit) {
  std::array<std::size_t, kLanguageCount> order;
  std::size_t scored = 0;
  for (std::size_t i = 0; i < path.size; ++i) {  // without a branch: most scores are 0
    order[scored] = path.languages[i];
    scored += scores[path.languages[i]] > 0.0;
  }
  const auto end = order.begin() + static_cast<std::ptrdiff_t>(scored);
  const auto last = order.begin() + static_cast<std::ptrdiff_t>(std::min(scored, limit));
  // Only the rows returned are put in order. Catalogue indexes follow the
  // codes' order.
  std::partial_sort(order.begin(), last, end, [&](std::size_t a, std::size_t b) {
    return scores[a] > scores[b] || (scores[a] == scores[b] && a < b);
  });
  languageScores rows;
  rows.reserve(static_cast<std::size_t>(last - order.begin()));
  for (auto language = order.begin(); language != last; ++language) {
    rows.emplace_back(kLanguages[*language].name, scores[*language]);
  }
  return rows;
}

std::array<double, kLanguageCount> scoreScriptPath(std::string_view text, const Path& path,
                                                   Counting counting) {
  const auto hitCounts = countScriptTokens(findTokens(text, kTokenScan.pieceBytesFor(text.size(), counting)));
  std::array<double, kLanguageCount> scores{};
  for (std::size_t i = 0; i < path.size; ++i) {
    const std::size_t language = path.languages[i];
    const double hitCount = hitCounts[language];
    scores[language] = 100.0 * hitCount / static_cast<double>(kLanguages[language].listed);
  }
  return scores;
}

std::array<double, kLanguageCount> scoreWordPath(std::string_view text, float sampleRatio,
                                                 const Path& path, Counting counting, std::mt19937& generator) {
  const WordTally tally = tallyWords(text, kWordTally.pieceBytesFor(text.size(), counting));
  const std::int32_t wordCount = checkedCount(static_cast<std::size_t>(tally.words), "words");
  const std::int32_t sampleCount = sampleCountFor(wordCount, sampleRatio);

  WordHits hits(sampleCount, tally.words);
  std::array<double, kLanguageCount> scores{};
  for (std::size_t i = 0; i < path.size; ++i) {
    const std::size_t language = path.languages[i];
    scores[language] = 100.0 * hits.draw(tally.held[language], generator) / static_cast<double>(sampleCount);
  }
  return scores;
}

}  // namespace

languageScores detect(std::string_view text, bool allLanguages, std::int32_t maxResults,
                      float sampleRatio, Counting counting) {
  checkSampleRatio(sampleRatio);
  const CodePointCounts codePoints = countCodePoints(text, kValidation.pieceBytesFor(text.size(), counting));
  checkLength(codePoints.total);
  // Every call past the checks draws, on the script test or on the word path,
  // so the thread's generator is seeded (or fails to be) here, whether or not
  // a draw turns out to be needed.
  std::mt19937& generator = threadGenerator();
  const bool useScriptPath = allLanguages && choosesScriptPath(drawScriptHits(codePoints, generator));

  const Path& path = pathLanguages(useScriptPath ? LexiconKind::scriptTokens : LexiconKind::stopWords, allLanguages);
  const std::size_t limit = rowLimit(maxResults, path.size);
  const auto scores = useScriptPath ? scoreScriptPath(text, path, counting)
                                    : scoreWordPath(text, sampleRatio, path, counting, generator);
  return rank(path, scores, limit);
}

}  // namespace trelvanic
