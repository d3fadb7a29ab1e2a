// Looking a word up in all stop-word lists at once.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/lexicons/lexicon_tables.h"

namespace trelvanic {

namespace word_hash {

inline constexpr std::uint64_t fnv1a64(std::string_view bytes) {
  std::uint64_t hash = 0xCBF29CE484222325u;
  for (const char byte : bytes) {
    hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001B3u;
  }
  return hash;
}

inline constexpr std::uint64_t mix64(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

}  // namespace word_hash

// The id, in lexicons::kLanguageSets, of the set of languages whose stop
// words hold exactly these bytes; 0 (the empty set) for any other word.
inline std::uint16_t languageSetOf(std::string_view word) {
  using namespace lexicons;
  const std::uint64_t hash = word_hash::fnv1a64(word);
  const std::uint64_t displacement = kWordDisplacements[word_hash::mix64(hash) % kWordBucketCount];
  const std::uint64_t salt = displacement * 0x9E3779B97F4A7C15u + 0x632BE59BD9B4E019u;
  const std::uint16_t key = kWordSlots[word_hash::mix64(hash ^ salt) % kWordSlotCount];
  if (key == kNoWordKey) return 0;
  const WordKey& entry = kWordKeys[key];
  return std::string_view(kWordBytes + entry.offset, entry.length) == word ? entry.languageSet : 0;
}

}  // namespace trelvanic
