#!/usr/bin/env bash
# Runs the VST 3 SDK's validator on a built bundle, standard or extensive
# suite (ctest starts it in a home of its own, so the plug-in's settings
# files go there). Passes only on "0 tests failed"; exits 77 (a skip) when the
# validator is not installed beside the project.
set -uo pipefail
validator=$1
bundle=$2
shift 2
if [ ! -x "$validator" ]; then
  echo "Skipped: the VST 3 validator is not at $validator"
  exit 77
fi
# A sanitizer build's bundle needs its runtime first in the process, and its
# checks take the validator's own objects for ours: the normal build's
# bundle is the one validated.
if ldd "$bundle"/Contents/x86_64-linux/*.so 2>/dev/null | grep -qE 'lib(a|t|ub)san'; then
  echo "Skipped: $bundle is built with sanitizers; the normal build's bundle is validated"
  exit 77
fi
output=$(timeout 300 "$validator" "$@" "$bundle" 2>&1)
status=$?
# Here-strings, not pipes: under pipefail an early-exiting grep -q would
# leave echo dying of SIGPIPE on the long output and fail a passing run.
grep -E 'Failed\]|ERROR|^Result:' <<<"$output" || true
if grep -q ' 0 tests failed' <<<"$output" && [ "$status" -eq 0 ]; then
  exit 0
fi
# A crash or a timeout prints no result line: show how the run ended.
echo "The validator exited with status $status; the end of its output:"
tail -n 40 <<<"$output"
exit 1
