#!/usr/bin/env bash
# Sets everything up, installs the module, builds the benchmarks in Release
# and runs them: the product engine against the reference engine (times,
# ratios, peak memory, targets; bench/ratios.py), then calls per second of
# trelvanic.ostrevik from CPython (bench/python_calls.py).
# Arguments go to bench/ratios.py, e.g. --filter 'script/zh' or --min-time 1.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/bench"
bash "$root/scripts/install.sh"
source "$root/scripts/configure.sh"
configure bench -DCMAKE_BUILD_TYPE=Release -DTRELVANIC_BENCHMARKS=ON -DTRELVANIC_MODULE=OFF
cmake --build "$build" --target engine_benchmark
echo "== $(nproc) cores; $(uptime)"
"$root/.venv/bin/python" "$root/bench/ratios.py" --binary "$build/bench/engine_benchmark" "$@"
echo
"$root/.venv/bin/python" "$root/bench/python_calls.py" --binary "$build/bench/engine_benchmark"
