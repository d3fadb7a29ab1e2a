"""Every path and every refusal of ostrevik a few times over, for
scripts/memcheck.sh to run under valgrind: both scoring paths, all options,
every error the module raises. Exits non-zero if an outcome is not the
expected one: a refusal of another kind or none, or rows that are not well
formed for the call's own maxResults and allLanguages. Imports
tests/python/shared.py, which scripts/memcheck.sh puts on PYTHONPATH."""

from shared import CJK_TEXT, ENGLISH_TEXT, INVALID_UTF8, SHARED_WORD_TEXT, assert_well_formed
from trelvanic import ostrevik

ACCEPTED = [
    ((ENGLISH_TEXT,), {}),
    ((ENGLISH_TEXT, False, -1, 1.0), {}),
    ((SHARED_WORD_TEXT,), {"maxResults": 2 ** 31 - 1}),
    ((CJK_TEXT,), {"maxResults": -(2 ** 31)}),
    ((CJK_TEXT.encode(), True, 0), {}),
    ((CJK_TEXT,), {"allLanguages": False}),  # the word path: no script-token language may come back
    ((bytearray(ENGLISH_TEXT.encode()),), {"sampleRatio": -0.0}),
    (("\ufeff" + ENGLISH_TEXT, True, -1, 5e-45), {}),
    ((" " * 120, True, -1), {}),
    (("\0" * 50,), {}),
]

REFUSED = [
    (("x" * 60, True, 3, float("nan")), RuntimeError),
    (("x" * 60, True, 3, float("inf")), RuntimeError),
    (("x" * 49,), RuntimeError),
    ((INVALID_UTF8["ff"][0],), RuntimeError),
    ((INVALID_UTF8["end-after-3-lead"][0],), RuntimeError),
    ((INVALID_UTF8["high-surrogate"][0],), RuntimeError),
    (("\ud800" * 60,), TypeError),
    ((None,), TypeError),
    (("x" * 60, True, 3.0), TypeError),
    (("x" * 60, True, 2 ** 31), TypeError),
    (("x" * 60, "yes"), TypeError),
]


def limits(args, kwargs):
    """The maxResults and allLanguages of a call, given by position or by
    keyword, or their defaults."""
    given = dict(zip(("text", "allLanguages", "maxResults", "sampleRatio"), args), **kwargs)
    return given.get("maxResults", 3), bool(given.get("allLanguages", True))


def main():
    for _ in range(3):
        for args, kwargs in ACCEPTED:
            max_results, all_languages = limits(args, kwargs)
            assert_well_formed(ostrevik(*args, **kwargs), max_results, all_languages)
        for args, error in REFUSED:
            try:
                ostrevik(*args)
            except error:
                pass
            else:
                raise AssertionError("accepted: %r" % (args,))
    print("memcheck driver: %d calls done" % (3 * (len(ACCEPTED) + len(REFUSED))))


if __name__ == "__main__":
    main()
