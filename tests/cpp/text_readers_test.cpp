// Every reader of the text stays inside it, whatever bytes it holds. The
// bytes can change after the validation (a bytearray written by another
// thread during the call), so no reader may take its bounds from that check:
// here each one is handed bytes that are not UTF-8, as if they had changed
// past the validation, in a text whose last byte is the last readable one.
// A reader may throw utfcpp's exceptions; a read past the end faults, after
// printing the case it faulted in.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <utf8.h>

#include "engine/code_points.h"
#include "engine/script_tokens.h"
#include "engine/utf8_bytes.h"
#include "engine/word_tally.h"
#include "tests/support/fenced_text.h"
#include "tests/support/invalid_utf8.h"
#include "tests/support/test_support.h"

namespace trelvanic {
namespace {

constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();

// Every chunk and piece size below divides it, so a cut falls there.
constexpr std::size_t kCut = 128;

// Bytes that are not UTF-8 besides the shared table's: leads cut off at once,
// continuation bytes, and the bytes that never occur in UTF-8.
constexpr std::string_view kMoreBadBytes[] = {
    "\xC3", "\xE4", "\xF0", "\xF0\x9F", "\x80\x80\x80", "\xBF\xBF\xBF\xBF\xBF",
    "\xF8", "\xF9", "\xFA", "\xFB", "\xFC", "\xFD", "\xFE", "\xF0\xF0\xF0\xF0",
};

// bytes of valid text: CJK ideographs (which the token automaton follows),
// then ASCII to make up the size.
std::string valid(std::size_t bytes) {
  return test::repeated("\xE4\xB8\x80", static_cast<int>(bytes / 3)) + std::string(bytes % 3, 'a');
}

// Where the bad bytes stand: ending the text, ending the stretch before a
// cut, or starting the one after it.
std::string atTheEnd(std::string_view bad) { return valid(kCut - bad.size()) + std::string(bad); }
std::string beforeACut(std::string_view bad) { return atTheEnd(bad) + valid(kCut); }
std::string afterACut(std::string_view bad) { return valid(kCut) + std::string(bad) + valid(kCut - bad.size()); }

const struct Place {
  const char* name;
  std::string (*text)(std::string_view bad);
} kPlaces[] = {{"at the end", atTheEnd}, {"before a cut at 128", beforeACut}, {"after a cut at 128", afterACut}};

std::string hex(std::string_view bytes) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char byte : bytes) {
    if (!out.empty()) out += ' ';
    out += {kDigits[byte >> 4], kDigits[byte & 0xF]};
  }
  return out;
}

// A read past the fence kills the process before GoogleTest can name the
// case, so while one of these lives a fault first prints the case last
// named, then faults again under the handler it found. The name is kept in
// a fixed buffer: the fault may come on a helper thread, in a signal
// handler.
class FaultsNameTheCase {
 public:
  FaultsNameTheCase() {
    struct sigaction naming = {};
    naming.sa_handler = printTheCase;
    sigemptyset(&naming.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &naming, &previous_[i]);
  }
  FaultsNameTheCase(const FaultsNameTheCase&) = delete;
  FaultsNameTheCase& operator=(const FaultsNameTheCase&) = delete;
  ~FaultsNameTheCase() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
  }

  void name(std::string_view theCase) {
    const std::string line = "Faulted reading: " + std::string(theCase) + "\n";
    lineLength_ = std::min(line.size(), sizeof line_);
    std::memcpy(line_, line.data(), lineLength_);
  }

 private:
  static constexpr int kSignals[] = {SIGSEGV, SIGBUS};

  static void printTheCase(int signal) {
    static_cast<void>(write(STDERR_FILENO, line_, lineLength_));
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      if (kSignals[i] == signal) sigaction(signal, &previous_[i], nullptr);
    }
  }

  static inline struct sigaction previous_[std::size(kSignals)] = {};
  static inline char line_[256] = {};
  static inline std::size_t lineLength_ = 0;
};

struct Reader {
  const char* name;
  void (*read)(std::string_view text);
};

const Reader kReaders[] = {
    {"TokenScan", [](std::string_view text) { findTokens(text, kWhole); }},
    {"TokenScanInChunksOf64", [](std::string_view text) { findTokens(text, 64); }},
    {"TokenScanInChunksOf1", [](std::string_view text) { findTokens(text, 1); }},
    {"CodePoints", [](std::string_view text) { countCodePoints(text, kWhole); }},
    {"CodePointsInPiecesOf16", [](std::string_view text) { countCodePoints(text, 16); }},
    {"WordTally", [](std::string_view text) { tallyWords(text, kWhole); }},
    {"WordTallyInPiecesOf1", [](std::string_view text) { tallyWords(text, 1); }},
    {"CharacterStarts",
     [](std::string_view text) {
       for (std::size_t offset = 0; offset <= text.size(); ++offset) {
         EXPECT_LE(characterStart(text, offset), offset);
       }
     }},
};

class TextReaders : public testing::TestWithParam<Reader> {};

TEST_P(TextReaders, StayInsideTextsThatAreNotUtf8) {
  std::vector<std::string_view> badBytes(std::begin(kMoreBadBytes), std::end(kMoreBadBytes));
  for (const test::InvalidUtf8& invalid : test::kInvalidUtf8) badBytes.push_back(invalid.bytes);
  FaultsNameTheCase faults;
  for (const std::string_view bad : badBytes) {
    for (const Place& place : kPlaces) {
      const std::string theCase = std::string(GetParam().name) + ", bytes " + hex(bad) + " " + place.name;
      SCOPED_TRACE(theCase);
      faults.name(theCase);
      const test::FencedText fenced(place.text(bad));
      try {
        GetParam().read(fenced.text());
      } catch (const utf8::exception&) {
      }
    }
  }
}

// A piece of the word tally reads up to its end, and past it only the rest of
// the last word that starts in it: here the text goes on behind the fence.
// Were a piece to look past its end for its first word, every piece of a
// long stretch without blanks would read on to the stretch's end, and the
// tally's work would grow with the square of the text's length.
TEST(WordTallyPiece, ReadsNothingPastItsEndButTheRestOfOneWord) {
  const struct {
    const char* name;
    std::string readable;  // the text up to the fence
    std::size_t from;
    std::size_t to;
    std::int64_t words;
  } cases[] = {
      {"no blank", std::string(64, 'x'), 16, 64, 0},
      {"a blank at the end", std::string(63, 'x') + " ", 16, 64, 0},
      {"the last word runs past the end", std::string(20, 'x') + " " + std::string(60, 'y') + " ", 16, 64, 1},
      {"from the text's start", "the cat ", 0, 8, 2},
  };
  FaultsNameTheCase faults;
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    faults.name(std::string("WordTallyPiece, ") + test.name);
    const test::FencedText fenced(test.readable);
    EXPECT_EQ(tallyWordsStartingIn(fenced.runningOn(), test.from, test.to).words, test.words);
  }
}

// An empty range starts no word and reads nothing, even at the offset past
// the text's end.
TEST(WordTallyPiece, AnEmptyRangeReadsNothing) {
  const test::FencedText fenced("the cat ");
  const std::size_t size = fenced.text().size();
  FaultsNameTheCase faults;
  for (const std::size_t from : {std::size_t{0}, std::size_t{5}, size, size + 1}) {
    SCOPED_TRACE(from);
    faults.name("WordTallyPiece, an empty range at " + std::to_string(from));
    EXPECT_EQ(tallyWordsStartingIn(fenced.text(), from, from).words, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryReader, TextReaders, testing::ValuesIn(kReaders),
                         [](const testing::TestParamInfo<Reader>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trelvanic
