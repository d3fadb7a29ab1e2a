// libFuzzer target for the detection call.
//
// The input is a small header that sets the options, then the text:
//   byte 0       flags: bit 0 allLanguages; bits 1-2 counting (1 serial,
//                2 parallel, otherwise automatic); bit 3 maxResults from the
//                table below; bit 4 sampleRatio from the table below; bit 5
//                raw bytes (below)
//   bytes 1-4    maxResults as raw bits, or byte 1 picks a table value
//   bytes 5-8    sampleRatio as raw float bits, or byte 5 picks a table value
//   bytes 9-12   seed of the calling thread's generator (so a crash replays)
//   bytes 13-    the text, any bytes
// A shorter input reads its missing header bytes as zero.
//
// Every outcome is checked against what the inputs call for: a refused ratio,
// invalid UTF-8 (the exception of the first bad sequence) and a short text
// throw their own exceptions with their own messages; an accepted call
// returns well-formed rows. The path is known when none or all of the
// characters lie in the script ranges, and otherwise read from the rows; the
// script path has no random step once taken, so its rows are compared with
// rows computed the plain way (a substring search for every token); on the
// word path each row's hits are checked against the words that the text
// holds and the sample count. The least length, the script ranges, the
// sample count and the row limit are the reference engine's
// (tests/support/reference_rules.h), the messages those of the tables in
// tests/support. The token scan and the word lookup are also compared with
// their plain versions on every input.
//
// With raw bytes, the text goes straight to the counting stages (the code
// points, the token scan and the word tally, whole and in pieces), as bytes
// that changed after the validation would: each stage must count or throw
// utfcpp's exceptions, and read nothing past the text, which ends where
// libFuzzer's own buffer of the input ends.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <new>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include <sched.h>
#include <utf8.h>

#include "engine/code_points.h"
#include "engine/detect.h"
#include "engine/lexicons/lexicon_tables.h"
#include "engine/script_tokens.h"
#include "engine/thread_generator.h"
#include "engine/word_table.h"
#include "engine/word_tally.h"
#include "tests/support/invalid_utf8.h"
#include "tests/support/reference_rules.h"
#include "tests/support/refusals.h"
#include "tests/support/test_support.h"

namespace {

using trelvanic::Counting;
using trelvanic::languageScores;
using trelvanic::lexicons::kLanguageCount;
using trelvanic::lexicons::kLanguages;
using trelvanic::lexicons::LexiconKind;
using trelvanic::reference::kMinTextLength;
using trelvanic::reference::rowLimit;
using trelvanic::test::describeRows;
using trelvanic::test::heldPositions;
using trelvanic::test::languageIndexNamed;
using trelvanic::test::languagesHolding;
using trelvanic::test::Utf8Error;
using Languages = trelvanic::test::LanguageBits;

constexpr std::size_t kHeaderSize = 13;

constexpr std::array<std::int32_t, 16> kMaxResultsValues = {
    std::numeric_limits<std::int32_t>::min(), -2, -1, 0, 1, 2, 3, 8, 9, 10, 41, 42, 43, 68, 69,
    std::numeric_limits<std::int32_t>::max()};

const std::array<float, 16> kSampleRatioValues = {
    std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(),
    -0.0f,
    0.0f,
    std::numeric_limits<float>::denorm_min(),
    -std::numeric_limits<float>::denorm_min(),
    std::numeric_limits<float>::min(),
    0.25f,
    0.7f,
    std::nextafter(1.0f, 0.0f),
    1.0f,
    std::nextafter(1.0f, 2.0f),
    std::numeric_limits<float>::max(),
    -1.0f,
    1e-7f,
};

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "ostrevik_fuzzer: %s %s\n", what, detail.c_str());
  std::abort();
}

void expect(bool condition, const char* what, const std::string& detail = {}) {
  if (!condition) fail(what, detail);
}

struct Input {
  bool rawBytes;
  bool allLanguages;
  Counting counting;
  std::int32_t maxResults;
  float sampleRatio;
  std::uint32_t seed;
  std::string text;
};

