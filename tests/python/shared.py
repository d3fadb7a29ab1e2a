"""What the module tests share: texts (the first two give the same result on
every call), the messages and printed lines of the refusals, the invalid
UTF-8 cases, the script-token languages, the check of well-formed rows and
the number of CPUs the process may use. Imported by the pytest files, and,
with tests/python on PYTHONPATH, by tests/memcheck/driver.py and
bench/contention.py, so it imports nothing of pytest."""

import math
import os
import re
import resource

# Every word is "a", a stop word of many languages: on the word path each of
# them scores exactly 100 and every other language 0, whatever is drawn.
SHARED_WORD_TEXT = " ".join(["a"] * 30)

# Only CJK ideographs, no spaces: with all languages the script path is taken
# for certain (every sampled character is CJK), and its scores have no random
# step; without all languages it is one word that no stop-word list holds.
CJK_TEXT = ("的一是不了人在有我他这个们中来上大为和国地以说时要就出也得里后自会年生" * 2)[:60]

ENGLISH_TEXT = "The quick brown fox jumps over the lazy dog and then it runs away from the farmer who is there"

# An expression for two long texts whose rows do not depend on the draws, one
# per path, for scripts run in an interpreter of their own: long enough (600
# and 540 KB) for every step of both paths to be shared with helper threads
# (the validation from 512 KiB, the word tally and the token scan from less).
MAKE_LONG_TEXTS = '[" ".join([{!r}] * 10000), {!r} * 3000]'.format(SHARED_WORD_TEXT, CJK_TEXT)

# The signature line that the function's docstring and its TypeErrors show.
SIGNATURE = (
    "(text: str, allLanguages: bool = True, maxResults: typing.SupportsInt = 3, "
    "sampleRatio: typing.SupportsFloat = 0.25) -> list[tuple[str, float]]"
)

# The refusals of a ratio outside 0.0 to 1.0 and of a text shorter than 50
# characters: the RuntimeError's message, and the line printed to standard
# output before it is raised.
RATIO_MESSAGE = "Error: The sampleRatio must be between 0.0 and 1.0.\n"
RATIO_LINE = "Error: The sampleRatio must be between 0.0 and 1.0\n"
LENGTH_MESSAGE = "Error: The input string length must be longer than:50"
LENGTH_LINE = "Error: The input string must be longer than 50 characters.\n"

_VALID = b"x" * 60

# Texts that are not UTF-8, by name, each with the message of the RuntimeError
# it raises (nothing is printed): the first bad sequence decides, and the text
# is decoded before its length is tested.
INVALID_UTF8 = {
    "lone-continuation": (_VALID + b"\x80", "Invalid UTF-8"),
    "ff": (_VALID + b"\xff", "Invalid UTF-8"),  # never a lead byte
    "five-byte-lead": (_VALID + b"\xf8\x88\x80\x80\x80", "Invalid UTF-8"),
    "two-byte-cut": (_VALID + b"\xc3x", "Invalid UTF-8"),  # lead byte followed by no continuation
    "three-byte-cut": (_VALID + b"\xe2\x28\xa1", "Invalid UTF-8"),  # second byte no continuation
    "four-byte-cut": (_VALID + b"\xf0\x9f\x98x", "Invalid UTF-8"),  # fourth byte no continuation
    "overlong-2": (_VALID + b"\xc0\xaf", "Invalid UTF-8"),
    "overlong-3": (_VALID + b"\xe0\x80\xaf", "Invalid UTF-8"),
    "overlong-4": (_VALID + b"\xf0\x80\x80\xaf", "Invalid UTF-8"),
    "end-in-2": (_VALID + b"\xc3", "Not enough space"),  # ends inside a two-byte sequence
    "end-in-3": (_VALID + b"\xe2\x82", "Not enough space"),
    "end-after-3-lead": (_VALID + b"\xe4", "Not enough space"),
    "end-in-4": (_VALID + b"\xf0\x9f\x98", "Not enough space"),
    "high-surrogate": (_VALID + b"\xed\xa0\x80", "Invalid code point"),
    "low-surrogate": (_VALID + b"\xed\xbf\xbf", "Invalid code point"),
    "above-max": (_VALID + b"\xf4\x90\x80\x80", "Invalid code point"),  # U+110000
    "f5-lead": (_VALID + b"\xf5\x80\x80\x80", "Invalid code point"),  # lead byte above U+10FFFF
    "bad-first": (b"\xff" + _VALID, "Invalid UTF-8"),
    "all-bad": (b"\xff" * 60, "Invalid UTF-8"),
    "short-and-invalid": (b"ab\xc3", "Not enough space"),
    "short-bad-lead": (b"\xff", "Invalid UTF-8"),
}

# The languages of the script path.
SCRIPT_LANGUAGES = {"Tibetan", "Chinese-simplified", "Chinese-traditional", "Japanese", "Khmer", "Korean",
                    "Lao", "Burmese", "Thai"}


def assert_well_formed(rows, max_results=-1, all_languages=True):
    """Rows as ostrevik returns them: a list of (name, score) tuples, each name
    once, each score a float above 0 and at most 100, best first; all of one
    path, no more than it has languages (9 script-token languages, 69 or,
    without all languages, 42 stop-word languages) and than max_results."""
    assert type(rows) is list
    for row in rows:
        assert type(row) is tuple and len(row) == 2
        name, score = row
        assert type(name) is str and name
        assert type(score) is float and 0.0 < score <= 100.0 and math.isfinite(score)
    names = [name for name, _ in rows]
    assert len(set(names)) == len(names)
    scores = [score for _, score in rows]
    assert scores == sorted(scores, reverse=True)
    script_rows = len(set(names) & SCRIPT_LANGUAGES)
    assert script_rows in (0, len(rows))
    assert len(rows) <= (9 if script_rows else 69 if all_languages else 42)
    assert all_languages or not script_rows
    assert max_results < 0 or len(rows) <= max_results


