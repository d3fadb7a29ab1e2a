// The parallel counting under load: many calls on helper threads, also from
// several threads at once. Run under ThreadSanitizer by scripts/sanitize.sh.
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/detect.h"
#include "tests/support/test_support.h"

namespace trelvanic {
namespace {

using test::blankJoined;
using test::repeated;

// Only characters of the script ranges: with all languages the script path is
// certain, and it has no random step. Long enough to be scanned in many pieces.
const std::string kScriptText =
    repeated("的一是不了人在有我他这个们中来上大为和国地以说时要就出也得里后自会年生"
             "ภาษาไทยเป็นภาษาที่มีระดับเสียง한국어는대한민국의공용어이다ひらがなとカタカナ",
             20);

// Every word is "a": each language holding it scores 100 on every call.
const std::string kSharedWordText = blankJoined("a", 400);

const std::string kEnglishText = blankJoined(
    "the quick brown fox jumps over the lazy dog and then it runs away from the farmer who is there", 10);

struct Call {
  const std::string* text;
  bool allLanguages;
  std::int32_t maxResults;
};

const Call kCalls[] = {
    {&kScriptText, true, -1},      {&kScriptText, true, 4},        {&kSharedWordText, true, -1},
    {&kSharedWordText, false, 5},  {&kEnglishText, true, -1},      {&kEnglishText, false, 3},
};

languageScores run(const Call& call, Counting counting) {
  return detect(*call.text, call.allLanguages, call.maxResults, 0.25f, counting);
}

void expectWellFormed(const languageScores& rows, const Call& call) {
  EXPECT_EQ(test::rowFault(rows, call.allLanguages, call.maxResults), "");
}

// The texts whose rows do not depend on the draws, against a serial call.
bool deterministic(const Call& call) { return call.text != &kEnglishText; }

std::vector<languageScores> serialRows() {
  std::vector<languageScores> rows;
  for (const Call& call : kCalls) rows.push_back(run(call, Counting::serial));
  return rows;
}

TEST(Concurrency, DeterministicRowsAreTheSerialOnes) {
  const std::vector<languageScores> serial = serialRows();
  ASSERT_FALSE(serial[0].empty());
  ASSERT_FALSE(serial[2].empty());
  EXPECT_EQ(serial[2].front().second, 100.0);
  for (std::size_t i = 0; i < std::size(kCalls); ++i) {
    SCOPED_TRACE(i);
    expectWellFormed(serial[i], kCalls[i]);
    for (const Counting counting : {Counting::automatic, Counting::parallel}) {
      const languageScores rows = run(kCalls[i], counting);
      expectWellFormed(rows, kCalls[i]);
      if (deterministic(kCalls[i])) {
        EXPECT_EQ(rows, serial[i]) << "counting " << static_cast<int>(counting);
      }
    }
  }
}

TEST(Concurrency, ManyParallelCallsFromSeveralThreads) {
  const std::vector<languageScores> expected = serialRows();
  constexpr int kThreads = 8;
  constexpr int kRounds = 10;
  // Each thread records its results; the checks run on the main thread.
  std::vector<std::vector<languageScores>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &results] {
      for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < std::size(kCalls); ++i) {
          // Threads start at different calls, so both paths run at once.
          const Call& call = kCalls[(i + static_cast<std::size_t>(t)) % std::size(kCalls)];
          results[t].push_back(run(call, Counting::parallel));
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(results[t].size(), kRounds * std::size(kCalls));
    for (std::size_t n = 0; n < results[t].size(); ++n) {
      const std::size_t i = (n % std::size(kCalls) + static_cast<std::size_t>(t)) % std::size(kCalls);
      SCOPED_TRACE("thread " + std::to_string(t) + ", call " + std::to_string(i));
      expectWellFormed(results[t][n], kCalls[i]);
      if (deterministic(kCalls[i])) {
        EXPECT_EQ(results[t][n], expected[i]);
      }
    }
  }
}

}  // namespace
}  // namespace trelvanic
