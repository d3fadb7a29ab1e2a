#!/usr/bin/env bash
# Sets everything up, installs the module, builds the C++ tests and runs every
# test through CTest: the C++ suites and the Python suite (pytest on CPython 3.8).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/tests"
bash "$root/scripts/install.sh"
PATH="$root/.venv/bin:$PATH"
cmake -S "$root" -B "$build" -G Ninja -DTRELVANIC_TESTS=ON -DTRELVANIC_WERROR=ON \
  -DPython_EXECUTABLE="$root/.venv/bin/python" -Dpybind11_DIR="$("$root/.venv/bin/python" -m pybind11 --cmakedir)" >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
