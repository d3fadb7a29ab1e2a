// The cgroup CPU quota: the parsing on the fixture texts of
// tests/fixtures/cpu_limits.txt, then a real cgroup whose quota is set and
// changed on a running process.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/cpu_quota.h"

namespace trelvanic {
namespace {

using Cores = std::optional<std::size_t>;
constexpr Cores kNone = std::nullopt;

// The cases of tests/fixtures/cpu_limits.txt, which the tests' own reading of
// the quota (tests/python/shared.py) is tested on too; its first lines say
// how it is written.
struct CpuMaxCase {
  std::string text;
  Cores cores;
};

struct CfsCase {
  std::string quota;
  std::string period;
  Cores cores;
};

struct Tree {
  std::string name;
  std::string procCgroup;
  std::string mountinfo;
  std::map<std::string, std::string> files;
  Cores cores;
};

struct LimitTable {
  std::vector<CpuMaxCase> cpuMax;
  std::vector<CfsCase> cfs;
  std::vector<Tree> trees;
};

// The words of a line: between blanks; in double quotes with a backslash
// before n for a newline, before t for a tab, and before any other character
// for that character.
std::vector<std::string> tableWords(const std::string& line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  const auto blank = [&](std::size_t i) { return i == line.size() || line[i] == ' ' || line[i] == '\t'; };
  for (;;) {
    while (at < line.size() && blank(at)) ++at;
    if (at == line.size()) return words;
    std::string word;
    if (line[at] == '"') {
      for (++at; at < line.size() && line[at] != '"'; ++at) {
        if (line[at] == '\\' && at + 1 < line.size()) {
          ++at;
          word += line[at] == 'n' ? '\n' : line[at] == 't' ? '\t' : line[at];
        } else {
          word += line[at];
        }
      }
      if (at == line.size()) throw std::runtime_error("no closing quote");
      ++at;
      if (!blank(at)) throw std::runtime_error("no blank after a quoted word");
    } else {
      for (; !blank(at); ++at) word += line[at];
    }
    words.push_back(std::move(word));
  }
}

// none, or a count of cores in decimal digits alone: no sign, blank or suffix.
Cores tableCores(const std::string& word) {
  if (word == "none") return kNone;
  std::size_t cores = 0;
  const char* const end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, cores);
  if (error != std::errc{} || stop != end) throw std::runtime_error("not a number of cores: \"" + word + '"');
  return cores;
}

void addRow(LimitTable& table, const std::vector<std::string>& words) {
  static const std::map<std::string, std::size_t> fieldsOf{{"cpu.max", 2}, {"cfs", 3},       {"tree", 2},
                                                           {"cgroup", 1},  {"mountinfo", 1}, {"file", 2}};
  const std::string& kind = words[0];
  const auto wanted = fieldsOf.find(kind);
  if (wanted == fieldsOf.end()) throw std::runtime_error("no kind of row: " + kind);
  if (words.size() - 1 != wanted->second) {
    throw std::runtime_error(std::to_string(words.size() - 1) + " words after " + kind + ", not " +
                             std::to_string(wanted->second));
  }
  if (kind == "cpu.max") {
    table.cpuMax.push_back({words[1], tableCores(words[2])});
  } else if (kind == "cfs") {
    table.cfs.push_back({words[1], words[2], tableCores(words[3])});
  } else if (kind == "tree") {
    table.trees.push_back({words[1], "", "", {}, tableCores(words[2])});
  } else if (table.trees.empty()) {
    throw std::runtime_error("a " + kind + " row before any tree");
  } else if (kind == "cgroup") {
    table.trees.back().procCgroup += words[1];
  } else if (kind == "mountinfo") {
    table.trees.back().mountinfo += words[1];
  } else {
    table.trees.back().files[words[1]] = words[2];
  }
}

// The table's rows; throws, naming the line, on a line that is no row, and
// on a table without rows of each kind, whose tests would check nothing.
LimitTable readLimitTable() {
  std::ifstream in(TRELVANIC_CPU_LIMITS);
  if (!in) throw std::runtime_error("cannot read " TRELVANIC_CPU_LIMITS);
  LimitTable table;
  std::size_t number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    try {
      addRow(table, tableWords(line));
    } catch (const std::runtime_error& error) {
      throw std::runtime_error(TRELVANIC_CPU_LIMITS ":" + std::to_string(number) + ": " + error.what() + ": " + line);
    }
  }
  for (const auto& [kind, rows] : {std::pair{"cpu.max", table.cpuMax.size()}, std::pair{"cfs", table.cfs.size()},
                                   std::pair{"tree", table.trees.size()}}) {
    if (rows == 0) throw std::runtime_error(TRELVANIC_CPU_LIMITS ": no " + std::string(kind) + " rows");
  }
  return table;
}

