/*
 * Serves the tests with lookups into the lexicon catalogue and the listings, text builders, and
 * checks of the detection call's results. Lookups by code or name search the catalogue in index
 * order and throw on an unknown value. The rows checker names the first rule that a result breaks.
 * The word and token helpers recompute from the listings which languages a text reaches. capture
 * runs a call with standard output sent to a temporary file, and the binomial and chi-square
 * helpers judge counts of random draws.
 */
#include "tests/support/test_support.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include <utf8.h>

namespace trelvanic::test {
namespace {

using lexicons::kLanguageCount;
using lexicons::kLanguages;
using lexicons::LexiconKind;

// The index of the first language whose field equals value; kLanguageCount
// if none does.
std::size_t indexWhere(std::string_view lexicons::Language::*field, std::string_view value) {
  // This is a linear search in catalogue order, so a value shared by two entries finds the earlier
  // one; field selects the code or the name.
  const auto found = std::find_if(kLanguages.begin(), kLanguages.end(),
                                  [&](const lexicons::Language& language) { return language.*field == value; });
  return static_cast<std::size_t>(found - kLanguages.begin());
}

std::size_t mustFind(std::string_view lexicons::Language::*field, std::string_view value, const char* what) {
  const std::size_t index = indexWhere(field, value);
  if (index == kLanguageCount) {
    throw std::invalid_argument(std::string("unknown language ") + what + " " + std::string(value));
  }
  return index;
}

// Standard output (file descriptor 1) sent to a temporary file for the
// object's lifetime or until take().
class RedirectedStdout {
 public:
  RedirectedStdout() : file_(std::tmpfile()) {
    if (!file_) throw std::system_error(errno, std::generic_category(), "tmpfile");
    // Flushing first sends output buffered before the redirection to the real standard output
    // rather than into the file.
    flush();
    saved_ = ::dup(STDOUT_FILENO);
    if (saved_ < 0) throw std::system_error(errno, std::generic_category(), "dup");
    if (::dup2(::fileno(file_.get()), STDOUT_FILENO) < 0) {
      // errno is kept before close(), which may change it. The saved descriptor is closed so that
      // it does not leak when the constructor throws.
      const int error = errno;
      ::close(saved_);
      throw std::system_error(error, std::generic_category(), "dup2");
    }
  }
  ~RedirectedStdout() { restore(); }
  RedirectedStdout(const RedirectedStdout&) = delete;
  RedirectedStdout& operator=(const RedirectedStdout&) = delete;

  // Ends the redirection; what was written meanwhile.
  std::string take() {
    // Restoring flushes the C++ and C buffers into the file first, so the read below sees
    // everything that was written.
    restore();
    std::string written;
    std::rewind(file_.get());
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file_.get())) > 0;) written.append(buffer, got);
    return written;
  }

 private:
  struct Close {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  static void flush() {
    std::cout.flush();
    std::fflush(stdout);
  }

  void restore() {
    // A saved_ of -1 marks the redirection as ended, so take() followed by the destructor restores
    // only once.
    if (saved_ < 0) return;
    flush();
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    saved_ = -1;
  }

  std::unique_ptr<std::FILE, Close> file_;
  int saved_ = -1;
};

}  // namespace

std::size_t languageIndex(std::string_view code) { return mustFind(&lexicons::Language::code, code, "code"); }

std::size_t languageIndexNamed(std::string_view name) { return mustFind(&lexicons::Language::name, name, "name"); }

std::string languageName(std::string_view code) { return std::string(kLanguages[languageIndex(code)].name); }

lexicons::ListedEntries listing(std::string_view code) { return lexicons::kListings[languageIndex(code)]; }

