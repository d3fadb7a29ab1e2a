#include "engine/code_points.h"

#include <algorithm>
#include <optional>

#include <utf8.h>

#include "engine/fault_injection.h"
#include "engine/parallel.h"
#include "engine/script_ranges.h"
#include "engine/utf8_bytes.h"
#include "engine/utf8_decode.h"

namespace trelvanic {
namespace {

// Decodes the whole piece, throwing at its first bad sequence.
CodePointCounts decode(std::string_view text) {
  CodePointCounts counts;
  const char* const end = text.data() + text.size();
  for (const char* next = text.data(); next < end; ++counts.total) {
    counts.inScriptRanges += inScriptRanges(static_cast<std::int32_t>(nextCodePoint(next, end)));
  }
  return counts;
}

// The counts of a piece that is valid UTF-8 by itself, or nothing. A piece
// cut off inside a character fails here, whether at its start (a
// continuation byte) or at its end (truncated).
std::optional<CodePointCounts> decodeValidPiece(std::string_view piece) {
  try {
    return decode(piece);
  } catch (const utf8::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<CodePointCounts> countValidPieces(std::string_view text, std::size_t pieceBytes) {
  pieceBytes = std::max(pieceBytes, kMaxCharacterBytes);
  // Each piece starts at its cut moved back to a character start; in broken
  // text the cut may stay on a continuation byte, which fails the piece. The
  // starts increase since pieceBytes >= kMaxCharacterBytes.
  const auto decodePiece = [&](std::size_t index) {
    injectFault("validation");
    const std::size_t start = characterStart(text, index * pieceBytes);
    const std::size_t stop = characterStart(text, (index + 1) * pieceBytes);
    return decodeValidPiece(text.substr(start, stop - start));
  };
  // Pieces that are valid one after the other make a valid text: each ends
  // where its last character ends, so the next one starts at a character.
  const auto add = [](std::optional<CodePointCounts>& total, const std::optional<CodePointCounts>& piece) {
    if (total && piece) {
      *total += *piece;
    } else {
      total.reset();
    }
  };
  return mergedPieces(pieceCount(text.size(), pieceBytes), decodePiece, add);
}

CodePointCounts countCodePoints(std::string_view text, std::size_t pieceBytes) {
  const std::optional<CodePointCounts> counts = countValidPieces(text, pieceBytes);
  return counts ? *counts : decode(text);  // a text that is not UTF-8 throws at its first bad sequence
}

}  // namespace trelvanic
