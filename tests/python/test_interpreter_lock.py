"""A call holds the interpreter lock from start to end: no other Python
thread runs meanwhile. Runs in an interpreter of its own, so that a hang fails
the test."""

SCRIPT = """
    import json, sys, threading, time
    import trelvanic
    text = (b"the " * 25_000_000)[:-1]  # 100 MB: long enough to see threads wait, on helper threads
    sys.setswitchinterval(1e-4)
    stamps, stop = [], threading.Event()

    def tick():
        while not stop.is_set():
            stamps.append(time.perf_counter())
            time.sleep(1e-4)

    ticker = threading.Thread(target=tick)
    ticker.start()
    time.sleep(0.05)
    spans = []
    for _ in range(3):
        start = time.perf_counter()
        trelvanic.ostrevik(text)
        spans.append([start, time.perf_counter()])
        time.sleep(0.05)
    stop.set()
    ticker.join()
    print(json.dumps([spans, stamps]), file=sys.stderr)
"""


def test_no_other_python_thread_runs_during_a_call(run_python):
    _, (spans, stamps) = run_python(SCRIPT)
    for start, end in spans:
        # The ticker may still run just after the start is read and just
        # before the end is (a thread switch between two bytecodes), never
        # for the call's middle.
        assert end - start > 0.03
        assert not [stamp for stamp in stamps if start + 0.01 < stamp < end - 0.01]
    # The ticker did run between the calls.
    assert len(stamps) > 20
