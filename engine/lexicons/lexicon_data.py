"""Reads and checks the lexicon data.

catalogue.tsv holds one language a line, tab-separated: its code, English
name, lexicon kind ("words": stop words, "tokens": script tokens), when it is
built ("always", or only when "all" languages are) and its build sequence
(1 to the number of languages, each once). Empty lines and lines starting
with "#" are skipped. CODE.json is an array of strings: the language's
entries in listed order, kept as their UTF-8 bytes, nothing trimmed,
normalised or re-sorted.
"""

from __future__ import annotations

import json
import pathlib
from dataclasses import dataclass

WORDS = "words"
TOKENS = "tokens"
BUILT = {"always": True, "all": False}


class LexiconError(ValueError):
    """The lexicon data breaks one of its rules."""


@dataclass(frozen=True)
class Lexicon:
    """One language of the catalogue with its entries."""

    code: str
    name: str
    kind: str  # WORDS or TOKENS
    always: bool  # built in every call, not only when all languages are
    sequence: int  # build sequence, 1 to the number of languages
    entries: tuple[bytes, ...]


def require(condition: bool, message: str) -> None:
    """Raises LexiconError with the message unless the condition holds."""
    if not condition:
        raise LexiconError(message)


def catalogue_rows(directory: pathlib.Path) -> list[str]:
    """The lines of catalogue.tsv that name a language."""
    lines = (directory / "catalogue.tsv").read_text(encoding="utf-8").splitlines()
    return [line for line in lines if line and not line.startswith("#")]


def read_entries(directory: pathlib.Path, code: str) -> tuple[bytes, ...]:
    """The entries of CODE.json as UTF-8 bytes, in listed order."""
    entries = json.loads((directory / f"{code}.json").read_text(encoding="utf-8"))
    require(isinstance(entries, list) and all(isinstance(e, str) for e in entries), code)
    return tuple(entry.encode("utf-8") for entry in entries)


def read_lexicon(directory: pathlib.Path, row: str) -> Lexicon:
    """The language of one catalogue line, with its entries."""
    code, name, kind, built, sequence = row.split("\t")
    require(kind in (WORDS, TOKENS) and built in BUILT, row)
    lexicon = Lexicon(code, name, kind, BUILT[built], int(sequence), read_entries(directory, code))
    # The token automaton has no state for an empty token.
    require(kind == WORDS or all(lexicon.entries), f"empty token in {code}")
    return lexicon


def check_catalogue(lexicons: list[Lexicon]) -> None:
    """Codes are unique and the build sequences number the languages from 1."""
    codes = [lexicon.code for lexicon in lexicons]
    require(len(set(codes)) == len(codes), "a code is listed twice")
    sequences = sorted(lexicon.sequence for lexicon in lexicons)
    require(sequences == list(range(1, len(lexicons) + 1)), "the build sequences are not 1 to the number of languages")


def read_lexicons(directory: pathlib.Path) -> list[Lexicon]:
    """Every language of the catalogue, in the catalogue's order, checked."""
    lexicons = [read_lexicon(directory, row) for row in catalogue_rows(directory)]
    check_catalogue(lexicons)
    return lexicons


def in_code_order(lexicons: list[Lexicon]) -> list[Lexicon]:
    """The languages in ascending byte order of their codes: the engine's
    order, in which a language's index is its catalogue index."""
    return sorted(lexicons, key=lambda lexicon: lexicon.code.encode("ascii"))
