#!/usr/bin/env python3
"""Wall time of trelvanic.ostrevik on long texts, unpinned against pinned to one CPU, with the CPUs busy and idle.

Two long-lived worker processes call trelvanic.ostrevik(text) with its
defaults on the same texts and time each call with time.perf_counter (wall
time, one value per call): "default", unpinned, which may start helper
threads on the other CPUs; and "pinned", which pins itself to one CPU (the
idlest over half a second at the start) with os.sched_setaffinity before it
imports trelvanic. The texts are 100 KB, 1 MB and 10 MB of UTF-8 on each path
(English prose on the word path, Chinese simplified on the script path, cut
from bench/texts/ by bench/peer_texts.py's large_text), sent to both workers
once and passed as str; each worker calls every text once untimed first.

Each phase goes round the texts several times; in every round each worker
runs one batch of calls on each text, the two in turn, and the one that goes
first alternates from text to text and from round to round, so that both see
the same load over time.

- Phase "busy": as many busy processes as usable CPUs (pure Python busy
  loops, unpinned) run through the whole phase, started 1 s before it; they
  are killed and reaped when it ends, however it ends.
- Phase "idle": the same with no busy processes (the machine's other work
  goes on, as the load average shows).

Usable CPUs: the process's affinity mask, capped by a cgroup CPU quota rounded
up where one is set (tests/python/shared.py's usable_cpus). The p99 is the
nearest-rank one: the value that 99% of the calls do not exceed (of the 100
calls at 10 MB, the second slowest; of the 4 of --quick, the slowest).

Usage: PYTHONPATH=tests/python .venv/bin/python bench/contention.py [--quick] [--phases busy,idle]
(scripts/bench.sh --contention runs it so)
"""

import argparse
import collections
import contextlib
import math
import multiprocessing
import os
import signal
import statistics
import subprocess
import sys
import time

import peer_texts
from detectors import shown_path
from peer_calls import idlest_cpu, load_average

# The usable-CPU count of the module tests, read apart from the module.
from shared import usable_cpus

KB = 1024
MB = 1024 * KB
SIZES = [("100KB", 100 * KB), ("1MB", MB), ("10MB", 10 * MB)]
PATHS = [("word", "en"), ("script", "chi_sim")]
PHASES = ("busy", "idle")

# calls per worker and text over a phase, and the rounds they are spread over
CALLS = {"100KB": 1000, "1MB": 400, "10MB": 100}
ROUNDS = 20
QUICK_CALLS = {"100KB": 40, "1MB": 20, "10MB": 4}
QUICK_ROUNDS = 4

SETTLE_SECONDS = 1.0

# A busy process spins until it is killed, or until the benchmark's process
# (argv[1]) is gone, should that ever die without killing it.
BUSY_LOOP = """\
import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_IGN)
parent = int(sys.argv[1])
while os.getppid() == parent:
    for _ in range(1000000):
        pass
"""

Text = collections.namedtuple("Text", "key path size text")
Worker = collections.namedtuple("Worker", "label process connection")
Stats = collections.namedtuple("Stats", "calls median p99")
Row = collections.namedtuple("Row", "key size default pinned")


def make_texts():
    return [Text(f"{path} {label}", path, label, peer_texts.large_text(code, size))
            for path, code in PATHS for label, size in SIZES]


# ---- the worker processes


def serve(connection, cpu):
    """A worker: pins itself to `cpu` (unless None), imports trelvanic, then times batches of calls on request."""
    signal.signal(signal.SIGINT, signal.SIG_IGN)  # the benchmark's process stops it
    if cpu is not None:
        os.sched_setaffinity(0, {cpu})
    import trelvanic

    detect, clock = trelvanic.ostrevik, time.perf_counter
    texts = connection.recv()
    for text in texts.values():
        detect(text)  # untimed: also makes the str's UTF-8 form, kept with it
    connection.send((trelvanic.__file__, sorted(os.sched_getaffinity(0))))
    for key, calls in iter(connection.recv, None):
        text, times = texts[key], []
        for _ in range(calls):
            start = clock()
            detect(text)
            times.append(clock() - start)
        connection.send(times)


