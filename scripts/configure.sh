# Sourced by the build scripts after setup: puts .venv's tools first on PATH
# and defines `configure DIR [CMAKE_ARGS...]`, which configures build/DIR
# with Ninja, .venv's CPython 3.8 and its pybind11.
PATH="$root/.venv/bin:$PATH"

configure() {
  local dir="$1"
  shift
  cmake -S "$root" -B "$root/build/$dir" -G Ninja -DPython_EXECUTABLE="$root/.venv/bin/python" \
    -Dpybind11_DIR="$("$root/.venv/bin/python" -m pybind11 --cmakedir)" "$@" >/dev/null
}
