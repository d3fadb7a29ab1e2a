#!/usr/bin/env bash
# Sets everything up, installs the module and detects the languages of a few texts.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install.sh"
exec "$root/.venv/bin/python" "$root/examples/detect.py" "$@"
