// Decoding the text into code points.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace trelvanic {

struct CodePointCounts {
  std::size_t total = 0;
  std::size_t inScriptRanges = 0;  // of those, the ones in scriptRanges

  CodePointCounts& operator+=(const CodePointCounts& other) {
    total += other.total;
    inScriptRanges += other.inScriptRanges;
    return *this;
  }
};

// Decodes the text as utf8::utf8to32 does, whose exceptions
// (utf8::not_enough_room, utf8::invalid_utf8, utf8::invalid_code_point) leave
// unchanged for a text that is not UTF-8, and counts its code points. Only
// the counts are kept: later steps read the validated text directly.
// A text longer than pieceBytes is decoded in pieces of about that size on
// helper threads; if any piece fails, the whole text is decoded again on the
// calling thread, so that the exception is the one of the first bad sequence.
CodePointCounts countCodePoints(std::string_view text, std::size_t pieceBytes);

// The pieces' part of countCodePoints: the counts of the text, decoded in
// pieces, or nothing when a piece is not valid UTF-8 by itself, which in a
// valid text none is.
std::optional<CodePointCounts> countValidPieces(std::string_view text, std::size_t pieceBytes);

}  // namespace trelvanic
