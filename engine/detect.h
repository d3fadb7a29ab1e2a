// The detection call with its counting policy exposed, for tests and benchmarks.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/language_scores.h"

namespace trelvanic {

enum class Counting {
  automatic,  // on helper threads where the work pays for it
  serial,     // on the calling thread alone
  parallel,   // always on helper threads, in pieces as small as practical
};

languageScores detect(std::string_view text, bool allLanguages, std::int32_t maxResults,
                      float sampleRatio, Counting counting);

}  // namespace trelvanic
