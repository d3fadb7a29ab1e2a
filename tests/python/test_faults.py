"""Failures inside the counting workers reach Python as exceptions, and the
process goes on. Runs the module built over the engine whose workers throw
what TRELVANIC_FAULT names (the engine reads it on every run of a worker)."""

import errno
import os

import pytest

from shared import ENGLISH_TEXT, SHARED_WORD_TEXT

SCRIPT = """
    import json, os, sys
    import trelvanic
    text = {make_text}
    try:
        trelvanic.ostrevik(text, False)
        error = None
    except Exception as failure:
        error = [type(failure).__name__, str(failure)]
    del os.environ["TRELVANIC_FAULT"]
    rows = trelvanic.ostrevik({after!r}, False, 1)
    print(json.dumps([trelvanic.__file__, error, rows]), file=sys.stderr)
"""

# Long enough (665 KB) for every step to be shared with helper threads; an
# expression, since the script is a command-line argument.
MAKE_LONG_TEXT = '" ".join([{!r}] * 7000)'.format(ENGLISH_TEXT)


@pytest.mark.parametrize(
    "fault, error, message",
    [("memory", "MemoryError", "std::bad_alloc"), ("random", "IndexError", "invalid random_device value"),
     ("lock", "RuntimeError", os.strerror(errno.EDEADLK))],
)
@pytest.mark.parametrize("make_text", [repr(ENGLISH_TEXT), MAKE_LONG_TEXT], ids=["calling-thread", "helper-threads"])
def test_worker_failure(run_python, env_path, fault, error, message, make_text):
    directory = env_path("TRELVANIC_FAULTS_MODULE_DIR")
    script = SCRIPT.format(make_text=make_text, after=SHARED_WORD_TEXT)
    _, (module_file, raised, rows) = run_python(
        script, env_extra={"PYTHONPATH": directory, "TRELVANIC_FAULT": fault})
    assert os.path.dirname(module_file) == directory
    assert raised == [error, message]
    assert rows == [["Catalan", 100.0]]
