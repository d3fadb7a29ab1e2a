#!/usr/bin/env bash
# Sets everything up, installs the module, builds the benchmarks in Release
# and runs them: the product engine against the reference engine (times,
# ratios, peak memory, targets; bench/ratios.py), calls per second of
# trelvanic.ostrevik from CPython (bench/python_calls.py), then ostrevik
# against pycld2 on the same prose, on one CPU (bench/peer_calls.py).
#
#   scripts/bench.sh [ARGS]                     all of it; ARGS go to bench/ratios.py,
#                                               e.g. --filter 'script/zh' or --min-time 1
#   scripts/bench.sh --peer [--before REV] [ARGS]
#                                               only bench/peer_calls.py, with ARGS; --before
#                                               builds trelvanic as of git revision REV into
#                                               build/before/ and measures it beside the
#                                               installed module in the same run
#                                               (bench/peer_calls.py runs itself with
#                                               MALLOC_TRIM_THRESHOLD_=67108864: pycld2 at its best)
#   scripts/bench.sh --contention [ARGS]        only bench/contention.py, with ARGS, e.g. --quick
#                                               or --phases idle: default against pinned calls
#                                               with as many busy processes as usable CPUs, then idle
#                                               (tests/python on PYTHONPATH, for the usable-CPU
#                                               count of its shared.py)
#
# pycld2 comes from bench/requirements.txt, installed into .venv here only.
# What the installers and the build print is shown only when they fail, and
# paths are printed relative to the repository, so that the output of a run
# is its measurements alone and can be kept as it is (bench/results/).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/bench"
python="$root/.venv/bin/python"

# Runs a command with its output held back, shown on stderr if it fails.
quietly() {
  local output
  if ! output="$("$@" 2>&1)"; then
    printf '%s\n' "$output" >&2
    return 1
  fi
}

install_bench_requirements() {
  local stamp="$root/.venv/.bench-requirements"
  if ! cmp -s "$root/bench/requirements.txt" "$stamp"; then
    quietly "$python" -m pip install -q -r "$root/bench/requirements.txt"
    cp "$root/bench/requirements.txt" "$stamp"
  fi
}

# Prints the path of the module built from git revision $1, building it once.
build_revision() {
  local revision dir
  revision="$(git -C "$root" rev-parse --short=12 "$1^{commit}")"
  dir="$root/build/before/$revision"
  if ! compgen -G "$dir/module/trelvanic*.so" >/dev/null; then
    echo "bench: building trelvanic as of $revision into build/before/$revision" >&2
    rm -rf "$dir"
    mkdir -p "$dir/source"
    git -C "$root" archive "$revision" | tar -x -C "$dir/source"
    quietly "$python" -m pip install -q --no-build-isolation --no-deps --target "$dir/module" "$dir/source"
  fi
  compgen -G "$dir/module/trelvanic*.so" | head -n 1
}

run_peer() {
  local args=()
  while [ $# -gt 0 ]; do
    if [ "$1" = "--before" ] && [ $# -ge 2 ] && [ ! -f "$2" ]; then
      args+=(--before "$(build_revision "$2")")
      shift 2
    else
      args+=("$1")
      shift
    fi
  done
  "$python" "$root/bench/peer_calls.py" ${args[@]+"${args[@]}"}
}

quietly bash "$root/scripts/install.sh"
if [ "${1:-}" = "--contention" ]; then
  shift
  echo "== $(nproc) cores; $(uptime)"
  PYTHONPATH="$root/tests/python${PYTHONPATH:+:$PYTHONPATH}" exec "$python" "$root/bench/contention.py" "$@"
fi
install_bench_requirements
if [ "${1:-}" = "--peer" ]; then
  shift
  echo "== $(nproc) cores; $(uptime)"
  run_peer "$@"
  exit
fi
source "$root/scripts/configure.sh"
quietly configure bench -DCMAKE_BUILD_TYPE=Release -DTRELVANIC_BENCHMARKS=ON -DTRELVANIC_MODULE=OFF
quietly cmake --build "$build" --target engine_benchmark
echo "== $(nproc) cores; $(uptime)"
"$python" "$root/bench/ratios.py" --binary "$build/bench/engine_benchmark" "$@"
echo
"$python" "$root/bench/python_calls.py" --binary "$build/bench/engine_benchmark"
echo
run_peer
