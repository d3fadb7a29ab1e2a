// The test support that other tests judge the engine by: splitting at
// blanks, the check of well-formed rows, and the fenced text that the reader
// tests count on to fault.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fenced_text.h"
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

TEST(RowFault, FindsEachFaultOfTheRows) {
  constexpr std::int32_t kAll = -1;
  const languageScores script = {{"Chinese-simplified", 2.0}, {"Japanese", 1.0}};
  struct Case {
    const char* name;
    languageScores rows;
    bool allLanguages;
    std::int32_t maxResults;
    bool wellFormed;
  };
  const Case cases[] = {
      {"no rows", {}, false, 0, true},
      {"equal scores in code order", fullScores({"nb", "nl", "tr"}), false, kAll, true},
      {"script rows", script, true, 2, true},
      {"every word language", fullScores({"en"}), true, std::numeric_limits<std::int32_t>::min(), true},
      {"equal scores out of code order", fullScores({"nl", "nb"}), false, kAll, false},
      {"worse first", {{"English", 10.0}, {"German", 20.0}}, true, kAll, false},
      {"unknown name", {{"Klingon", 10.0}}, true, kAll, false},
      {"name twice", {{"English", 20.0}, {"English", 10.0}}, true, kAll, false},
      {"score 0", {{"English", 0.0}}, true, kAll, false},
      {"score above 100", {{"English", 100.5}}, true, kAll, false},
      {"score not a number", {{"English", std::numeric_limits<double>::quiet_NaN()}}, true, kAll, false},
      {"further language without allLanguages", fullScores({"ru"}), false, kAll, false},
      {"script rows without allLanguages", script, false, kAll, false},
      {"rows of both paths", {{"Japanese", 50.0}, {"English", 10.0}}, true, kAll, false},
      {"more rows than maxResults", fullScores({"nb", "nl", "tr"}), false, 2, false},
      {"a row at maxResults 0", fullScores({"en"}), false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rowFault(c.rows, c.allLanguages, c.maxResults).empty(), c.wellFormed)
        << rowFault(c.rows, c.allLanguages, c.maxResults);
  }
}

void readByte(const char* byte) { static_cast<void>(*static_cast<const volatile char*>(byte)); }

// The text's bytes are all there, and the byte after them faults: a reader
// test on a text with a readable byte past its end would miss every read one
// byte too far. Were the engine's helper threads running in this process, a
// forked child could wait forever on a lock one of them held: the child that
// dies starts afresh.
TEST(FencedTextDeathTest, ReadingPastTheTextFaults) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const std::string_view text : {std::string_view(), std::string_view("\xE4\xB8\x80 the cat")}) {
    SCOPED_TRACE(testing::Message() << text.size() << " bytes");
    const FencedText fenced(text);
    EXPECT_EQ(fenced.text(), text);
    const char* const end = fenced.text().data() + text.size();
    EXPECT_DEATH(readByte(end), "");
    EXPECT_DEATH(readByte(&fenced.runningOn()[text.size()]), "");
  }
}

}  // namespace
}  // namespace trelvanic::test
