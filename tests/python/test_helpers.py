"""The helper threads that count long texts: which threads a process has and
when, and exits and forks while they wait for work. Each runs in an
interpreter of its own, so that an abort or a hang fails the test instead of
the suite."""

import signal
import subprocess
import sys
import textwrap

import pytest

from shared import ENGLISH_TEXT, MAKE_LONG_TEXTS, usable_cpus

THREADS = """
    import json, os, sys

    def threads():
        return len(os.listdir("/proc/self/task"))

    counts = {{"start": threads()}}
    import trelvanic
    counts["imported"] = threads()
    trelvanic.ostrevik({short!r})
    counts["short call"] = threads()
    for _ in range(20):
        for text in {long_texts}:
            trelvanic.ostrevik(text)
    counts["long calls"] = threads()
    reading, writing = os.pipe()
    child = os.fork()
    if child == 0:
        forked = {{"forked": threads()}}
        for text in {long_texts}:
            trelvanic.ostrevik(text)
        forked["child's long calls"] = threads()
        os.write(writing, json.dumps(forked).encode())
        os._exit(0)
    os.close(writing)
    counts.update(json.loads(os.read(reading, 1 << 16)))
    os.waitpid(child, 0)
    print(json.dumps(counts), file=sys.stderr)
"""


def test_helpers_start_at_the_first_long_call_and_are_reused(run_python):
    _, counts = run_python(THREADS.format(short=ENGLISH_TEXT, long_texts=MAKE_LONG_TEXTS))
    start, helpers = counts["start"], usable_cpus() - 1
    # Neither the import nor a short call starts a thread.
    assert counts["imported"] == counts["short call"] == start
    # Long calls start at most one helper per further usable CPU, once.
    assert start + min(helpers, 1) <= counts["long calls"] <= start + helpers
    # A forked child has none of its parent's helpers, and starts its own.
    assert counts["forked"] == 1
    assert 1 + min(helpers, 1) <= counts["child's long calls"] <= 1 + helpers


# Ends the process while the helpers wait for work, in the ways a program
# ends, each with the exit status it gives: returning from the script,
# os._exit, and exit() from a thread other than the main one while the main
# thread still runs.
ENDINGS = {
    "interpreter exit": ("", 0),
    "os._exit": ("os._exit(3)", 3),
    "exit from another thread": ("""
        import ctypes, threading, time
        threading.Thread(target=lambda: ctypes.CDLL(None).exit(4)).start()
        while True:
            time.sleep(1)
    """, 4),
}


@pytest.mark.parametrize("ending", ENDINGS)
def test_process_ends_while_helpers_wait(ending):
    code, status = ENDINGS[ending]
    script = "import os, trelvanic\nfor text in {}:\n    trelvanic.ostrevik(text)\n{}\n".format(
        MAKE_LONG_TEXTS, textwrap.dedent(code))
    completed = subprocess.run([sys.executable, "-c", script], stderr=subprocess.PIPE, universal_newlines=True,
                               timeout=120)
    assert (completed.returncode, completed.stderr) == (status, "")


# Forks between another thread's long calls, while helpers may still be
# waking from that call or going back to wait: each child counts long texts
# with helpers of its own and ends, with status 1 for other rows and 2 when
# it started no helper though it may use more than one CPU.
FORKS = """
    import json, os, sys, threading
    import trelvanic
    long_texts = {long_texts}
    expected = [trelvanic.ostrevik(text, True, -1) for text in long_texts]
    stop = False

    def calls():
        while not stop:
            for text in long_texts:
                trelvanic.ostrevik(text)

    thread = threading.Thread(target=calls)
    thread.start()
    statuses = []
    for _ in range(40):
        child = os.fork()
        if child == 0:
            same = [trelvanic.ostrevik(text, True, -1) for text in long_texts] == expected
            helped = len(os.listdir("/proc/self/task")) > 1 or {one_cpu}
            os._exit(0 if same and helped else 1 if not same else 2)
        statuses.append(os.waitpid(child, 0)[1])
    stop = True
    thread.join()
    print(json.dumps(statuses), file=sys.stderr)
"""


def test_children_forked_during_another_threads_calls_work(run_python):
    _, statuses = run_python(FORKS.format(long_texts=MAKE_LONG_TEXTS, one_cpu=usable_cpus() == 1))
    assert statuses == [0] * 40


# The signal masks of the threads that long calls start, the helpers, and of
# the calling thread before and after them, from SigBlk in /proc (a hex mask
# whose bit n - 1 is signal n): for each, whether it blocks each signal named.
SIGNAL_MASKS = """
    import json, os, signal, sys, threading
    import trelvanic

    NAMES = {names!r}

    def tasks():
        return set(os.listdir("/proc/self/task"))

    def blocked(task):
        with open("/proc/self/task/{{}}/status".format(task)) as status:
            mask = next(int(line.split()[1], 16) for line in status if line.startswith("SigBlk:"))
        return {{name: bool(mask >> (signal.Signals[name] - 1) & 1) for name in NAMES}}

    caller = threading.get_native_id()
    before = tasks()
    masks = {{"caller before": blocked(caller)}}
    for text in {long_texts}:
        trelvanic.ostrevik(text)
    masks["caller after"] = blocked(caller)
    masks["helpers"] = [blocked(task) for task in sorted(tasks() - before)]
    print(json.dumps(masks), file=sys.stderr)
"""


def test_helpers_block_asynchronous_signals_and_leave_those_of_a_fault(run_python):
    asynchronous, faults = ("SIGINT", "SIGTERM"), ("SIGSEGV", "SIGBUS", "SIGFPE", "SIGILL")
    _, masks = run_python(SIGNAL_MASKS.format(names=asynchronous + faults, long_texts=MAKE_LONG_TEXTS))
    # The calling thread's mask is given back as it was.
    assert masks["caller after"] == masks["caller before"]
    if not masks["helpers"]:
        pytest.skip("one usable CPU: the long calls start no helper")
    # Asynchronous signals go to the process's other threads; a fault's
    # signal reaches the handlers (faulthandler) from the helper it hit.
    expected = dict.fromkeys(asynchronous, True)
    expected.update(dict.fromkeys(faults, False))
    assert masks["helpers"] == [expected] * len(masks["helpers"])


# SIGSEGV sent to one helper, as a fault in it would raise it, with
# faulthandler on: the process ends on it with faulthandler's trace.
FAULT_IN_HELPER = """
import ctypes, os, signal, time
import trelvanic
before = set(os.listdir("/proc/self/task"))
for text in {long_texts}:
    trelvanic.ostrevik(text)
helpers = sorted(set(os.listdir("/proc/self/task")) - before)
if not helpers:
    os._exit(77)
ctypes.CDLL(None, use_errno=True).tgkill(os.getpid(), int(helpers[0]), signal.SIGSEGV)
time.sleep(60)  # the signal ends the process long before
"""


def test_fault_in_a_helper_prints_the_faulthandler_trace():
    completed = subprocess.run([sys.executable, "-X", "faulthandler", "-c",
                                FAULT_IN_HELPER.format(long_texts=MAKE_LONG_TEXTS)],
                               stderr=subprocess.PIPE, universal_newlines=True, timeout=120)
    if completed.returncode == 77:
        pytest.skip("one usable CPU: the long calls start no helper")
    assert completed.returncode == -signal.SIGSEGV, completed.stderr
    assert completed.stderr.startswith("Fatal Python error: Segmentation fault"), completed.stderr