TEST(CpuQuota, LimitTexts) {
  const LimitTable table = readLimitTable();
  for (const CpuMaxCase& test : table.cpuMax) {
    EXPECT_EQ(coresOfCpuMax(test.text), test.cores) << '"' << test.text << '"';
  }
  for (const CfsCase& test : table.cfs) {
    EXPECT_EQ(coresOfCfs(test.quota, test.period), test.cores) << '"' << test.quota << "\" \"" << test.period << '"';
  }
}

TEST(CpuQuota, CgroupsFoundAndLimitsCombined) {
  for (const Tree& tree : readLimitTable().trees) {
    SCOPED_TRACE(tree.name);
    const FileReader read = [&](const std::string& path) -> std::optional<std::string> {
      const auto file = tree.files.find(path);
      if (file == tree.files.end()) return std::nullopt;
      return file->second;
    };
    EXPECT_EQ(cpuQuotaCores(tree.procCgroup, tree.mountinfo, read), tree.cores);
  }
}

// --- A real cgroup ---------------------------------------------------------

std::optional<std::string> fileContents(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

// Writes text in one write, as cgroup files want; an error message or "".
std::string writeFile(const std::string& path, const std::string& text) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (descriptor < 0) return "open " + path + ": " + std::strerror(errno);
  const ssize_t written = ::write(descriptor, text.data(), text.size());
  const int error = errno;
  ::close(descriptor);
  if (written != static_cast<ssize_t>(text.size())) return "write '" + text + "' to " + path + ": " + std::strerror(error);
  return "";
}

bool listed(const std::string& words, const std::string& word) {
  std::istringstream in(words);
  for (std::string each; in >> each;) {
    if (each == word) return true;
  }
  return false;
}

std::size_t affinityCores() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? static_cast<std::size_t>(CPU_COUNT(&cpus)) : 0;
}

// Where a cgroup with a CPU quota can be made: the mount point of the
// hierarchy with the cpu controller.
struct Hierarchy {
  CgroupVersion version;
  std::string top;
};

// The hierarchy, or the reason there is none.
std::pair<std::optional<Hierarchy>, std::string> quotaHierarchy() {
  const auto procCgroup = fileContents("/proc/self/cgroup");
  const auto mountinfo = fileContents("/proc/self/mountinfo");
  if (!procCgroup || !mountinfo) return {std::nullopt, "cannot read /proc/self/cgroup or /proc/self/mountinfo"};
  if (const auto v1 = cpuCgroup(*procCgroup, *mountinfo, CgroupVersion::v1)) {
    if (::access((v1->mountPoint + "/cpu.cfs_quota_us").c_str(), W_OK) == 0) {
      return {Hierarchy{CgroupVersion::v1, v1->mountPoint}, ""};
    }
    return {std::nullopt, "the cgroup v1 cpu hierarchy at " + v1->mountPoint + " is not writable"};
  }
  if (const auto v2 = cpuCgroup(*procCgroup, *mountinfo, CgroupVersion::v2)) {
    const auto controllers = fileContents(v2->mountPoint + "/cgroup.controllers");
    if (controllers && listed(*controllers, "cpu")) return {Hierarchy{CgroupVersion::v2, v2->mountPoint}, ""};
    return {std::nullopt, "the cgroup v2 hierarchy at " + v2->mountPoint + " has no cpu controller"};
  }
  return {std::nullopt, "no cgroup hierarchy with the cpu controller is mounted"};
}

