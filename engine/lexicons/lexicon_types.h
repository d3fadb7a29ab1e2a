// Types of the lexicon tables, and the format of every table.
//
// engine/lexicons/generate.py writes the tables at build time from
// catalogue.tsv and the CODE.json lists: the engine's into lexicon_tables.h
// and .cpp, those only tests and the reference engine read into
// lexicon_listing.cpp (declared in tests/support/lexicon_listing.h). The
// generated files give each table a one-line summary; its format is described
// here, and table_forms.h the compact forms in which some are written. Every
// table is a constant: nothing is built at run time.
//
// THE CATALOGUE
//   kLanguages: the kLanguageCount languages in ascending byte order of their
//   codes ("km" before "kmr" before "kn"). A language's position there is
//   its catalogue index, by which every other table names it.
//
// THE STOP-WORD HASH
//   Every distinct stop word of all word lists is one key. kWordKeys holds
//   the keys in byte order of their words, each word's bytes at
//   kWordBytes[offset] to kWordBytes[offset + length - 1]; the words lie
//   back to back in key order. A key's languageSet indexes kLanguageSets:
//   the languages whose lists hold the word. Set 0 is empty; every other set
//   is there once.
//   A word w is looked up, all arithmetic modulo 2^64, as
//     h      = fnv1a64(w): from kFnvOffset, for each byte b of w,
//              h = (h ^ b) * kFnvPrime
//     bucket = mix64(h) % kWordBucketCount
//     salt   = kWordDisplacements[bucket] * kDisplacementStep + kDisplacementBase
//     key    = kWordSlots[mix64(h ^ salt) % kWordSlotCount]
//   where mix64(z) is z = (z ^ (z >> kMixShifts[i])) * kMixMultipliers[i]
//   for i = 0 and 1, then z ^ (z >> kMixShifts[2]). w is a stop word of the
//   languages in kLanguageSets[languageSet] of the key when key is not
//   kNoWordKey (a free slot) and the key's bytes equal w. Each bucket's
//   displacement was chosen so that every key of the bucket lands in a slot
//   of its own (engine/word_table.h does the lookup).
//
// WHERE EACH SCRIPT TOKEN IS LISTED
//   Tokens are numbered 0 to kTokenCount - 1 in order of first listing,
//   the languages taken in catalogue order. Token t is held by the lists of
//   the languages kTokenUses[kTokenUseStarts[t]] up to (not including)
//   kTokenUses[kTokenUseStarts[t + 1]], in catalogue order, each with the
//   number of its list's positions that t fills.
//
// THE TOKEN AUTOMATON
//   An Aho-Corasick automaton over code points. kTrieNodes are the prefixes
//   of the tokens, numbered breadth-first with children by code point: node
//   0 is the root (the empty prefix), and a node's fail target precedes it.
//   Reading code point c in state s leads to the target t found thus:
//     1. If s is not 0: the slots of kTrieSteps are probed from
//          ((((s << kStepCodePointBits) | c) * kStepHashMultiplier) mod 2^64)
//            >> (64 - kStepSlotBits)
//        onwards, one slot further each time (after the last slot, the
//        first). A slot of state s and code point c gives t; a free slot
//        (state 0) ends the probe without one.
//     2. Else, the root's target for c. The code points are cut into blocks
//        of 2^kRootPageBits; c is in block c >> kRootPageBits, at
//        c mod 2^kRootPageBits within it. For a block below kRootBlockCount,
//          t = kRootTargets[(kRootBlocks[block] << kRootPageBits) + (c mod 2^kRootPageBits)];
//        for any other, t = 0. kRootTargets is a run of pages of
//        2^kRootPageBits targets: page 0, all zeros, is shared by the blocks
//        in which no token starts; every other block has a page of its own.
//   The new state is t without kReportsFlag. kTrieSteps holds, for every
//   state but the root, its transition on each code point for which the
//   state, or a node below the root on its chain of fail targets, has a
//   child: to the nearest such node's child. Every other transition leads
//   where the root's does. So one lookup stands for the walk down the chain.
//   A target carries kReportsFlag when a token ends at its node, as the
//   node's own token or a suffix of it. The tokens ending there are those
//   of the report chain: r = kTrieNodes[state].report, then
//   r = kTrieNodes[kTrieNodes[r].fail].report, and so on while r is not -1;
//   each r ends the token kTrieNodes[r].token. No token is longer than
//   kMaxTokenCodePoints code points.
//
// THE LISTINGS (tests/support/lexicon_listing.h; tests and the reference engine only)
//   kListings: each language's entries as listed, repeats and order kept,
//   indexed like kLanguages. kTokens: each token's bytes, slices of
//   kTokenBytes, tokens back to back in token order. kTokenLists: each
//   language's token list as listed (empty for stop-word languages), a slice
//   of kTokenListIds that holds token numbers; lists back to back in
//   catalogue order.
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
  bool alwaysBuilt;     // built in every call, not only with all languages
  std::int32_t listed;  // entries as listed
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
