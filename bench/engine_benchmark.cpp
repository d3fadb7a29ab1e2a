// The product engine against the reference engine, side by side on the same
// generated texts:
//   word/all=0|1/SIZE/ENGINE    Latin-script prose on the word path
//   script/zh|ja|th/SIZE/ENGINE Chinese, Japanese or Thai on the script path
// ENGINE is product (ostrevik), product_serial (detect, Counting::serial) or
// reference. bench/ratios.py turns the JSON output into a table of ratios.
//
// Extra modes, each handled before Google Benchmark sees the arguments:
//   --peak_memory=CASE  one product call on the case's text in this process;
//                       prints its peak memory beyond the text as JSON
//   --dump_text=CASE    writes the case's text to standard output
//   --list_cases        prints every case name
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <utf8.h>

#include "engine/detect.h"
#include "engine/utf8_bytes.h"
#include "tests/support/lexicon_listing.h"
#include "tests/support/reference_engine.h"
#include "tests/support/test_support.h"

#ifndef TRELVANIC_BENCH_DIR
#error "TRELVANIC_BENCH_DIR must name the directory of prose_words.txt"
#endif

namespace {

using trelvanic::Counting;

// SplitMix64: a tiny generator whose sequence bench/python_calls.py repeats.
class SplitMix64 {
 public:
  // The seed alone fixes the whole sequence, so the same seed gives the same text in every run and
  // in any program that repeats the steps.
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    // Each call advances the state by a fixed odd increment and scrambles the sum with two
    // xor-shift-multiply rounds and a final xor-shift.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }

  // The remainder of one 64-bit output, in 0 to n - 1; n must not be 0.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

