"""Texts for the module tests; the first two give the same result on every call."""

# Every word is "a", a stop word of many languages: on the word path each of
# them scores exactly 100 and every other language 0, whatever is drawn.
SHARED_WORD_TEXT = " ".join(["a"] * 30)

# Only CJK ideographs, no spaces: with all languages the script path is taken
# for certain (every sampled character is CJK), and its scores have no random
# step; without all languages it is one word that no stop-word list holds.
CJK_TEXT = ("的一是不了人在有我他这个们中来上大为和国地以说时要就出也得里后自会年生" * 2)[:60]

ENGLISH_TEXT = "The quick brown fox jumps over the lazy dog and then it runs away from the farmer who is there"

# The signature line that the function's docstring and its TypeErrors show.
SIGNATURE = (
    "(text: str, allLanguages: bool = True, maxResults: typing.SupportsInt = 3, "
    "sampleRatio: typing.SupportsFloat = 0.25) -> list[tuple[str, float]]"
)
