// Each parallel step of a call alone, on the calling thread only and in
// pieces shared with helper threads, on texts from 8 KiB to 4 MiB:
//   validation/en|zh/PIECE/SIZE   decoding and counting the code points
//   tokens/zh/PIECE/SIZE          the token scan (script path)
//   words/en/PIECE/SIZE           the word tally (word path)
// PIECE 0 is the calling thread alone; otherwise the piece size in KiB.
// Where the pieces beat the calling thread alone, at each size, tells from
// which text size a step pays for helpers (bench/README.md).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/code_points.h"
#include "engine/script_tokens.h"
#include "engine/utf8_bytes.h"
#include "engine/word_tally.h"

#ifndef TRELVANIC_BENCH_DIR
#error "TRELVANIC_BENCH_DIR must name the directory of texts/"
#endif

namespace {

// The language's prose of bench/texts repeated to size bytes, cut at a
// character start.
std::string proseOf(const char* code, std::size_t size) {
  const std::string path = std::string(TRELVANIC_BENCH_DIR) + "/texts/" + code + ".txt";
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream prose;
  prose << in.rdbuf();
  std::string sentences = prose.str();
  for (char& c : sentences) {
    if (c == '\n') c = ' ';
  }
  std::string text;
  while (text.size() < size) text += sentences;
  text.resize(trelvanic::characterStart(text, size));
  return text;
}

std::size_t pieceBytes(const benchmark::State& state) {
  return state.range(0) == 0 ? std::numeric_limits<std::size_t>::max()
                             : static_cast<std::size_t>(state.range(0)) << 10;
}

template <class Step>
void run(benchmark::State& state, const char* code, const Step& step) {
  const std::string text = proseOf(code, static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(step(text, pieceBytes(state)));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"piece_kib", "bytes"})->UseRealTime()->Unit(benchmark::kMicrosecond);
  for (const std::int64_t piece : {0, 16, 32, 64}) {
    for (std::int64_t size = 8 << 10; size <= 4 << 20; size *= 2) benchmark->Args({piece, size});
  }
}

void validationEn(benchmark::State& state) { run(state, "en", trelvanic::countCodePoints); }
void validationZh(benchmark::State& state) { run(state, "chi_sim", trelvanic::countCodePoints); }
void tokensZh(benchmark::State& state) { run(state, "chi_sim", trelvanic::findTokens); }
void wordsEn(benchmark::State& state) { run(state, "en", trelvanic::tallyWords); }

BENCHMARK(validationEn)->Name("validation/en")->Apply(sizes);
BENCHMARK(validationZh)->Name("validation/zh")->Apply(sizes);
BENCHMARK(tokensZh)->Name("tokens/zh")->Apply(sizes);
BENCHMARK(wordsEn)->Name("words/en")->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