 private:
  std::uint64_t state_;
};

// The three word lists of prose_words.txt, one for each bracketed section header.
struct Vocabulary {
  std::vector<std::string> function;
  std::vector<std::string> content;
  std::vector<std::string> foreign;
};

Vocabulary readVocabulary() {
  const std::string path = std::string(TRELVANIC_BENCH_DIR) + "/prose_words.txt";
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  Vocabulary vocabulary;
  // Null until the first header, so lines before any header are dropped.
  std::vector<std::string>* section = nullptr;
  for (std::string line; std::getline(in, line);) {
    // Blank lines and lines starting with '#' belong to no list.
    if (line.empty() || line[0] == '#') continue;
    if (line == "[function]") section = &vocabulary.function;
    else if (line == "[content]") section = &vocabulary.content;
    else if (line == "[foreign]") section = &vocabulary.foreign;
    else if (section) section->push_back(line);
  }
  return vocabulary;
}

// Keeps the first characters UTF-8 characters, stepping with utf8::next, which throws on an
// invalid sequence; a text with fewer characters stays whole.
void cutCharacters(std::string& text, std::size_t characters) {
  auto end = text.begin();
  for (std::size_t i = 0; i < characters && end != text.end(); ++i) utf8::next(end, text.end());
  text.erase(end, text.end());
}

// Sentences of 5 to 16 words, mostly English with the common words frequent,
// every seventh sentence of Latin-script words of other languages.
std::string prose(const Vocabulary& vocabulary, std::size_t bytes) {
  // A fixed seed: for one vocabulary, a smaller size gives a prefix of the text of a larger one.
  SplitMix64 random(0x5EED);
  std::string text;
  // The last sentence runs past bytes, so the loop ends above the target and the caller cuts it
  // back.
  text.reserve(bytes + 256);
  while (text.size() < bytes) {
    const bool foreign = random.below(7) == 0;
    // 5 plus 0 to 11 gives 5 to 16 words.
    const std::size_t words = 5 + random.below(12);
    for (std::size_t i = 0; i < words; ++i) {
      // In an English sentence, 45 of every 100 draws come from the function words.
      const std::vector<std::string>& list = foreign                 ? vocabulary.foreign
                                             : random.below(100) < 45 ? vocabulary.function
                                                                      : vocabulary.content;
      std::string word = list[random.below(list.size())];
      // Capitalises a sentence's first word when it starts with an ASCII lowercase letter.
      if (i == 0 && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 'a' + 'A');
      text += word;
      // Every sentence, the last included, ends with ". ", so the text ends with a space.
      text += i + 1 < words ? " " : ". ";
    }
  }
  return text;
}

// An inclusive range of code points, drawn from in proportion to weight among the script's ranges.
struct CharacterRange {
  std::uint32_t first;
  std::uint32_t last;
  std::size_t weight;
};

struct Script {
  std::string_view code;  // the token list
  std::uint64_t seed;
  std::vector<CharacterRange> ranges;
  std::vector<std::string> punctuation;
};

// The map is built once, on the first call; at() throws std::out_of_range for a name not in it.
const Script& scriptOf(std::string_view name) {
  static const std::map<std::string_view, Script> scripts = {
      {"zh", {"chi_sim", 1, {{0x4E00, 0x9FA5, 1}}, {"，", "。"}}},
      {"ja", {"ja", 2, {{0x3041, 0x3093, 6}, {0x30A1, 0x30F6, 2}, {0x4E00, 0x9FA5, 2}}, {"、", "。"}}},
      {"th", {"th", 3, {{0x0E01, 0x0E2E, 6}, {0x0E30, 0x0E39, 2}, {0x0E40, 0x0E44, 1}, {0x0E48, 0x0E4B, 1}}, {" "}}},
  };
  return scripts.at(name);
}

// Half tokens of the language's list, half other characters of its script,
// now and then a punctuation mark.
std::string scriptText(const Script& script, std::size_t bytes) {
  const trelvanic::lexicons::ListedEntries tokens = trelvanic::test::listing(script.code);
  std::size_t totalWeight = 0;
  for (const CharacterRange& range : script.ranges) totalWeight += range.weight;
  SplitMix64 random(script.seed);
  std::string text;
  text.reserve(bytes + 256);
  while (text.size() < bytes) {
    // 0 to 49 picks a token (50%), 50 to 94 a character (45%), 95 to 99 a punctuation mark (5%).
    const std::size_t roll = random.below(100);
    if (roll < 50) {
      text += tokens[random.below(tokens.size())];
    } else if (roll < 95) {
      std::size_t pick = random.below(totalWeight);
      const CharacterRange* range = &script.ranges.front();
      while (pick >= range->weight) pick -= (range++)->weight;
      // The range is inclusive, hence the + 1.
      const std::size_t offset = random.below(range->last - range->first + 1);
      text += trelvanic::test::utf8Of(static_cast<char32_t>(range->first + offset));
    } else {
      text += script.punctuation[random.below(script.punctuation.size())];
    }
  }
  return text;
}

// amount counts characters when inCharacters is set, bytes otherwise.
struct Size {
  std::string_view label;
  std::size_t amount;
  bool inCharacters;
};

constexpr std::size_t kKB = 1024;
constexpr std::size_t kMB = 1024 * 1024;

const std::vector<Size> kWordSizes = {{"60ch", 60, true}, {"1KB", kKB, false}, {"100KB", 100 * kKB, false},
                                      {"10MB", 10 * kMB, false}};
const std::vector<Size> kScriptSizes = {{"1KB", kKB, false}, {"100KB", 100 * kKB, false}, {"1MB", kMB, false},
                                        {"10MB", 10 * kMB, false}};

// One text and its settings; the engine suffix is added at registration.
struct Case {
  std::string name;  // without the engine
  bool scriptPath;
  bool allLanguages;
  std::string_view script;
  Size size;
};

// 8 word cases (all=0, then all=1, over four sizes) followed by 12 script cases, which always set
// allLanguages.
std::vector<Case> allCases() {
  std::vector<Case> cases;
  for (const bool all : {false, true}) {
    for (const Size& size : kWordSizes) {
      cases.push_back({std::string("word/all=") + (all ? "1/" : "0/") + std::string(size.label), false, all, "", size});
    }
  }
  for (const std::string_view script : {"zh", "ja", "th"}) {
    for (const Size& size : kScriptSizes) {
      cases.push_back({"script/" + std::string(script) + "/" + std::string(size.label), true, true, script, size});
    }
  }
  return cases;
}

// A linear search by full name; an unknown name throws.
const Case& caseNamed(const std::vector<Case>& cases, std::string_view name) {
  for (const Case& c : cases) {
    if (c.name == name) return c;
  }
  throw std::invalid_argument("no case " + std::string(name) + " (see --list_cases)");
}

// Each case's text, made when first asked for.
class Texts {
 public:
  // Texts are cached by case name; the returned reference stays valid because std::map nodes do
  // not move when others are inserted.
  const std::string& of(const Case& c) {
    auto found = texts_.find(c.name);
    if (found != texts_.end()) return found->second;
    std::string text;
    if (c.scriptPath) {
      text = scriptText(scriptOf(c.script), c.size.amount);
      // Cuts the text back to a character start so that no character is split at the byte limit.
      text.resize(trelvanic::characterStart(text, c.size.amount));
    } else {
      // The vocabulary is read only when the first word case needs a text.
      if (vocabulary_.function.empty()) vocabulary_ = readVocabulary();
      // A character takes at most 4 bytes, so 60 characters are generated as 240 bytes before the
      // cut to 60.
      text = prose(vocabulary_, c.size.inCharacters ? c.size.amount * 4 : c.size.amount);
      if (c.size.inCharacters) cutCharacters(text, c.size.amount);
      else text.resize(trelvanic::characterStart(text, c.size.amount));
    }
    return texts_.emplace(c.name, std::move(text)).first->second;
  }