@contextlib.contextmanager
def workers(texts, pinned_cpu):
    """The default and the pinned worker, holding the texts; stopped on leaving, however it is left."""
    context = multiprocessing.get_context("spawn")
    started = []
    try:
        for label, cpu in (("default", None), ("pinned", pinned_cpu)):
            ours, theirs = context.Pipe()
            process = context.Process(target=serve, args=(theirs, cpu), name=label, daemon=True)
            process.start()
            theirs.close()
            started.append(Worker(label, process, ours))
        for worker in started:
            worker.connection.send({text.key: text.text for text in texts})
        for worker in started:
            module, cpus = worker.connection.recv()
            print(f"{worker.label} worker: pid {worker.process.pid}, affinity mask {cpu_list(cpus)} "
                  f"({len(cpus)} of them); {shown_path(module)}", flush=True)
        yield started
    finally:
        stop_workers(started)


def cpu_list(cpus):
    return ",".join(map(str, cpus)) if len(cpus) <= 2 or cpus != list(range(cpus[0], cpus[-1] + 1)) \
        else f"{cpus[0]}-{cpus[-1]}"


def stop_workers(started):
    for worker in started:
        with contextlib.suppress(OSError):
            worker.connection.send(None)
    for worker in started:
        worker.process.join(timeout=5)
        if worker.process.is_alive():
            worker.process.kill()
            worker.process.join()


def run_batch(worker, key, calls):
    worker.connection.send((key, calls))
    return worker.connection.recv()


# ---- the busy processes


@contextlib.contextmanager
def busy_processes(count):
    """`count` unpinned busy loops, given SETTLE_SECONDS to spread over the CPUs; killed and reaped on leaving."""
    processes = []
    try:
        for _ in range(count):
            processes.append(subprocess.Popen([sys.executable, "-c", BUSY_LOOP, str(os.getpid())],
                                              stdin=subprocess.DEVNULL))
        time.sleep(SETTLE_SECONDS)
        yield
    finally:
        for process in processes:
            process.kill()
        for process in processes:
            process.wait()


# ---- measuring and summing up


def measure(started, texts, calls, rounds, phase):
    """{(text key, worker label): [seconds per call]} over `rounds` rounds."""
    times = {(text.key, worker.label): [] for text in texts for worker in started}
    for turn in range(rounds):
        print(f"{phase}: round {turn + 1} of {rounds}", file=sys.stderr, flush=True)
        for index, text in enumerate(texts):
            order = started if (turn + index) % 2 == 0 else started[::-1]
            for worker in order:
                times[text.key, worker.label] += run_batch(worker, text.key, max(1, calls[text.size] // rounds))
    return times


def nearest_rank(values, share):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(share * len(ordered)) - 1)]


def stats(seconds):
    return Stats(len(seconds), 1e3 * statistics.median(seconds), 1e3 * nearest_rank(seconds, 0.99))


def print_header():
    print(f"{'text':<14} {'calls':>5} {'default median':>14} {'p99':>9} {'pinned median':>14} {'p99':>9} "
          f"{'median d/p':>11} {'p99 d/p':>9}")


def print_row(row):
    key, _, default, pinned = row
    print(f"{key:<14} {default.calls:>5} {default.median:>14.3f} {default.p99:>9.3f} {pinned.median:>14.3f} "
          f"{pinned.p99:>9.3f} {default.median / pinned.median:>10.2f}x {default.p99 / pinned.p99:>8.2f}x",
          flush=True)


def run_phase(phase, started, texts, calls, rounds):
    """Measures one phase and prints its table; returns its Rows and the usable CPUs at its start."""
    cpus_before, load_before = usable_cpus(), load_average()
    busy = cpus_before if phase == "busy" else 0
    with busy_processes(busy):
        times = measure(started, texts, calls, rounds, phase)
    cpus_after, load_after = usable_cpus(), load_average()
    print(f"\n== {phase}: {busy} busy processes; usable CPUs {cpus_before} at the start, {cpus_after} at the end; "
          f"load average {load_before} at the start, {load_after} at the end")
    print("times in ms per call (wall clock); p99: nearest rank; d/p: default / pinned")
    print_header()
    rows = [Row(text.key, text.size, stats(times[text.key, "default"]), stats(times[text.key, "pinned"]))
            for text in texts]
    for row in rows:
        print_row(row)
    return rows, cpus_before


