// Validating and counting the code points of a text in pieces: the outcome is
// the serial decoding's wherever the cuts fall, bad bytes or not.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>
#include <utf8.h>

#include "engine/code_points.h"
#include "tests/support/invalid_utf8.h"
#include "tests/support/reference_rules.h"

namespace trelvanic {
namespace {

constexpr std::size_t kSerial = std::numeric_limits<std::size_t>::max();

// Characters of one to four bytes: thirteen bytes, five code points, of
// which one (U+4E00) lies in the script ranges.
const std::string kMixed = "a\xD0\xB6\xE2\x82\xAC\xF0\x9F\x98\x80\xE4\xB8\x80";

// What counting did: the counts, or the exception with its message and the
// byte or code point it names.
struct Counted {
  std::size_t count = 0;
  std::size_t inScriptRanges = 0;
  std::string thrown;
  std::string message;
  std::uint32_t named = 0;

  bool operator==(const Counted& other) const {
    return count == other.count && inScriptRanges == other.inScriptRanges && thrown == other.thrown &&
           message == other.message && named == other.named;
  }
};

std::ostream& operator<<(std::ostream& out, const Counted& counted) {
  return out << counted.count << " " << counted.inScriptRanges << " " << counted.thrown << " " << counted.message
             << " " << counted.named;
}

// What count() returns, or the utfcpp exception it throws.
template <class Count>
Counted counted(const Count& count) {
  try {
    return count();
  } catch (const utf8::exception& error) {
    Counted failed;
    failed.thrown = typeid(error).name();
    failed.message = error.what();
    if (const auto* octet = dynamic_cast<const utf8::invalid_utf8*>(&error)) failed.named = octet->utf8_octet();
    if (const auto* point = dynamic_cast<const utf8::invalid_code_point*>(&error)) failed.named = point->code_point();
    return failed;
  }
}

Counted countIn(const std::string& text, std::size_t pieceBytes) {
  return counted([&] {
    const CodePointCounts counts = countCodePoints(text, pieceBytes);
    Counted result;
    result.count = counts.total;
    result.inScriptRanges = counts.inScriptRanges;
    return result;
  });
}

// What utfcpp's own decoding of the whole text does, with the code points in
// the script ranges as the reference engine tells them.
Counted decodedByUtfcpp(const std::string& text) {
  return counted([&] {
    std::vector<std::uint32_t> codePoints;
    utf8::utf8to32(text.begin(), text.end(), std::back_inserter(codePoints));
    Counted result;
    result.count = codePoints.size();
    for (const std::uint32_t codePoint : codePoints) {
      result.inScriptRanges += reference::inScriptRanges(codePoint);
    }
    return result;
  });
}

// Every sequence of one to four bytes drawn from the bytes where UTF-8's
// rules change (the third and fourth byte only continue a sequence or not),
// alone and before a character: the quick decoding gives utfcpp's code
// points, or its exception for the same byte.
TEST(CodePoints, DecodingMatchesUtfcppOnEveryBoundaryByte) {
  const unsigned char boundaries[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0,
                                      0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF7, 0xF8, 0xFF};
  const unsigned char continuing[] = {0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xFF};
  std::string sequence;
  const auto check = [&] {
    for (const std::string& text : {sequence, sequence + "\xE4\xB8\x80"}) {
      ASSERT_EQ(countIn(text, kSerial), decodedByUtfcpp(text)) << ::testing::PrintToString(text);
    }
  };
  for (const unsigned char a : boundaries) {
    sequence.assign(1, static_cast<char>(a));
    check();
    for (const unsigned char b : boundaries) {
      sequence.resize(2);
      sequence[1] = static_cast<char>(b);
      check();
      for (const unsigned char c : continuing) {
        sequence.resize(3);
        sequence[2] = static_cast<char>(c);
        check();
        for (const unsigned char d : continuing) {
          sequence.resize(4);
          sequence[3] = static_cast<char>(d);
          check();
        }
      }
    }
  }
}

TEST(CodePoints, SmallPiecesGiveTheSerialOutcomeWhereverTheBytesSit) {
  // Each insert (the invalid sequences of test::kInvalidUtf8, a whole
  // character, nothing) goes in at every byte offset of a text of mixed
  // characters, inside characters too, and the text is cut every 4 to 11
  // bytes: cuts fall before, inside and after every sequence.
  std::vector<std::string> inserts = {
      "",          // nothing: the mixed text alone
      "\xD0\xB6",  // a whole character
  };
  for (const test::InvalidUtf8& c : test::kInvalidUtf8) inserts.emplace_back(c.bytes);
  const std::string base = kMixed + kMixed + kMixed;
  for (const std::string& insert : inserts) {
    for (std::size_t at = 0; at <= base.size(); ++at) {
      const std::string text = base.substr(0, at) + insert + base.substr(at);
      const Counted serial = countIn(text, kSerial);
      EXPECT_EQ(serial, decodedByUtfcpp(text));
      for (std::size_t pieceBytes = 4; pieceBytes < 12; ++pieceBytes) {
        SCOPED_TRACE(testing::Message() << "insert " << ::testing::PrintToString(insert) << " at " << at
                                        << ", pieces of " << pieceBytes);
        EXPECT_EQ(countIn(text, pieceBytes), serial);
        // The pieces alone take a valid text, and the serial decoding only
        // one that is not.
        EXPECT_EQ(countValidPieces(text, pieceBytes).has_value(), serial.thrown.empty());
      }
    }
  }
}

TEST(CodePoints, LongValidTextsAreCountedExactly) {
  // Characters of every length straddle the cuts; a prefix of ASCII shifts
  // them across every byte of the thirteen-byte pattern.
  std::string mixed;
  for (int i = 0; i < 30'000; ++i) mixed += kMixed;
  for (std::size_t prefix = 0; prefix < 13; ++prefix) {
    const std::string text = std::string(prefix, 'a') + mixed;
    for (const std::size_t pieceBytes : {std::size_t{4}, std::size_t{1000}, std::size_t{1} << 17}) {
      SCOPED_TRACE(::testing::Message() << "prefix " << prefix << ", pieces of " << pieceBytes);
      const CodePointCounts counts = countCodePoints(text, pieceBytes);
      EXPECT_EQ(counts.total, prefix + 150'000);
      EXPECT_EQ(counts.inScriptRanges, 30'000u);
      EXPECT_TRUE(countValidPieces(text, pieceBytes)) << "a piece of a valid text failed";
    }
  }
}

}  // namespace
}  // namespace trelvanic
