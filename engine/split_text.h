// Splitting a byte string at a one-byte delimiter.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace trelvanic {

// Calls visit(piece) for each piece of text between delimiter bytes, in order:
// k delimiters give k + 1 pieces, empty ones included.
template <class Visit>
void forEachPiece(std::string_view text, char delimiter, Visit&& visit) {
  if (text.empty()) {
    visit(text);
    return;
  }
  const char* start = text.data();
  const char* const end = start + text.size();
  for (;;) {
    const void* found = std::memchr(start, delimiter, static_cast<std::size_t>(end - start));
    const char* stop = found ? static_cast<const char*>(found) : end;
    visit(std::string_view(start, static_cast<std::size_t>(stop - start)));
    if (stop == end) return;
    start = stop + 1;
  }
}

// The pieces of text between occurrences of the delimiter's first byte,
// which must exist.
std::vector<std::string> splitText(std::string text, std::string delimiter);

}  // namespace trelvanic
