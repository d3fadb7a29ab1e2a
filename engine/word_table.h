// Looking a word up in all stop-word lists at once.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/lexicons/lexicon_tables.h"

namespace trelvanic {

// The hash functions of the stop-word hash, with the generator's constants
// (lexicon_types.h describes the lookup).
namespace word_hash {

inline constexpr std::uint64_t fnv1a64(std::string_view bytes) {
  std::uint64_t hash = lexicons::kFnvOffset;
  for (const char byte : bytes) {
    hash = (hash ^ static_cast<unsigned char>(byte)) * lexicons::kFnvPrime;
  }
  return hash;
}

inline constexpr std::uint64_t mix64(std::uint64_t z) {
  using lexicons::kMixMultipliers;
  using lexicons::kMixShifts;
  z = (z ^ (z >> kMixShifts[0])) * kMixMultipliers[0];
  z = (z ^ (z >> kMixShifts[1])) * kMixMultipliers[1];
  return z ^ (z >> kMixShifts[2]);
}

}  // namespace word_hash

// The id, in lexicons::kLanguageSets, of the set of languages whose stop
// words hold exactly these bytes; 0 (the empty set) for any other word.
inline std::uint16_t languageSetOf(std::string_view word) {
  using namespace lexicons;
  const std::uint64_t hash = word_hash::fnv1a64(word);
  const std::uint64_t displacement = kWordDisplacements[word_hash::mix64(hash) % kWordBucketCount];
  const std::uint64_t salt = displacement * kDisplacementStep + kDisplacementBase;
  const std::uint16_t key = kWordSlots[word_hash::mix64(hash ^ salt) % kWordSlotCount];
  if (key == kNoWordKey) return 0;
  const WordKey& entry = kWordKeys[key];
  return std::string_view(kWordBytes + entry.offset, entry.length) == word ? entry.languageSet : 0;
}

}  // namespace trelvanic
