#!/usr/bin/env python3
"""Calls per second of trelvanic.ostrevik and of pycld2.detect on the same prose, in one run on one CPU.

The texts are the prose of bench/texts/ in 19 languages, 14 on the word path
and 5 on the script path, cut to 50-60, about 150, 500 and 1,000 code points,
and grown to 100 KB and 10 MB (bench/peer_texts.py says how). ostrevik is
called with its defaults (allLanguages=True, maxResults=3, sampleRatio=0.25),
pycld2 as pycld2.detect(text, bestEffort=True); both get the text as a str.

The process is pinned to one CPU before either module is loaded (by default
the CPU that was idlest over a short look at /proc/stat), so ostrevik starts
no helper thread, and the time is the calling thread's CPU time
(time.thread_time_ns), read around a loop of calls on one text. The
detectors take turns text by text, in alternating order, so that whatever
else the machine does falls on all alike; and every round goes through every
class, so that each class's rounds are spread over the whole run. Before the
timed rounds every detector is called once on every text, untimed; that call
also gives its best answer, counted in the "right" columns. All texts are
held at once (about 0.4 GB with the 10 MB ones).

The run has MALLOC_TRIM_THRESHOLD_=67108864 in its environment (the script
re-executes itself with it when it is missing, since glibc reads it only at
process start): glibc then keeps up to 64 MiB of freed memory at the top of
the heap instead of handing it back to the system after a call, which can
make pycld2 several times slower in a small process. pycld2 is measured at
its best.

A text's time per call is that of its fastest round: on a shared machine,
other work on the same core evicts the detectors' tables from the caches,
which slows some detectors far more than others, so slower rounds say more
about the neighbours than about the detector. A rate over several texts
gives each text the same weight: the number of texts divided by the sum of
their times per call. The "rounds" column gives the lowest and highest
ostrevik/pycld2 ratio of single rounds (each round's own times), to show how
much the machine moved during the run. Ratios are those of one run; absolute
rates depend on the machine and its load.

With --before, a second build of trelvanic (its trelvanic*.so, e.g. built by
`scripts/bench.sh --peer --before REV`) is measured in the same run beside the
installed one.

Usage: .venv/bin/python bench/peer_calls.py [--before PATH] [--classes 50-60ch,500ch]
       [--rounds N] [--cpu N] [--languages]
"""

import argparse
import collections
import os
import sys
import time

import peer_texts

# calls per timed loop, per class
CALLS = {
    "50-60ch": 60,
    "150ch": 35,
    "500ch": 15,
    "1000ch": 8,
    "100KB": 1,
    "10MB": 1,
}
ROUNDS = 6

# glibc returns freed memory at the top of the heap to the system once more
# than 128 KiB of it is free (M_TRIM_THRESHOLD), which can make pycld2 several
# times slower in a small process; pycld2 is measured at its best, with the
# threshold at 64 MiB. glibc reads it once, at process start.
MALLOC_TRIM_THRESHOLD = "67108864"

Item = collections.namedtuple("Item", "code path text chars")


def with_malloc_trim_threshold():
    """Re-executes this script with MALLOC_TRIM_THRESHOLD_ set, unless it already is."""
    if os.environ.get("MALLOC_TRIM_THRESHOLD_") != MALLOC_TRIM_THRESHOLD:
        environment = dict(os.environ, MALLOC_TRIM_THRESHOLD_=MALLOC_TRIM_THRESHOLD)
        sys.stdout.flush()
        os.execve(sys.executable, [sys.executable, *sys.argv], environment)


def idle_ticks():
    ticks = {}
    with open("/proc/stat") as stat:
        for line in stat:
            fields = line.split()
            if fields[0].startswith("cpu") and fields[0] != "cpu":
                ticks[int(fields[0][3:])] = int(fields[4]) + int(fields[5])
    return ticks


def idlest_cpu():
    """The allowed CPU that was idle the longest over half a second."""
    before = idle_ticks()
    time.sleep(0.5)
    after = idle_ticks()
    return max(sorted(os.sched_getaffinity(0)), key=lambda c: (after.get(c, 0) - before.get(c, 0), c))


def load_average():
    return " ".join(f"{value:.2f}" for value in os.getloadavg())


