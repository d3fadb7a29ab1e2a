// The cgroup CPU quota: the parsing on fixture texts, then a real cgroup whose
// quota is set and changed on a running process.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "engine/cpu_quota.h"

namespace trelvanic {
namespace {

using Cores = std::optional<std::size_t>;
constexpr Cores kNone = std::nullopt;

TEST(CpuQuota, LimitTexts) {
  const struct {
    const char* cpuMax;
    Cores cores;
  } cpuMaxCases[] = {
      {"max 100000\n", kNone}, {"150000 100000\n", 2}, {"50000 100000\n", 1}, {"800000 100000\n", 8},
      {"100000 100000", 1},    {"1000 100000\n", 1},   {"", kNone},          {"max\n", kNone},
      {"150000\n", kNone},     {"150000 0\n", kNone},  {"0 100000\n", kNone}, {"-1 100000\n", kNone},
      {"1.5 1\n", kNone},      {"150000 100000 1\n", kNone}, {"150000  100000\n", kNone},
      {"99999999999999999999 100000\n", kNone},
  };
  for (const auto& test : cpuMaxCases) {
    EXPECT_EQ(coresOfCpuMax(test.cpuMax), test.cores) << '"' << test.cpuMax << '"';
  }
  const struct {
    const char* quota;
    const char* period;
    Cores cores;
  } cfsCases[] = {
      {"-1\n", "100000\n", kNone}, {"250000\n", "100000\n", 3}, {"200000\n", "100000\n", 2},
      {"50000\n", "100000\n", 1},  {"0\n", "100000\n", kNone},  {"250000\n", "0\n", kNone},
      {"250000\n", "", kNone},     {"", "100000\n", kNone},     {"25x\n", "100000\n", kNone},
      {"-2\n", "100000\n", kNone},
  };
  for (const auto& test : cfsCases) {
    EXPECT_EQ(coresOfCfs(test.quota, test.period), test.cores) << '"' << test.quota << "\" \"" << test.period << '"';
  }
}

// mountinfo lines as the kernel writes them.
const std::string kRootFs = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
const std::string kUnified =
    "30 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 "
    "rw,nsdelegate,memory_recursiveprot\n";
const std::string kHybridUnified =
    "31 30 0:27 / /sys/fs/cgroup/unified rw,nosuid,nodev,noexec,relatime shared:5 - cgroup2 cgroup2 rw\n";
const std::string kCpuCpuacct =
    "33 30 0:29 / /sys/fs/cgroup/cpu,cpuacct rw,nosuid,nodev,noexec,relatime shared:10 - cgroup cgroup "
    "rw,cpu,cpuacct\n";
const std::string kCpuSeparate =
    "34 30 0:30 / /sys/fs/cgroup/cpuacct rw,relatime - cgroup cgroup rw,cpuacct\n"
    "35 30 0:31 / /sys/fs/cgroup/cpuset rw,relatime - cgroup cgroup rw,cpuset\n"
    "36 30 0:32 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
    "37 30 0:33 / /sys/fs/cgroup/systemd rw,relatime - cgroup cgroup rw,xattr,name=systemd\n";

struct Fixture {
  const char* name;
  std::string procCgroup;
  std::string mountinfo;
  std::map<std::string, std::string> files;
  Cores cores;
};

const Fixture kFixtures[] = {
    {"v2, the cgroup's own limit",
     "0::/user.slice/job\n",
     kRootFs + kUnified,
     {{"/sys/fs/cgroup/user.slice/job/cpu.max", "150000 100000\n"},
      {"/sys/fs/cgroup/user.slice/cpu.max", "max 100000\n"}},
     2},
    {"v2, no limit anywhere",
     "0::/user.slice/job\n",
     kRootFs + kUnified,
     {{"/sys/fs/cgroup/user.slice/job/cpu.max", "max 100000\n"},
      {"/sys/fs/cgroup/user.slice/cpu.max", "max 100000\n"}},
     kNone},
    {"v2, the parent's smaller limit wins",
     "0::/a/b/c\n",
     kUnified,
     {{"/sys/fs/cgroup/a/b/c/cpu.max", "800000 100000\n"},
      {"/sys/fs/cgroup/a/b/cpu.max", "max 100000\n"},
      {"/sys/fs/cgroup/a/cpu.max", "250000 100000\n"}},
     3},
    {"v2, the child's smaller limit wins",
     "0::/a/b\n",
     kUnified,
     {{"/sys/fs/cgroup/a/b/cpu.max", "50000 100000\n"}, {"/sys/fs/cgroup/a/cpu.max", "400000 100000\n"}},
     1},
    {"v2, a malformed level sets no limit, its parent's still counts",
     "0::/a/b\n",
     kUnified,
     {{"/sys/fs/cgroup/a/b/cpu.max", "150000\n"}, {"/sys/fs/cgroup/a/cpu.max", "400000 100000\n"}},
     4},
    {"v2, the mount point's own files",
     "0::/\n",
     kUnified,
     {{"/sys/fs/cgroup/cpu.max", "200000 100000\n"}},
     2},
    {"v2 in a container: the mount's root is the container's cgroup",
     "0::/kubepods/pod7/ctr\n",
     "1500 1400 0:26 /kubepods/pod7 /sys/fs/cgroup ro,nosuid,nodev,noexec,relatime - cgroup2 cgroup2 rw\n",
     {{"/sys/fs/cgroup/ctr/cpu.max", "max 100000\n"},
      {"/sys/fs/cgroup/cpu.max", "150000 100000\n"},
      {"/sys/fs/cgroup/kubepods/pod7/ctr/cpu.max", "50000 100000\n"}},
     2},
    // The cgroup below the mount's root is found, and its own limit and the
    // mount point's are read; the directory above the mount point, outside
    // the mount, is not.
    {"v2, nothing above the mount point is read: the mount point's limit",
     "0::/outer/job\n",
     "40 30 0:26 /outer /sys/fs/cgroup/inner rw - cgroup2 cgroup2 rw\n",
     {{"/sys/fs/cgroup/inner/job/cpu.max", "400000 100000\n"},
      {"/sys/fs/cgroup/inner/cpu.max", "300000 100000\n"},
      {"/sys/fs/cgroup/cpu.max", "100000 100000\n"}},
     3},
    {"v2, nothing above the mount point is read: the cgroup's own limit",
     "0::/outer/job\n",
     "40 30 0:26 /outer /sys/fs/cgroup/inner rw - cgroup2 cgroup2 rw\n",
     {{"/sys/fs/cgroup/inner/job/cpu.max", "200000 100000\n"},
      {"/sys/fs/cgroup/inner/cpu.max", "max 100000\n"},
      {"/sys/fs/cgroup/cpu.max", "100000 100000\n"}},
     2},
    {"v2, the root must hold the path on a part boundary",
     "0::/docker/abcdef\n",
     "40 30 0:26 /docker/abc /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
     {{"/sys/fs/cgroupdef/cpu.max", "100000 100000\n"}, {"/sys/fs/cgroup/def/cpu.max", "100000 100000\n"}},
     kNone},
    {"v2, of two mounts the one with the shorter root, so that more ancestors count",
     "0::/a/b/c\n",
     kUnified + "40 30 0:26 /a/b /mnt/ab rw - cgroup2 cgroup2 rw\n",
     {{"/sys/fs/cgroup/a/b/c/cpu.max", "max 100000\n"},
      {"/sys/fs/cgroup/a/b/cpu.max", "max 100000\n"},
      {"/sys/fs/cgroup/a/cpu.max", "100000 100000\n"},
      {"/mnt/ab/c/cpu.max", "max 100000\n"},
      {"/mnt/ab/cpu.max", "max 100000\n"}},
     1},
    {"v2, a mount point with an escaped space",
     "0::/job\n",
     "40 30 0:26 / /srv/cgroup\\040two rw - cgroup2 cgroup2 rw\n",
     {{"/srv/cgroup two/job/cpu.max", "300000 100000\n"}},
     3},
    {"v2, a path outside the cgroup namespace",
     "0::/../../elsewhere\n",
     kUnified,
     {{"/sys/fs/cgroup/../../elsewhere/cpu.max", "100000 100000\n"}},
     kNone},
    {"v1, a hierarchy named cpu,cpuacct",
     "5:memory:/job\n4:cpu,cpuacct:/job\n0::/job\n",
     kRootFs + kCpuCpuacct,
     {{"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "250000\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
     3},
    {"v1, a hierarchy named cpu beside cpuacct and cpuset",
     "9:name=systemd:/other\n3:cpuset:/other\n2:cpuacct:/other\n1:cpu:/job\n0::/\n",
     kCpuSeparate + kHybridUnified,
     {{"/sys/fs/cgroup/cpu/job/cpu.cfs_quota_us", "150000\n"},
      {"/sys/fs/cgroup/cpu/job/cpu.cfs_period_us", "100000\n"},
      {"/sys/fs/cgroup/cpuacct/job/cpu.cfs_quota_us", "50000\n"},
      {"/sys/fs/cgroup/cpuacct/job/cpu.cfs_period_us", "100000\n"},
      {"/sys/fs/cgroup/cpuset/job/cpu.cfs_quota_us", "50000\n"},
      {"/sys/fs/cgroup/cpuset/job/cpu.cfs_period_us", "100000\n"},
      {"/sys/fs/cgroup/cpuacct/other/cpu.cfs_quota_us", "50000\n"},
      {"/sys/fs/cgroup/cpuacct/other/cpu.cfs_period_us", "100000\n"}},
     2},
    {"v1, no quota",
     "4:cpu,cpuacct:/job\n",
     kCpuCpuacct,
     {{"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "-1\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
     kNone},
    {"v1, the parent's smaller quota wins",
     "4:cpuacct,cpu:/outer/inner\n",
     kCpuCpuacct,
     {{"/sys/fs/cgroup/cpu,cpuacct/outer/inner/cpu.cfs_quota_us", "400000\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/outer/inner/cpu.cfs_period_us", "100000\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/outer/cpu.cfs_quota_us", "50000\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/outer/cpu.cfs_period_us", "50000\n"}},
     1},
    {"v1 in a container: the mount's root is the container's cgroup",
     "12:cpu,cpuacct:/docker/0123abcd\n",
     "1203 1195 0:29 /docker/0123abcd /sys/fs/cgroup/cpu,cpuacct ro,nosuid,nodev,noexec,relatime master:10 - "
     "cgroup cgroup rw,cpu,cpuacct\n",
     {{"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "200000\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/docker/0123abcd/cpu.cfs_quota_us", "50000\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/docker/0123abcd/cpu.cfs_period_us", "100000\n"}},
     2},
    {"v1, nothing above the mount point is read",
     "4:cpu,cpuacct:/outer/job\n",
     "41 30 0:29 /outer /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n",
     {{"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "400000\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "300000\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"},
      {"/sys/fs/cgroup/cpu.cfs_quota_us", "100000\n"},
      {"/sys/fs/cgroup/cpu.cfs_period_us", "100000\n"}},
     3},
    {"v1 quota and a v2 unified mount without the cpu controller",
     "1:cpu:/job\n0::/job\n",
     kCpuSeparate + kHybridUnified,
     {{"/sys/fs/cgroup/cpu/job/cpu.cfs_quota_us", "250000\n"},
      {"/sys/fs/cgroup/cpu/job/cpu.cfs_period_us", "100000\n"}},
     3},
    {"v1 without its period file",
     "1:cpu:/job\n",
     kCpuSeparate,
     {{"/sys/fs/cgroup/cpu/job/cpu.cfs_quota_us", "250000\n"}},
     kNone},
    {"no cpu hierarchy in /proc/self/cgroup",
     "5:memory:/job\n3:cpuset:/job\n",
     kCpuSeparate,
     {{"/sys/fs/cgroup/cpu/job/cpu.cfs_quota_us", "100000\n"},
      {"/sys/fs/cgroup/cpu/job/cpu.cfs_period_us", "100000\n"}},
     kNone},
    {"no cgroup mount", "0::/job\n1:cpu:/job\n", kRootFs, {{"/sys/fs/cgroup/job/cpu.max", "100000 100000\n"}},
     kNone},
    {"empty files", "", "", {}, kNone},
    {"no files under the cgroup", "0::/job\n", kUnified, {}, kNone},
    {"malformed /proc/self/cgroup", "0:/job\ncpu\n::\n0::job\n", kUnified,
     {{"/sys/fs/cgroup/job/cpu.max", "100000 100000\n"}, {"/sys/fs/cgroupjob/cpu.max", "100000 100000\n"}}, kNone},
    {"malformed mountinfo", "0::/job\n", "30 23 0:26 / /sys/fs/cgroup rw shared:4 cgroup2 cgroup2 rw\n30 23\n",
     {{"/sys/fs/cgroup/job/cpu.max", "100000 100000\n"}}, kNone},
};

TEST(CpuQuota, CgroupsFoundAndLimitsCombined) {
  for (const Fixture& fixture : kFixtures) {
    SCOPED_TRACE(fixture.name);
    const FileReader read = [&](const std::string& path) -> std::optional<std::string> {
      const auto file = fixture.files.find(path);
      if (file == fixture.files.end()) return std::nullopt;
      return file->second;
    };
    EXPECT_EQ(cpuQuotaCores(fixture.procCgroup, fixture.mountinfo, read), fixture.cores);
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

Cores smaller(Cores quota, std::size_t cores) { return quota ? std::min(*quota, cores) : cores; }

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
  EXPECT_EQ(outside->usable, *smaller(own, outside->affinity));

  ASSERT_EQ(writeFile(cgroup.file("cgroup.procs"), std::to_string(child.pid())), "");
  if (v1) {
    ASSERT_EQ(writeFile(cgroup.file("cpu.cfs_period_us"), "100000"), "");
    ASSERT_EQ(writeFile(cgroup.file("cpu.cfs_quota_us"), "250000"), "");
  } else {
    ASSERT_EQ(writeFile(cgroup.file("cpu.max"), "250000 100000"), "");
  }
  const std::optional<Answer> twoAndAHalf = child.ask();
  ASSERT_TRUE(twoAndAHalf);
  EXPECT_EQ(twoAndAHalf->quotaCores(), smaller(outer, 3));
  EXPECT_EQ(twoAndAHalf->usable, std::min(*smaller(outer, 3), twoAndAHalf->affinity));

  ASSERT_EQ(writeFile(cgroup.file(v1 ? "cpu.cfs_quota_us" : "cpu.max"), v1 ? "100000" : "100000 100000"), "");
  const std::optional<Answer> one = child.ask();
  ASSERT_TRUE(one);
  EXPECT_EQ(one->quotaCores(), Cores{1});
  EXPECT_EQ(one->usable, 1u);
}

}  // namespace
}  // namespace trelvanic
