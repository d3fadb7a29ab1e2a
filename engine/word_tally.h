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

}  // namespace trelvanic
