#!/usr/bin/env bash
# Sets everything up, installs the module, builds the C++ tests and runs every
# test through CTest: the C++ suites and the Python suite (pytest on CPython 3.8).
# Without arguments (as in CI) it first runs scripts/sanitize.sh: the C++ tests
# under ASan+UBSan and under TSan, and the fuzz target for a minute.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/tests"
bash "$root/scripts/install.sh"
PATH="$root/.venv/bin:$PATH"
cmake -S "$root" -B "$build" -G Ninja -DTRELVANIC_TESTS=ON -DTRELVANIC_WERROR=ON \
  -DPython_EXECUTABLE="$root/.venv/bin/python" -Dpybind11_DIR="$("$root/.venv/bin/python" -m pybind11 --cmakedir)" >/dev/null
cmake --build "$build"
if [ $# -eq 0 ]; then
  bash "$root/scripts/sanitize.sh"
fi
# The main suite last, so that its summary closes the run.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
