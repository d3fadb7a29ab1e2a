#!/usr/bin/env bash
# Runs tests/memcheck/driver.py (every path and every refusal of ostrevik)
# under valgrind's memcheck on the installed module and fails on any memory
# error or definite leak. PYTHONMALLOC=malloc lets valgrind see every Python
# allocation; tests/memcheck/valgrind.supp holds the one known leak, made
# once at import by pybind11. The driver imports the module tests' shared.py
# from tests/python, put on PYTHONPATH.
# Usage: scripts/memcheck.sh [python]   (default: .venv/bin/python)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
python="${1:-$root/.venv/bin/python}"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
status=0
PYTHONMALLOC=malloc PYTHONPATH="$root/tests/python${PYTHONPATH:+:$PYTHONPATH}" \
  valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite \
  --errors-for-leak-kinds=definite --error-exitcode=1 --num-callers=40 \
  --suppressions="$root/tests/memcheck/valgrind.supp" --log-file="$log" \
  "$python" "$root/tests/memcheck/driver.py" || status=$?
grep -E "ERROR SUMMARY|definitely lost:" "$log" || true
if [ "$status" -ne 0 ]; then
  cat "$log" >&2
  echo "memcheck: failed (exit $status)" >&2
fi
exit "$status"
