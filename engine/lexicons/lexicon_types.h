// Types of the generated lexicon tables (see generate.py).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace trelvanic::lexicons {

enum class LexiconKind : std::uint8_t { stopWords, scriptTokens };

// One row of the language catalogue.
struct Language {
  std::string_view code;
  std::string_view name;
  LexiconKind kind;
  bool alwaysBuilt;            // built in every call, not only with all languages
  std::int32_t buildSequence;  // 1 to 78
  std::int32_t listed;         // entries as listed
  std::int32_t distinct;       // different entries among them
};

// A set of languages, one bit per catalogue index.
struct LanguageSet {
  std::uint64_t low;
  std::uint64_t high;

  constexpr bool contains(std::size_t language) const {
    return ((language < 64 ? low >> language : high >> (language - 64)) & 1u) != 0;
  }
};

// A run of bytes or ids inside one of the flat arrays.
struct Slice {
  std::uint32_t offset;
  std::uint32_t length;
};

struct WordKey {
  std::uint32_t offset;  // into kWordBytes
  std::uint16_t length;
  std::uint16_t languageSet;  // into kLanguageSets
};

// A language whose token list holds a token, and how many of the list's
// positions hold it (2 for a token listed twice).
struct TokenUse {
  std::uint8_t language;   // catalogue index
  std::uint8_t positions;
};

struct TrieNode {
  std::uint32_t fail;    // longest proper suffix that is also a trie node
  std::int32_t token;    // token ending here, or -1
  std::int32_t report;   // nearest node on the fail chain (this one included) that ends a token, or -1
};

// One transition of the token automaton, failure links resolved.
struct TrieStep {
  std::uint32_t codePoint;
  std::uint16_t state;   // 0: a free slot
  std::uint16_t target;  // with kReportsFlag when a token ends at the target
};

}  // namespace trelvanic::lexicons
