// The detection call: guesses the natural language of a UTF-8 text.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/language_scores.h"

namespace trelvanic {

// Scores the languages of the text (read where it is, not copied) and
// returns the best of them, at most maxResults rows (a negative value sets no
// limit), each with a score above 0.
// allLanguages adds 27 further stop-word languages and the nine script-token
// languages to the 42 always considered. sampleRatio (0.0 to 1.0) is the
// share of the text's words each stop-word language draws, at least 50.
//
// Throws std::runtime_error for a sampleRatio outside 0.0 to 1.0 or a text
// of fewer than 50 characters (after printing one line to standard output),
// utf8::exception for a text that is not UTF-8, std::length_error for a text
// of more than 2,147,483,647 characters or words, std::out_of_range when the
// random device fails and std::bad_alloc when memory runs out.
languageScores ostrevik(std::string_view text, bool allLanguages, std::int32_t maxResults,
                        float sampleRatio);

}  // namespace trelvanic
