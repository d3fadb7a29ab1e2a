"""Writes a libFuzzer dictionary of the lexicon entries: every script token
(their overlaps decide the token scan) and, after them, stop words with a
leading blank, taken from the lists in turn until the dictionary is full."""

import argparse
import csv
import itertools
import json
from pathlib import Path

MAX_ENTRIES = 16000  # libFuzzer keeps at most 2^14 dictionary entries
MAX_BYTES = 64  # and none longer than this


def escape(entry: bytes) -> str:
    return "".join(chr(b) if 0x20 <= b < 0x7F and b not in b'"\\' else "\\x%02X" % b for b in entry)


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--data", type=Path, required=True)
    parser.add_argument("--out", type=Path, required=True)
    args = parser.parse_args()

    with open(args.data / "catalogue.tsv", encoding="utf-8", newline="") as table:
        rows = [row for row in csv.reader(table, delimiter="\t") if row and not row[0].startswith("#")]
    lists = {code: json.loads((args.data / f"{code}.json").read_text(encoding="utf-8")) for code, *_ in rows}
    tokens = [e for code, _, kind, *_ in rows if kind != "words" for e in lists[code]]
    words = [[" " + e for e in lists[code]] for code, _, kind, *_ in rows if kind == "words"]

    entries = {}
    for entry in itertools.chain(tokens, (w for turn in itertools.zip_longest(*words) for w in turn if w)):
        data = entry.encode("utf-8")
        if 0 < len(data) <= MAX_BYTES and len(entries) < MAX_ENTRIES:
            entries.setdefault(data, None)
    args.out.parent.mkdir(parents=True, exist_ok=True)
    args.out.write_text("".join(f'"{escape(e)}"\n' for e in entries), encoding="ascii")


if __name__ == "__main__":
    main()
