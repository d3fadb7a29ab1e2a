#include "engine/script_test.h"

#include <algorithm>

#include <utf8.h>

#include "engine/random_int.h"
#include "engine/text_limits.h"

namespace trelvanic {

std::int32_t countScriptHits(std::string_view text, std::int32_t codePointCount) {
  std::array<std::int32_t, kMinTextLength> positions;
  for (std::int32_t& position : positions) position = randomInt(0, codePointCount - 1);
  std::sort(positions.begin(), positions.end());

  // One walk over the text visits the drawn positions in order.
  const char* next = text.data();
  std::int32_t index = 0;
  std::int32_t codePoint = static_cast<std::int32_t>(utf8::unchecked::next(next));
  std::int32_t scriptHits = 0;
  for (const std::int32_t position : positions) {
    for (; index < position; ++index) codePoint = static_cast<std::int32_t>(utf8::unchecked::next(next));
    scriptHits += inScriptRanges(codePoint);
  }
  return scriptHits;
}

bool choosesScriptPath(std::int32_t scriptHits) {
  constexpr double scriptThreshold = 0.75;
  const std::int32_t scriptPercent = scriptHits * 100 / kMinTextLength;
  return static_cast<double>(scriptPercent) > scriptThreshold;
}

}  // namespace trelvanic
