// The word path's one pass over the text: how many of its words each
// language's stop words hold.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/lexicons/lexicon_tables.h"

namespace trelvanic {

// Words are the pieces of the text between blanks (0x20 only), empty pieces
// included, so a text with k blanks has k + 1 words.
struct WordTally {
  std::int64_t words = 0;
  // By catalogue index: the number of word positions whose word the
  // language's stop words hold.
  std::array<std::int64_t, lexicons::kLanguageCount> held{};

  WordTally& operator+=(const WordTally& other);
};

// Tallies the text's words. A text longer than pieceBytes is tallied in
// pieces of about that size on helper threads.
WordTally tallyWords(std::string_view text, std::size_t pieceBytes);

// A piece's part: tallies the words that start at an offset in [from, to),
// where to <= text.size() + 1 (the offset text.size() starts the empty last
// word of a text that ends with a blank); a range with from >= to is empty
// and reads nothing. Otherwise it reads the byte before from and those up to
// to, and past to only the rest of the last word starting before to, up to
// the blank that ends it: the pieces of a long text together read it about
// once.
WordTally tallyWordsStartingIn(std::string_view text, std::size_t from, std::size_t to);

}  // namespace trelvanic
