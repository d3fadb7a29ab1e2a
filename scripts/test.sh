#!/usr/bin/env bash
# Sets everything up, installs the module, builds the C++ tests and runs every
# test through CTest: the C++ suites and the Python suite (pytest on CPython 3.8).
# Without arguments (as in CI) it first runs scripts/sanitize.sh: the C++ tests
# under ASan+UBSan and under TSan, and the fuzz target for a minute.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/tests"
bash "$root/scripts/install.sh"
source "$root/scripts/configure.sh"
configure tests -DTRELVANIC_TESTS=ON -DTRELVANIC_WERROR=ON
cmake --build "$build"
if [ $# -eq 0 ]; then
  bash "$root/scripts/sanitize.sh"
fi
# The main suite last, so that its summary closes the run.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
