// The script path: which script tokens occur in the text, and each
// language's count of them.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/lexicons/lexicon_tables.h"

namespace trelvanic {

// Bit t is set when token t (of lexicons::kTokens) occurs in the text.
using TokenSet = std::bitset<lexicons::kTokenCount>;

// Finds every token that occurs anywhere in the valid UTF-8 text, in one pass
// of the token automaton. A text longer than chunkBytes is cut into pieces of
// about that size, scanned on the thread pool, each piece starting early
// enough to see every token that ends in it.
TokenSet findTokens(std::string_view text, std::size_t chunkBytes);

// The number of positions of the language's token list whose token is in
// found: a token listed twice counts twice.
std::int32_t countScriptTokens(std::size_t language, const TokenSet& found);

}  // namespace trelvanic
