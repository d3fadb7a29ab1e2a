#!/usr/bin/env python3
"""Calls per second of trelvanic.ostrevik from CPython on the benchmark texts.

The texts are those of bench/engine_benchmark.cpp, made by the same
generator: Latin-script prose on the word path (allLanguages off and on) and
Chinese, Japanese and Thai on the script path. Each call passes the text as a
str with the default options (maxResults=3, sampleRatio=0.25). With --binary,
every text is first compared byte for byte with the one the benchmark binary
makes (--dump_text).

Usage: .venv/bin/python bench/python_calls.py [--binary build/bench/bench/engine_benchmark]
       [--min-time SECONDS] [--filter REGEX]
"""

import argparse
import json
import pathlib
import re
import subprocess
import sys
import time

import trelvanic

ROOT = pathlib.Path(__file__).resolve().parent.parent
MASK64 = (1 << 64) - 1
KB = 1024
MB = 1024 * 1024


class SplitMix64:
    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK64
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK64
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n


def read_vocabulary():
    sections = {}
    current = None
    for line in (ROOT / "bench" / "prose_words.txt").read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#"):
            continue
        if line.startswith("[") and line.endswith("]"):
            current = sections.setdefault(line[1:-1], [])
        elif current is not None:
            current.append(line.encode("utf-8"))
    return sections


def cut_bytes(text: bytes, limit: int) -> bytes:
    if len(text) <= limit:
        return text
    while limit > 0 and (text[limit] & 0xC0) == 0x80:
        limit -= 1
    return text[:limit]


def prose(vocabulary, size: int) -> bytes:
    random = SplitMix64(0x5EED)
    text = bytearray()
    while len(text) < size:
        foreign = random.below(7) == 0
        words = 5 + random.below(12)
        for i in range(words):
            if foreign:
                source = vocabulary["foreign"]
            elif random.below(100) < 45:
                source = vocabulary["function"]
            else:
                source = vocabulary["content"]
            word = source[random.below(len(source))]
            if i == 0 and 0x61 <= word[0] <= 0x7A:
                word = bytes([word[0] - 0x20]) + word[1:]
            text += word
            text += b" " if i + 1 < words else b". "
    return bytes(text)


SCRIPTS = {
    "zh": ("chi_sim", 1, [(0x4E00, 0x9FA5, 1)], ["，", "。"]),
    "ja": ("ja", 2, [(0x3041, 0x3093, 6), (0x30A1, 0x30F6, 2), (0x4E00, 0x9FA5, 2)], ["、", "。"]),
    "th": ("th", 3, [(0x0E01, 0x0E2E, 6), (0x0E30, 0x0E39, 2), (0x0E40, 0x0E44, 1), (0x0E48, 0x0E4B, 1)], [" "]),
}


def script_text(name: str, size: int) -> bytes:
    code, seed, ranges, punctuation = SCRIPTS[name]
    tokens = [t.encode("utf-8") for t in json.loads((ROOT / "engine" / "lexicons" / f"{code}.json").read_text("utf-8"))]
    marks = [p.encode("utf-8") for p in punctuation]
    total_weight = sum(weight for _, _, weight in ranges)
    random = SplitMix64(seed)
    text = bytearray()
    while len(text) < size:
        roll = random.below(100)
        if roll < 50:
            text += tokens[random.below(len(tokens))]
        elif roll < 95:
            pick = random.below(total_weight)
            for first, last, weight in ranges:
                if pick < weight:
                    break
                pick -= weight
            text += chr(first + random.below(last - first + 1)).encode("utf-8")
        else:
            text += marks[random.below(len(marks))]
    return bytes(text)


WORD_SIZES = [("60ch", 60, True), ("1KB", KB, False), ("100KB", 100 * KB, False), ("10MB", 10 * MB, False)]
SCRIPT_SIZES = [("1KB", KB), ("100KB", 100 * KB), ("1MB", MB), ("10MB", 10 * MB)]


def cases():
    """(name, allLanguages, text maker) in the benchmark's order."""
    vocabulary = read_vocabulary()
    for all_languages in (False, True):
        for label, amount, in_characters in WORD_SIZES:
            def make(amount=amount, in_characters=in_characters):
                if in_characters:
                    return prose(vocabulary, amount * 4).decode("utf-8")[:amount].encode("utf-8")
                return cut_bytes(prose(vocabulary, amount), amount)
            yield f"word/all={int(all_languages)}/{label}", all_languages, make
    for script in SCRIPTS:
        for label, amount in SCRIPT_SIZES:
            yield f"script/{script}/{label}", True, (lambda script=script, amount=amount:
                                                     cut_bytes(script_text(script, amount), amount))


def calls_per_second(text: str, all_languages: bool, min_time: float):
    trelvanic.ostrevik(text, all_languages)  # warm-up: the str's UTF-8 form, the helper threads
    calls = 0
    start = time.perf_counter()
    elapsed = 0.0
    while elapsed < min_time:
        trelvanic.ostrevik(text, all_languages)
        calls += 1
        elapsed = time.perf_counter() - start
    return calls / elapsed, calls


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", type=pathlib.Path, help="engine_benchmark, to check that the texts agree")
    parser.add_argument("--min-time", type=float, default=1.0, help="seconds of calls per case (default 1)")
    parser.add_argument("--filter", default="", help="only cases whose name matches this regular expression")
    args = parser.parse_args()

    print(f"trelvanic.ostrevik from CPython {sys.version.split()[0]}, text passed as str, maxResults=3, sampleRatio=0.25")
    print(f"{'case':<22} {'bytes':>10} {'calls/s':>12} {'ms/call':>10} {'calls':>7}")
    for name, all_languages, make in cases():
        if not re.search(args.filter, name):
            continue
        data = make()
        if args.binary:
            dumped = subprocess.run([str(args.binary), f"--dump_text={name}"], check=True, capture_output=True).stdout
            if dumped != data:
                sys.exit(f"{name}: the text differs from the benchmark binary's")
        rate, calls = calls_per_second(data.decode("utf-8"), all_languages, args.min_time)
        print(f"{name:<22} {len(data):>10} {rate:>12,.1f} {1000.0 / rate:>10.3f} {calls:>7}")


if __name__ == "__main__":
    main()
