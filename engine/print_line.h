// A line of text written straight to the process's standard output.
#pragma once

#include <string_view>

namespace trelvanic {

// Writes line and a line feed to file descriptor 1, in one system call when
// the descriptor takes it all, with no buffer of its own in between. A line
// that cannot be written (a pipe whose reader has gone, a closed descriptor)
// is dropped, as is whatever part of it the descriptor did not take; the next
// line is written whatever happened to this one.
void printLine(std::string_view line) noexcept;

}  // namespace trelvanic
