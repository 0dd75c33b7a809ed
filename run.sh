#!/usr/bin/env bash
# The product's main job: installs what is missing, builds the plug-in
# library and the offline alignment tool (in build/, shared with test.sh's
# normal build), then aligns the given WAVE files, or a demonstration set
# when none are given. Options go to the tool (./run.sh --help lists them).
set -euo pipefail
repo=$(cd "$(dirname "$0")" && pwd)
source "$repo/scripts/packages.sh"
install_missing_packages

build=${KESTRUNE_BUILD_DIR:-$repo/build}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/kestrune-ccache}
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
echo "Building the plug-in library and kestrune-align in $build..." >&2
if ! output=$(cmake --build "$build" -j "${KESTRUNE_JOBS:-$(nproc)}" --target kestrune-align 2>&1); then
  echo "$output" >&2
  exit 1
fi
# From the caller's folder, so relative file names stay as they were given.
exec "$build/tools/kestrune-align" "$@"