def pin(cpu):
    """Pins this process to one CPU: the given one, or the idlest of those allowed."""
    allowed = len(os.sched_getaffinity(0))
    if cpu is None:
        cpu = idlest_cpu()
    os.sched_setaffinity(0, {cpu})
    return cpu, allowed


def measure_round(items, detectors, calls, turn, spent):
    """Stores in spent[detector][item][turn] the thread CPU nanoseconds of a loop of `calls` calls."""
    clock = time.thread_time_ns
    indices = list(range(len(detectors)))
    for i, item in enumerate(items):
        for d in indices if (turn + i) % 2 == 0 else indices[::-1]:
            loop = detectors[d].loop
            start = clock()
            loop(item.text, calls)
            spent[d][i][turn] = clock() - start


def answers(items, detectors):
    """Each detector's best answer on each item; doubles as the warm-up call."""
    return [[detector.top(item.text) for item in items] for detector in detectors]


def rate(spent_ns, calls, members, turn=None):
    """Calls per second over the members, each at its fastest round (or at round `turn`)."""
    seconds = sum((min(spent_ns[i]) if turn is None else spent_ns[i][turn]) / calls for i in members) / 1e9
    return len(members) / seconds


def groups(items, per_language):
    yield "all", list(range(len(items)))
    for path in ("word", "script"):
        members = [i for i, item in enumerate(items) if item.path == path]
        if members:
            yield f"{path} path", members
    if per_language:
        for code, _, _, _ in peer_texts.LANGUAGES:
            members = [i for i, item in enumerate(items) if item.code == code]
            if members:
                yield code, members


def header(detectors):
    names = [d.label for d in detectors]
    columns = [f"{name + ' /s':>14}" for name in names]
    ratios = [f"{name + '/pycld2':>17}" for name in names[:-1]]
    if len(names) == 3:
        ratios.append(f"{'ostrevik/before':>16}")
    ratios.append(f"{'rounds':>11}")
    right = [f"{'right ' + name[:8]:>15}" for name in names]
    return f"{'class':<8} {'group':<12} {'texts':>5} {'chars':>9} " + " ".join(columns + ratios + right)


def row(label, group, items, members, detectors, spent, calls, tops):
    rates = [rate(spent[d], calls, members) for d in range(len(detectors))]
    chars = sum(items[i].chars for i in members) / len(members)
    cells = [f"{r:>14,.1f}" if r >= 100 else f"{r:>14.2f}" for r in rates]
    cells += [f"{r / rates[-1]:>16.2f}x" for r in rates[:-1]]
    if len(detectors) == 3:
        cells.append(f"{rates[1] / rates[0]:>15.2f}x")
    ost = len(detectors) - 2
    per_round = [rate(spent[ost], calls, members, turn) / rate(spent[-1], calls, members, turn)
                 for turn in range(len(spent[0][0]))]
    cells.append(f"{min(per_round):>5.2f}-{max(per_round):<5.2f}")
    for d in range(len(detectors)):
        hits = sum(tops[d][i] == items[i].code for i in members)
        cells.append(f"{100.0 * hits / len(members):>14.0f}%")
    print(f"{label:<8} {group:<12} {len(members):>5} {chars:>9,.0f} " + " ".join(cells), flush=True)
    return rates


def class_items(label):
    sizes = dict(peer_texts.SIZE_CLASSES)
    if label in sizes:
        return [Item(code, path, text, len(text)) for code, _, _, path in peer_texts.LANGUAGES
                for text in [peer_texts.large_text(code, sizes[label])]]
    low, high, most = next((l, h, m) for name, l, h, m in peer_texts.LENGTH_CLASSES if name == label)
    return [Item(code, path, text, len(text)) for code, _, _, path in peer_texts.LANGUAGES
            for text in peer_texts.length_texts(code, low, high, most)]


# Two identical builds measured side by side in one run came out at 0.98 to
# 1.01 of each other in every class and path on this machine (0.92 once, when
# a class's rounds were not yet spread over the run); "not slower" allows 5%.
SAME_BUILD_SPREAD = 0.05


def verdict(value, goal, spread=0.0):
    if value >= goal:
        return f"{value:.2f}x, met"
    if value >= goal - spread:
        return f"{value:.2f}x, met within the spread of two identical builds ({goal - spread:.2f}x)"
    return f"{value:.2f}x, NOT met"


