// The detection call as a whole: argument checks and their messages, text
// decoding, the length limit, the row limit and the order of the rows.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "engine/detect.h"
#include "engine/ostrevik.h"
#include "engine/text_limits.h"
#include "tests/support/invalid_utf8.h"
#include "tests/support/refusals.h"
#include "tests/support/test_support.h"

namespace trelvanic {
namespace {

using test::blankJoined;
using test::capture;
using test::fullScores;
using test::InvalidUtf8;
using test::kInvalidUtf8;
using test::kLengthRefusal;
using test::kRatioRefusal;
using test::namesOf;
using test::Outcome;
using test::Refusal;
using test::repeated;

// Every word is a stop word of nb, nl and tr only, so the word path scores
// exactly these three 100 whatever the draws.
const std::string kHeleText = blankJoined("hele", 12);

void expectThrown(const Outcome& outcome, const std::type_info& type, std::string_view message) {
  ASSERT_NE(outcome.thrown, nullptr) << "nothing thrown";
  EXPECT_EQ(outcome.thrownName(), type.name());
  EXPECT_EQ(outcome.message, message);
}

void expectRefused(const Outcome& outcome, const Refusal& refusal) {
  expectThrown(outcome, typeid(std::runtime_error), refusal.message);
  EXPECT_EQ(outcome.printed, refusal.printed);
}

void expectDecodingError(const Outcome& outcome, const InvalidUtf8& c) {
  expectThrown(outcome, test::thrownType(c.error), test::messageOf(c.error));
  EXPECT_EQ(outcome.printed, "");
}

// A text of valid ASCII around the case's bytes, ending with them if they are
// cut short.
std::string around(const InvalidUtf8& c, std::size_t before, std::size_t after) {
  return std::string(before, 'a') + std::string(c.bytes) + (c.truncated ? "" : std::string(after, 'b'));
}

TEST(ArgumentChecks, RatioFromZeroToOneIsAccepted) {
  for (const float ratio : {0.0f, -0.0f, 1.0f, 0.25f, std::nextafter(0.0f, 1.0f)}) {
    SCOPED_TRACE(ratio);
    const Outcome outcome = capture([&] { return ostrevik(kHeleText, true, -1, ratio); });
    EXPECT_EQ(outcome.thrown, nullptr) << outcome.message;
    EXPECT_EQ(outcome.printed, "");
    EXPECT_EQ(outcome.rows, fullScores({"nb", "nl", "tr"}));
  }
}

TEST(ArgumentChecks, RatioOutsideZeroToOneIsRefused) {
  const float refused[] = {std::nextafter(1.0f, 2.0f),
                           -std::numeric_limits<float>::denorm_min(),
                           -1.0f,
                           std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
  for (const float ratio : refused) {
    SCOPED_TRACE(ratio);
    expectRefused(capture([&] { return ostrevik(kHeleText, true, 3, ratio); }), kRatioRefusal);
  }
}

TEST(ArgumentChecks, ChecksRunInOrderRatioDecodingLength) {
  const float refusedRatios[] = {2.0f, std::numeric_limits<float>::quiet_NaN(), -1.0f};
  expectRefused(capture([&] { return ostrevik("short", true, 3, 2.0f); }), kRatioRefusal);
  for (const InvalidUtf8& c : kInvalidUtf8) {
    SCOPED_TRACE(c.name);
    // The ratio before the decoding, in a long text or a short one.
    for (const std::string& text : {around(c, 60, 60), std::string(c.bytes), around(c, 2, 0)}) {
      for (const float ratio : refusedRatios) {
        expectRefused(capture([&] { return ostrevik(text, true, 3, ratio); }), kRatioRefusal);
      }
    }
    // The decoding before the length.
    expectDecodingError(capture([&] { return ostrevik(around(c, 2, 0), true, 3, 0.25f); }), c);
  }
}

TEST(Decoding, InvalidUtf8IsReportedByUtfcppsExceptions) {
  for (const InvalidUtf8& c : kInvalidUtf8) {
    SCOPED_TRACE(c.name);
    for (const bool allLanguages : {false, true}) {
      expectDecodingError(capture([&] { return ostrevik(around(c, 60, 60), allLanguages, 3, 0.25f); }), c);
    }
  }
}

TEST(Decoding, LongTextsReportTheSameErrorsAtAndAroundTheirPieceBoundaries) {
  // Texts of 512 KiB and more are validated in pieces of 16 KiB, shared
  // with helper threads. Here the bad bytes begin from four bytes before to
  // four bytes after the cut at 1 MiB, after ASCII, and the rest of the text
  // has characters of one to four bytes across the later cuts.
  constexpr std::size_t kCut = std::size_t{1} << 20;
  const std::string mixed = repeated("a\xD0\xB6\xE2\x82\xAC\xF0\x9F\x98\x80", 30'000);
  for (const InvalidUtf8& c : kInvalidUtf8) {
    SCOPED_TRACE(c.name);
    for (std::size_t start = kCut - 4; start <= kCut + 4; ++start) {
      SCOPED_TRACE(start);
      const std::string text = std::string(start, 'a') + std::string(c.bytes) + (c.truncated ? "" : mixed);
      expectDecodingError(capture([&] { return ostrevik(text, true, 3, 0.25f); }), c);
    }
  }
}

TEST(TextLength, FiftyCodePointsAreNeededWhateverTheirBytes) {
  for (const std::string_view character : test::kCharactersOfEachLength) {
    SCOPED_TRACE(character);
    for (const bool allLanguages : {false, true}) {
      expectRefused(capture([&] { return ostrevik(repeated(character, 49), allLanguages, 3, 0.25f); }),
                    kLengthRefusal);

      const Outcome accepted = capture([&] { return ostrevik(repeated(character, 50), allLanguages, 3, 0.25f); });
      EXPECT_EQ(accepted.thrown, nullptr) << accepted.message;
      EXPECT_EQ(accepted.printed, "");
      EXPECT_EQ(accepted.rows, languageScores{});  // one word, in no list; no token
    }
  }
}

TEST(TextLength, CountsAboveInt32AreRefused) {
  constexpr std::size_t kMax = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(checkedCount(0, "words"), 0);
  EXPECT_EQ(checkedCount(kMax, "words"), std::numeric_limits<std::int32_t>::max());
  for (const std::size_t count : {kMax + 1, std::size_t{1} << 32, std::numeric_limits<std::size_t>::max()}) {
    SCOPED_TRACE(count);
    try {
      checkedCount(count, "characters");
      ADD_FAILURE() << "no exception";
    } catch (const std::length_error& error) {
      EXPECT_EQ(std::string(error.what()), test::countLimitMessage("characters"));
    }
  }
}

TEST(Rows, MaxResultsLimitsTheRowsOfEqualScoresInCodeOrder) {
  // "a" is a stop word of 21 always-built languages and of no further one.
  const languageScores all = fullScores({"ca", "cs", "de", "en", "es", "fr", "ga", "gd", "hr", "hu", "it",
                                         "lb", "lij", "lt", "pl", "pt", "ro", "sk", "sl", "sq", "yo"});
  const std::string text = blankJoined("a", 30);
  struct Case {
    std::int32_t maxResults;
    std::size_t rows;
  };
  const Case cases[] = {{0, 0},
                        {1, 1},
                        {5, 5},
                        {21, 21},
                        {22, 21},
                        {42, 21},
                        {43, 21},
                        {69, 21},
                        {70, 21},
                        {std::numeric_limits<std::int32_t>::max(), 21},
                        {-1, 21},
                        {std::numeric_limits<std::int32_t>::min(), 21}};
  for (const bool allLanguages : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "allLanguages " << allLanguages << ", maxResults " << c.maxResults);
      EXPECT_EQ(ostrevik(text, allLanguages, c.maxResults, 0.25f),
                languageScores(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(c.rows)));
    }
  }
}

TEST(Rows, ScriptPathHasAtMostNineRows) {
  // Holds tokens of all nine script-token languages.
  const std::string text = test::scriptPadding() + "一下이វាདུ་ค่อยໄປပါ";
  const languageScores all = ostrevik(text, true, -1, 0.25f);
  ASSERT_EQ(all.size(), 9u);
  for (const std::int32_t maxResults : {9, 10, 42, 69, std::numeric_limits<std::int32_t>::max(),
                                        std::numeric_limits<std::int32_t>::min()}) {
    EXPECT_EQ(ostrevik(text, true, maxResults, 0.25f), all) << maxResults;
  }
  for (const std::int32_t maxResults : {0, 1, 8}) {
    EXPECT_EQ(ostrevik(text, true, maxResults, 0.25f),
              languageScores(all.begin(), all.begin() + maxResults))
        << maxResults;
  }
}

TEST(Rows, EqualScoresFollowCodeOrderNotNameOrder) {
  // Norwegian (nb) before Dutch (nl) before Turkish (tr), though "Dutch"
  // sorts first by name; the cut falls inside the group.
  EXPECT_EQ(ostrevik(kHeleText, false, 3, 0.25f), fullScores({"nb", "nl", "tr"}));
  EXPECT_EQ(ostrevik(kHeleText, false, 2, 0.25f), fullScores({"nb", "nl"}));
  EXPECT_EQ(ostrevik(kHeleText, true, 1, 0.25f), fullScores({"nb"}));
}

TEST(Rows, WithoutAllLanguagesOnlyTheAlwaysBuiltLanguagesAppear) {
  // Half of the words are ideographs, half the nb/nl/tr stop word "hele":
  // with all languages the script test cannot miss the ideographs (chance
  // (6/14)^50), without them each of the three languages hits on some of
  // its 50 draws (each misses all with chance 2^-50).
  const std::string text = blankJoined("一一一一一一一一 hele", 8);
  const std::vector<std::string> wordRows = namesOf(ostrevik(text, false, -1, 0.25f));
  EXPECT_EQ(std::set<std::string>(wordRows.begin(), wordRows.end()),
            (std::set<std::string>{"Norwegian", "Dutch", "Turkish"}));

  const std::vector<std::string> scriptRows = namesOf(ostrevik(text, true, -1, 0.25f));
  EXPECT_EQ(std::set<std::string>(scriptRows.begin(), scriptRows.end()),
            (std::set<std::string>{"Chinese-simplified", "Chinese-traditional", "Japanese"}));

  // Text of script characters only: no row at all without all languages.
  const std::string cjk = repeated("一下", 30);
  EXPECT_EQ(ostrevik(cjk, false, -1, 0.25f), languageScores{});
  // "на" is a stop word of seven further languages only.
  EXPECT_EQ(ostrevik(blankJoined("на", 30), false, -1, 0.25f), languageScores{});
}

}  // namespace
}  // namespace trelvanic
