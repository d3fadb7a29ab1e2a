// Decoding the text into code points.
#pragma once

#include <cstddef>
#include <string>

namespace trelvanic {

// The number of code points of text, decoded by utf8::utf8to32, whose
// exceptions (utf8::not_enough_room, utf8::invalid_utf8,
// utf8::invalid_code_point) leave unchanged for a text that is not UTF-8.
// Only the count is kept: later steps read the validated text directly.
std::size_t countCodePoints(const std::string& text);

}  // namespace trelvanic