Input parse(const std::uint8_t* data, std::size_t size) {
  std::array<std::uint8_t, kHeaderSize> header{};
  if (size > 0) std::memcpy(header.data(), data, std::min(size, kHeaderSize));
  Input input;
  const std::uint8_t flags = header[0];
  input.rawBytes = (flags & 32u) != 0;
  input.allLanguages = (flags & 1u) != 0;
  const int counting = (flags >> 1) & 3;
  input.counting = counting == 1 ? Counting::serial : counting == 2 ? Counting::parallel : Counting::automatic;
  if (flags & 8u) {
    input.maxResults = kMaxResultsValues[header[1] % kMaxResultsValues.size()];
  } else {
    std::memcpy(&input.maxResults, &header[1], sizeof input.maxResults);
  }
  if (flags & 16u) {
    input.sampleRatio = kSampleRatioValues[header[5] % kSampleRatioValues.size()];
  } else {
    std::memcpy(&input.sampleRatio, &header[5], sizeof input.sampleRatio);
  }
  std::memcpy(&input.seed, &header[9], sizeof input.seed);
  if (size > kHeaderSize) input.text.assign(reinterpret_cast<const char*>(data) + kHeaderSize, size - kHeaderSize);
  return input;
}

// What decoding the text finds, the way the validating UTF-8 conversion
// reports it: the first sequence that fails decides.
struct Decoded {
  std::optional<Utf8Error> error;  // none for a valid text
  std::vector<std::uint32_t> codePoints;
};

Decoded decode(std::string_view text) {
  Decoded decoded;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  for (std::size_t i = 0; i < text.size();) {
    const std::uint8_t lead = byte(i);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0) {
      decoded.error = Utf8Error::invalidUtf8;
      return decoded;
    }
    std::uint32_t codePoint = length == 1 ? lead : length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
    for (std::size_t k = 1; k < length; ++k) {
      if (i + k >= text.size()) {
        decoded.error = Utf8Error::notEnoughRoom;
        return decoded;
      }
      if ((byte(i + k) & 0xC0) != 0x80) {
        decoded.error = Utf8Error::invalidUtf8;
        return decoded;
      }
      codePoint = (codePoint << 6) | (byte(i + k) & 0x3Fu);
    }
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
      decoded.error = Utf8Error::invalidCodePoint;
      return decoded;
    }
    const std::size_t shortest = codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
    if (shortest != length) {
      decoded.error = Utf8Error::invalidUtf8;
      return decoded;
    }
    decoded.codePoints.push_back(codePoint);
    i += length;
  }
  return decoded;
}

Languages asLanguages(const trelvanic::lexicons::LanguageSet& set) {
  Languages languages;
  for (std::size_t language = 0; language < kLanguageCount; ++language) languages[language] = set.contains(language);
  return languages;
}

// The script path's rows, computed the plain way.
languageScores expectedScriptRows(const trelvanic::TokenSet& found, std::int32_t maxResults) {
  std::vector<std::pair<std::size_t, double>> scored;
  for (std::size_t language = 0; language < kLanguageCount; ++language) {
    if (kLanguages[language].kind != LexiconKind::scriptTokens) continue;
    const double hits = trelvanic::test::listedHits(found, language);
    scored.emplace_back(language, 100.0 * hits / static_cast<double>(kLanguages[language].listed));
  }
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  languageScores rows;
  const std::size_t limit = rowLimit(maxResults, scored.size());
  for (const auto& [language, score] : scored) {
    if (rows.size() >= limit || !(score > 0.0)) break;
    rows.emplace_back(std::string(kLanguages[language].name), score);
  }
  return rows;
}