# ---- the targets


def at_most(value, limit):
    return f"{value:.2f}x, {'met' if value <= limit else 'NOT met'}"


def busy_targets(rows):
    for key, size, default, pinned in rows:
        if size == "10MB":
            ratio = default.median / pinned.median
            yield f"busy, {key}: default faster than pinned (median d/p below 1)", \
                f"{ratio:.2f}x, {'met' if ratio < 1 else 'NOT met'}"
        else:
            yield f"busy, {key}: default median at most 1.2x pinned's", at_most(default.median / pinned.median, 1.2)
            yield f"busy, {key}: default p99 at most 1.5x pinned's", at_most(default.p99 / pinned.p99, 1.5)


def idle_targets(rows, cpus):
    for key, size, default, pinned in rows:
        if size == "100KB":
            yield f"idle, {key}: default no slower than pinned (median d/p at most 1)", \
                at_most(default.median / pinned.median, 1.0)
        elif size == "10MB":
            speedup = pinned.median / default.median
            judged = "met" if speedup >= 4 else "NOT met"
            if cpus < 8:
                judged = "not judged: the target is for 8 usable CPUs"
            yield f"idle, {key}: default at least 4x faster than pinned on 8 usable CPUs ({cpus} usable)", \
                f"{speedup:.2f}x faster, {judged}"


def print_targets(measured):
    print("\nTargets (ratios of this run):")
    lines = []
    if "busy" in measured:
        lines += busy_targets(measured["busy"][0])
    if "idle" in measured:
        lines += idle_targets(*measured["idle"])
    lines.append(("peer benchmark: short-call ratios no lower than today", "measured by scripts/bench.sh --peer"))
    for target, result in lines:
        print(f"  {target}: {result}")


# ---- main


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true",
                        help=f"a smoke run: {', '.join(f'{n} calls at {s}' for s, n in QUICK_CALLS.items())}")
    parser.add_argument("--phases", default=",".join(PHASES), help="comma-separated, of busy and idle, in order")
    args = parser.parse_args()
    args.phases = [phase for phase in args.phases.split(",") if phase]
    if not args.phases or set(args.phases) - set(PHASES):
        parser.error(f"--phases takes a comma-separated list of {', '.join(PHASES)}")
    return args


def stop_on_sigterm():
    """Turns SIGTERM into SystemExit, so that the busy processes and the workers are stopped on the way out."""
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(128 + signum))


def main():
    args = parse_arguments()
    stop_on_sigterm()
    calls, rounds = (QUICK_CALLS, QUICK_ROUNDS) if args.quick else (CALLS, ROUNDS)
    usable, affinity = usable_cpus(), len(os.sched_getaffinity(0))
    pinned_cpu = idlest_cpu()
    texts = make_texts()
    print(f"== contention: {os.cpu_count()} cores; usable CPUs {usable} (affinity mask {affinity}); "
          f"load average {load_average()}")
    print(f"CPython {sys.version.split()[0]}; ostrevik(text) with its defaults, text as str; "
          f"pinned worker on CPU {pinned_cpu}")
    print("calls per worker and text: " + ", ".join(f"{size} {n}" for size, n in calls.items())
          + f", over {rounds} rounds" + (" (--quick: too few for a p99)" if args.quick else ""))
    print("texts: " + ", ".join(f"{text.key} {len(text.text):,} chars" for text in texts), flush=True)
    measured = {}
    with workers(texts, pinned_cpu) as started:
        for phase in args.phases:
            measured[phase] = run_phase(phase, started, texts, calls, rounds)
    print_targets(measured)
    print(f"\nload average at the end {load_average()}")


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit("contention: interrupted; busy processes and workers stopped")
