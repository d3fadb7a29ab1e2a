// The choice between the script path and the word path.
#pragma once

#include <cstdint>
#include <random>

#include "engine/code_points.h"

namespace trelvanic {

// The script test: how many of kMinTextLength characters, drawn at random
// positions with replacement, lie in scriptRanges. Only that count is
// observable, and its law is Binomial(kMinTextLength, s / n) for a text of n
// characters of which s lie in the ranges, so it is drawn from that law
// directly: no draw at all when none or all of them do.
std::int32_t drawScriptHits(const CodePointCounts& counts, std::mt19937& generator);

// The path choice: the share of hits in whole percent, compared with 0.75 as
// the system always has, so that a single hit chooses the script path.
bool choosesScriptPath(std::int32_t scriptHits);

}  // namespace trelvanic
