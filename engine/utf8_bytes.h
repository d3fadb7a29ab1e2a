// Byte-level facts of UTF-8.
#pragma once

namespace trelvanic {

// Whether byte is the first byte of a UTF-8 sequence (or an ASCII
// character), that is, not a continuation byte 10xxxxxx.
constexpr bool startsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace trelvanic
