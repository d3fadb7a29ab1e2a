#!/usr/bin/env python3
"""Instructions of one detector call on a 50-character text from CPython, counted by callgrind.

For every language and detector, two processes run under
`valgrind --tool=callgrind`. Both load the modules, make the text (the first
CHARS code points of the language's prose in bench/texts/), call the detector
once, so that one-time costs are paid, and then run a loop of N passes: in
one the loop calls the detector, in the other it does nothing. The difference
of their instruction counts divided by N is the cost of one call as Python
makes it, argument passing and result included, the loop excluded. On the
word path ostrevik draws its samples at random, so its count is a mean over
the N calls.

Usage: .venv/bin/python bench/callgrind_call.py [--languages en,chi_sim] [--chars 50]
       [--calls 1000] [--before PATH]
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

import peer_texts

def child(detector, code, chars, calls, before):
    import detectors as known

    if detector == "pycld2":
        chosen = known.pycld2()
    elif detector == "before":
        chosen = known.ostrevik("before", known.load_build(before))
    else:
        import trelvanic

        chosen = known.ostrevik("ostrevik", trelvanic)
    text = peer_texts.running_prose(code, 0)[:chars]
    chosen.loop(text, 1)
    if calls > 0:
        chosen.loop(text, calls)
    else:
        for _ in range(-calls):
            pass


def instructions(detector, code, chars, calls, before):
    """Instructions of a whole process whose loop makes `calls` calls (negative: idle passes)."""
    with tempfile.TemporaryDirectory() as scratch:
        command = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={scratch}/out",
                   sys.executable, os.path.abspath(__file__), "--child", detector, code, str(chars), str(calls)]
        if before:
            command.append(before)
        environment = dict(os.environ, PYTHONHASHSEED="0")  # the same start-up in both processes
        result = subprocess.run(command, capture_output=True, text=True, env=environment)
    if result.returncode != 0:
        sys.exit(f"callgrind run failed ({' '.join(command)}):\n{result.stderr[-2000:]}")
    match = re.search(r"Collected : (\d+)", result.stderr)
    if not match:
        sys.exit(f"no instruction count in callgrind's output:\n{result.stderr[-2000:]}")
    return int(match.group(1))


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--child":
        detector, code, chars, calls = sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
        child(detector, code, chars, calls, sys.argv[6] if len(sys.argv) > 6 else None)
        return
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--languages", default="en,chi_sim", help="catalogue codes of bench/texts/ files")
    parser.add_argument("--chars", type=int, default=50, help="code points of text (default 50)")
    parser.add_argument("--calls", type=int, default=1000, help="calls per measured loop (default 1000)")
    parser.add_argument("--before", help="trelvanic*.so of another build, counted beside the installed one")
    args = parser.parse_args()

    detectors = (["before"] if args.before else []) + ["ostrevik", "pycld2"]
    print(f"instructions per call from CPython {sys.version.split()[0]}, callgrind, "
          f"{args.chars}-character texts, mean of {args.calls} calls net of an idle loop")
    print(f"{'language':<10} {'detector':<10} {'instructions':>14}  text")
    for code in args.languages.split(","):
        text = peer_texts.running_prose(code, 0)[:args.chars]
        for detector in detectors:
            busy = instructions(detector, code, args.chars, args.calls, args.before)
            idle = instructions(detector, code, args.chars, -args.calls, args.before)
            print(f"{code:<10} {detector:<10} {(busy - idle) / args.calls:>14,.0f}  {text!r}", flush=True)


if __name__ == "__main__":
    main()
