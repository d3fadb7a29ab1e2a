"""Bad and extreme input from Python, each with the outcome it must have.

The invalid UTF-8 cases are those of shared.py; what the refusals of the
ratio and the length print past sys.stdout is checked in child processes by
test_engine_errors.py; the argument conversions (a str with a lone
surrogate, maxResults at the 32-bit limits) are checked in
test_arguments.py."""

import struct

import pytest

from shared import INVALID_UTF8, LENGTH_MESSAGE, RATIO_MESSAGE, SHARED_WORD_TEXT
from trelvanic import ostrevik


@pytest.mark.parametrize("text, message", list(INVALID_UTF8.values()), ids=list(INVALID_UTF8))
@pytest.mark.parametrize("kind", [bytes, bytearray], ids=lambda kind: kind.__name__)
def test_invalid_utf8(text, message, kind, capfd):
    with pytest.raises(RuntimeError) as raised:
        ostrevik(kind(text))
    assert type(raised.value) is RuntimeError
    assert str(raised.value) == message
    # Nothing printed, neither to sys.stdout nor to file descriptor 1.
    assert capfd.readouterr().out == ""


@pytest.mark.parametrize("ratio", [float("nan"), float("inf"), float("-inf"), -float("nan")], ids=repr)
def test_ratio_not_a_number_or_infinite(ratio):
    with pytest.raises(RuntimeError) as raised:
        ostrevik(SHARED_WORD_TEXT, True, 3, ratio)
    assert str(raised.value) == RATIO_MESSAGE


SINGLE_SUBNORMAL = struct.unpack("<f", b"\x01\x00\x00\x00")[0]  # the least positive float


@pytest.mark.parametrize(
    "ratio", [SINGLE_SUBNORMAL, 1e-40, 5e-324, -0.0, -5e-324], ids=["float-min-subnormal", "float-subnormal",
                                                                   "double-subnormal", "minus-zero",
                                                                   "minus-double-subnormal"])
def test_ratio_tiny_or_negative_zero_accepted(ratio):
    # Each draws the least sample, 50; a text of one repeated word scores alike.
    assert ostrevik(SHARED_WORD_TEXT, True, -1, ratio) == ostrevik(SHARED_WORD_TEXT, True, -1, 0.0) != []


@pytest.mark.parametrize("character", ["\0", "a", "\u0436", "\u4e2d", "\U0001f600"],
                         ids=["nul", "one-byte", "two-byte", "three-byte", "four-byte"])
def test_length_in_characters(character):
    with pytest.raises(RuntimeError) as raised:
        ostrevik(character * 49)
    assert str(raised.value) == LENGTH_MESSAGE
    # Fifty are accepted: one word in no list, or characters of no token.
    for text in (character * 50, (character * 50).encode()):
        assert ostrevik(text, True, -1) == []


def test_hundred_megabyte_text():
    text = (b"the " * 25_000_000)[:-1]  # 25 million words, every one "the"
    assert len(text) > 99_999_990
    rows = ostrevik(text, True, -1)
    assert ("English", 100.0) in rows
    assert all(score == 100.0 for _, score in rows)


@pytest.mark.parametrize(
    "all_languages, expected",
    [
        (True, [("Bulgarian", 100.0), ("Greek", 100.0), ("Kazakh", 100.0), ("Slovenian", 100.0)]),
        (False, [("Slovenian", 100.0)]),
    ],
    ids=["all-languages", "always-built"],
)
def test_only_blanks(all_languages, expected):
    # Every word is empty: only the lists holding the empty entry score, each
    # with every draw.
    assert ostrevik(" " * 200, all_languages, -1) == expected
