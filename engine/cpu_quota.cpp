#include "engine/cpu_quota.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <thread>

namespace trelvanic {
namespace {

constexpr std::string_view kBlanks = " \t\n";

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The text up to the first separator, removed from rest with the separator.
std::string_view nextPart(std::string_view& rest, char separator) {
  const std::size_t end = rest.find(separator);
  const std::string_view part = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  return part;
}

// A whole decimal number and nothing else; nothing for any other text.
template <class Number>
std::optional<Number> number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  Number value{};
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

// At least 1: a quota below one period still runs on one CPU at a time.
std::optional<std::size_t> roundedUpCores(std::uint64_t quota, std::uint64_t period) {
  if (quota == 0 || period == 0) return std::nullopt;
  return static_cast<std::size_t>(quota / period + (quota % period != 0));
}

std::optional<std::size_t> smaller(std::optional<std::size_t> a, std::optional<std::size_t> b) {
  if (a && b) return std::min(*a, *b);
  return a ? a : b;
}

// Whether one of the parts of text between separators is part.
bool hasPart(std::string_view text, char separator, std::string_view part) {
  while (!text.empty()) {
    if (nextPart(text, separator) == part) return true;
  }
  return false;
}

// The process's cgroup path in the hierarchy of the version, from the lines
// "ID:CONTROLLERS:PATH" of /proc/self/cgroup.
std::optional<std::string_view> cgroupPath(std::string_view procCgroup, CgroupVersion version) {
  while (!procCgroup.empty()) {
    std::string_view line = nextPart(procCgroup, '\n');
    const std::string_view id = nextPart(line, ':');
    if (line.find(':') == std::string_view::npos) continue;
    const std::string_view controllers = nextPart(line, ':');
    const bool wanted = version == CgroupVersion::v2 ? id == "0" && controllers.empty()
                                                     : hasPart(controllers, ',', "cpu");
    // A path with a ".." part lies outside the process's cgroup namespace,
    // where the mount cannot reach.
    if (wanted && !line.empty() && line.front() == '/' && !hasPart(line, '/', "..")) return line;
  }
  return std::nullopt;
}

// mountinfo writes a space, tab, newline or backslash in a path as \ and
// three octal digits.
std::string unescaped(std::string_view field) {
  std::string text;
  text.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto octal = [&](std::size_t at) { return field[at] >= '0' && field[at] <= '7'; };
    if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      text += field[i];
    }
  }
  return text;
}

// The part of path below root ("" for root itself), or nothing when path is
// not root or below it.
std::optional<std::string_view> below(std::string_view path, std::string_view root) {
  if (root == "/") return path == "/" ? std::string_view{} : path;
  if (path.substr(0, root.size()) != root) return std::nullopt;
  const std::string_view rest = path.substr(root.size());
  if (!rest.empty() && rest.front() != '/') return std::nullopt;
  return rest;
}

struct Mount {
  std::string_view root;
  std::string_view mountPoint;
  std::string_view type;
  std::string_view superOptions;
};

// One line of mountinfo: "ID PARENT MAJOR:MINOR ROOT MOUNT_POINT OPTIONS
// [OPTIONAL...] - TYPE SOURCE SUPER_OPTIONS".
std::optional<Mount> mountOf(std::string_view line) {
  Mount mount;
  for (int field = 0; field < 3; ++field) nextPart(line, ' ');
  mount.root = nextPart(line, ' ');
  mount.mountPoint = nextPart(line, ' ');
  nextPart(line, ' ');
  while (!line.empty() && nextPart(line, ' ') != "-") {
  }
  mount.type = nextPart(line, ' ');
  nextPart(line, ' ');
  mount.superOptions = nextPart(line, ' ');
  if (mount.root.empty() || mount.mountPoint.empty() || mount.type.empty()) return std::nullopt;
  return mount;
}

bool holds(const Mount& mount, CgroupVersion version) {
  if (version == CgroupVersion::v2) return mount.type == "cgroup2";
  return mount.type == "cgroup" && hasPart(mount.superOptions, ',', "cpu");
}

// The level's limit from the files in directory.
std::optional<std::size_t> levelCores(const std::string& directory, CgroupVersion version, const FileReader& read) {
  if (version == CgroupVersion::v2) {
    const auto cpuMax = read(directory + "/cpu.max");
    return cpuMax ? coresOfCpuMax(*cpuMax) : std::nullopt;
  }
  const auto quota = read(directory + "/cpu.cfs_quota_us");
  if (!quota || trimmed(*quota) == "-1") return std::nullopt;
  const auto period = read(directory + "/cpu.cfs_period_us");
  return period ? coresOfCfs(*quota, *period) : std::nullopt;
}

std::optional<std::string> readFile(const std::string& path) noexcept {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  std::optional<std::string> contents;
  try {
    contents.emplace();
    char buffer[4096];
    for (;;) {
      const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
      if (count > 0) {
        contents->append(buffer, static_cast<std::size_t>(count));
      } else if (count == 0) {
        break;
      } else if (errno != EINTR) {
        contents.reset();
        break;
      }
    }
  } catch (...) {
    contents.reset();
  }
  ::close(descriptor);
  return contents;
}

}  // namespace

