/*
 * Draws the script test's hit count from its binomial law and turns that count into the choice
 * between the script path and the word path.
 */
#include "engine/path_choice.h"

#include "engine/binomial.h"
#include "engine/text_limits.h"

namespace trelvanic {

std::int32_t drawScriptHits(const CodePointCounts& counts, std::mt19937& generator) {
  const double p = static_cast<double>(counts.inScriptRanges) / static_cast<double>(counts.total);
  return BinomialDistribution(kMinTextLength, p)(generator);
}

bool choosesScriptPath(std::int32_t scriptHits) {
  constexpr double scriptThreshold = 0.75;
  // One hit of 50 gives 1 * 100 / 50 = 2 percent, above 0.75; no hit gives 0.
  const std::int32_t scriptPercent = scriptHits * 100 / kMinTextLength;
  return static_cast<double>(scriptPercent) > scriptThreshold;
}

}  // namespace trelvanic
