// Byte sequences that are not UTF-8, each with what decoding a text that
// holds it throws: the one table of these cases for the C++ tests and the
// fuzz target. The exceptions and their messages are utfcpp's.
#pragma once

#include <array>
#include <string_view>
#include <typeinfo>

#include <utf8.h>

namespace trelvanic::test {

enum class Utf8Error { notEnoughRoom, invalidUtf8, invalidCodePoint };

inline const std::type_info& thrownType(Utf8Error error) {
  switch (error) {
    case Utf8Error::notEnoughRoom: return typeid(utf8::not_enough_room);
    case Utf8Error::invalidUtf8: return typeid(utf8::invalid_utf8);
    case Utf8Error::invalidCodePoint: break;
  }
  return typeid(utf8::invalid_code_point);
}

inline constexpr std::string_view messageOf(Utf8Error error) {
  switch (error) {
    case Utf8Error::notEnoughRoom: return "Not enough space";
    case Utf8Error::invalidUtf8: return "Invalid UTF-8";
    case Utf8Error::invalidCodePoint: break;
  }
  return "Invalid code point";
}

struct InvalidUtf8 {
  const char* name;
  std::string_view bytes;
  // A sequence cut short: it throws notEnoughRoom only at the end of the
  // text (followed by an ASCII character it is invalid UTF-8). Any other
  // sequence throws its error wherever it stands.
  bool truncated;
  Utf8Error error;
};

inline constexpr std::array<InvalidUtf8, 15> kInvalidUtf8 = {{
    {"stray continuation byte", "\x80", false, Utf8Error::invalidUtf8},
    {"four continuation bytes", "\xBF\xBF\xBF\xBF", false, Utf8Error::invalidUtf8},
    {"bad lead byte", "\xFF", false, Utf8Error::invalidUtf8},
    {"five-byte lead", "\xF8\x88\x80\x80", false, Utf8Error::invalidUtf8},
    {"lead byte without continuation", "\xE4\x41\x41", false, Utf8Error::invalidUtf8},
    {"overlong slash", "\xC0\xAF", false, Utf8Error::invalidUtf8},
    {"overlong three-byte", "\xE0\x80\xAF", false, Utf8Error::invalidUtf8},
    {"overlong four-byte", "\xF0\x80\x80\xAF", false, Utf8Error::invalidUtf8},
    {"surrogate", "\xED\xA0\x80", false, Utf8Error::invalidCodePoint},
    {"above U+10FFFF", "\xF4\x90\x80\x80", false, Utf8Error::invalidCodePoint},
    {"two faults: the first one counts", "\xC0\xAF" "b" "\xED\xA0\x80", false, Utf8Error::invalidUtf8},
    {"truncated two-byte sequence", "\xD0", true, Utf8Error::notEnoughRoom},
    {"truncated three-byte sequence (U+4E0x)", "\xE4\xB8", true, Utf8Error::notEnoughRoom},
    {"truncated three-byte sequence (U+20xx)", "\xE2\x82", true, Utf8Error::notEnoughRoom},
    {"truncated four-byte sequence", "\xF0\x9F\x98", true, Utf8Error::notEnoughRoom},
}};

}  // namespace trelvanic::test
