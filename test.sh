#!/usr/bin/env bash
# Installs what is missing, checks the includes, builds, and runs every test:
#   build/       g++, RelWithDebInfo, as shipped: the plug-ins, the tools and
#                the benchmarks, checked where they meet the outside: the
#                VST 3 validator, the VST2/VST3 host tests on the built
#                plug-ins, the alignment tool's tests, and the group's
#                concurrency tests at the speed the product runs; then every
#                benchmark runs once, briefly, and one that reports an error
#                fails the run (measuring is done by hand)
#   build-asan/  clang, -O1, AddressSanitizer + UndefinedBehaviorSanitizer and
#                libFuzzer's coverage: every test, then every fuzzer for a
#                bounded run (FUZZ_RUNS inputs each, 3000 by default: a smoke run
#                of every target; longer runs by hand)
#   build-tsan/  g++, -Og, ThreadSanitizer: the tests labelled "concurrency"
#   build-alone/ configured only: every source compiled alone, syntax only,
#                where it changed since it last did (scripts/check-alone.py)
# Tests spend much of their time waiting (on the display, on child
# processes, on the plug-in's own threads), so each build's tests run more
# at once than there are processors, each executable that plays a user at
# the display at a virtual display of its own, and the next build compiles
# beside them at the lowest priority: the sanitizer build beside build/'s
# tests, the ThreadSanitizer build beside the sanitizer build's tests and
# fuzzers.
# Every test is built once under the sanitizers rather than twice, and the
# sanitizer builds compile each library and each test executable in batches
# of sixteen sources (the headers are read once a batch, a third of the time),
# which keeps a 2-core CI run inside its budget as the code grows. build/
# batches its sources too (less than half the CPU time of one object per
# source). A batch can hide an include that a source lacks: the sources
# check compiles each source on its own, which for the whole tree takes
# longer than the builds (a source's headers are read for each source), so
# only the sources whose text, headers or command changed since they last
# passed; the record of those that passed is committed. KESTRUNE_ALL=1
# builds and runs every test in build/ as well.
# Each step prints its wall and CPU seconds.
set -euo pipefail
cd "$(dirname "$0")"
source ./scripts/packages.sh
install_missing_packages

# One virtual display for the whole run when none is set: the tests of the
# X11 window system and the X11 benchmarks need one. A run that cannot have
# one says so now, not at the first step that needed it.
source ./scripts/xvfb.sh
start_virtual_display() {
  if [ -n "${DISPLAY:-}" ]; then
    if ! xdpyinfo >/dev/null 2>&1; then
      echo "test.sh: the display $DISPLAY does not answer; unset DISPLAY to run at a virtual display of its own" >&2
      exit 1
    fi
    return 0
  fi
  if ! start_xvfb 1280x1024x24; then
    echo "test.sh: the GUI tests and the X11 benchmarks need a display" >&2
    exit 1
  fi
  virtual_display_pid=$xvfb_pid
  export DISPLAY=$xvfb_display
}
stop_virtual_display() {
  if [ -n "${virtual_display_pid:-}" ]; then kill "$virtual_display_pid" 2>/dev/null || true; fi
}
start_virtual_display

jobs=$(nproc)

# Tests at once: half as many again as there are processors.
test_jobs=$(( jobs + (jobs + 1) / 2 ))
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/kestrune-ccache}

background_pid=""
background_log=$(mktemp)
trap 'if [ -n "$background_pid" ]; then kill -- -"$background_pid" 2>/dev/null || true; fi
      rm -f "$background_log"; stop_virtual_display' EXIT
