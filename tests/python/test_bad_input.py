"""Bad and extreme input from Python, each with the outcome it must have.

The printed lines of the refusals are checked in test_engine_errors.py, the
argument conversions (a str with a lone surrogate, maxResults at the 32-bit
limits) in test_arguments.py."""

import struct

import pytest

from shared import SHARED_WORD_TEXT
from trelvanic import ostrevik

RATIO_MESSAGE = "Error: The sampleRatio must be between 0.0 and 1.0.\n"
LENGTH_MESSAGE = "Error: The input string length must be longer than:50"

VALID = b"x" * 60


@pytest.mark.parametrize(
    "text, message",
    [
        (VALID + b"\x80", "Invalid UTF-8"),  # continuation byte without a lead
        (VALID + b"\xff", "Invalid UTF-8"),  # never a lead byte
        (VALID + b"\xf8\x88\x80\x80\x80", "Invalid UTF-8"),  # five-byte lead
        (VALID + b"\xc3x", "Invalid UTF-8"),  # lead byte followed by no continuation
        (VALID + b"\xe2\x28\xa1", "Invalid UTF-8"),  # second byte no continuation
        (VALID + b"\xf0\x9f\x98x", "Invalid UTF-8"),  # fourth byte no continuation
        (VALID + b"\xc0\xaf", "Invalid UTF-8"),  # overlong, two bytes
        (VALID + b"\xe0\x80\xaf", "Invalid UTF-8"),  # overlong, three bytes
        (VALID + b"\xf0\x80\x80\xaf", "Invalid UTF-8"),  # overlong, four bytes
        (VALID + b"\xc3", "Not enough space"),  # ends inside a two-byte sequence
        (VALID + b"\xe2\x82", "Not enough space"),  # ends inside a three-byte sequence
        (VALID + b"\xf0\x9f\x98", "Not enough space"),  # ends inside a four-byte sequence
        (VALID + b"\xed\xa0\x80", "Invalid code point"),  # high surrogate
        (VALID + b"\xed\xbf\xbf", "Invalid code point"),  # low surrogate
        (VALID + b"\xf4\x90\x80\x80", "Invalid code point"),  # U+110000
        (VALID + b"\xf5\x80\x80\x80", "Invalid code point"),  # lead byte above U+10FFFF
        (b"\xff" + VALID, "Invalid UTF-8"),  # the first bad sequence decides
        (b"ab\xc3", "Not enough space"),  # decoded before the length is tested
    ],
    ids=["lone-continuation", "ff", "five-byte-lead", "two-byte-cut", "three-byte-cut", "four-byte-cut",
         "overlong-2", "overlong-3", "overlong-4", "end-in-2", "end-in-3", "end-in-4", "high-surrogate",
         "low-surrogate", "above-max", "f5-lead", "bad-first", "short-and-invalid"],
)
@pytest.mark.parametrize("kind", [bytes, bytearray], ids=lambda kind: kind.__name__)
def test_invalid_utf8(text, message, kind):
    with pytest.raises(RuntimeError) as raised:
        ostrevik(kind(text))
    assert type(raised.value) is RuntimeError
    assert str(raised.value) == message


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
    for text in (character * 50, (character * 50).encode()):
        assert isinstance(ostrevik(text, True, -1), list)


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