// v2: the cpu controller enabled for the top's children while the object
// lives (and left as it was when it already was).
class CpuForChildren {
 public:
  explicit CpuForChildren(const std::string& top) : control_(top + "/cgroup.subtree_control") {
    const auto enabled = fileContents(control_);
    if (enabled && listed(*enabled, "cpu")) return;
    error_ = writeFile(control_, "+cpu");
    enabledHere_ = error_.empty();
  }
  ~CpuForChildren() {
    if (enabledHere_) writeFile(control_, "-cpu");
  }
  CpuForChildren(const CpuForChildren&) = delete;
  CpuForChildren& operator=(const CpuForChildren&) = delete;
  const std::string& error() const { return error_; }

 private:
  std::string control_;
  std::string error_;
  bool enabledHere_ = false;
};

// A new cgroup, removed again when the object ends (once it holds no process).
class TestCgroup {
 public:
  explicit TestCgroup(std::string directory) : directory_(std::move(directory)) {
    if (::mkdir(directory_.c_str(), 0755) != 0) error_ = "mkdir " + directory_ + ": " + std::strerror(errno);
  }
  ~TestCgroup() {
    if (!error_.empty()) return;
    // A process that has just been reaped may leave the cgroup a moment later.
    for (int attempt = 0; attempt < 100 && ::rmdir(directory_.c_str()) != 0 && errno == EBUSY; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  TestCgroup(const TestCgroup&) = delete;
  TestCgroup& operator=(const TestCgroup&) = delete;
  const std::string& error() const { return error_; }
  std::string file(const char* name) const { return directory_ + "/" + name; }

 private:
  std::string directory_;
  std::string error_;
};

class Descriptor {
 public:
  explicit Descriptor(int descriptor = -1) : descriptor_(descriptor) {}
  ~Descriptor() { reset(); }
  Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    reset();
    descriptor_ = std::exchange(other.descriptor_, -1);
    return *this;
  }
  int get() const { return descriptor_; }
  void reset() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
  }

 private:
  int descriptor_;
};

struct Answer {
  std::size_t quota;  // 0 for none
  std::size_t usable;
  std::size_t affinity;

  Cores quotaCores() const { return quota > 0 ? Cores{quota} : kNone; }
};