# Runs a command and prints its wall and CPU seconds (user + system of the
# processes it waited for, as `times` writes them in the subshell that ran
# it, so a step beside it does not count).
step() {
  local name=$1; shift
  local start=$SECONDS times_file
  times_file=$(mktemp)
  if ! ( "$@" && times >"$times_file" ); then
    rm -f "$times_file"
    return 1
  fi
  local cpu
  cpu=$(awk 'END { split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%d", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$times_file")
  rm -f "$times_file"
  echo "--- $name: $((SECONDS - start)) s wall, $cpu s CPU"
}
# A step at the lowest priority beside the next ones, in a process group of
# its own (ended with the script); its output shows when it is awaited.
start_background_step() {
  set -m
  ( step "$@" ) >"$background_log" 2>&1 &
  background_pid=$!
  set +m
}
await_background_step() {
  local pid=$background_pid status=0
  wait "$pid" || status=$?
  background_pid=""
  cat "$background_log"
  return "$status"
}
configure() {
  local dir=$1; shift
  echo "=== $dir"
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}
run_tests() {
  local dir=$1; shift
  ctest --test-dir "$dir" --output-on-failure -j "$test_jobs" "$@"
}
# Every benchmark once, briefly (a few milliseconds each): the figures mean
# nothing here (bench/README.md tells how to measure), but a benchmark that
# reports an error (SkipWithError) fails the run, as one that crashes does.
run_benchmarks() {
  local dir=$1 report status=0
  report=$(mktemp)
  "$dir/bench/kestrune_bench" --benchmark_min_time=0.005 --benchmark_out="$report" \
    --benchmark_out_format=json >/dev/null || status=$?
  if [ "$status" = 0 ]; then
    python3 - "$report" <<'PYTHON' || status=$?
import json, sys
with open(sys.argv[1]) as report:
    runs = json.load(report)["benchmarks"]
failed = [run for run in runs if run.get("error_occurred")]
for run in failed:
    print(f"benchmark {run['name']}: {run.get('error_message', 'error')}")
print(f"{len(runs)} benchmarks ran, {len(failed)} reported an error")
sys.exit(1 if failed or not runs else 0)
PYTHON
  fi
  rm -f "$report"
  return "$status"
}

if [ "${KESTRUNE_ALL:-0}" = 1 ]; then
  shipped_tests=""
else
  shipped_tests="formats/vst2;formats/vst3;tools;product:concurrency"
fi
# The three configurations are made at once: each is mostly one process
# waiting on the compiler's checks.
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_TEST_FOLDERS="$shipped_tests" -DKESTRUNE_UNITY=16 \
  -DKESTRUNE_TEST_WHOLE_EXECUTABLES=ON -DKESTRUNE_TEST_OWN_DISPLAYS=ON &
configure_build=$!
# Assertions stay on in the sanitizer builds (no NDEBUG).
configure build-asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DKESTRUNE_SANITIZE=ON -DKESTRUNE_FUZZ=ON -DKESTRUNE_BENCH=OFF -DKESTRUNE_TEST_OPTIMIZATION=-O0 \
  -DKESTRUNE_TEST_WHOLE_EXECUTABLES=ON -DKESTRUNE_TEST_OWN_DISPLAYS=ON -DKESTRUNE_UNITY=16 \
  -DKESTRUNE_TEST_PCH=ON &
configure_asan=$!
configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-Og -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-Og -g1 -DNDEBUG" \
  -DKESTRUNE_TSAN=ON -DKESTRUNE_BENCH=OFF -DKESTRUNE_TEST_OPTIMIZATION=-O0 -DKESTRUNE_TEST_WHOLE_EXECUTABLES=ON \
  -DKESTRUNE_TEST_OWN_DISPLAYS=ON -DKESTRUNE_UNITY=16 -DKESTRUNE_TEST_PCH=ON &
configure_tsan=$!
# Configured only: each source is compiled alone, syntax only, as a plain
# build compiles it, wherever it changed since it last passed (the record
# scripts/compiled-alone.txt); the batches of the builds above can hide an
# include a source lacks.
configure build-alone -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRUNE_FUZZ=ON -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON &
configure_alone=$!
wait "$configure_build"
wait "$configure_asan"
wait "$configure_tsan"
wait "$configure_alone"
# The sanitizer build holds every target, the tests' and fuzzers' included.
step "include check" python3 scripts/check-includes.py build-asan
step "sources alone" python3 scripts/check-alone.py build-alone --record scripts/compiled-alone.txt --jobs "$jobs"

step "build: build" cmake --build build -j "$jobs"
start_background_step "build-asan: build" nice -n 19 cmake --build build-asan -j "$jobs"
step "build: tests" run_tests build
step "build: benchmarks" run_benchmarks build
await_background_step

start_background_step "build-tsan: build" nice -n 19 cmake --build build-tsan -j "$jobs" --target concurrency_tests
# The leak checker's walk over a thread's dynamic TLS at exit crashes with
# this clang and glibc for some TLS layouts of a loaded library; without the
# interception those blocks are simply not roots, so a leak reads as more,
# never less.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0" step "build-asan: tests" run_tests build-asan
step "build-asan: fuzzers" ./scripts/run-fuzzers.sh build-asan "${FUZZ_RUNS:-3000}"
await_background_step
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" step "build-tsan: tests" run_tests build-tsan -L concurrency

echo "All test configurations passed."
