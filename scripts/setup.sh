#!/usr/bin/env bash
# Installs what building and testing trelvanic needs, idempotently:
#   - Debian packages: utfcpp, GoogleTest, Google Benchmark, valgrind
#     (apt-get, as root);
#   - .venv: a virtual environment of CPython 3.8 with the build and test
#     tools of requirements-dev.txt (pip, from PyPI).
# Further Debian packages may be named as arguments.
# CPython 3.8 is taken from $PYTHON if set, else from pyenv, else python3.8 on PATH.
# Source it or run it; afterwards .venv/bin/python is the interpreter to use.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
venv="$root/.venv"

install_debian_packages() {
  local wanted=(g++ libutfcpp-dev libgtest-dev libbenchmark-dev valgrind "$@")
  local missing=()
  for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "setup: installing ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

is_python38() {
  [ -x "$1" ] && "$1" -c 'import sys; sys.exit(sys.version_info[:2] != (3, 8))' 2>/dev/null
}

find_python38() {
  if [ -n "${PYTHON:-}" ]; then
    is_python38 "$PYTHON" || { echo "setup: PYTHON=$PYTHON is not CPython 3.8" >&2; return 1; }
    echo "$PYTHON"
    return
  fi
  local candidates=()
  if command -v pyenv >/dev/null 2>&1; then
    candidates+=("$(pyenv root)"/versions/3.8*/bin/python3.8)
  fi
  candidates+=("$HOME"/.pyenv/versions/3.8*/bin/python3.8)
  command -v python3.8 >/dev/null 2>&1 && candidates+=("$(command -v python3.8)")
  for candidate in "${candidates[@]}"; do
    if is_python38 "$candidate"; then
      echo "$candidate"
      return
    fi
  done
  echo "setup: no CPython 3.8 found; install one (pyenv install 3.8) or set PYTHON=/path/to/python3.8" >&2
  return 1
}

make_venv() {
  if ! is_python38 "$venv/bin/python"; then
    local python
    python="$(find_python38)"
    "$python" -c 'import sysconfig, os, sys; sys.exit(not os.path.exists(os.path.join(sysconfig.get_paths()["include"], "Python.h")))' \
      || { echo "setup: $python has no C headers (Python.h)" >&2; return 1; }
    echo "setup: creating .venv from $python"
    rm -rf "$venv"
    "$python" -m venv "$venv"
  fi
  local stamp="$venv/.requirements"
  if ! cmp -s "$root/requirements-dev.txt" "$stamp"; then
    "$venv/bin/python" -m pip install -q --upgrade pip
    "$venv/bin/python" -m pip install -q -r "$root/requirements-dev.txt"
    cp "$root/requirements-dev.txt" "$stamp"
  fi
}

install_debian_packages "$@"
make_venv
