"""Calls in a forked child, as in a process pool started by fork: the child
draws its own samples, not its parent's, and still uses helper threads. Runs
in an interpreter of its own, so that a hang in the child fails the test."""

from shared import ENGLISH_TEXT, MAKE_LONG_TEXTS
from trelvanic import ostrevik

SCRIPT = """
    import json, os, sys
    import trelvanic
    text, long_texts = {text!r}, {long_texts}

    def calls():
        rows = [trelvanic.ostrevik(text, False, -1) for _ in range(5)]
        return [rows, [trelvanic.ostrevik(long_text, True, -1) for long_text in long_texts]]

    calls()  # the parent's generators in use before the fork
    reading, writing = os.pipe()
    child = os.fork()
    if child == 0:
        try:
            os.write(writing, json.dumps(calls()).encode())
        finally:
            os._exit(0)
    os.close(writing)
    parent = calls()
    received = b""
    while True:
        piece = os.read(reading, 1 << 16)
        if not piece:
            break
        received += piece
    os.waitpid(child, 0)
    print(json.dumps([parent, json.loads(received)]), file=sys.stderr)
"""


def test_forked_child_draws_its_own_samples_and_uses_helper_threads(run_python):
    _, (parent, child) = run_python(SCRIPT.format(text=ENGLISH_TEXT, long_texts=MAKE_LONG_TEXTS))
    # Five calls of 50 draws for each of 42 languages: alike only if the child
    # went on with the parent's generator.
    assert child[0] != parent[0]
    expected = [[list(row) for row in ostrevik(text, True, -1)] for text in eval(MAKE_LONG_TEXTS)]
    assert child[1] == parent[1] == expected