std::string repeated(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// blankJoined("ab", 3) gives "ab ab ab". A times of 0 or less still gives the word once.
std::string blankJoined(std::string_view word, int times) {
  std::string text(word);
  for (int i = 1; i < times; ++i) (text += ' ') += word;
  return text;
}

std::string utf8Of(char32_t codePoint) {
  std::string bytes;
  utf8::append(static_cast<std::uint32_t>(codePoint), std::back_inserter(bytes));
  return bytes;
}

// Only the first character of delimiter separates. Adjacent separators give empty pieces, so "a
// b" splits into "a", "" and "b", and an empty text yields one empty piece.
std::vector<std::string> splitText(std::string text, std::string delimiter) {
  if (delimiter.empty()) throw std::invalid_argument("splitText needs a delimiter");
  const char separator = delimiter.front();
  std::vector<std::string> pieces;
  pieces.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), separator)) + 1);
  for (std::size_t start = 0;;) {
    const std::size_t stop = text.find(separator, start);
    pieces.emplace_back(text, start, stop == std::string::npos ? std::string::npos : stop - start);
    if (stop == std::string::npos) return pieces;
    start = stop + 1;
  }
}

languageScores fullScores(const std::vector<std::string_view>& codes) {
  languageScores rows;
  for (const std::string_view code : codes) rows.emplace_back(languageName(code), 100.0);
  return rows;
}

std::vector<std::string> namesOf(const languageScores& rows) {
  std::vector<std::string> names;
  for (const languageScore& row : rows) names.push_back(row.first);
  return names;
}

std::string describeRows(const languageScores& rows) {
  std::string text;
  for (const auto& [name, score] : rows) text += name + "=" + std::to_string(score) + " ";
  return text;
}

// Returns "" when the rows keep every rule. Otherwise it returns the first broken rule followed by
// all rows as name=score pairs.
std::string rowFault(const languageScores& rows, bool allLanguages, std::int32_t maxResults) {
  const auto fault = [&](const std::string& what) { return what + ": " + describeRows(rows); };
  std::set<std::string_view> names;
  std::size_t scriptRows = 0;
  std::size_t previousLanguage = kLanguageCount;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& [name, score] = rows[i];
    const std::size_t language = indexWhere(&lexicons::Language::name, name);
    if (language == kLanguageCount) return fault("a name of no language, " + name);
    if (!names.insert(name).second) return fault("a name twice, " + name);
    // The test is written negated so that a NaN score is caught too.
    if (!(score > 0.0 && score <= 100.0)) return fault("a score outside (0, 100]");
    if (!allLanguages && !kLanguages[language].alwaysBuilt) return fault("a further language without allLanguages");
    if (i > 0) {
      const double previous = rows[i - 1].second;
      // Equal scores must run in catalogue index order; previousLanguage holds the index of the
      // row before.
      if (!(previous > score || (previous == score && previousLanguage < language))) {
        return fault("rows not best first, equal scores not in code order");
      }
    }
    scriptRows += kLanguages[language].kind == LexiconKind::scriptTokens;
    previousLanguage = language;
  }
  // All rows must come from one path, either all script-token languages or all stop-word
  // languages.
  if (scriptRows != 0 && scriptRows != rows.size()) return fault("rows of both paths");
  // Distinct languages of one path, each of them allowed: never more rows
  // than the path has, so only a maxResults of 0 or more can be exceeded.
  if (maxResults >= 0 && rows.size() > static_cast<std::size_t>(maxResults)) {
    return fault("more rows than maxResults " + std::to_string(maxResults));
  }
  return "";
}

LanguageBits languagesHolding(std::string_view word) {
  // The map is built once, on the first call. It maps each stop-word entry to the languages that
  // list it, and its views point into the static listings.
  static const auto holders = [] {
    std::unordered_map<std::string_view, LanguageBits> words;
    for (std::size_t language = 0; language < kLanguages.size(); ++language) {
      if (kLanguages[language].kind != lexicons::LexiconKind::stopWords) continue;
      for (const std::string_view entry : lexicons::kListings[language]) words[entry].set(language);
    }
    return words;
  }();
  const auto found = holders.find(word);
  return found == holders.end() ? LanguageBits{} : found->second;
}

std::array<std::int64_t, lexicons::kLanguageCount> heldPositions(const std::vector<std::string>& words) {
  std::array<std::int64_t, lexicons::kLanguageCount> held{};
  for (const std::string& word : words) {
    const LanguageBits languages = languagesHolding(word);
    // Each word adds 1 to every language that lists it, so a word repeated in the text counts at
    // each position.
    for (std::size_t language = 0; language < held.size(); ++language) held[language] += languages[language];
  }
  return held;
}

