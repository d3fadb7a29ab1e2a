#include "engine/script_test.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include <utf8.h>

#include "engine/random_int.h"
#include "engine/text_limits.h"
#include "engine/utf8_bytes.h"

namespace trelvanic {
namespace {

// How many of the eight bytes at bytes start a character.
std::int32_t characterStartsIn8(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  // A continuation byte is 10xxxxxx: its top bit set, the bit below it clear.
  // One bit at the bottom of each continuation byte, then their sum in the
  // top byte.
  const std::uint64_t continuations = (word & ~(word << 1) & 0x8080808080808080u) >> 7;
  return 8 - static_cast<std::int32_t>((continuations * 0x0101010101010101u) >> 56);
}

// The offset of the character count characters after the one at offset, in
// valid UTF-8 text that has that many more. Characters are counted by their
// first bytes, eight bytes at a time where the target lies beyond them.
std::size_t skipCharacters(std::string_view text, std::size_t offset, std::int32_t count) {
  if (count == 0) return offset;
  std::size_t next = offset + 1;  // the target is the count-th character start from here
  for (; next + 8 <= text.size(); next += 8) {
    const std::int32_t starts = characterStartsIn8(text.data() + next);
    if (starts >= count) break;
    count -= starts;
  }
  for (;; ++next) {
    if (startsCharacter(text[next]) && --count == 0) return next;
  }
}

}  // namespace

std::int32_t countScriptHits(std::string_view text, std::int32_t codePointCount) {
  std::array<std::int32_t, kMinTextLength> positions;
  for (std::int32_t& position : positions) position = randomInt(0, codePointCount - 1);
  std::sort(positions.begin(), positions.end());

  // One walk over the text reaches the drawn positions in order; only the
  // characters there are decoded.
  std::size_t offset = 0;
  std::int32_t index = 0;
  std::int32_t scriptHits = 0;
  for (const std::int32_t position : positions) {
    offset = skipCharacters(text, offset, position - index);
    index = position;
    const char* character = text.data() + offset;
    scriptHits += inScriptRanges(static_cast<std::int32_t>(utf8::unchecked::next(character)));
  }
  return scriptHits;
}

bool choosesScriptPath(std::int32_t scriptHits) {
  constexpr double scriptThreshold = 0.75;
  const std::int32_t scriptPercent = scriptHits * 100 / kMinTextLength;
  return static_cast<double>(scriptPercent) > scriptThreshold;
}

}  // namespace trelvanic
