"""The tests' own reading of the cgroup CPU quota (shared.py) on the table of
tests/fixtures/cpu_limits.txt, which the engine's reading is tested on too
(tests/cpp/cpu_quota_test.cpp): the same texts give both the same limits."""

import collections
import os
import re

import pytest

from shared import cfs_cpus, cgroup_quota_cpus, cpu_max_cpus

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "fixtures", "cpu_limits.txt")

# A word of the table: in double quotes, with backslash escapes, or without
# blanks and quotes; a blank or the end of the line after it.
WORD = re.compile(r'\s*(?:"((?:[^"\\]|\\.)*)"|([^\s"]+))(?=\s|$)')
ESCAPES = {"n": "\n", "t": "\t"}

Tree = collections.namedtuple("Tree", "name proc_cgroup mountinfo files cores")


def words(line):
    found, at = [], 0
    while line[at:].strip():
        word = WORD.match(line, at)
        if word is None:
            raise ValueError("{}: not a word at {!r}".format(TABLE, line[at:]))
        quoted, bare = word.groups()
        found.append(bare if quoted is None else
                     re.sub(r"\\(.)", lambda escape: ESCAPES.get(escape[1], escape[1]), quoted))
        at = word.end()
    return found


def table_cores(word):
    return None if word == "none" else int(word)


def read_table():
    """The cpu.max cases (text, cores), the cfs cases (quota, period, cores)
    and the trees."""
    cpu_max, cfs, trees = [], [], []
    with open(TABLE) as lines:
        for line in lines:
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            kind, *fields = words(line)
            if kind == "cpu.max":
                text, limit = fields
                cpu_max.append((text, table_cores(limit)))
            elif kind == "cfs":
                quota, period, limit = fields
                cfs.append((quota, period, table_cores(limit)))
            elif kind == "tree":
                name, limit = fields
                trees.append(Tree(name, [], [], {}, table_cores(limit)))
            elif kind == "cgroup":
                trees[-1].proc_cgroup.extend(fields)
            elif kind == "mountinfo":
                trees[-1].mountinfo.extend(fields)
            elif kind == "file":
                path, text = fields
                trees[-1].files[path] = text
            else:
                raise ValueError("{}: not a line of the table: {!r}".format(TABLE, line))
    return cpu_max, cfs, trees


CPU_MAX, CFS, TREES = read_table()


@pytest.mark.parametrize("text, cores", CPU_MAX)
def test_cpu_max(text, cores):
    assert cpu_max_cpus(text) == cores


@pytest.mark.parametrize("quota, period, cores", CFS)
def test_cfs_quota_and_period(quota, period, cores):
    assert cfs_cpus(quota, period) == cores


@pytest.mark.parametrize("tree", TREES, ids=[tree.name for tree in TREES])
def test_cgroups_found_and_limits_combined(tree):
    assert cgroup_quota_cpus("".join(tree.proc_cgroup), "".join(tree.mountinfo), tree.files.get) == tree.cores
