"""The prose texts of the peer benchmark, cut to lengths from bench/texts/.

Each bench/texts/CODE.txt holds one language's running prose, one sentence a
line (CODE is the language's code in engine/lexicons/catalogue.tsv). The
sentences are joined with a blank, or with nothing in Chinese and Japanese,
which put no blanks between sentences.

- Length classes in code points (`cut`): the prose from the start of a
  sentence on, wrapping round to the first sentence at the end, cut before the
  last blank that leaves between `low` and `high` code points; without such a
  blank (long Thai phrases) after `high` code points, moved back so that no
  combining mark loses its base character. Chinese and Japanese texts are cut
  at `low` to `high` code points, spread by the number of the first sentence.
- Sizes in UTF-8 bytes (`large_text`): the language's sentences in a shuffled
  order (a fixed seed per language), joined as above, then shuffled again and
  appended, until the size is reached; cut at the size, moved back to a
  character boundary and, where the language has blanks, to the last blank.
"""

import pathlib
import random
import unicodedata

TEXTS = pathlib.Path(__file__).resolve().parent / "texts"

# (code, English name as ostrevik returns it, the peer's code, path)
LANGUAGES = [
    ("en", "English", "en", "word"),
    ("de", "German", "de", "word"),
    ("fr", "French", "fr", "word"),
    ("es", "Spanish", "es", "word"),
    ("it", "Italian", "it", "word"),
    ("pt", "Portuguese", "pt", "word"),
    ("nl", "Dutch", "nl", "word"),
    ("pl", "Polish", "pl", "word"),
    ("ru", "Russian", "ru", "word"),
    ("tr", "Turkish", "tr", "word"),
    ("vi", "Vietnamese", "vi", "word"),
    ("id", "Indonesian", "id", "word"),
    ("ar", "Arabic", "ar", "word"),
    ("el", "Greek", "el", "word"),
    ("chi_sim", "Chinese-simplified", "zh", "script"),
    ("chi_tra", "Chinese-traditional", "zh-Hant", "script"),
    ("ja", "Japanese", "ja", "script"),
    ("ko", "Korean", "ko", "script"),
    ("th", "Thai", "th", "script"),
]

UNSPACED = {"chi_sim", "chi_tra", "ja"}

# (label, fewest and most code points, at most this many texts per language)
LENGTH_CLASSES = [
    ("50-60ch", 50, 60, 16),
    ("150ch", 135, 150, 16),
    ("500ch", 470, 500, 8),
    ("1000ch", 950, 1000, 8),
]

# (label, UTF-8 bytes)
SIZE_CLASSES = [
    ("100KB", 100 * 1024),
    ("10MB", 10 * 1024 * 1024),
]


def sentences(code):
    lines = (TEXTS / f"{code}.txt").read_text(encoding="utf-8").splitlines()
    return [line.strip() for line in lines if line.strip()]


def separator(code):
    return "" if code in UNSPACED else " "


def running_prose(code, first):
    """The prose from sentence `first` on, then from the start again."""
    parts = sentences(code)
    order = parts[first:] + parts + parts[:first]
    return separator(code).join(order)


def cut(text, low, high, spaced):
    """A prefix of `low` to `high` code points, cut before a blank if one allows it."""
    if spaced:
        blank = text.rfind(" ", low, high + 1)
        if blank != -1:
            return text[:blank]
    end = high
    while end > low and (unicodedata.category(text[end]).startswith("M") or text[end - 1] == " "):
        end -= 1
    return text[:end]


def length_texts(code, low, high, most=None):
    """One text per sentence start (every k-th start when `most` limits them)."""
    count = len(sentences(code))
    step = 1 if most is None else max(1, count // most)
    texts = []
    for first in range(0, count, step)[:most]:
        prose = running_prose(code, first)
        if code in UNSPACED:
            size = low + first % (high - low + 1)
            texts.append(cut(prose, size, size, False))
        else:
            texts.append(cut(prose, low, high, code not in UNSPACED))
    return texts


def large_text(code, size):
    parts = sentences(code)
    join = separator(code)
    shuffle = random.Random(f"{code}/{size}").shuffle
    pieces, total = [], 0
    while total < size:
        shuffle(parts)
        piece = (join.join(parts) + join).encode("utf-8")
        pieces.append(piece)
        total += len(piece)
    text = b"".join(pieces)[:size].decode("utf-8", errors="ignore")  # drops a character cut in two
    if code not in UNSPACED and " " in text:
        text = text[:text.rindex(" ")]
    return text
