/*
 * Runs detection under automatic counting: helper threads take work only where the text's size
 * makes it pay.
 */
#include "engine/ostrevik.h"

#include "engine/detect.h"

namespace trelvanic {

languageScores ostrevik(std::string_view text, bool allLanguages, std::int32_t maxResults,
                        float sampleRatio) {
  return detect(text, allLanguages, maxResults, sampleRatio, Counting::automatic);
}

}  // namespace trelvanic
