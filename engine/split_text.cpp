/*
 * Splits a string into owned copies of its pieces at the delimiter's first byte.
 */
#include "engine/split_text.h"

#include <algorithm>
#include <stdexcept>

namespace trelvanic {

std::vector<std::string> splitText(std::string text, std::string delimiter) {
  if (delimiter.empty()) throw std::invalid_argument("splitText needs a delimiter");
  const char separator = delimiter.front();
  std::vector<std::string> pieces;
  // One piece per separator plus one is the exact count forEachPiece makes, an empty text
  // included.
  pieces.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), separator)) + 1);
  forEachPiece(text, separator, [&](std::string_view piece) { pieces.emplace_back(piece); });
  return pieces;
}

}  // namespace trelvanic
