// Every lexicon exactly as listed, repeats and order kept, and the script
// tokens and token lists by token number. Not part of the product: the tests
// check the generated tables against them, and the reference engine builds
// its containers from them. The table generator (engine/lexicons) writes
// them into lexicon_listing.cpp, which the test-support library compiles;
// engine/lexicons/lexicon_types.h describes the format.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/lexicons/lexicon_tables.h"

namespace trelvanic::lexicons {

class ListedEntries {
 public:
  template <std::size_t N>
  constexpr ListedEntries(const std::string_view (&entries)[N]) : data_(entries), size_(N) {}

  constexpr const std::string_view* begin() const { return data_; }
  constexpr const std::string_view* end() const { return data_ + size_; }
  constexpr std::size_t size() const { return size_; }
  constexpr std::string_view operator[](std::size_t i) const { return data_[i]; }

 private:
  const std::string_view* data_;
  std::size_t size_;
};

// Indexed like kLanguages.
extern const std::array<ListedEntries, kLanguageCount> kListings;
// Each language's place, 1 to 78, in the order the catalogue builds the
// lexicons; the 42 built in every call come first. Indexed like kLanguages.
extern const std::array<std::int32_t, kLanguageCount> kBuildSequences;

// Every distinct script token, bytes in kTokenBytes.
extern const char kTokenBytes[];
extern const std::array<Slice, kTokenCount> kTokens;
// Each language's tokens as listed (empty for stop-word languages), as
// slices of kTokenListIds.
extern const std::array<Slice, kLanguageCount> kTokenLists;
extern const std::uint16_t kTokenListIds[];

}  // namespace trelvanic::lexicons