std::string_view tokenText(std::size_t token) {
  const lexicons::Slice slice = lexicons::kTokens[token];
  return std::string_view(lexicons::kTokenBytes + slice.offset, slice.length);
}

TokenSet tokensIn(std::string_view text) {
  TokenSet found;
  for (std::size_t token = 0; token < lexicons::kTokenCount; ++token) {
    // This is a plain substring search, so a token inside a longer one or spanning words is still
    // found.
    if (text.find(tokenText(token)) != std::string_view::npos) found.set(token);
  }
  return found;
}

std::int32_t listedHits(const TokenSet& found, std::size_t language) {
  const lexicons::Slice list = lexicons::kTokenLists[language];
  std::int32_t hits = 0;
  // A token listed twice counts twice when found, as in the reference engine's script score.
  for (std::uint32_t i = 0; i < list.length; ++i) hits += found[lexicons::kTokenListIds[list.offset + i]];
  return hits;
}

Outcome capture(const std::function<languageScores()>& call) {
  Outcome outcome;
  // The redirection is set up before the call, so everything the call prints goes to the file. It
  // is taken after the catch, so a refusal's printed line is captured as well.
  RedirectedStdout redirected;
  try {
    outcome.rows = call();
  } catch (const std::exception& error) {
    // typeid of a polymorphic reference gives the dynamic type, such as std::length_error. An
    // exception not derived from std::exception propagates, and the destructor still restores
    // standard output.
    outcome.thrown = &typeid(error);
    outcome.message = error.what();
  }
  outcome.printed = redirected.take();
  return outcome;
}

std::vector<double> binomialProbabilities(std::int32_t n, double p) {
  // The work is done in logs with lgamma so that large n does not overflow the factorials. For
  // example, n = 2 with p = 0.5 gives 0.25, 0.5, 0.25.
  std::vector<double> probabilities(static_cast<std::size_t>(n) + 1);
  const long double logP = std::log(static_cast<long double>(p));
  const long double logQ = std::log1p(-static_cast<long double>(p));
  const long double logNFactorial = std::lgamma(static_cast<long double>(n) + 1);
  for (std::int32_t k = 0; k <= n; ++k) {
    const long double logProbability = logNFactorial - std::lgamma(static_cast<long double>(k) + 1) -
                                       std::lgamma(static_cast<long double>(n - k) + 1) + k * logP +
                                       (n - k) * logQ;
    probabilities[static_cast<std::size_t>(k)] = static_cast<double>(std::exp(logProbability));
  }
  return probabilities;
}

ChiSquare chiSquare(const std::vector<std::int64_t>& observed, const std::vector<double>& probabilities) {
  // draws is the sum of the observed counts; observed must have at least as many entries as
  // probabilities.
  double draws = 0;
  for (const std::int64_t count : observed) draws += static_cast<double>(count);
  std::vector<double> binExpected, binObserved;
  double expected = 0, seen = 0;
  for (std::size_t k = 0; k < probabilities.size(); ++k) {
    expected += probabilities[k] * draws;
    seen += static_cast<double>(observed[k]);
    // Consecutive outcomes merge until their expected count reaches 20. With the n = 2 law and 100
    // draws, the expectations 25, 50 and 25 make three bins and 2 degrees of freedom.
    if (expected >= 20) {
      binExpected.push_back(expected);
      binObserved.push_back(seen);
      expected = seen = 0;
    }
  }
  // When no bin reaches 20 expected, a default ChiSquare is returned.
  if (binExpected.empty()) return {};
  binExpected.back() += expected;  // the thin right tail joins the last bin
  binObserved.back() += seen;
  ChiSquare result;
  for (std::size_t bin = 0; bin < binExpected.size(); ++bin) {
    const double difference = binObserved[bin] - binExpected[bin];
    result.statistic += difference * difference / binExpected[bin];
  }
  result.degreesOfFreedom = static_cast<int>(binExpected.size()) - 1;
  return result;
}

}  // namespace trelvanic::test