void checkWordRows(const Input& input, const std::vector<std::string>& pieces, const languageScores& rows) {
  const auto wordCount = static_cast<std::int32_t>(pieces.size());
  const std::int32_t sampleCount = trelvanic::reference::sampleCount(wordCount, input.sampleRatio);
  Languages anyWord;
  Languages everyWord;
  everyWord.set();
  for (const std::string& piece : pieces) {
    const Languages word = languagesHolding(piece);
    anyWord |= word;
    everyWord &= word;
  }
  for (const auto& [name, score] : rows) {
    const std::size_t language = languageIndexNamed(name);
    expect(anyWord[language], "a language scored that holds none of the text's words:", name);
    const double hits = std::round(score * sampleCount / 100.0);
    expect(hits >= 1.0 && hits <= sampleCount && 100.0 * hits / sampleCount == score,
           "a word score that is no whole number of draws:", describeRows(rows));
    if (everyWord[language]) expect(score == 100.0, "a language that holds every word scored below 100:", name);
  }
  // A language that holds every word scores exactly 100, the highest score:
  // it is missing from the rows only when they are cut at the limit, every
  // row scores 100 and the last row's code comes before its own.
  const std::size_t limit = rowLimit(input.maxResults, input.allLanguages ? 69 : 42);
  for (std::size_t language = 0; language < kLanguageCount; ++language) {
    if (!everyWord[language] || kLanguages[language].kind != LexiconKind::stopWords ||
        !(input.allLanguages || kLanguages[language].alwaysBuilt)) {
      continue;
    }
    const bool listed = std::any_of(rows.begin(), rows.end(), [&](const auto& row) {
      return row.first == kLanguages[language].name;
    });
    const bool cut = rows.size() == limit && (rows.empty() || (rows.back().second == 100.0 &&
                                                               languageIndexNamed(rows.back().first) < language));
    expect(listed || cut, "a language that holds every word is missing:", std::string(kLanguages[language].name));
  }
}

// Whether the script test chooses the script path: a single hit in the
// ranges among its 50 draws decides. The path is certain when none or all of
// the characters lie in the script ranges (as the reference engine states
// them); otherwise either may be taken.
enum class Path { word, script, either };

Path expectedPath(const Input& input, const Decoded& decoded) {
  if (!input.allLanguages) return Path::word;
  const auto inRanges = static_cast<std::size_t>(std::count_if(
      decoded.codePoints.begin(), decoded.codePoints.end(),
      [](std::uint32_t codePoint) { return trelvanic::reference::inScriptRanges(codePoint); }));
  if (inRanges == 0) return Path::word;
  return inRanges == decoded.codePoints.size() ? Path::script : Path::either;
}

void checkRows(const Input& input, const Decoded& decoded, const std::vector<std::string>& pieces,
               const trelvanic::TokenSet& tokens, const languageScores& rows) {
  const std::string fault = trelvanic::test::rowFault(rows, input.allLanguages, input.maxResults);
  expect(fault.empty(), "ill-formed rows:", fault);
  // Well formed: every row names a language, and all of one path.
  const std::size_t scriptRows = static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [](const auto& row) {
    return kLanguages[languageIndexNamed(row.first)].kind == LexiconKind::scriptTokens;
  }));
  const languageScores scriptExpected = expectedScriptRows(tokens, input.maxResults);
  const Path path = expectedPath(input, decoded);
  // Where either path may be taken, the rows tell which one was: only the
  // script path names script languages, and it returns no rows only when the
  // text holds none of their tokens.
  const bool scriptPath = path == Path::script ||
                          (path == Path::either && (scriptRows > 0 || (rows.empty() && scriptExpected.empty())));
  expect(scriptRows == (scriptPath ? rows.size() : 0), "rows of the other path:", describeRows(rows));
  if (scriptPath) {
    expect(rows == scriptExpected, "script rows differ from the plain count:",
           describeRows(rows) + "| " + describeRows(scriptExpected));
  } else {
    checkWordRows(input, pieces, rows);
  }
}

// The engine's word lookup and token scan against their plain versions.
void checkPieces(const Input& input, const std::vector<std::string>& pieces, bool validUtf8,
                 const trelvanic::TokenSet& tokens) {
  for (const std::string& piece : pieces) {
    expect(asLanguages(trelvanic::lexicons::kLanguageSets[trelvanic::languageSetOf(piece)]) == languagesHolding(piece),
           "word lookup differs from the lists for:", piece);
  }
  const std::array<std::int64_t, kLanguageCount> held = heldPositions(pieces);
  // A piece size from the seed: small pieces cut many words.
  for (const std::size_t pieceBytes : {std::size_t{1} + input.seed % 61, std::numeric_limits<std::size_t>::max()}) {
    const trelvanic::WordTally tally = trelvanic::tallyWords(input.text, pieceBytes);
    expect(tally.words == static_cast<std::int64_t>(pieces.size()), "the tally has another number of words than the text");
    expect(tally.held == held, "the tally's held positions differ from the lists'");
  }

  if (validUtf8) {
    // A chunk size from the seed: small pieces put many cuts inside tokens.
    const std::size_t chunkBytes = 1 + input.seed % 97;
    expect(trelvanic::findTokens(input.text, chunkBytes) == tokens, "token scan in pieces differs from the plain search");
    expect(trelvanic::findTokens(input.text, std::numeric_limits<std::size_t>::max()) == tokens,
           "token scan differs from the plain search");
  }
}

