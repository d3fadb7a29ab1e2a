#!/usr/bin/env python3
"""Throughput of the script path on long Chinese texts, two builds side by side.

The texts are bench/texts/chi_sim.txt grown to each size as the peer
benchmark grows its texts (peer_texts.large_text), handed over as a str and as
a bytearray. The installed module and another build (its trelvanic*.so,
loaded beside it as detectors.load_build loads it) take turns call by call,
in alternating order, so that whatever else the machine does falls on both
alike; each is first called once on every text, untimed (a str's UTF-8 form
is made then). A build's time on a text is its fastest call, wall time
(time.perf_counter), the helper threads' work included: run under taskset to
measure fewer CPUs.

Usage: .venv/bin/python bench/script_throughput.py --before PATH [--megabytes 10,100] [--rounds N]
"""

import argparse
import time

import detectors
import peer_texts


def timed(function, text):
    start = time.perf_counter()
    function(text)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--before", required=True, help="path of the other build's trelvanic*.so")
    parser.add_argument("--megabytes", default="10,100", help="text sizes in MB (default 10,100)")
    parser.add_argument("--rounds", type=int, default=10, help="calls per build and text (default 10)")
    args = parser.parse_args()

    import trelvanic

    builds = {"after": trelvanic.ostrevik, "before": detectors.load_build(args.before).ostrevik}
    print("after:  {}\nbefore: {}".format(detectors.shown_path(trelvanic.__file__), detectors.shown_path(args.before)))
    print("{:>6} {:>9} {:>12} {:>12} {:>12}".format("MB", "kind", "before MB/s", "after MB/s", "after/before"))
    for megabytes in (int(value) for value in args.megabytes.split(",")):
        prose = peer_texts.large_text("chi_sim", megabytes * 1024 * 1024)
        encoded = prose.encode()
        for kind, text in (("str", prose), ("bytearray", bytearray(encoded))):
            for ostrevik in builds.values():
                assert ostrevik(text)[0][0] == "Chinese-simplified"
            best = {label: float("inf") for label in builds}
            for round_ in range(args.rounds):
                labels = list(builds) if round_ % 2 == 0 else list(reversed(list(builds)))
                for label in labels:
                    best[label] = min(best[label], timed(builds[label], text))
            rate = {label: len(encoded) / 1e6 / seconds for label, seconds in best.items()}
            print("{:>6} {:>9} {:>12.0f} {:>12.0f} {:>11.3f}x".format(
                megabytes, kind, rate["before"], rate["after"], rate["after"] / rate["before"]))
        del prose, encoded, text


if __name__ == "__main__":
    main()
