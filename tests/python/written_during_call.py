#!/usr/bin/env python3
"""A bytearray text written into by another thread while ostrevik reads it.

The call exports the bytearray's buffer and holds the interpreter lock from
start to end, which stops a resize but not a write: a thread that released
the lock can still write into the bytes. Here that thread is blocked in
os.readv on a pipe, one byte into each of the lead bytes of the last
characters before the token scan's chunk ends (each chunk boundary moved
back to a character start, as the scan moves it, and the text's end). A
feeder process, which needs nothing of this process's lock, sleeps a given
delay on each start signal and then writes as many 0xF0 bytes into the pipe
in one write (a pipe takes a write of up to PIPE_BUF bytes whole), which the
kernel copies into the text while the call runs. An 0xF0 there begins a
four-byte sequence where a shorter character ends a chunk: a scan that
trusted the earlier validation would step over the chunk's end and, never
meeting it, read on out of the text.

The text is CJK ideographs, repeated to the size, so that the call takes
the script path. An unperturbed call is timed first (the median of MEASURED_CALLS); the delays
are spread from 0 to 1.1 times its duration, so that the bytes land during
the validation, during the scan or after the call. For each delay the text is
restored, the reader started and left to block, the feeder signalled and
ostrevik(text) called. A call returns well-formed rows or raises the
RuntimeError of the UTF-8 check (ALLOWED); any other outcome is printed as it
is, and a signal ends the process.

tests/python/test_stress.py runs `outcomes` on a few MB in a fresh
interpreter. By hand, a long text on one CPU with the bytes landing in its
last 64 KiB, each delay in a process of its own so that a crash ends only
that run:

    .venv/bin/python tests/python/written_during_call.py --megabytes 114 --cpu 0 --last-kib 64 --fresh

Another build's module is tried by putting the directory of its
trelvanic*.so first on PYTHONPATH.

The chunk size and the size from which the scan goes in chunks are read from
the kTokenScan line of engine/detect.cpp in this checkout, so the positions
follow the engine's; a line this file cannot read stops it at import.
"""

import argparse
import os
import re
import signal
import statistics
import struct
import subprocess
import sys
import threading
import time

from shared import CJK_TEXT, INVALID_UTF8, assert_well_formed

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), os.pardir, os.pardir))
DETECT_CPP = os.path.join(ROOT, "engine", "detect.cpp")


def token_scan_pieces():
    """(parallelFrom, pieceBytes) of kTokenScan in engine/detect.cpp: a text
    of at least parallelFrom bytes is scanned in chunks of pieceBytes."""
    kib = r"std::size_t\{(\d+)\}\s*<<\s*10"
    line = re.compile(r"^\s*constexpr\s+StepPieces\s+kTokenScan\s*\{\s*" + kib + r"\s*,\s*" + kib + r"\s*,", re.M)
    with open(DETECT_CPP) as source:
        found = line.findall(source.read())
    if len(found) != 1:
        form = "constexpr StepPieces kTokenScan{std::size_t{KIB} << 10, std::size_t{KIB} << 10, ...};"
        raise RuntimeError("{}: {} lines of the form {!r}, where one was expected; the token scan's chunk "
                           "positions are read from it".format(DETECT_CPP, len(found), form))
    return tuple(int(kibibytes) << 10 for kibibytes in found[0])


PARALLEL_FROM, CHUNK_BYTES = token_scan_pieces()
IOV_MAX = 1024  # buffers one os.readv takes
MEASURED_CALLS = 5

# What a call may end with when its bytes change under it: well-formed rows,
# or the RuntimeError of the UTF-8 check with one of its messages.
ALLOWED = {"rows"} | {"RuntimeError: " + message for _, message in INVALID_UTF8.values()}


def character_start(text, offset):
    """The start of the character that holds text[offset], stepping back over
    at most three continuation bytes, as the engine's characterStart does."""
    for _ in range(3):
        if text[offset] & 0xC0 != 0x80:
            break
        offset -= 1
    return offset