 private:
  Vocabulary vocabulary_;
  std::map<std::string, std::string> texts_;
};

// The same limits go to all three engines, so their results stay comparable.
constexpr std::int32_t kMaxResults = 3;
constexpr float kSampleRatio = 0.25f;

void registerCase(const Case& c, Texts& texts) {
  // Captures by reference: c points into main's cases and texts into main's cache, and both
  // outlive the runs. The text is made on the first run, outside the timed loop, and only for
  // cases that are selected.
  const auto run = [&c, &texts](benchmark::State& state, const std::function<void(const std::string&)>& call) {
    const std::string& text = texts.of(c);
    for (auto _ : state) call(text);
    // Iterations times the text size lets the report show throughput.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
  };
  const bool all = c.allLanguages;
  // Only the 10MB sizes count as huge.
  const bool huge = c.size.amount >= 10 * kMB;

  benchmark::RegisterBenchmark((c.name + "/product").c_str(), [=](benchmark::State& state) {
    run(state, [all](const std::string& text) {
      benchmark::DoNotOptimize(trelvanic::ostrevik(text, all, kMaxResults, kSampleRatio));
    });
  })->UseRealTime()->Unit(benchmark::kMicrosecond);

  benchmark::RegisterBenchmark((c.name + "/product_serial").c_str(), [=](benchmark::State& state) {
    run(state, [all](const std::string& text) {
      benchmark::DoNotOptimize(trelvanic::detect(text, all, kMaxResults, kSampleRatio, Counting::serial));
    });
  })->UseRealTime()->Unit(benchmark::kMicrosecond);

  // The reference run is kept in a variable so that its iteration count can be set below.
  auto* reference = benchmark::RegisterBenchmark((c.name + "/reference").c_str(), [=](benchmark::State& state) {
    run(state, [all](const std::string& text) {
      benchmark::DoNotOptimize(trelvanic::reference::ostrevik(text, all, kMaxResults, kSampleRatio));
    });
  });
  reference->UseRealTime()->Unit(benchmark::kMillisecond);
  // One reference call at 10 MB takes seconds (minutes on the script path).
  if (huge) reference->Iterations(1);
}

// A field of /proc/self/status in kB.
long statusKB(std::string_view field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The field must be followed directly by ':', so a name does not match a longer field that
    // starts with it; std::stol skips the blanks and stops at " kB".
    if (line.compare(0, field.size(), field) == 0 && line.size() > field.size() && line[field.size()] == ':') {
      return std::stol(line.substr(field.size() + 1));
    }
  }
  // Also reached when the file cannot be opened, since no line is read then.
  throw std::runtime_error("no " + std::string(field) + " in /proc/self/status");
}

