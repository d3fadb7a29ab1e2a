// Decoding UTF-8 one character at a time, with a quick path for well-formed
// sequences.
#pragma once

#include <cstdint>

#include <utf8.h>

namespace trelvanic {

// The code point of the sequence at next, which moves past it: the value and,
// for a sequence that is not well formed, the exception of utf8::next. Needs
// next < end: it reads *next before anything else. It reads nothing at or
// past end and never moves next past end, so callers loop while next < end;
// that form also makes an empty loop of a range whose start lies past its
// end, which a range cut from bytes that changed meanwhile can be. Only
// the well-formed sequences of one to four bytes (Unicode's table of them:
// no overlong form, no surrogate, nothing above U+10FFFF) are decoded here;
// every other byte sequence goes to utf8::next, which then throws
// utf8::not_enough_room, utf8::invalid_utf8 or utf8::invalid_code_point.
inline std::uint32_t nextCodePoint(const char*& next, const char* end) {
  const auto byte = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(next[i])); };
  const auto continues = [](std::uint32_t b) { return (b & 0xC0u) == 0x80u; };
  const auto left = end - next;
  const std::uint32_t lead = byte(0);
  if (lead < 0x80) {
    ++next;
    return lead;
  }
  if (lead >= 0xC2 && lead <= 0xDF && left >= 2 && continues(byte(1))) {
    const std::uint32_t codePoint = ((lead & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
    next += 2;
    return codePoint;
  }
  if (lead >= 0xE0 && lead <= 0xEF && left >= 3) {
    // E0 would be overlong below A0; ED would encode a surrogate above 9F.
    const std::uint32_t low = lead == 0xE0 ? 0xA0 : 0x80;
    const std::uint32_t high = lead == 0xED ? 0x9F : 0xBF;
    if (byte(1) >= low && byte(1) <= high && continues(byte(2))) {
      const std::uint32_t codePoint = ((lead & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
      next += 3;
      return codePoint;
    }
  }
  if (lead >= 0xF0 && lead <= 0xF4 && left >= 4) {
    // F0 would be overlong below 90; F4 would pass U+10FFFF above 8F.
    const std::uint32_t low = lead == 0xF0 ? 0x90 : 0x80;
    const std::uint32_t high = lead == 0xF4 ? 0x8F : 0xBF;
    if (byte(1) >= low && byte(1) <= high && continues(byte(2)) && continues(byte(3))) {
      const std::uint32_t codePoint =
          ((lead & 0x07u) << 18) | ((byte(1) & 0x3Fu) << 12) | ((byte(2) & 0x3Fu) << 6) | (byte(3) & 0x3Fu);
      next += 4;
      return codePoint;
    }
  }
  return utf8::next(next, end);
}

}  // namespace trelvanic