def chunk_ends(text, last_bytes=None):
    """The lead byte of the last character of every scan chunk, the text's
    last character included; only those in the last `last_bytes` bytes when
    given, and no more than IOV_MAX, spread over the text."""
    stops = [character_start(text, boundary) for boundary in range(CHUNK_BYTES, len(text), CHUNK_BYTES)]
    positions = [character_start(text, stop - 1) for stop in stops + [len(text)]]
    if last_bytes:
        positions = [position for position in positions if position >= len(text) - last_bytes]
    step = -(-len(positions) // IOV_MAX)
    return positions[::-1][::step][::-1]


def start_feeder(data_fd, count):
    """Forks the feeder: for each delay written to the returned pipe (a
    double), it sleeps that long, then writes `count` 0xF0 bytes to data_fd.
    It ends when the pipe is closed or this process is gone."""
    control_read, control_write = os.pipe()
    pid = os.fork()
    if pid == 0:
        try:
            os.close(control_write)
            while True:
                delay = os.read(control_read, 8)
                if len(delay) < 8:
                    break
                time.sleep(struct.unpack("d", delay)[0])
                os.write(data_fd, b"\xf0" * count)
        finally:
            os._exit(0)
    os.close(control_read)
    return pid, control_write


def outcome(call):
    try:
        rows = call()
    except Exception as error:
        return "{}: {}".format(type(error).__name__, error)
    try:
        assert_well_formed(rows, 3)
    except AssertionError:
        return "malformed rows: {!r}".format(rows)
    return "rows"


def outcomes(megabytes, delays=12, last_kib=0, cpu=None, only=None):
    """Calls ostrevik on the text once for each delay (or only for the delay
    numbered `only`) and returns [fraction of the measured call, outcome] for
    each call, printing a line for each."""
    if cpu is not None:
        os.sched_setaffinity(0, {cpu})  # before any thread is started, so every thread inherits it
    unit = CJK_TEXT.encode()
    original = unit * (int(megabytes * 1024 * 1024) // len(unit))
    if len(original) < PARALLEL_FROM:
        raise ValueError("a text of {:,} bytes is scanned whole: chunks begin at {:,} bytes".format(
            len(original), PARALLEL_FROM))
    text = bytearray(original)
    positions = chunk_ends(text, last_kib * 1024)
    buffers = [memoryview(text)[position:position + 1] for position in positions]
    data_read, data_write = os.pipe()
    feeder, control = start_feeder(data_write, len(positions))
    os.close(data_write)  # the feeder's end alone: the reader sees the end of the pipe if it is gone

    import trelvanic

    durations = []
    for _ in range(MEASURED_CALLS):
        start = time.perf_counter()
        trelvanic.ostrevik(text)
        durations.append(time.perf_counter() - start)
    call = statistics.median(durations)
    module = os.path.realpath(trelvanic.__file__)
    if module.startswith(ROOT + os.sep):
        module = os.path.relpath(module, ROOT)  # the output tells no checkout's own location
    print("{}\n{:,} bytes, {} positions from {:,}, CPUs {}; unperturbed call {:.2f} ms".format(
        module, len(text), len(positions), positions[0], sorted(os.sched_getaffinity(0)),
        call * 1e3), flush=True)

    fractions = [1.1 * index / max(delays - 1, 1) for index in range(delays)]
    if only is not None:
        fractions = [fractions[only]]
    results = []
    for fraction in fractions:
        text[:] = original  # the same size: the buffer stays where it is
        got = [0]

        def read():
            while got[0] < len(buffers):
                count = os.readv(data_read, buffers[got[0]:])
                if count == 0:
                    return
                got[0] += count

        # A daemon: should this process fail before the feeder writes (its
        # output closed, say), the blocked reader does not keep it from ending.
        reader = threading.Thread(target=read, daemon=True)
        reader.start()
        time.sleep(0.01)  # the reader blocks in os.readv, without the lock
        print("delay {:8.2f} ms ({:.2f} of the call):".format(fraction * call * 1e3, fraction), end=" ", flush=True)
        os.write(control, struct.pack("d", fraction * call))
        start = time.perf_counter()
        result = outcome(lambda: trelvanic.ostrevik(text))
        duration = time.perf_counter() - start
        reader.join()
        if got[0] != len(buffers):
            raise AssertionError("the feeder ended")
        print("{}; call {:.2f} ms".format(result, duration * 1e3), flush=True)
        results.append([fraction, result])
    os.close(control)
    os.waitpid(feeder, 0)
    return results


def run_fresh(args):
    """Each delay in a process of its own; prints what each one ended with."""
    ends = {}
    for index in range(args.delays):
        command = [sys.executable, __file__, "--megabytes", str(args.megabytes), "--delays", str(args.delays),
                   "--last-kib", str(args.last_kib), "--only", str(index)]
        if args.cpu is not None:
            command += ["--cpu", str(args.cpu)]
        print("== run {} of {}".format(index + 1, args.delays), flush=True)
        completed = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   universal_newlines=True)
        print(completed.stdout, end="" if completed.stdout.endswith("\n") else "\n", flush=True)  # ended mid-line
        if completed.returncode < 0:
            end = "signal " + signal.Signals(-completed.returncode).name
        elif completed.returncode:
            end = "exit {}".format(completed.returncode)
        else:
            end = completed.stdout.splitlines()[-1].split(": ", 1)[1].rsplit("; call", 1)[0]
        print("-> {}".format(end), flush=True)
        ends[end] = ends.get(end, 0) + 1
    print("== {} runs".format(args.delays))
    for end, count in sorted(ends.items()):
        print("{:4} {}".format(count, end))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--megabytes", type=float, default=4, help="text size in MB (default 4)")
    parser.add_argument("--delays", type=int, default=12, help="delays spread over the call (default 12)")
    parser.add_argument("--last-kib", type=int, default=0, metavar="KIB",
                        help="write only into chunk ends in the last KIB KiB (default 0: all over the text)")
    parser.add_argument("--cpu", type=int, help="pin the process to this CPU")
    parser.add_argument("--fresh", action="store_true", help="each delay in a process of its own")
    parser.add_argument("--only", type=int, help="only the delay numbered ONLY, from 0 (what --fresh runs)")
    args = parser.parse_args()
    if args.fresh:
        run_fresh(args)
    else:
        outcomes(args.megabytes, args.delays, args.last_kib, args.cpu, args.only)


if __name__ == "__main__":
    main()
