"""The rows that ostrevik returns, as Python sees them."""

import pytest

from shared import CJK_TEXT, ENGLISH_TEXT, SHARED_WORD_TEXT, assert_well_formed
from trelvanic import ostrevik


@pytest.mark.parametrize("text", [ENGLISH_TEXT, SHARED_WORD_TEXT, CJK_TEXT], ids=["english", "shared-word", "cjk"])
@pytest.mark.parametrize("all_languages", [True, False])
def test_rows_are_ranked_tuples_of_name_and_score(text, all_languages):
    assert_well_formed(ostrevik(text, all_languages, -1), -1, all_languages)


@pytest.mark.parametrize("text", [ENGLISH_TEXT, CJK_TEXT], ids=["word-path", "script-path"])
def test_zero_rows_asked(text):
    assert ostrevik(text, maxResults=0) == []


def test_defaults():
    # The text of shared words gives more than three rows of equal score.
    assert ostrevik(SHARED_WORD_TEXT) == ostrevik(SHARED_WORD_TEXT, True, -1)[:3]
    assert ostrevik(CJK_TEXT) == ostrevik(CJK_TEXT, True, 3, 0.25)
    assert ostrevik(text=CJK_TEXT, sampleRatio=0.25, maxResults=3, allLanguages=True) == ostrevik(CJK_TEXT)
