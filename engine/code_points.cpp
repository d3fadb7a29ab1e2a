#include "engine/code_points.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

#include <utf8.h>

#include "engine/parallel.h"
#include "engine/utf8_bytes.h"

namespace trelvanic {
namespace {

// An output iterator that counts what is written through it.
class CountingIterator {
 public:
  using iterator_category = std::output_iterator_tag;
  using value_type = void;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = void;

  explicit CountingIterator(std::size_t& count) : count_(&count) {}

  CountingIterator& operator*() { return *this; }
  CountingIterator& operator=(std::uint32_t) {
    ++*count_;
    return *this;
  }
  CountingIterator& operator++() { return *this; }
  CountingIterator operator++(int) { return *this; }

 private:
  std::size_t* count_;
};

// Decodes the whole text on the calling thread, throwing at its first bad
// sequence.
std::size_t decodeSerially(std::string_view text) {
  std::size_t count = 0;
  utf8::utf8to32(text.begin(), text.end(), CountingIterator(count));
  return count;
}

// The code points of a piece that is valid UTF-8 by itself (same check as
// utf8to32's), or nothing. A piece cut off inside a character fails here,
// whether at its start (a continuation byte) or at its end (truncated).
std::optional<std::size_t> countValidPiece(std::string_view piece) {
  if (utf8::find_invalid(piece.begin(), piece.end()) != piece.end()) return std::nullopt;
  // In valid UTF-8 every character has exactly one byte that is no
  // continuation byte.
  return static_cast<std::size_t>(std::count_if(piece.begin(), piece.end(), startsCharacter));
}

}  // namespace

std::size_t countCodePoints(std::string_view text, std::size_t pieceBytes) {
  pieceBytes = std::max(pieceBytes, kMaxCharacterBytes);
  if (text.size() <= pieceBytes) return decodeSerially(text);

  // Each piece starts at its cut moved back to a character start; in broken
  // text the cut may stay on a continuation byte, which fails the piece. The
  // starts increase since pieceBytes >= kMaxCharacterBytes.
  const std::size_t pieces = pieceCount(text.size(), pieceBytes);
  std::vector<std::optional<std::size_t>> counts(pieces);
  forEachIndex(pieces, true, [&](std::size_t index) {
    const std::size_t start = characterStart(text, index * pieceBytes);
    const std::size_t stop = characterStart(text, (index + 1) * pieceBytes);
    counts[index] = countValidPiece(text.substr(start, stop - start));
  });

  // Pieces that are valid one after the other make a valid text: each ends
  // where its last character ends, so the next one starts at a character.
  std::size_t total = 0;
  for (const std::optional<std::size_t>& count : counts) {
    if (!count) return decodeSerially(text);
    total += *count;
  }
  return total;
}

}  // namespace trelvanic
