"""How many CPUs this process can use: its affinity mask, capped by a CPU quota.

A quota is read from the cgroups of the process (/proc/self/cgroup) and from
every cgroup above them up to the root of their mount, since a parent's quota
binds its children too:

- cgroup v2: `cpu.max` ("QUOTA PERIOD", or "max PERIOD" for none);
- cgroup v1: `cpu.cfs_quota_us` (-1 for none) and `cpu.cfs_period_us` of the
  hierarchy that holds the cpu controller.

A quota of 1.5 CPUs counts as 2: a process may run on 2 CPUs at once for
three quarters of the time.
"""

import math
import os
import pathlib


def cgroup_mounts():
    """(root, mount point, version, controllers) of every mounted cgroup file system."""
    mounts = []
    with open("/proc/self/mountinfo") as mountinfo:
        for line in mountinfo:
            left, _, right = line.partition(" - ")
            fields, (fstype, _source, options) = left.split(), right.split()[:3]
            root, point = (field.replace("\\040", " ") for field in fields[3:5])
            if fstype == "cgroup2":
                mounts.append((root, point, 2, frozenset()))
            elif fstype == "cgroup":
                mounts.append((root, point, 1, frozenset(options.split(","))))
    return mounts


def process_cgroups():
    """(version, controllers, path) of each line of /proc/self/cgroup."""
    groups = []
    with open("/proc/self/cgroup") as lines:
        for line in lines:
            hierarchy, controllers, path = line.rstrip("\n").split(":", 2)
            version = 2 if hierarchy == "0" and not controllers else 1
            groups.append((version, frozenset(controllers.split(",")) - {""}, path))
    return groups


def directories_up(point, root, path):
    """The directory of cgroup `path` under a mount of `root` at `point`, then each parent up to `point`."""
    relative = os.path.relpath(path, root) if path == root or path.startswith(root.rstrip("/") + "/") else "."
    directory, top = pathlib.Path(point, relative).resolve(), pathlib.Path(point).resolve()
    while True:
        yield directory
        if directory == top or top not in directory.parents:
            return
        directory = directory.parent


def read_words(path):
    try:
        return path.read_text().split()
    except OSError:
        return None


def quota_v2(directory):
    words = read_words(directory / "cpu.max")
    if not words or words[0] == "max":
        return None
    return int(words[0]) / int(words[1])


def quota_v1(directory):
    quota, period = read_words(directory / "cpu.cfs_quota_us"), read_words(directory / "cpu.cfs_period_us")
    if not quota or not period or int(quota[0]) <= 0:
        return None
    return int(quota[0]) / int(period[0])


def quota_directories():
    """(reader, directory) for every cgroup directory whose CPU quota binds this process."""
    mounts = cgroup_mounts()
    for version, controllers, path in process_cgroups():
        if version == 1 and "cpu" not in controllers:
            continue
        for root, point, mount_version, mount_controllers in mounts:
            if mount_version == version and (version == 2 or "cpu" in mount_controllers):
                reader = quota_v2 if version == 2 else quota_v1
                for directory in directories_up(point, root, path):
                    yield reader, directory


def quota_cpus():
    """The smallest CPU quota that binds this process, rounded up to whole CPUs; None without one."""
    quotas = [quota for reader, directory in quota_directories() for quota in [reader(directory)] if quota]
    return math.ceil(min(quotas)) if quotas else None


def usable_cpus():
    """(usable CPUs, CPUs in the affinity mask, CPU quota rounded up or None)."""
    affinity = len(os.sched_getaffinity(0))
    quota = quota_cpus()
    return (affinity if quota is None else max(1, min(affinity, quota))), affinity, quota


if __name__ == "__main__":
    print("usable %d (affinity mask %d, CPU quota %s)" % usable_cpus())
