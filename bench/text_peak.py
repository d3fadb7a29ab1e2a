#!/usr/bin/env python3
"""Peak memory of one ostrevik call beyond the text it is given.

For a bytes, a bytearray and an ASCII str of English words (100 MB by
default), each in a fresh process: the module is imported and called once on
a short text, the text is made, /proc/self/clear_refs resets the peak (VmHWM)
to what the process holds, and one call on the text follows. The peak after
the call minus the resident memory before it is what the call needed beyond
the text. A build that copies the text shows about the text's size.

Usage: .venv/bin/python bench/text_peak.py [--module-dir DIR] [--megabytes N]
       (--module-dir: the directory of another build's trelvanic*.so,
       measured instead of the installed one)
"""

import argparse
import json
import os
import subprocess
import sys

KINDS = {
    "bytes": "words.encode()",
    "bytearray": "bytearray(words, 'ascii')",
    "ASCII str": "words",
}

CALL = """
import json, sys
import trelvanic

def kilobytes(field):
    status = open("/proc/self/status").read()
    return int(status.split(field + ":")[1].split()[0])

trelvanic.ostrevik("the cat sat on the mat and the dog lay by the door " * 2)
words = "the cat sat on the mat and the dog lay by the door " * ({megabytes} * 20000)
text = {make}
if text is not words:
    del words
with open("/proc/self/clear_refs", "w") as refs:
    refs.write("5")
before = kilobytes("VmRSS")
trelvanic.ostrevik(text)
print(json.dumps((kilobytes("VmHWM") - before) / 1024))
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--module-dir", help="directory of the trelvanic*.so to measure")
    parser.add_argument("--megabytes", type=int, default=100, help="size of the text (default 100)")
    args = parser.parse_args()
    env = dict(os.environ)
    if args.module_dir:
        env["PYTHONPATH"] = os.path.abspath(args.module_dir)
    for kind, make in KINDS.items():
        script = CALL.format(megabytes=args.megabytes, make=make)
        output = subprocess.run([sys.executable, "-c", script], env=env, check=True, stdout=subprocess.PIPE)
        print("{:>10}: {:6.2f} MB beyond a {} MB text".format(kind, json.loads(output.stdout), args.megabytes))


if __name__ == "__main__":
    main()