// A child process that answers each request with what it sees; killed and
// reaped when the object ends.
class AskingChild {
 public:
  AskingChild() {
    int requests[2];
    int answers[2];
    if (::pipe2(requests, O_CLOEXEC) != 0) return;
    Descriptor requestRead(requests[0]);
    requests_ = Descriptor(requests[1]);
    if (::pipe2(answers, O_CLOEXEC) != 0) return;
    answers_ = Descriptor(answers[0]);
    Descriptor answerWrite(answers[1]);
    pid_ = ::fork();
    if (pid_ == 0) {
      requests_.reset();
      answers_.reset();
      answer(requestRead.get(), answerWrite.get());
    }
  }
  ~AskingChild() {
    requests_.reset();
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  AskingChild(const AskingChild&) = delete;
  AskingChild& operator=(const AskingChild&) = delete;

  pid_t pid() const { return pid_; }

  std::optional<Answer> ask() const {
    if (::write(requests_.get(), "?", 1) != 1) return std::nullopt;
    pollfd ready{answers_.get(), POLLIN, 0};
    if (::poll(&ready, 1, 10000) != 1) return std::nullopt;
    Answer answer{};
    if (::read(answers_.get(), &answer, sizeof answer) != static_cast<ssize_t>(sizeof answer)) return std::nullopt;
    return answer;
  }

 private:
  [[noreturn]] static void answer(int requests, int answers) {
    char request;
    while (::read(requests, &request, 1) == 1) {
      // usableCores() reads the quota again once kQuotaReadEvery has passed.
      std::this_thread::sleep_for(kQuotaReadEvery + std::chrono::milliseconds(20));
      const Cores quota = cpuQuotaCores();
      const Answer answer{quota.value_or(0), usableCores(), affinityCores()};
      if (::write(answers, &answer, sizeof answer) != static_cast<ssize_t>(sizeof answer)) break;
    }
    ::_exit(0);
  }

  Descriptor requests_;
  Descriptor answers_;
  pid_t pid_ = -1;
};

std::size_t smaller(Cores quota, std::size_t cores) { return quota ? std::min(*quota, cores) : cores; }

TEST(CpuQuotaCgroup, QuotaSetAndChangedOnARunningProcess) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a cgroup needs root";
  const auto [hierarchy, reason] = quotaHierarchy();
  if (!hierarchy) GTEST_SKIP() << reason;
  const bool v1 = hierarchy->version == CgroupVersion::v1;
  // What the hierarchy's top already allows, above the test's own cgroup.
  const Cores outer = quotaCores(CpuCgroup{hierarchy->top, hierarchy->top}, hierarchy->version, fileContents);
  if (outer && *outer < 3) GTEST_SKIP() << "the cgroup at " << hierarchy->top << " allows only " << *outer << " CPUs";
  std::optional<CpuForChildren> cpuForChildren;
  if (!v1) {
    cpuForChildren.emplace(hierarchy->top);
    if (!cpuForChildren->error().empty()) GTEST_SKIP() << cpuForChildren->error();
  }
  const TestCgroup cgroup(hierarchy->top + "/trelvanic-quota-test-" + std::to_string(::getpid()));
  if (!cgroup.error().empty()) GTEST_SKIP() << cgroup.error();
  // Ends before the cgroup is removed.
  const AskingChild child;
  ASSERT_GT(child.pid(), 0) << "no child process";

  // In the cgroups the test runs in.
  const Cores own = cpuQuotaCores();
  const std::optional<Answer> outside = child.ask();
  ASSERT_TRUE(outside);
  EXPECT_EQ(outside->quotaCores(), own);
  EXPECT_GT(outside->affinity, 0u);
  EXPECT_EQ(outside->usable, smaller(own, outside->affinity));

  ASSERT_EQ(writeFile(cgroup.file("cgroup.procs"), std::to_string(child.pid())), "");
  if (v1) {
    ASSERT_EQ(writeFile(cgroup.file("cpu.cfs_period_us"), "100000"), "");
    ASSERT_EQ(writeFile(cgroup.file("cpu.cfs_quota_us"), "250000"), "");
  } else {
    ASSERT_EQ(writeFile(cgroup.file("cpu.max"), "250000 100000"), "");
  }
  const std::optional<Answer> twoAndAHalf = child.ask();
  ASSERT_TRUE(twoAndAHalf);
  EXPECT_EQ(twoAndAHalf->quotaCores(), Cores{smaller(outer, 3)});
  EXPECT_EQ(twoAndAHalf->usable, std::min(smaller(outer, 3), twoAndAHalf->affinity));

  ASSERT_EQ(writeFile(cgroup.file(v1 ? "cpu.cfs_quota_us" : "cpu.max"), v1 ? "100000" : "100000 100000"), "");
  const std::optional<Answer> one = child.ask();
  ASSERT_TRUE(one);
  EXPECT_EQ(one->quotaCores(), Cores{1});
  EXPECT_EQ(one->usable, 1u);
}

}  // namespace
}  // namespace trelvanic