std::optional<std::size_t> coresOfCpuMax(std::string_view cpuMax) {
  std::string_view rest = trimmed(cpuMax);
  const std::string_view quota = nextPart(rest, ' ');
  if (quota == "max") return std::nullopt;
  const auto quotaUs = number<std::uint64_t>(quota);
  const auto periodUs = number<std::uint64_t>(rest);
  if (!quotaUs || !periodUs) return std::nullopt;
  return roundedUpCores(*quotaUs, *periodUs);
}

std::optional<std::size_t> coresOfCfs(std::string_view quotaUs, std::string_view periodUs) {
  const auto quota = number<std::int64_t>(trimmed(quotaUs));
  const auto period = number<std::int64_t>(trimmed(periodUs));
  if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
  return roundedUpCores(static_cast<std::uint64_t>(*quota), static_cast<std::uint64_t>(*period));
}

std::optional<CpuCgroup> cpuCgroup(std::string_view procCgroup, std::string_view mountinfo,
                                   CgroupVersion version) {
  const std::optional<std::string_view> path = cgroupPath(procCgroup, version);
  if (!path) return std::nullopt;
  std::optional<CpuCgroup> found;
  std::size_t foundRootSize = 0;
  while (!mountinfo.empty()) {
    const std::optional<Mount> mount = mountOf(nextPart(mountinfo, '\n'));
    if (!mount || !holds(*mount, version)) continue;
    const std::string root = unescaped(mount->root);
    const std::optional<std::string_view> relative = below(*path, root);
    if (!relative || (found && root.size() >= foundRootSize)) continue;
    std::string mountPoint = unescaped(mount->mountPoint);
    std::string directory = mountPoint;
    directory += *relative;
    found = CpuCgroup{std::move(mountPoint), std::move(directory)};
    foundRootSize = root.size();
  }
  return found;
}

std::optional<std::size_t> quotaCores(const CpuCgroup& cgroup, CgroupVersion version, const FileReader& read) {
  const std::size_t top = cgroup.mountPoint.size();
  if (cgroup.directory.substr(0, top) != cgroup.mountPoint) return std::nullopt;
  std::string directory = cgroup.directory;
  std::optional<std::size_t> cores;
  for (;;) {
    cores = smaller(cores, levelCores(directory, version, read));
    const std::size_t parent = directory.rfind('/');
    if (directory.size() <= top || parent == std::string::npos || parent < top) break;
    directory.resize(parent);
  }
  return cores;
}

std::optional<std::size_t> cpuQuotaCores(std::string_view procCgroup, std::string_view mountinfo,
                                         const FileReader& read) {
  std::optional<std::size_t> cores;
  for (const CgroupVersion version : {CgroupVersion::v1, CgroupVersion::v2}) {
    if (const std::optional<CpuCgroup> cgroup = cpuCgroup(procCgroup, mountinfo, version)) {
      cores = smaller(cores, quotaCores(*cgroup, version, read));
    }
  }
  return cores;
}

std::optional<std::size_t> cpuQuotaCores() noexcept {
  try {
    const std::optional<std::string> procCgroup = readFile("/proc/self/cgroup");
    const std::optional<std::string> mountinfo = readFile("/proc/self/mountinfo");
    if (!procCgroup || !mountinfo) return std::nullopt;
    return cpuQuotaCores(*procCgroup, *mountinfo, readFile);
  } catch (...) {
    return std::nullopt;
  }
}

namespace {

// The cgroup CPU quota, read afresh once kQuotaReadEvery has passed since
// the last reading: a reading costs far more than the affinity mask (the
// kernel makes /proc/self/mountinfo anew for it), a call on a long text asks
// once or twice, and a quota can be set or changed while the process runs.
// Threads that ask at once may each read it; the last reading stays.
std::optional<std::size_t> recentQuotaCores() {
  using Clock = std::chrono::steady_clock;
  static std::atomic<Clock::rep> readAt{0};      // 0: never read
  static std::atomic<std::size_t> readCores{0};  // 0: no quota
  const Clock::rep now = Clock::now().time_since_epoch().count();
  const Clock::rep last = readAt.load(std::memory_order_acquire);
  if (last == 0 || now - last >= Clock::duration(kQuotaReadEvery).count()) {
    readCores.store(cpuQuotaCores().value_or(0), std::memory_order_relaxed);
    readAt.store(now, std::memory_order_release);
  }
  const std::size_t cores = readCores.load(std::memory_order_relaxed);
  return cores == 0 ? std::nullopt : std::optional<std::size_t>(cores);
}

}  // namespace

std::size_t usableCores() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const std::size_t affinity = sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0
                                   ? static_cast<std::size_t>(CPU_COUNT(&cpus))
                                   : std::max(1u, std::thread::hardware_concurrency());
  const std::optional<std::size_t> quota = recentQuotaCores();
  return quota ? std::min(affinity, *quota) : affinity;
}

}  // namespace trelvanic
