"""Load on the module: calls from many Python threads, many calls in a row
with the process's memory staying flat, and a text written into by another
thread while calls read it."""

import threading

import pytest

import written_during_call
from shared import CJK_TEXT, ENGLISH_TEXT, INVALID_UTF8, SHARED_WORD_TEXT, assert_well_formed
from trelvanic import ostrevik

# Mixed scripts, blanks between them: either path can be taken.
MIXED_TEXT = " ".join([ENGLISH_TEXT, CJK_TEXT[:20], "la casa de la familia", CJK_TEXT[20:40]])


def rss_kib():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS in /proc/self/status")


def test_calls_from_sixteen_threads_run_in_turn_and_each_returns_well_formed_rows():
    """Sixteen threads start calling at the same moment, but a call holds the
    interpreter lock from start to end: the calls run one after another, from
    sixteen threads in turn, refused calls between them. Each returns
    well-formed rows (for the texts whose rows do not depend on the draws, the
    rows of a call made alone), and the module works on afterwards."""
    # The CJK text takes the script path for certain and the shared-word text
    # scores the same on every call: their rows never change.
    fixed = {text: ostrevik(text, True, -1) for text in (CJK_TEXT, SHARED_WORD_TEXT)}
    texts = [CJK_TEXT, SHARED_WORD_TEXT, ENGLISH_TEXT, MIXED_TEXT]
    thread_count, rounds = 16, 60
    barrier = threading.Barrier(thread_count)
    results = [[] for _ in range(thread_count)]
    failures = []
    bad_text, bad_message = INVALID_UTF8["ff"]

    def run(index):
        try:
            barrier.wait()
            for round_ in range(rounds):
                text = texts[(index + round_) % len(texts)]
                max_results = (index + round_) % 5 - 1
                results[index].append((text, max_results, ostrevik(text, True, max_results)))
                try:
                    ostrevik(bad_text)
                except RuntimeError as error:
                    assert str(error) == bad_message
                else:
                    raise AssertionError("invalid UTF-8 accepted")
        except BaseException as error:  # reported on the main thread
            failures.append(error)

    threads = [threading.Thread(target=run, args=(index,)) for index in range(thread_count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()

    assert failures == []
    for calls in results:
        assert len(calls) == rounds
        for text, max_results, rows in calls:
            assert_well_formed(rows, max_results)
            if text in fixed:
                assert rows == (fixed[text] if max_results < 0 else fixed[text][:max_results])
    # The module still works afterwards.
    assert ostrevik(CJK_TEXT, True, -1) == fixed[CJK_TEXT]


def test_hundred_thousand_calls_keep_memory_flat():
    calls = [
        lambda: ostrevik(SHARED_WORD_TEXT[:59]),
        lambda: ostrevik(CJK_TEXT[:50], True, -1),
        lambda: ostrevik(MIXED_TEXT[:80].encode(), False, 2, 1.0),
    ]

    def refused():
        try:
            ostrevik(INVALID_UTF8["high-surrogate"][0])
        except RuntimeError:
            return
        raise AssertionError("a surrogate accepted")

    calls.append(refused)
    for index in range(2000):  # allocator pools and the helper threads settle first
        calls[index % len(calls)]()
    start = rss_kib()
    for index in range(100000):
        calls[index % len(calls)]()
    end = rss_kib()
    print("VmRSS before %d kB, after %d kB" % (start, end))
    # A leak of a hundred bytes a call would add about 10 MB.
    assert end - start < 8 * 1024


# The calls of written_during_call.py on 4 MB, long enough for the validation
# and the token scan to go in pieces (to helper threads where the process has
# more than one CPU), in an interpreter of its own: the whole way, from the
# bytearray's export and the interpreter lock to the helpers. A scan that
# runs on past its chunk's end reads on out of the text and ends the child
# with a signal, which fails the test; a read only a few bytes past a chunk's
# end stays in the text, and tests/cpp/text_readers_test.cpp catches it.
WRITTEN = """
    import json, os, sys
    import written_during_call
    cpu = min(os.sched_getaffinity(0)) if {one_cpu} else None
    print(json.dumps(written_during_call.outcomes(4, cpu=cpu)), file=sys.stderr)
"""


@pytest.mark.parametrize("one_cpu", [False, True], ids=["all-cpus", "one-cpu"])
def test_bytearray_written_by_another_thread_during_the_call(run_python, one_cpu):
    """A thread blocked in os.readv writes 0xF0 into the last character of
    every token-scan chunk of a Chinese bytearray, at a dozen points from the
    call's start to past its end: before, during or after the validation and
    the scan. Whenever the bytes land, each call returns well-formed rows or
    raises the RuntimeError of the UTF-8 check; which one depends on timing
    and is not checked."""
    _, results = run_python(WRITTEN.format(one_cpu=one_cpu))
    assert len(results) == 12
    assert [(fraction, result) for fraction, result in results
            if result not in written_during_call.ALLOWED] == []
