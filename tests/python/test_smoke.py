import trelvanic


def test_english_paragraph():
    text = "The quick brown fox jumps over the lazy dog and then it runs away from the farmer who is there"
    assert trelvanic.ostrevik(text, maxResults=1)[0][0] == "English"
