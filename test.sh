#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a normal build, an
# AddressSanitizer + UndefinedBehaviorSanitizer build, a ThreadSanitizer build
# of the concurrency tests, and a bounded run of every fuzzer.
set -euo pipefail
cd "$(dirname "$0")"
source ./scripts/packages.sh
install_missing_packages

jobs=$(nproc)
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/kestrune-ccache}

configure_build_test() {
  local dir=$1; shift
  local ctest_args=$1; shift
  echo "=== $dir"
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  # shellcheck disable=SC2086
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" $ctest_args
}

configure_build_test build "" -DCMAKE_BUILD_TYPE=RelWithDebInfo
configure_build_test build-asan "" -DCMAKE_BUILD_TYPE=Debug -DKESTRUNE_SANITIZE=ON -DKESTRUNE_BENCH=OFF
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  configure_build_test build-tsan "-L concurrency --no-tests=ignore" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_TSAN=ON -DKESTRUNE_BENCH=OFF

echo "=== fuzzers"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
./scripts/run-fuzzers.sh build-fuzz "${FUZZ_RUNS:-20000}"
echo "All test configurations passed."