def print_goals(results, has_before):
    print("\nGoals (ratios of this run):")
    ost, before = (1, 0) if has_before else (0, None)

    def vs_peer(label, group):
        rates = results.get(label, {}).get(group)
        return None if rates is None else rates[ost] / rates[-1]

    def vs_before(label, group):
        rates = results.get(label, {}).get(group)
        return None if rates is None or before is None else rates[ost] / rates[before]

    lines = [
        ("50-60ch, all languages: ostrevik at least 2x pycld2's calls/s (aim 5x)", vs_peer("50-60ch", "all"), 2.0, 0),
        ("500ch, all languages: at least 1.5x pycld2", vs_peer("500ch", "all"), 1.5, 0),
        ("1000ch, all languages: at least 1.5x pycld2", vs_peer("1000ch", "all"), 1.5, 0),
    ]
    for label in ("100KB", "10MB"):
        for path in ("word", "script"):
            lines.append((f"{label}, {path} path: not slower than before", vs_before(label, f"{path} path"),
                          1.0, SAME_BUILD_SPREAD))
    lines.append(("50-60ch, script path: at least 5x the calls/s of before", vs_before("50-60ch", "script path"),
                  5.0, 0))
    for text, value, goal, spread in lines:
        result = "not measured" if value is None else verdict(value, goal, spread)
        if value is None and "before" in text and not has_before:
            result = "needs --before"
        print(f"  {text}: {result}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--before", help="trelvanic*.so of another build, measured beside the installed one")
    parser.add_argument("--classes", default=",".join(CALLS), help=f"comma-separated, of {', '.join(CALLS)}")
    parser.add_argument("--rounds", type=int, default=ROUNDS, help=f"timed rounds (default {ROUNDS})")
    parser.add_argument("--cpu", type=int, help="the CPU to run on (default: the idlest one allowed)")
    parser.add_argument("--languages", action="store_true", help="a row per language in every class")
    args = parser.parse_args()
    classes = [c for c in args.classes.split(",") if c]
    unknown = set(classes) - set(CALLS)
    if unknown:
        sys.exit(f"unknown classes: {', '.join(sorted(unknown))}")

    cpu, allowed = pin(args.cpu)
    import detectors as known  # after pinning: no helper thread exists yet
    import trelvanic

    detectors = [known.ostrevik("ostrevik", trelvanic), known.pycld2()]
    if args.before:
        detectors.insert(0, known.ostrevik("before", known.load_build(args.before)))

    print(f"== peer calls: {os.cpu_count()} cores, pinned to CPU {cpu} of {allowed} allowed; "
          f"load average {load_average()}")
    print(f"CPython {sys.version.split()[0]}; thread CPU time; texts given as str; "
          f"MALLOC_TRIM_THRESHOLD_={os.environ['MALLOC_TRIM_THRESHOLD_']} (glibc keeps up to 64 MiB "
          f"of freed heap: pycld2 at its best)")
    for detector in detectors:
        print(f"  {detector.label}: {detector.origin}")
    print("ostrevik(text) with its defaults; pycld2.detect(text, bestEffort=True); rates at each text's "
          "fastest round;\n'rounds': lowest-highest ostrevik/pycld2 of single rounds; "
          "'right': best answer is the text's language, once per text")

    plan = [(label, class_items(label)) for label in classes]
    tops = {label: answers(items, detectors) for label, items in plan}
    spent = {label: [[[0] * args.rounds for _ in items] for _ in detectors] for label, items in plan}
    process_start, thread_start = time.process_time_ns(), time.thread_time_ns()
    for turn in range(args.rounds):
        print(f"round {turn + 1} of {args.rounds}", file=sys.stderr, flush=True)
        for label, items in plan:
            measure_round(items, detectors, CALLS[label], turn, spent[label])
    process, thread = time.process_time_ns() - process_start, time.thread_time_ns() - thread_start

    print(header(detectors), flush=True)
    results = {}
    for label, items in plan:
        per_language = args.languages or label == "50-60ch"
        results[label] = {group: row(label, group, items, members, detectors, spent[label], CALLS[label],
                                     tops[label])
                          for group, members in groups(items, per_language)}

    print_goals(results, bool(args.before))
    print(f"\nCPU time of the whole process / of the calling thread: {process / thread:.3f} "
          f"(above 1, another thread did some of the work); "
          f"load average at the end {load_average()}")


if __name__ == "__main__":
    with_malloc_trim_threshold()
    main()
