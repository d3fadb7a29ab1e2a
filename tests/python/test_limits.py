"""Calls in a process short of threads or memory, as in a container with a
pids limit or under a limit on address space. Each runs in an interpreter of
its own, so that an abort or a hang fails the test instead of the suite."""

import pytest

from shared import MAKE_LONG_TEXTS, SHARED_WORD_TEXT, usable_cpus
from trelvanic import ostrevik

LONG_TEXTS = eval(MAKE_LONG_TEXTS)

THREADS_SCRIPT = """
    import ctypes, json, sys
    import trelvanic
    from shared import limit_address_space
    texts = {texts}
    if {address_space!r}:
        limit_address_space(20 << 20)
    rows = [trelvanic.ostrevik(text, True, -1) for text in texts]
    preloaded = ctypes.CDLL(None)
    requests = preloaded.trelvanic_thread_requests() if hasattr(preloaded, "trelvanic_thread_requests") else None
    print(json.dumps([rows, requests]), file=sys.stderr)
"""


@pytest.mark.parametrize(
    "allowed",
    # Address space for two or three thread stacks; then a process that can
    # start no thread more, one, three.
    ["address-space", 0, 1, 3],
    ids=lambda allowed: allowed if isinstance(allowed, str) else "%d-threads" % allowed,
)
def test_calls_go_on_without_the_threads_refused(run_python, env_path, allowed):
    expected = [ostrevik(text, True, -1) for text in LONG_TEXTS]
    assert all(expected)
    env = {}
    if allowed != "address-space":
        env = {"LD_PRELOAD": env_path("TRELVANIC_THREAD_INTERPOSER"), "TRELVANIC_THREADS_ALLOWED": str(allowed)}
    script = THREADS_SCRIPT.format(texts=MAKE_LONG_TEXTS, address_space=allowed == "address-space")
    _, (rows, requests) = run_python(script, env_extra=env)
    assert rows == [[list(row) for row in text_rows] for text_rows in expected]
    if requests is not None:
        helpers = usable_cpus() - 1
        if helpers > allowed:
            # More helpers were asked for than allowed: the refused ones' share
            # was done by the others and the calling thread.
            assert requests > allowed
        else:
            # Every helper asked for started, once.
            assert requests == helpers


MEMORY_SCRIPT = """
    import json, sys
    import trelvanic
    from shared import limit_address_space
    text = {make_text}
    limit_address_space({spare}, hard=False)
    try:
        outcome = trelvanic.ostrevik(text, False, 1)
    except Exception as error:
        outcome = type(error).__name__
    del text
    print(json.dumps([outcome, trelvanic.ostrevik({after!r}, False, 1)]), file=sys.stderr)
"""

# 32 Mi times "a", a stop word of Catalan and of others: the rows are known.
WORDS = "(\"a \" * ((32 << 20) - 1) + \"a\")"


@pytest.mark.parametrize(
    "make_text, spare, expected",
    [
        # The UTF-8 form of a non-ASCII str is made (and kept) by the
        # interpreter: half the text's size to spare is too little for it.
        ("\"\\u00e9\" * (64 << 20)", 32 << 20, "MemoryError"),
        # An ASCII str is its own UTF-8 form, and bytes and bytearray are read
        # where they are: 4 MiB to spare is enough for a 64 MiB text.
        (WORDS, 4 << 20, [["Catalan", 100.0]]),
        (WORDS + ".encode()", 4 << 20, [["Catalan", 100.0]]),
        ("bytearray(" + WORDS + ", 'ascii')", 4 << 20, [["Catalan", 100.0]]),
    ],
    ids=["non-ascii-str", "ascii-str", "bytes", "bytearray"],
)
def test_text_is_read_where_it_is(run_python, make_text, spare, expected):
    script = MEMORY_SCRIPT.format(make_text=make_text, spare=spare, after=SHARED_WORD_TEXT)
    _, (outcome, rows) = run_python(script)
    assert outcome == expected
    assert rows == [["Catalan", 100.0]]
