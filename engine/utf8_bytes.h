// Byte-level facts of UTF-8.
#pragma once

#include <cstddef>
#include <string_view>

namespace trelvanic {

// Whether byte is the first byte of a UTF-8 sequence (or an ASCII
// character), that is, not a continuation byte 10xxxxxx.
constexpr bool startsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// A UTF-8 character has at most this many bytes.
inline constexpr std::size_t kMaxCharacterBytes = 4;

// The start of the character that holds text[offset], or text.size() for an
// offset at or past the end. It steps back over at most three continuation
// bytes, so in broken text the result may still be one.
constexpr std::size_t characterStart(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return text.size();
  for (std::size_t back = 1; back < kMaxCharacterBytes && offset > 0 && !startsCharacter(text[offset]); ++back) {
    --offset;
  }
  return offset;
}

}  // namespace trelvanic