// The counting stages on bytes that need not be UTF-8.
void countRawBytes(std::string_view text, std::uint32_t seed) {
  for (const std::size_t pieceBytes : {std::size_t{1} + seed % 61, std::numeric_limits<std::size_t>::max()}) {
    try {
      trelvanic::countCodePoints(text, pieceBytes);
    } catch (const utf8::exception&) {
    }
    try {
      trelvanic::findTokens(text, pieceBytes);
    } catch (const utf8::exception&) {
    }
    trelvanic::tallyWords(text, pieceBytes);
  }
}

void expectError(bool expected, const std::exception& error, std::string_view message) {
  expect(expected, "unexpected exception:", typeid(error).name());
  expect(error.what() == message, "wrong message:", error.what());
}

// Narrows the CPUs this thread, and every thread it starts, may run on to the
// first two of those it may run on now.
void keepToTwoCpus() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  cpu_set_t kept;
  CPU_ZERO(&kept);
  for (int cpu = 0, count = 0; cpu < CPU_SETSIZE && count < 2; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &kept);
      ++count;
    }
  }
  sched_setaffinity(0, sizeof kept, &kept);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The refusals print a line each; keep the fuzzer's output readable.
  std::cout.setstate(std::ios_base::badbit);
  // Two CPUs keep the parallel counting concurrent (the engine starts a helper
  // thread for each further CPU it may run on) while several fuzzing processes
  // share the machine.
  keepToTwoCpus();
  languagesHolding("");  // builds the plain table before the first input
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Input input = parse(data, size);
  if (input.rawBytes) {
    const std::size_t textBytes = size > kHeaderSize ? size - kHeaderSize : 0;
    countRawBytes(std::string_view(reinterpret_cast<const char*>(data) + size - textBytes, textBytes), input.seed);
    return 0;
  }
  const double ratio = input.sampleRatio;
  const bool ratioRefused = !(ratio >= 0.0 && ratio <= 1.0);
  const Decoded decoded = decode(input.text);
  const bool valid = !decoded.error;
  const bool tooShort = valid && decoded.codePoints.size() < static_cast<std::size_t>(kMinTextLength);

  // The words of the text, at blanks.
  const std::vector<std::string> pieces = trelvanic::test::splitText(input.text, " ");
  const trelvanic::TokenSet tokens = valid ? trelvanic::test::tokensIn(input.text) : trelvanic::TokenSet{};
  checkPieces(input, pieces, valid, tokens);

  trelvanic::seedThreadGenerator(input.seed);
  try {
    const languageScores rows =
        trelvanic::detect(input.text, input.allLanguages, input.maxResults, input.sampleRatio, input.counting);
    expect(!ratioRefused && valid && !tooShort, "call accepted that should have been refused");
    checkRows(input, decoded, pieces, tokens, rows);
  } catch (const utf8::exception& error) {
    expectError(!ratioRefused && decoded.error && typeid(error) == trelvanic::test::thrownType(*decoded.error), error,
                decoded.error ? trelvanic::test::messageOf(*decoded.error) : "");
  } catch (const std::runtime_error& error) {
    if (ratioRefused) {
      expectError(typeid(error) == typeid(std::runtime_error), error, trelvanic::test::kRatioRefusal.message);
    } else {
      expectError(tooShort && typeid(error) == typeid(std::runtime_error), error,
                  trelvanic::test::kLengthRefusal.message);
    }
  } catch (const std::length_error&) {
    // More than 2^31 - 1 characters or words: never from an input this size.
    fail("length_error for a text of", std::to_string(input.text.size()) + " bytes");
  } catch (const std::out_of_range&) {
    // The random device failed: the machine's fault, not the input's.
  } catch (const std::bad_alloc&) {
  }
  return 0;
}
