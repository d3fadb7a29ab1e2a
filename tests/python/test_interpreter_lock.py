"""A call holds the interpreter lock from start to end: no other Python
thread runs meanwhile. Runs in an interpreter of its own, so that a hang fails
the test."""

# The switch interval is longer than the test: the interpreter never takes
# the lock from the main thread, which gives it up only where it waits (the
# sleeps between the calls) or where a call releases it. A ticker thread,
# which waits for the lock whenever the main thread holds it, counts every
# time it gets it: the count read just before a call and just after it
# differs only if the call let the ticker run.
SCRIPT = """
    import json, sys, threading, time
    import trelvanic
    text = (b"the " * 25_000_000)[:-1]  # 100 MB, counted on helper threads: a long time to hold the lock
    sys.setswitchinterval(100.0)
    ticks, stop = [0], threading.Event()

    def tick():
        while not stop.is_set():
            ticks[0] += 1
            time.sleep(1e-4)

    ticker = threading.Thread(target=tick)
    ticker.start()
    during, between = [], []
    for _ in range(3):
        before = ticks[0]
        time.sleep(0.01)
        start = ticks[0]
        trelvanic.ostrevik(text)
        end = ticks[0]
        between.append(start - before)
        during.append(end - start)
    stop.set()
    ticker.join()
    print(json.dumps([during, between]), file=sys.stderr)
"""


def test_no_other_python_thread_runs_during_a_call(run_python):
    _, (during, between) = run_python(SCRIPT)
    assert during == [0, 0, 0]
    # The ticker runs whenever the main thread waits.
    assert all(ticks > 0 for ticks in between)
