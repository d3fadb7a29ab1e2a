// Decoding the text into code points.
#pragma once

#include <cstddef>
#include <string_view>

namespace trelvanic {

// The number of code points of text, decoded by utf8::utf8to32, whose
// exceptions (utf8::not_enough_room, utf8::invalid_utf8,
// utf8::invalid_code_point) leave unchanged for a text that is not UTF-8.
// Only the count is kept: later steps read the validated text directly.
// A text longer than pieceBytes is validated and counted in pieces of about
// that size on the thread pool; if any piece fails, the whole text is decoded
// again on the calling thread, so that the exception is the one of the first
// bad sequence.
std::size_t countCodePoints(std::string_view text, std::size_t pieceBytes);

}  // namespace trelvanic
