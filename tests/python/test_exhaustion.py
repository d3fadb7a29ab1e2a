"""Calls when memory runs out, as under a container's or a job's limit on
address space. Each runs in an interpreter of its own with a timeout, so that
a process that exits, aborts or hangs fails the test instead of the suite."""

import pytest

from shared import CJK_TEXT, MAKE_LONG_TEXTS, SHARED_WORD_TEXT

# Sets the address-space limit to what the process uses plus a margin, then
# takes all of it with objects held in `hold`, in ever smaller blocks, and
# hands `spare` bytes of it back: what a call can still allocate is about
# `spare`, whatever the margin left before.
EXHAUST = """
    import gc, json, sys, threading
    import trelvanic
    from shared import limit_address_space

    def exhaust(margin, spare):
        limit_address_space(margin)
        hold = []
        for size in (1 << 20, 65536, 4096, 1024, 64):
            try:
                while True:
                    hold.append(bytearray(size))
            except MemoryError:
                pass
        while spare > 0 and hold:
            spare -= len(hold.pop())
        return hold

    def outcome(call):
        try:
            return call()
        except (MemoryError, TypeError) as error:
            return type(error).__name__

    def run(function, on_new_thread):
        if on_new_thread:
            thread = threading.Thread(target=function)
            thread.start()
            thread.join()
        else:
            function()
"""

SWEEP = (
    EXHAUST
    + """
    # Every argument is made before memory runs out.
    word, script, long_texts = {word!r}.encode(), {script!r}, {long_texts}
    numbers, surrogates, nope = [0] * (1 << 20), "\\ud800" * (1 << 20), "nope" * (1 << 18)
    calls = {{
        "word path": lambda: trelvanic.ostrevik(word),
        "script path": lambda: trelvanic.ostrevik(script),
        "word path, long": lambda: trelvanic.ostrevik(long_texts[0], True, -1),
        "script path, long": lambda: trelvanic.ostrevik(long_texts[1], True, -1),
        "list for text": lambda: trelvanic.ostrevik(numbers),
        "surrogates": lambda: trelvanic.ostrevik(surrogates),
        "ratio not a number": lambda: trelvanic.ostrevik(word, sampleRatio=nope),
    }}
    # From here until memory is free again, the script itself allocates
    # nothing that could fail: the outcomes' slots exist.
    outcomes = dict.fromkeys(calls)
    held = []

    def exhaust_and_call():
        # Memory runs out on the thread that calls: a thread's own malloc
        # arena would otherwise still have room.
        held.append(exhaust({margin}, {spare}))
        for name, call in calls.items():
            try:
                print(name, file=sys.stderr, flush=True)  # the last one named ended the process
            except MemoryError:
                pass
            outcomes[name] = outcome(call)

    run(exhaust_and_call, {on_new_thread})
    del held[:]
    gc.collect()
    after = trelvanic.ostrevik({word!r}, False, 1)
    print(json.dumps([outcomes, after]), file=sys.stderr)
"""
)

MIB = 1 << 20


@pytest.mark.parametrize("on_new_thread", [False, True], ids=["main-thread", "new-thread"])
@pytest.mark.parametrize("spare", [0, 1 * MIB, 5 * MIB, 20 * MIB], ids=["0MB", "1MB", "5MB", "20MB"])
def test_a_call_short_of_memory_returns_rows_or_raises(run_python, spare, on_new_thread):
    script = SWEEP.format(
        long_texts=MAKE_LONG_TEXTS,
        word=SHARED_WORD_TEXT,
        script=CJK_TEXT,
        margin=spare + MIB,
        spare=spare,
        on_new_thread=on_new_thread,
    )
    _, (outcomes, after) = run_python(script)
    for name, result in outcomes.items():
        if name in ("list for text", "surrogates", "ratio not a number"):
            assert result in ("TypeError", "MemoryError"), name
        else:
            assert result == "MemoryError" or isinstance(result, list) and result, (name, result)
    # Memory free again: the process goes on.
    assert after == [["Catalan", 100.0]]


# A thread's first call makes the thread's random generator: with no memory
# for it, MemoryError, and the next call, with memory again, makes it.
FIRST_CALL = (
    EXHAUST
    + """
    results = []

    def calls():
        word = {word!r}.encode()
        hold = exhaust(1 << 20, 0)
        results.append(outcome(lambda: trelvanic.ostrevik(word)))
        del hold
        gc.collect()
        results.append(outcome(lambda: trelvanic.ostrevik(word, False, 1)))

    run(calls, {on_new_thread})
    print(json.dumps(results), file=sys.stderr)
"""
)


@pytest.mark.parametrize("on_new_thread", [False, True], ids=["main-thread", "new-thread"])
def test_first_call_of_a_thread_without_memory_raises_memory_error(run_python, on_new_thread):
    _, (during, after) = run_python(FIRST_CALL.format(word=SHARED_WORD_TEXT, on_new_thread=on_new_thread))
    assert during == "MemoryError"
    assert after == [["Catalan", 100.0]]


# Arguments refused with TypeError whose message (the repr of every argument)
# needs more memory than is left.
REFUSED = """
    import json, sys
    import trelvanic
    from shared import limit_address_space
    argument = {argument}
    limit_address_space({margin} << 20)
    try:
        trelvanic.ostrevik(*argument)
        outcome = None
    except Exception as error:
        outcome = type(error).__name__
    print(json.dumps(outcome), file=sys.stderr)
"""


@pytest.mark.parametrize(
    "argument, margin",
    [
        ("[[0] * (8 << 20)]", 50),
        ('["\\ud800" * (4 << 20)]', 50),
        ('["\\ud800" * (4 << 20)]', 60),
        ('["x" * (64 << 20), True, 3, "nope"]', 150),
    ],
    ids=["list", "surrogates-50MB", "surrogates-60MB", "ratio-str"],
)
def test_type_error_whose_message_does_not_fit_raises_memory_error(run_python, argument, margin):
    _, outcome = run_python(REFUSED.format(argument=argument, margin=margin))
    assert outcome == "MemoryError"
