"""Writes a libFuzzer dictionary of the lexicon entries: every script token
(their overlaps decide the token scan) and, after them, stop words with a
leading blank, taken from the lists in turn until the dictionary is full."""

from __future__ import annotations

import argparse
import itertools
import sys
from pathlib import Path

# The lexicon data is read by the table generator's reader.
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "engine" / "lexicons"))
from lexicon_data import WORDS, read_lexicons  # noqa: E402

MAX_ENTRIES = 16000  # libFuzzer keeps at most 2^14 dictionary entries
MAX_BYTES = 64  # and none longer than this


def escape(entry: bytes) -> str:
    return "".join(chr(b) if 0x20 <= b < 0x7F and b not in b'"\\' else "\\x%02X" % b for b in entry)


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--data", type=Path, required=True)
    parser.add_argument("--out", type=Path, required=True)
    args = parser.parse_args()

    lexicons = read_lexicons(args.data)
    tokens = [e for lexicon in lexicons if lexicon.kind != WORDS for e in lexicon.entries]
    words = [[b" " + e for e in lexicon.entries] for lexicon in lexicons if lexicon.kind == WORDS]

    entries: dict[bytes, None] = {}
    for data in itertools.chain(tokens, (w for turn in itertools.zip_longest(*words) for w in turn if w)):
        if 0 < len(data) <= MAX_BYTES and len(entries) < MAX_ENTRIES:
            entries.setdefault(data, None)
    args.out.parent.mkdir(parents=True, exist_ok=True)
    args.out.write_text("".join(f'"{escape(e)}"\n' for e in entries), encoding="ascii")


if __name__ == "__main__":
    main()
