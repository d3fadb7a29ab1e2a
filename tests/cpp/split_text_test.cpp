// Splitting text into pieces at a one-byte delimiter (test_support.h).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace trelvanic::test {
namespace {

using Pieces = std::vector<std::string>;

TEST(SplitText, EveryDelimiterByteEndsAPiece) {
  struct Case {
    std::string text;
    std::string delimiter;
    Pieces pieces;
  };
  const Case cases[] = {
      {"ab cd ef", " ", {"ab", "cd", "ef"}},
      {"ab  cd", " ", {"ab", "", "cd"}},
      {" ab", " ", {"", "ab"}},
      {"ab ", " ", {"ab", ""}},
      {"abcdef", " ", {"abcdef"}},
      {"", " ", {""}},
      {" ", " ", {"", ""}},
      {"   ", " ", {"", "", "", ""}},
      // Only the delimiter's first byte counts.
      {"abxcdyxyef", "xy", {"ab", "cdy", "yef"}},
      {"yy", "xy", {"yy"}},
      // Tab, line feed, carriage return and no-break space stay inside words.
      {"ab\tcd ef", " ", {"ab\tcd", "ef"}},
      {"ab\ncd\r\nef gh", " ", {"ab\ncd\r\nef", "gh"}},
      {"ab\xC2\xA0" "cd ef", " ", {"ab\xC2\xA0" "cd", "ef"}},
      // Bytes, not characters: NUL and multi-byte characters are kept whole.
      {std::string("a\0b c", 5), " ", {std::string("a\0b", 3), "c"}},
      {"\xE4\xB8\x80 \xE4\xB8\x8B", " ", {"\xE4\xB8\x80", "\xE4\xB8\x8B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.text << "' at '" << c.delimiter << "'");
    EXPECT_EQ(splitText(c.text, c.delimiter), c.pieces);
  }
}

}  // namespace
}  // namespace trelvanic::test
