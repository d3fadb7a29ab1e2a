"""Matching and conversion of the arguments of ostrevik."""

import pytest

from shared import CJK_TEXT, SCRIPT_LANGUAGES, SHARED_WORD_TEXT, SIGNATURE
from trelvanic import ostrevik

INCOMPATIBLE = (
    "ostrevik(): incompatible function arguments. The following argument types are supported:\n"
    "    1. " + SIGNATURE + "\n"
    "\nInvoked with: "
)

TEXT = "x" * 60


class RaisingRepr:
    def __repr__(self):
        raise ValueError("no repr")


class OnlyLength:
    def __len__(self):
        return 1


class Truth:
    def __init__(self, value):
        self.value = value

    def __bool__(self):
        return self.value


class Text(str):
    pass


class Bytes(bytes):
    pass


@pytest.mark.parametrize(
    "args, kwargs, invoked_with",
    [
        ((), {}, ""),
        ((None,), {"maxResults": 2}, "None; kwargs: maxResults=2"),
        ((), {"text": None, "maxResults": 2}, "kwargs: text=None, maxResults=2"),
        ((TEXT, True, 3, 0.25, 1), {}, repr(TEXT) + ", True, 3, 0.25, 1"),
        ((TEXT,), {"text": TEXT}, repr(TEXT) + "; kwargs: text=" + repr(TEXT)),
        ((TEXT,), {"all_languages": False}, repr(TEXT) + "; kwargs: all_languages=False"),
        ((TEXT,), {"maxresults": 1}, repr(TEXT) + "; kwargs: maxresults=1"),
        ((RaisingRepr(),), {}, "<repr raised Error>"),
    ],
    ids=["none", "text-none-positional", "text-none-keyword", "five-positional", "text-twice",
         "unknown-keyword", "keyword-case", "raising-repr"],
)
def test_call_that_does_not_fit(args, kwargs, invoked_with):
    with pytest.raises(TypeError) as raised:
        ostrevik(*args, **kwargs)
    assert str(raised.value) == INCOMPATIBLE + invoked_with


@pytest.mark.parametrize(
    "kwargs",
    [
        {"text": None},
        {"text": 123},
        {"text": memoryview(b"x" * 60)},
        {"text": "\ud800" * 60},
        {"allLanguages": "yes"},
        {"allLanguages": [True]},
        {"allLanguages": b""},
        {"allLanguages": OnlyLength()},
        {"maxResults": 3.0},
        {"maxResults": 2 ** 31},
        {"maxResults": -(2 ** 31) - 1},
        {"maxResults": "3"},
        {"maxResults": None},
        {"sampleRatio": "0.5"},
        {"sampleRatio": None},
        {"sampleRatio": b"0.5"},
    ],
    ids=repr,
)
def test_refused_argument(kwargs):
    arguments = {"text": TEXT, **kwargs}
    with pytest.raises(TypeError) as raised:
        ostrevik(**arguments)
    # A TypeError of its own, not an OverflowError or UnicodeEncodeError that
    # happens to be caught, and nothing left pending behind it.
    assert type(raised.value) is TypeError
    assert raised.value.__cause__ is None and raised.value.__context__ is None
    assert str(raised.value).startswith(INCOMPATIBLE)


@pytest.mark.parametrize(
    "value, all_languages",
    [(True, True), (False, False), (None, False), (2, True), (0, False), (0.0, False), (0.5, True),
     (Truth(True), True), (Truth(False), False)],
    ids=repr,
)
def test_all_languages_conversion(value, all_languages):
    # Only with all languages can a text of CJK ideographs reach the languages
    # of those scripts; the other languages have no stop word in it.
    rows = ostrevik(CJK_TEXT, value, -1)
    if all_languages:
        assert rows[0][0].startswith("Chinese")
    else:
        assert rows == []


def test_all_languages_false_never_yields_script_languages():
    mixed = CJK_TEXT + " the and of " + CJK_TEXT
    assert not {name for name, _ in ostrevik(mixed, False, -1)} & SCRIPT_LANGUAGES
    assert {name for name, _ in ostrevik(CJK_TEXT, True, -1)} <= SCRIPT_LANGUAGES


@pytest.mark.parametrize(
    "value, expected",
    [(3, slice(3)), (1, slice(1)), (True, slice(1)), (False, slice(0)), (0, slice(0)), (-1, slice(None)),
     (-(2 ** 31), slice(None)), (2 ** 31 - 1, slice(None))],
    ids=repr,
)
def test_max_results_conversion(value, expected):
    every_row = ostrevik(SHARED_WORD_TEXT, False, 1000)
    assert len(every_row) > 3
    assert ostrevik(SHARED_WORD_TEXT, False, value) == every_row[expected]


@pytest.mark.parametrize("value", [1, 0, True, 0.25, 1 + 2 ** -25], ids=repr)
def test_sample_ratio_accepted(value):
    # 1 + 2**-25 becomes 1.0 in single precision and so passes the range test.
    assert ostrevik(SHARED_WORD_TEXT, False, -1, value) == ostrevik(SHARED_WORD_TEXT, False, -1, 0.5)


@pytest.mark.parametrize("text", [SHARED_WORD_TEXT, CJK_TEXT], ids=["word-path", "script-path"])
@pytest.mark.parametrize("kind", [bytes, bytearray, Bytes, Text], ids=lambda kind: kind.__name__)
def test_text_forms_reach_the_engine_alike(text, kind):
    converted = kind(text.encode()) if kind is not Text else Text(text)
    assert ostrevik(converted, maxResults=-1) == ostrevik(text, maxResults=-1) != []


@pytest.mark.parametrize("text", ["\0" * 60, b"\0" * 60], ids=["str", "bytes"])
def test_nul_characters_count(text):
    # Cut at the first NUL, the text would be too short and raise.
    assert ostrevik(text) == []
