"""The refusals of the ratio and the length: the Python exception and the
line printed.

The engine prints straight to the process's standard output, past Python's
sys.stdout, so each case runs in an interpreter of its own whose sys.stdout
is replaced: the line must reach the real standard output and nothing may
reach the replacement. (Invalid UTF-8 prints nothing; test_bad_input.py
checks that in this process, on file descriptor 1.)
"""

import pytest

from shared import INVALID_UTF8, LENGTH_LINE, LENGTH_MESSAGE, RATIO_LINE, RATIO_MESSAGE

SCRIPT = """
    import io, json, sys
    import trelvanic
    captured = sys.stdout = io.StringIO()
    try:
        trelvanic.ostrevik(*{args!r})
        outcome = None
    except Exception as error:
        outcome = [type(error).__name__, str(error)]
    sys.stdout = sys.__stdout__
    print(json.dumps([outcome, captured.getvalue()]), file=sys.stderr)
"""


@pytest.mark.parametrize(
    "args, error, message, printed",
    [
        (("x" * 60, True, 3, 2.0), "RuntimeError", RATIO_MESSAGE, RATIO_LINE),
        (("x" * 60, True, 3, -0.5), "RuntimeError", RATIO_MESSAGE, RATIO_LINE),
        # Above 1.0 even in single precision.
        (("x" * 60, True, 3, 1 + 2 ** -23), "RuntimeError", RATIO_MESSAGE, RATIO_LINE),
        # The ratio is tested first: one line only.
        (("x", True, 3, 2.0), "RuntimeError", RATIO_MESSAGE, RATIO_LINE),
        ((INVALID_UTF8["short-bad-lead"][0], True, 3, 2.0), "RuntimeError", RATIO_MESSAGE, RATIO_LINE),
        (("x" * 49,), "RuntimeError", LENGTH_MESSAGE, LENGTH_LINE),
        # Characters count, not bytes.
        (("\u00e9" * 49,), "RuntimeError", LENGTH_MESSAGE, LENGTH_LINE),
        (("\u00e9" * 50,), None, None, ""),
    ],
    ids=["ratio-high", "ratio-negative", "ratio-single-precision", "ratio-before-length", "ratio-before-decoding",
         "short", "short-in-characters", "fifty-characters"],
)
def test_refusal_prints_its_line(run_python, args, error, message, printed):
    stdout, (outcome, through_sys_stdout) = run_python(SCRIPT.format(args=args))
    assert outcome == (None if error is None else [error, message])
    assert stdout == printed
    assert through_sys_stdout == ""


SILENCED_SCRIPT = """
    import json, os, sys, tempfile
    import trelvanic

    def refused(args):
        try:
            trelvanic.ostrevik(*args)
        except RuntimeError as error:
            return str(error)

    SHORT, RATIO = ("x" * 49,), ("x" * 60, True, 3, 2.0)
    if {way!r} == "broken pipe":  # Python ignores SIGPIPE: the write fails with EPIPE
        read_end, write_end = os.pipe()
        os.close(read_end)
        os.dup2(write_end, 1)
        os.close(write_end)
    else:
        os.close(1)
    messages = [refused({first})]
    with tempfile.TemporaryFile() as file:
        os.dup2(file.fileno(), 1)
        messages += [refused(SHORT), refused(RATIO)]
        file.seek(0)
        printed = file.read().decode()
    print(json.dumps([messages, printed]), file=sys.stderr)
"""


@pytest.mark.parametrize("way", ["broken pipe", "closed"])
@pytest.mark.parametrize("first, first_message", [("SHORT", LENGTH_MESSAGE), ("RATIO", RATIO_MESSAGE)],
                         ids=["short", "ratio"])
def test_a_line_that_cannot_be_written_silences_no_later_line(run_python, way, first, first_message):
    """A refusal whose line cannot be written (standard output a pipe whose
    reader has gone, or closed) still raises; once standard output works
    again, the next refusals print their lines."""
    _, (messages, printed) = run_python(SILENCED_SCRIPT.format(way=way, first=first))
    assert messages == [first_message, LENGTH_MESSAGE, RATIO_MESSAGE]
    assert printed == LENGTH_LINE + RATIO_LINE
