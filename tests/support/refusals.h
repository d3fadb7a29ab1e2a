// What a refused call prints and throws: the one home of these texts for the
// C++ tests, the fuzz target and the reference engine.
#pragma once

#include <string>
#include <string_view>

namespace trelvanic::test {

// A refusal of the arguments: the line printed to standard output, then the
// message of the std::runtime_error thrown.
struct Refusal {
  std::string_view printed;
  std::string_view message;
};

// A sampleRatio outside 0.0 to 1.0, or NaN.
inline constexpr Refusal kRatioRefusal = {
    "Error: The sampleRatio must be between 0.0 and 1.0\n",
    "Error: The sampleRatio must be between 0.0 and 1.0.\n",
};

// A text of fewer than 50 characters.
inline constexpr Refusal kLengthRefusal = {
    "Error: The input string must be longer than 50 characters.\n",
    "Error: The input string length must be longer than:50",
};

// The message of the std::length_error for more than 2^31 - 1 of what was
// counted ("characters" or "words"); nothing is printed.
inline std::string countLimitMessage(std::string_view counted) {
  return "The input string has more than 2147483647 " + std::string(counted) + ".";
}

}  // namespace trelvanic::test
