#!/usr/bin/env bash
# Runs the C++ tests under sanitizers, each build in a directory of its own:
#   asan  build/asan  AddressSanitizer and UndefinedBehaviorSanitizer, with
#                     float-to-integer overflow (g++),
#                     the C++ tests (CTest label cpp)
#   tsan  build/tsan  ThreadSanitizer (g++), the C++ tests
#   fuzz  build/fuzz  the libFuzzer target, ASan and UBSan with float-to-integer
#                     overflow (clang), for $TRELVANIC_FUZZ_SECONDS seconds
#                     (default 60; CTest label fuzz)
# Usage: scripts/sanitize.sh [asan] [tsan] [fuzz]   (all three without arguments)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(asan tsan fuzz)

bash "$root/scripts/setup.sh"
source "$root/scripts/configure.sh"


# The C++ tests only: neither the module nor the Python suite is built or run.
cpp_tests() {
  local dir="$1" flags="$2"
  configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELVANIC_TESTS=ON -DTRELVANIC_MODULE=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags"
  cmake --build "$root/build/$dir" --target cpp_tests
  ctest --test-dir "$root/build/$dir" -L cpp --output-on-failure -j "$(nproc)"
}

for build in "${builds[@]}"; do
  echo "sanitize: $build"
  case "$build" in
    asan)
      ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1" \
      UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        cpp_tests asan "-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS"
      ;;
    tsan)
      TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
        cpp_tests tsan "-fsanitize=thread"
      ;;
    fuzz)
      # clang with its runtimes: libclang-rt-dev follows the distribution's
      # default clang (libclang-rt-14-dev on Debian 12) and holds libFuzzer.
      bash "$root/scripts/setup.sh" clang libclang-rt-dev
      configure fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTRELVANIC_FUZZ=ON -DTRELVANIC_MODULE=OFF \
        -DTRELVANIC_FUZZ_SECONDS="${TRELVANIC_FUZZ_SECONDS:-60}"
      cmake --build "$root/build/fuzz"
      ctest --test-dir "$root/build/fuzz" -L fuzz --output-on-failure
      ;;
    *)
      echo "sanitize: unknown build '$build' (asan, tsan or fuzz)" >&2
      exit 2
      ;;
  esac
done
