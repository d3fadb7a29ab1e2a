// The script path: which script tokens occur in the text, and each
// language's count of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/lexicons/lexicon_tables.h"

namespace trelvanic {

// A set of token ids (numbered as lexicon_types.h tells): the tokens found
// in a text.
class TokenSet {
 public:
  bool operator[](std::size_t token) const { return (words_[token / 64] >> (token % 64)) & 1u; }
  void set(std::size_t token) { words_[token / 64] |= std::uint64_t{1} << (token % 64); }

  TokenSet& operator|=(const TokenSet& other) {
    for (std::size_t i = 0; i < words_.size(); ++i) words_[i] |= other.words_[i];
    return *this;
  }
  bool operator==(const TokenSet& other) const { return words_ == other.words_; }

  // Calls visit(token) for every token of the set, in ascending order.
  template <class Visit>
  void forEach(Visit&& visit) const {
    for (std::size_t i = 0; i < words_.size(); ++i) {
      for (std::uint64_t word = words_[i]; word != 0; word &= word - 1) {
        visit(i * 64 + static_cast<std::size_t>(__builtin_ctzll(word)));
      }
    }
  }

 private:
  std::array<std::uint64_t, (lexicons::kTokenCount + 63) / 64> words_{};
};

// Finds every token that occurs anywhere in the text, in one pass of the
// token automaton. A text longer than chunkBytes is cut into pieces of about
// that size, scanned on helper threads, each piece starting early enough to
// see every token that ends in it. Bytes that are not UTF-8 throw
// utf8::exception as the validation does, even when they were UTF-8 when the
// text was validated (a buffer that another thread writes into); whatever
// the bytes hold, nothing outside the text is read.
TokenSet findTokens(std::string_view text, std::size_t chunkBytes);

// For every language (by catalogue index), the number of positions of its
// token list whose token is in found: a token listed twice counts twice.
// Costs in proportion to the tokens found, not to the lists' length.
std::array<std::int32_t, lexicons::kLanguageCount> countScriptTokens(const TokenSet& found);

}  // namespace trelvanic
