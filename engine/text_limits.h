// Counts of a text that the engine holds as 32-bit signed integers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace trelvanic {

// A text needs this many characters; it is also the number of characters
// the script test samples and the fewest draws a language makes.
inline constexpr std::int32_t kMinTextLength = 50;

// count as a 32-bit signed integer; throws std::length_error naming what was
// counted when it does not fit.
inline std::int32_t checkedCount(std::size_t count, const char* what) {
  if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error(std::string("The input string has more than 2147483647 ") + what + ".");
  }
  return static_cast<std::int32_t>(count);
}

}  // namespace trelvanic
