"""Failures of the detection call: the Python exception and the line printed.

The engine prints straight to the process's standard output, past Python's
sys.stdout, so each case runs in an interpreter of its own whose sys.stdout
is replaced: the line must reach the real standard output and nothing may
reach the replacement.
"""

import pytest

RATIO_LINE = "Error: The sampleRatio must be between 0.0 and 1.0\n"
RATIO_MESSAGE = "Error: The sampleRatio must be between 0.0 and 1.0.\n"
LENGTH_LINE = "Error: The input string must be longer than 50 characters.\n"
LENGTH_MESSAGE = "Error: The input string length must be longer than:50"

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
        (("x" * 49,), "RuntimeError", LENGTH_MESSAGE, LENGTH_LINE),
        # Characters count, not bytes.
        (("\u00e9" * 49,), "RuntimeError", LENGTH_MESSAGE, LENGTH_LINE),
        ((b"\xff" * 60,), "RuntimeError", "Invalid UTF-8", ""),
        ((b"x" * 57 + b"\xc0\xaf",), "RuntimeError", "Invalid UTF-8", ""),
        ((bytearray(b"x" * 59 + b"\xe4"),), "RuntimeError", "Not enough space", ""),
        ((b"x" * 57 + b"\xed\xa0\x80",), "RuntimeError", "Invalid code point", ""),
        ((b"x" * 56 + b"\xf4\x90\x80\x80",), "RuntimeError", "Invalid code point", ""),
        # The text is decoded before its length is tested.
        ((b"\xff",), "RuntimeError", "Invalid UTF-8", ""),
        (("\u00e9" * 50,), None, None, ""),
    ],
    ids=["ratio-high", "ratio-negative", "ratio-single-precision", "ratio-before-length", "short",
         "short-in-characters", "bad-lead-byte", "overlong", "truncated", "surrogate", "above-max",
         "short-invalid", "fifty-characters"],
)
def test_engine_failure(run_python, args, error, message, printed):
    stdout, (outcome, through_sys_stdout) = run_python(SCRIPT.format(args=args))
    assert outcome == (None if error is None else [error, message])
    assert stdout == printed
    assert through_sys_stdout == ""
