// The rows that the detection call returns.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace trelvanic {

// One result row: a language's English name and its score in percent.
using languageScore = std::pair<std::string, double>;
// Result rows, best first.
using languageScores = std::vector<languageScore>;

}  // namespace trelvanic
