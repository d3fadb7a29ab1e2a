// The CPUs that a cgroup CPU quota lets the process use: the cgroup of the
// cpu controller found from /proc/self/cgroup and /proc/self/mountinfo, its
// quota and every ancestor's up to the hierarchy's mount point (cgroup v2
// cpu.max, v1 cpu.cfs_quota_us / cpu.cfs_period_us); and the usable CPUs,
// that quota with the affinity mask, as the helper threads count them.
//
// The parsing takes the files' contents and reads the cgroups' files through
// a FileReader, so that it runs on fixture texts as well as on the real files.
// cpuQuotaCores() caches nothing: a quota can be set or changed while the
// process runs, and usableCores() below decides how often to read it again.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace trelvanic {

enum class CgroupVersion { v1, v2 };

// The process's cgroup in one hierarchy that has the cpu controller (v1) or
// in the unified hierarchy (v2): its directory, and the mount point of the
// hierarchy, the highest directory of its ancestors that can be read.
struct CpuCgroup {
  std::string mountPoint;
  std::string directory;
};

// A whole file's contents, or nothing when it cannot be read; must not throw.
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;

// The CPUs that one cgroup's limit allows, quota / period rounded up (at least
// 1); nothing for no limit ("max", a quota of -1) or for text that is not
// such a limit.
std::optional<std::size_t> coresOfCpuMax(std::string_view cpuMax);
std::optional<std::size_t> coresOfCfs(std::string_view quotaUs, std::string_view periodUs);

// The process's cgroup of the given version, from the contents of
// /proc/self/cgroup and /proc/self/mountinfo: the hierarchy's line in the
// former ("0::/path" for v2; one whose controllers include cpu for v1), and,
// of the latter's mounts of that hierarchy whose root holds the path, the one
// with the shortest root. Nothing when either cannot be found.
std::optional<CpuCgroup> cpuCgroup(std::string_view procCgroup, std::string_view mountinfo,
                                   CgroupVersion version);

// The smallest limit of the cgroup and of its ancestors up to the mount
// point; a directory whose files are missing or malformed sets none.
std::optional<std::size_t> quotaCores(const CpuCgroup& cgroup, CgroupVersion version, const FileReader& read);

// The smaller of the v1 and v2 limits found from the two files' contents.
std::optional<std::size_t> cpuQuotaCores(std::string_view procCgroup, std::string_view mountinfo,
                                         const FileReader& read);

// The same on the calling process's real files; nothing when they cannot be
// read. Every call reads /proc/self/cgroup, /proc/self/mountinfo and one or
// two small files per cgroup level; most of its time goes to the kernel
// making /proc/self/mountinfo, which grows with the number of mounts
// (bench/README.md gives what it costs).
std::optional<std::size_t> cpuQuotaCores() noexcept;

// How many CPUs the process may use: those of its affinity mask, and no more
// than the cgroup CPU quota allows, rounded up; at least 1. The mask is read
// on every call, the quota once this long has passed since it was last read.
inline constexpr std::chrono::milliseconds kQuotaReadEvery{100};
std::size_t usableCores();

}  // namespace trelvanic