std::size_t countWords(const std::string& text) {
  // One more than the number of spaces: "a b" gives 2.
  std::size_t words = 1;
  for (const char byte : text) words += byte == ' ';
  return words;
}

// One product call; the peak resident memory it adds beyond what the process
// held before (the text included), measured after warm-up calls on both paths
// have run helper threads (the allocator's arenas for them exist) and seeded
// the calling thread's generator.
int peakMemory(const Case& c, Texts& texts) {
  // The text is made before the baseline, so its memory is part of what is already held.
  const std::string& text = texts.of(c);
  const std::vector<Case> cases = allCases();
  const std::string& warmWords = texts.of(caseNamed(cases, "word/all=1/1KB"));
  const std::string& warmScript = texts.of(caseNamed(cases, "script/zh/1KB"));
  // Three parallel calls on each path bring up the helper threads and their allocator state before
  // measuring.
  for (int i = 0; i < 3; ++i) {
    trelvanic::detect(warmWords, true, kMaxResults, kSampleRatio, Counting::parallel);
    trelvanic::detect(warmScript, true, kMaxResults, kSampleRatio, Counting::parallel);
  }
  bool reset = false;
  {
    std::ofstream clear("/proc/self/clear_refs");
    // On Linux, writing 5 to clear_refs resets the peak resident size to the current one; reset
    // records whether the write went through.
    reset = static_cast<bool>(clear << "5" << std::flush);
  }
  // Without a reset, the baseline is the peak so far, so extra counts only growth beyond that
  // earlier peak.
  const long before = reset ? statusKB("VmRSS") : statusKB("VmHWM");
  const trelvanic::languageScores rows = trelvanic::ostrevik(text, c.allLanguages, kMaxResults, kSampleRatio);
  const long peak = statusKB("VmHWM");
  const std::size_t codePoints = static_cast<std::size_t>(utf8::distance(text.begin(), text.end()));
  const std::size_t words = countWords(text);
  // From kB to bytes: a peak of 12000 over a baseline of 10000 gives 2048000.
  const long extra = (peak - before) * 1024;
  // JSON written by hand; case names contain no characters that need escaping.
  std::cout << "{\"case\": \"" << c.name << "\", \"text_bytes\": " << text.size()
            << ", \"code_points\": " << codePoints << ", \"words\": " << words
            << ", \"rss_before_kb\": " << before << ", \"peak_kb\": " << peak << ", \"extra_bytes\": " << extra
            << ", \"extra_per_code_point\": " << static_cast<double>(extra) / static_cast<double>(codePoints)
            << ", \"peak_reset\": " << (reset ? "true" : "false") << ", \"rows\": " << rows.size() << "}"
            << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Case> cases = allCases();
  Texts texts;
  std::vector<char*> passOn;
  // argv[0] is scanned too and passed on unchanged, as Initialize expects.
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The text after the flag, for an argument already known to start with it.
    const auto value = [&](std::string_view flag) { return arg.substr(flag.size()); };
    // The first special flag found ends the program before any benchmark is registered; later
    // arguments are ignored.
    if (arg.rfind("--peak_memory=", 0) == 0) return peakMemory(caseNamed(cases, value("--peak_memory=")), texts);
    if (arg.rfind("--dump_text=", 0) == 0) {
      std::cout << texts.of(caseNamed(cases, value("--dump_text=")));
      return 0;
    }
    if (arg == "--list_cases") {
      for (const Case& c : cases) std::cout << c.name << '\n';
      return 0;
    }
    passOn.push_back(argv[i]);
  }
  // Registration comes after the scan, so the special modes never register anything.
  for (const Case& c : cases) registerCase(c, texts);
  int passedCount = static_cast<int>(passOn.size());
  benchmark::Initialize(&passedCount, passOn.data());
  // Initialize removes the flags it knows, and any argument left over fails the run with exit code
  // 1.
  if (benchmark::ReportUnrecognizedArguments(passedCount, passOn.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
