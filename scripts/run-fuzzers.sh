#!/usr/bin/env bash
# Runs every fuzzer of a fuzz build for a bounded number of inputs, starting
# from its kept corpus (fuzz/corpus/<fuzzer>/: seeds and former crashes).
set -euo pipefail
build=$1
runs=${2:-20000}
status=0
for fuzzer in "$build"/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus=fuzz/corpus/$name
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "--- $name"
  if ! "$fuzzer" -runs="$runs" -max_total_time=60 -rss_limit_mb=2048 -artifact_prefix="$work/" "$work" 2>"$work.log"; then
    tail -n 40 "$work.log"; status=1
  fi
  rm -rf "$work" "$work.log"
done
exit $status
