// The compact forms in which the generated lexicon sources write their
// larger tables, expanded at compile time: the tables stay constants, built
// by no code at run time. Only the generated sources include this.
//   - Entries stored back to back (kWordKeys, kTokens, kTokenLists) are
//     written by their lengths; each offset is the sum of the lengths before.
//   - A table that is mostly zeros (kRootTargets) is written as its other
//     entries, each with its index.
//   - Free slots of kTrieSteps are written as {}.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/lexicons/lexicon_types.h"

namespace trelvanic::lexicons::forms {

// A word key by its length: its offset follows from the keys before it.
struct WordKeyLength {
  std::uint16_t length;
  std::uint16_t languageSet;
};

template <std::size_t N>
constexpr std::array<WordKey, N> wordKeysBackToBack(const WordKeyLength (&keys)[N]) {
  std::array<WordKey, N> table{};
  std::uint32_t offset = 0;
  for (std::size_t i = 0; i < N; ++i) {
    table[i] = WordKey{offset, keys[i].length, keys[i].languageSet};
    offset += keys[i].length;
  }
  return table;
}

template <std::size_t N>
constexpr std::array<Slice, N> slicesBackToBack(const std::uint32_t (&lengths)[N]) {
  std::array<Slice, N> table{};
  std::uint32_t offset = 0;
  for (std::size_t i = 0; i < N; ++i) {
    table[i] = Slice{offset, lengths[i]};
    offset += lengths[i];
  }
  return table;
}

// Where the last of entries stored back to back ends: the size they span.
template <class Entry, std::size_t N>
constexpr std::size_t endOf(const std::array<Entry, N>& entries) {
  return N == 0 ? 0 : entries[N - 1].offset + entries[N - 1].length;
}

// An entry of a table that is mostly zeros.
template <class T>
struct Placed {
  std::uint32_t index;
  T value;
};

// A table of N zeros but for the placed entries.
template <class T, std::size_t N, std::size_t M>
constexpr std::array<T, N> placed(const Placed<T> (&entries)[M]) {
  std::array<T, N> table{};
  for (const Placed<T>& entry : entries) table[entry.index] = entry.value;
  return table;
}

}  // namespace trelvanic::lexicons::forms
