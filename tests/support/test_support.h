// Helpers that the C++ tests, the fuzz target and the benchmarks share:
// catalogue look-ups, texts, splitting at blanks, what well-formed rows are,
// a plain search for the script tokens, capturing what a call prints and
// throws, and goodness-of-fit checks for random counts.
// None of it is linked into the module; it needs no test framework.
#pragma once

#include <array>
#include <bitset>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/lexicons/lexicon_tables.h"
#include "engine/ostrevik.h"
#include "engine/script_tokens.h"
#include "tests/support/lexicon_listing.h"

namespace trelvanic::test {

// ---- The catalogue

// The catalogue index of the language with this code, or with this English
// name; throws std::invalid_argument for one that is not in the catalogue.
std::size_t languageIndex(std::string_view code);
std::size_t languageIndexNamed(std::string_view name);

std::string languageName(std::string_view code);

// The language's entries as listed.
lexicons::ListedEntries listing(std::string_view code);

// ---- Texts

std::string repeated(std::string_view piece, int times);

// times copies of word with one blank between neighbours (none at the ends).
std::string blankJoined(std::string_view word, int times);

std::string utf8Of(char32_t codePoint);

// Characters of one to four bytes: ASCII, Cyrillic, the euro sign, an emoji
// and a CJK Extension B ideograph (the last inside the script ranges). None
// is a stop word or a token, alone or repeated.
inline constexpr std::string_view kCharactersOfEachLength[] = {"a", "\xD0\xB6", "\xE2\x82\xAC",
                                                               "\xF0\x9F\x98\x80", "\xF0\xA0\x80\x80"};

// U+20000: inside the script ranges, in no token list.
inline const std::string kScriptFiller = "\xF0\xA0\x80\x80";

// 50 filler characters, so the script test always picks the script path
// while the text holds no token.
inline std::string scriptPadding() { return repeated(kScriptFiller, 50); }

// The pieces of text between occurrences of the delimiter's first byte,
// empty ones included: k delimiters give k + 1 pieces. Throws
// std::invalid_argument for an empty delimiter.
std::vector<std::string> splitText(std::string text, std::string delimiter);

// ---- Rows

// Rows of the given codes, all at score 100, in the order given.
languageScores fullScores(const std::vector<std::string_view>& codes);

std::vector<std::string> namesOf(const languageScores& rows);

// "name=score name=score ...", for messages.
std::string describeRows(const languageScores& rows);

// What is wrong with the rows of a call, or "" when nothing is: every name a
// language's, once, and of one path; each score above 0 and at most 100;
// best first, equal scores in code order; without allLanguages only the
// always-built languages; no more rows than maxResults when it is 0 or more
// (the path's languages being distinct, the rows never outnumber them).
std::string rowFault(const languageScores& rows, bool allLanguages, std::int32_t maxResults);

// ---- Stop words, the plain way

using LanguageBits = std::bitset<lexicons::kLanguageCount>;

// The languages (by catalogue index) whose listed stop words hold exactly
// this word; none for any other word.
LanguageBits languagesHolding(std::string_view word);

// For every language, how many of the words its listed stop words hold.
std::array<std::int64_t, lexicons::kLanguageCount> heldPositions(const std::vector<std::string>& words);

// ---- Script tokens

// The text of a token, by its number (lexicon_types.h).
std::string_view tokenText(std::size_t token);

// The tokens that occur in the text, by a plain substring search for each.
TokenSet tokensIn(std::string_view text);

// The positions of the language's token list whose token is in found: a
// token listed twice counts twice.
std::int32_t listedHits(const TokenSet& found, std::size_t language);

// ---- Capturing a call

// What a call did: the rows it returned, or the exception it threw, and what
// it printed to standard output (file descriptor 1) meanwhile.
struct Outcome {
  languageScores rows;
  const std::type_info* thrown = nullptr;  // dynamic type of the exception
  std::string message;
  std::string printed;

  // The exception's type name, "" when nothing was thrown.
  std::string thrownName() const { return thrown == nullptr ? "" : thrown->name(); }
};

Outcome capture(const std::function<languageScores()>& call);

// ---- Random counts: the exact binomial law and Pearson's chi-square

// P(X = k) for X ~ Binomial(n, p), k = 0..n, from log-gamma in extended
// precision: independent of the sampler's own way of computing them.
std::vector<double> binomialProbabilities(std::int32_t n, double p);

struct ChiSquare {
  double statistic = 0.0;
  int degreesOfFreedom = 0;

  // The statistic's value that a correct sampler exceeds with probability
  // about 3e-7 (five standard deviations; Wilson and Hilferty's cube-root
  // approximation of the chi-square quantile).
  double critical() const {
    const double k = degreesOfFreedom;
    const double spread = 2.0 / (9.0 * k);
    return k * std::pow(1.0 - spread + 5.0 * std::sqrt(spread), 3);
  }
  bool fits() const { return degreesOfFreedom > 0 && statistic < critical(); }
};

// Pearson's statistic of observed[k] (counts of outcome k over draws draws)
// against probabilities[k], neighbouring outcomes merged into bins that
// expect at least 20 counts each.
ChiSquare chiSquare(const std::vector<std::int64_t>& observed, const std::vector<double>& probabilities);

}  // namespace trelvanic::test
