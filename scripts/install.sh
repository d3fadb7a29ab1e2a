#!/usr/bin/env bash
# Sets everything up and builds and installs the trelvanic module into .venv.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
"$root/.venv/bin/python" -m pip install -q --no-build-isolation "$root"
