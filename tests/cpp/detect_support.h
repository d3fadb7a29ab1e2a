// Small helpers shared by the detection tests: catalogue look-ups, texts and
// capturing what a call prints and throws.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/lexicons/lexicon_tables.h"
#include "engine/ostrevik.h"

namespace trelvanic::test {

inline std::size_t languageIndex(std::string_view code) {
  const auto& languages = lexicons::kLanguages;
  const auto found = std::find_if(languages.begin(), languages.end(),
                                  [&](const lexicons::Language& language) { return language.code == code; });
  if (found == languages.end()) throw std::invalid_argument("unknown language code " + std::string(code));
  return static_cast<std::size_t>(found - languages.begin());
}

inline std::string languageName(std::string_view code) {
  return std::string(lexicons::kLanguages[languageIndex(code)].name);
}

inline std::string repeated(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// times copies of word with one blank between neighbours (none at the ends).
inline std::string blankJoined(std::string_view word, int times) {
  std::string text(word);
  for (int i = 1; i < times; ++i) (text += ' ') += word;
  return text;
}

// U+20000: inside the script ranges, in no token list.
inline const std::string kScriptFiller = "\xF0\xA0\x80\x80";

// 50 filler characters, so the script test always picks the script path
// while the text holds no token.
inline std::string scriptPadding() { return repeated(kScriptFiller, 50); }

// Rows of the given codes, all at score 100, in the order given.
inline languageScores fullScores(const std::vector<std::string_view>& codes) {
  languageScores rows;
  for (const std::string_view code : codes) rows.emplace_back(languageName(code), 100.0);
  return rows;
}

inline std::vector<std::string> namesOf(const languageScores& rows) {
  std::vector<std::string> names;
  for (const languageScore& row : rows) names.push_back(row.first);
  return names;
}

// What a call did: the rows it returned, or the exception it threw, and what
// it printed to standard output meanwhile.
struct Outcome {
  languageScores rows;
  const std::type_info* thrown = nullptr;  // dynamic type of the exception
  std::string message;
  std::string printed;
};

inline Outcome capture(const std::function<languageScores()>& call) {
  Outcome outcome;
  ::testing::internal::CaptureStdout();
  try {
    outcome.rows = call();
  } catch (const std::exception& error) {
    outcome.thrown = &typeid(error);
    outcome.message = error.what();
  }
  outcome.printed = ::testing::internal::GetCapturedStdout();
  return outcome;
}

}  // namespace trelvanic::test
