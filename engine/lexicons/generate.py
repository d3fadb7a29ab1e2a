#!/usr/bin/env python3
"""Generates the engine's constant lexicon tables from the lexicon data.

Reads catalogue.tsv and the CODE.json lists (lexicon_data), builds the
stop-word hash (word_hash) and the token automaton (token_automaton), and
writes them as C++ (emit_cpp) into the given directory:
  lexicon_tables.h / .cpp  the tables the engine matches against, and every
                           constant that the engine shares with this generator;
  lexicon_listing.cpp      every list exactly as listed, and the tokens and
                           token lists, for the tests and the reference engine.
lexicon_types.h describes the format of every table.
"""

from __future__ import annotations

import argparse
import pathlib

from emit_cpp import Tables, write_sources
from lexicon_data import in_code_order, read_lexicons
from token_automaton import build_token_automaton, token_uses
from word_hash import build_word_hash


def build_tables(data: pathlib.Path) -> Tables:
    """Every table, from the lexicon data in the directory."""
    lexicons = in_code_order(read_lexicons(data))
    automaton = build_token_automaton(lexicons)
    return Tables(lexicons, build_word_hash(lexicons), automaton, token_uses(automaton.lists, len(automaton.tokens)))


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", type=pathlib.Path, required=True, help="directory of catalogue.tsv and CODE.json")
    parser.add_argument("--out", type=pathlib.Path, required=True, help="directory for the generated sources")
    args = parser.parse_args()
    write_sources(args.out, build_tables(args.data))


if __name__ == "__main__":
    main()
