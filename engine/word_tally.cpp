#include "engine/word_tally.h"

#include <algorithm>

#include "engine/fault_injection.h"
#include "engine/parallel.h"
#include "engine/word_table.h"

namespace trelvanic {
namespace {

void addLanguages(std::uint64_t languages, std::size_t firstLanguage, WordTally& tally) {
  for (; languages != 0; languages &= languages - 1) {
    ++tally.held[firstLanguage + static_cast<std::size_t>(__builtin_ctzll(languages))];
  }
}

}  // namespace

// A word starts at offset 0 and just after every blank.
WordTally tallyWordsStartingIn(std::string_view text, std::size_t from, std::size_t to) {
  WordTally tally;
  if (from >= to) return tally;
  std::size_t start = from;
  if (start > 0 && text[start - 1] != ' ') {
    // The first word here starts after a blank in [from, to): searching on
    // past to would make every piece of a long blank-free stretch scan to
    // its end.
    const std::size_t blank = text.substr(0, to).find(' ', start);
    if (blank == std::string_view::npos) return tally;
    start = blank + 1;
  }
  while (start < to) {
    const std::size_t blank = std::min(text.find(' ', start), text.size());
    const lexicons::LanguageSet& languages =
        lexicons::kLanguageSets[languageSetOf(text.substr(start, blank - start))];
    addLanguages(languages.low, 0, tally);
    addLanguages(languages.high, 64, tally);
    ++tally.words;
    start = blank + 1;
  }
  return tally;
}

WordTally& WordTally::operator+=(const WordTally& other) {
  words += other.words;
  for (std::size_t language = 0; language < held.size(); ++language) held[language] += other.held[language];
  return *this;
}

WordTally tallyWords(std::string_view text, std::size_t pieceBytes) {
  // Word starts run from 0 to text.size(), both included.
  const std::size_t starts = text.size() + 1;
  pieceBytes = std::max(pieceBytes, std::size_t{1});
  const auto tallyPiece = [&](std::size_t piece) {
    injectFault("words");
    const std::size_t from = piece * pieceBytes;
    return tallyWordsStartingIn(text, from, from + std::min(pieceBytes, starts - from));
  };
  return mergedPieces(pieceCount(starts, pieceBytes), tallyPiece,
                      [](WordTally& total, const WordTally& tally) { total += tally; });
}

}  // namespace trelvanic
