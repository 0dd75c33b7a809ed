#!/usr/bin/env bash
# Runs every fuzzer of a fuzz build for a bounded number of inputs, starting
# from its kept corpus (fuzz/corpus/<fuzzer>/: seeds and former crashes), as
# many at once as there are processors (JOBS changes that). An input that
# runs longer than 30 s is a finding (a hang), not a wait. A failing
# fuzzer's log and crash input stay in a temporary folder that is named.
set -euo pipefail
build=$1
runs=${2:-3000}
jobs=${JOBS:-$(nproc)}

run_fuzzer() {
  local fuzzer=$1 runs=$2
  local name work
  name=$(basename "$fuzzer")
  work=$(mktemp -d)
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name"/. "$work"/
  if "$fuzzer" -runs="$runs" -max_total_time=60 -timeout=30 -rss_limit_mb=2048 -artifact_prefix="$work/" "$work" >"$work.log" 2>&1; then
    echo "--- $name: passed"
    rm -rf "$work" "$work.log"
  else
    # One write, so that fuzzers finishing together do not mix their lines.
    printf -- '--- %s: FAILED (log %s, inputs in %s)\n%s\n' "$name" "$work.log" "$work" "$(tail -n 40 "$work.log")"
    return 1
  fi
}
export -f run_fuzzer

fuzzers=$(find "$build/fuzz" -maxdepth 1 -name 'fuzz_*' \( -type f -o -type l \) -executable | sort)
if [ -z "$fuzzers" ]; then
  echo "No fuzzers in $build/fuzz" >&2
  exit 1
fi
# xargs exits non-zero when any fuzzer failed.
echo "$fuzzers" | xargs -P "$jobs" -I{} bash -c 'run_fuzzer "$1" "$2"' _ {} "$runs"
