"""The tests' own reading of the cgroup CPU quota (shared.py) on the table of
tests/fixtures/cpu_limits.txt, which the engine's reading is tested on too
(tests/cpp/cpu_quota_test.cpp): the same texts give both the same limits."""

import collections
import os
import re

import pytest

from shared import cfs_cpus, cgroup_quota_cpus, cpu_max_cpus

TABLE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "fixtures",
                                     "cpu_limits.txt"))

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
            raise ValueError("not a word at {!r}".format(line[at:]))
        quoted, bare = word.groups()
        found.append(bare if quoted is None else
                     re.sub(r"\\(.)", lambda escape: ESCAPES.get(escape[1], escape[1]), quoted))
        at = word.end()
    return found


def table_cores(word):
    """None for none, or a count of cores in decimal digits alone: no sign,
    blank, underscore or other digits than 0-9, which int() would let through."""
    if word == "none":
        return None
    if not re.fullmatch("[0-9]+", word):
        raise ValueError("not a number of cores: {!r}".format(word))
    return int(word)


# The number of words after each kind of row.
FIELDS = {"cpu.max": 2, "cfs": 3, "tree": 2, "cgroup": 1, "mountinfo": 1, "file": 2}


def add_row(words, cpu_max, cfs, trees):
    kind, *fields = words
    if kind not in FIELDS:
        raise ValueError("no kind of row: {}".format(kind))
    if len(fields) != FIELDS[kind]:
        raise ValueError("{} words after {}, not {}".format(len(fields), kind, FIELDS[kind]))
    if kind == "cpu.max":
        text, limit = fields
        cpu_max.append((text, table_cores(limit)))
    elif kind == "cfs":
        quota, period, limit = fields
        cfs.append((quota, period, table_cores(limit)))
    elif kind == "tree":
        name, limit = fields
        trees.append(Tree(name, [], [], {}, table_cores(limit)))
    elif not trees:
        raise ValueError("a {} row before any tree".format(kind))
    elif kind == "cgroup":
        trees[-1].proc_cgroup.extend(fields)
    elif kind == "mountinfo":
        trees[-1].mountinfo.extend(fields)
    else:
        path, text = fields
        trees[-1].files[path] = text


def read_table():
    """The cpu.max cases (text, cores), the cfs cases (quota, period, cores)
    and the trees. Raises, naming the line, on a line that is no row, and on
    a table without rows of each kind, whose tests would check nothing (a
    parameter list left empty only skips)."""
    cpu_max, cfs, trees = [], [], []
    with open(TABLE) as lines:
        for number, line in enumerate(lines, 1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            try:
                add_row(words(line), cpu_max, cfs, trees)
            except ValueError as error:
                raise ValueError("{}:{}: {}: {!r}".format(TABLE, number, error, line)) from None
    for kind, rows in (("cpu.max", cpu_max), ("cfs", cfs), ("tree", trees)):
        if not rows:
            raise ValueError("{}: no {} rows".format(TABLE, kind))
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
