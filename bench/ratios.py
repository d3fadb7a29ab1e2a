#!/usr/bin/env python3
"""Runs engine_benchmark and prints, for every case, the product's time, the
serial product's time, the reference's time and the ratios between them; then
the peak memory of one product call on each 10 MB text (a separate process
per case) and a summary of the performance targets.

Usage: python3 bench/ratios.py [--binary build/bench/bench/engine_benchmark]
       [--filter REGEX] [--min-time SECONDS] [--json FILE] [--no-memory]
"""

import argparse
import json
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
ENGINES = ("product", "product_serial", "reference")


def run_benchmarks(binary, pattern, min_time):
    command = [str(binary), "--benchmark_format=json", f"--benchmark_filter={pattern}",
               f"--benchmark_min_time={min_time}"]
    result = subprocess.run(command, check=True, capture_output=True, text=True)
    return json.loads(result.stdout)


def times_by_case(report):
    """{case: {engine: milliseconds of real time per call}}"""
    cases = {}
    for entry in report["benchmarks"]:
        if entry.get("run_type", "iteration") != "iteration":
            continue
        match = re.match(r"(.*)/(product|product_serial|reference)(/|$)", entry["name"])
        if not match:
            continue
        case, engine = match.group(1), match.group(2)
        cases.setdefault(case, {})[engine] = entry["real_time"] * TO_MS[entry["time_unit"]]
    return cases


def fmt_ms(value):
    if value is None:
        return "-"
    return f"{value:.4f}" if value < 1 else f"{value:.2f}" if value < 100 else f"{value:.0f}"


def ratio(a, b):
    return a / b if a is not None and b else None


def print_table(cases):
    print(f"{'case':<18} {'product ms':>11} {'serial ms':>11} {'reference ms':>13} {'ref/product':>12} {'serial/product':>15}")
    for case, times in cases.items():
        product, serial, reference = (times.get(engine) for engine in ENGINES)
        ref_ratio, serial_ratio = ratio(reference, product), ratio(serial, product)
        print(f"{case:<18} {fmt_ms(product):>11} {fmt_ms(serial):>11} {fmt_ms(reference):>13} "
              f"{'-' if ref_ratio is None else f'{ref_ratio:,.0f}x':>12} "
              f"{'-' if serial_ratio is None else f'{serial_ratio:.2f}x':>15}")


def peak_memory(binary, case):
    result = subprocess.run([str(binary), f"--peak_memory={case}"], check=True, capture_output=True, text=True)
    return json.loads(result.stdout.strip().splitlines()[-1])


def print_memory(rows):
    print(f"{'case':<18} {'text MB':>8} {'code points':>12} {'words':>10} {'extra MB':>9} "
          f"{'B/code point':>13} {'budget MB':>10} {'met':>4}")
    for row in rows:
        budget = 4 * row["code_points"] + 2 * row["words"]
        print(f"{row['case']:<18} {row['text_bytes'] / 2**20:>8.2f} {row['code_points']:>12,} {row['words']:>10,} "
              f"{row['extra_bytes'] / 2**20:>9.2f} {row['extra_per_code_point']:>13.3f} {budget / 2**20:>10.2f} "
              f"{'yes' if row['extra_bytes'] <= budget else 'NO':>4}")


def verdict(met):
    return "met" if met else "NOT met"


def print_targets(cases, memory):
    def time(case, engine):
        return cases.get(case, {}).get(engine)

    print("Targets:")
    for case in ("word/all=1/60ch", "word/all=1/1KB"):
        r = ratio(time(case, "reference"), time(case, "product"))
        if r is not None:
            print(f"  {case}: reference/product {r:,.0f}x (target >= 50x): {verdict(r >= 50)}")
    for script in ("zh", "ja", "th"):
        case = f"script/{script}/1MB"
        r = ratio(time(case, "reference"), time(case, "product"))
        if r is not None:
            print(f"  {case}: reference/product {r:,.0f}x (target >= 100x): {verdict(r >= 100)}")
    for script in ("zh", "ja", "th"):
        for engine in ("product_serial", "product"):
            per_mb = []
            for label, megabytes in (("100KB", 100 / 1024), ("1MB", 1.0), ("10MB", 10.0)):
                t = time(f"script/{script}/{label}", engine)
                if t is not None:
                    per_mb.append(f"{label} {t / megabytes:.2f}")
            if per_mb:
                print(f"  script/{script} {engine} ms per MB: " + ", ".join(per_mb))
    for case in ("word/all=0/60ch", "word/all=1/60ch"):
        r = ratio(time(case, "product"), time(case, "product_serial"))
        if r is not None:
            print(f"  {case}: product/serial {r:.3f} (target: not slower, <= ~1.05 for noise): {verdict(r <= 1.05)}")
    for case in ("word/all=0/10MB", "word/all=1/10MB", "script/zh/10MB", "script/ja/10MB", "script/th/10MB"):
        r = ratio(time(case, "product_serial"), time(case, "product"))
        if r is not None:
            print(f"  {case}: serial/automatic {r:.2f}x (target: uses the cores, > 1.5x): {verdict(r > 1.5)}")
    for row in memory:
        budget = 4 * row["code_points"] + 2 * row["words"]
        print(f"  {row['case']}: peak {row['extra_bytes'] / 2**20:.2f} MB beyond the text, "
              f"{row['extra_per_code_point']:.3f} B per code point (budget 4 B per code point + 2 B per word): "
              f"{verdict(row['extra_bytes'] <= budget)}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", type=pathlib.Path, default=ROOT / "build/bench/bench/engine_benchmark")
    parser.add_argument("--filter", default=".", help="benchmark filter (regular expression)")
    parser.add_argument("--min-time", type=float, default=0.5, help="--benchmark_min_time (seconds)")
    parser.add_argument("--json", type=pathlib.Path, help="also save the benchmark's JSON report here")
    parser.add_argument("--no-memory", action="store_true", help="skip the peak memory runs")
    args = parser.parse_args()
    if not args.binary.exists():
        sys.exit(f"{args.binary} is missing: build it first (bash scripts/bench.sh)")

    report = run_benchmarks(args.binary, args.filter, args.min_time)
    if args.json:
        args.json.write_text(json.dumps(report, indent=1))
    context = report["context"]
    print(f"{context.get('host_name', '?')}: {context['num_cpus']} CPUs at {context['mhz_per_cpu']} MHz, "
          f"load average {', '.join(f'{x:.2f}' for x in context.get('load_avg', []))}")
    cases = times_by_case(report)
    print_table(cases)

    memory = []
    if not args.no_memory:
        listed = subprocess.run([str(args.binary), "--list_cases"], check=True, capture_output=True, text=True)
        memory = [peak_memory(args.binary, case) for case in listed.stdout.split()
                  if case.endswith("/10MB") and re.search(args.filter, case + "/product")]
        print()
        print("Peak memory of one product call beyond the text (VmHWM after the call minus VmRSS before):")
        print_memory(memory)
    print()
    print_targets(cases, memory)


if __name__ == "__main__":
    main()
