// A baseline detection engine that does everything the direct way: in every
// call it builds the name table and the lexicons as ordered maps of strings
// from the listed entries, decodes the whole text into code points, searches
// the text once per script token, and counts every hit under one mutex.
// Differential tests and benchmarks compare the product engine with it; it is
// never linked into the Python module.
//
// It states every rule of the call itself (reference_rules.h, and the checks
// in reference_engine.cpp with the texts of refusals.h): of the product it
// uses only the lexicon data and the calling thread's random generator, so a
// fault in one of the product's rules is not also in the reference.
#pragma once

#include <cstdint>
#include <string>

#include "engine/language_scores.h"

namespace trelvanic::reference {

// The same call as trelvanic::ostrevik: the same rows on the script path, the
// same law of the rows on the word path, the same printed lines and
// exceptions. Random draws come one at a time from the calling thread's
// generator (trelvanic::threadGenerator), each a uniform position: the 50
// script-test draws, then each word language's draws in code order.
languageScores ostrevik(const std::string& text, bool allLanguages, std::int32_t maxResults,
                        float sampleRatio);

}  // namespace trelvanic::reference