def limit_address_space(margin, hard=True):
    """Caps the process's address space at what it uses now plus margin
    bytes: the soft limit, and the hard one too unless hard is False."""
    with open("/proc/self/status") as status:
        used = int(status.read().split("VmSize:")[1].split()[0]) << 10
    hard_limit = used + margin if hard else resource.getrlimit(resource.RLIMIT_AS)[1]
    resource.setrlimit(resource.RLIMIT_AS, (used + margin, hard_limit))


def usable_cpus():
    """The CPUs this process may use, read here apart from the module, whose
    own reading the tests check: those of its affinity mask, and no more than
    its cgroups' CPU quota (cgroup_quota_cpus)."""

    def read(path):
        try:
            with open(path, encoding="utf-8", errors="surrogateescape") as file:
                return file.read()
        except OSError:
            return None

    quota = cgroup_quota_cpus(read("/proc/self/cgroup") or "", read("/proc/self/mountinfo") or "", read)
    affinity = len(os.sched_getaffinity(0))
    return affinity if quota is None else min(affinity, quota)


def cgroup_quota_cpus(proc_cgroup, mountinfo, read):
    """The smallest CPU quota, rounded up, of the process's cgroups and of
    their ancestors up to the mount point of a hierarchy that holds them, or
    None for none: from the texts of /proc/self/cgroup and
    /proc/self/mountinfo, and the cgroups' files as read(path) gives them
    (None for a missing one). A line or a file that is not as the kernel
    writes it sets no limit."""
    limits = []
    for version in (1, 2):
        path = _cgroup_path(proc_cgroup, version)
        mounted = None if path is None else _mounted_cgroup(mountinfo, version, path)
        if mounted is None:
            continue
        top, directory = mounted
        while True:
            limits.append(_level_cpus(directory, version, read))
            parent = directory.rpartition("/")[0]
            if len(parent) < len(top):
                break
            directory = parent
    return min((limit for limit in limits if limit is not None), default=None)


def _cgroup_path(proc_cgroup, version):
    """The process's cgroup in the hierarchy of the version, from the lines
    "ID:CONTROLLERS:PATH" of /proc/self/cgroup: "0::PATH" for v2, one whose
    controllers include cpu for v1."""
    for line in proc_cgroup.split("\n"):
        hierarchy, _, rest = line.partition(":")
        controllers, colon, path = rest.partition(":")
        wanted = hierarchy == "0" and not controllers if version == 2 else "cpu" in controllers.split(",")
        # A path with a ".." part lies outside the process's cgroup namespace.
        if colon and wanted and path.startswith("/") and ".." not in path.split("/"):
            return path
    return None


def _mounted_cgroup(mountinfo, version, path):
    """The mount point of the hierarchy of the version and the cgroup's
    directory below it, or None: of the mounts whose root holds the path, the
    one with the shortest root, so that the most ancestors count."""
    found, found_root = None, None
    for line in mountinfo.split("\n"):
        # "ID PARENT MAJOR:MINOR ROOT MOUNT_POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER_OPTIONS"
        fields, _, tail = line.partition(" - ")
        root, top = (fields.split(" ") + [""] * 5)[3:5]
        kind, _, options = (tail.split(" ") + [""] * 3)[:3]
        holds = kind == "cgroup2" if version == 2 else kind == "cgroup" and "cpu" in options.split(",")
        if not (root and top and holds):
            continue
        # A space, tab, newline or backslash in a path is written as \ and three octal digits.
        root, top = (re.sub(r"\\([0-7]{3})", lambda code: chr(int(code[1], 8)), field) for field in (root, top))
        if root == "/":
            inside = "" if path == "/" else path
        elif path == root or path.startswith(root + "/"):
            inside = path[len(root):]
        else:
            continue  # a mount of a part of the hierarchy that does not hold the cgroup
        if found_root is None or len(root) < len(found_root):
            found, found_root = (top, top + inside), root
    return found


def _level_cpus(directory, version, read):
    """The CPUs that the quota set on one cgroup allows, or None for none:
    cgroup v2 cpu.max, v1 cpu.cfs_quota_us and cpu.cfs_period_us."""
    if version == 2:
        cpu_max = read(directory + "/cpu.max")
        return None if cpu_max is None else cpu_max_cpus(cpu_max)
    quota, period = read(directory + "/cpu.cfs_quota_us"), read(directory + "/cpu.cfs_period_us")
    return None if quota is None or period is None else cfs_cpus(quota, period)


def cpu_max_cpus(text):
    """The CPUs that a cgroup v2 cpu.max allows, "QUOTA PERIOD" rounded up, or
    None for none ("max PERIOD") or for a text that is not such a limit."""
    quota, _, period = text.strip(" \t\n").partition(" ")
    return _rounded_up(_whole_number(quota, 64), _whole_number(period, 64))


def cfs_cpus(quota, period):
    """The CPUs that cgroup v1 cpu.cfs_quota_us and cpu.cfs_period_us allow,
    rounded up, or None for none (a quota of -1) or for texts that are not
    such a limit: each a signed 64-bit number, of which only one above 0 sets
    a limit."""
    return _rounded_up(*(_whole_number(text.strip(" \t\n"), 63) for text in (quota, period)))


def _whole_number(text, bits):
    """The number that the text is, in decimal digits alone, if it is below
    2 ** bits; else None."""
    return int(text) if re.fullmatch("[0-9]+", text) and int(text) < 1 << bits else None


def _rounded_up(quota, period):
    # At least 1: a quota below one period still runs on one CPU at a time.
    return -(-quota // period) if quota and period else None
