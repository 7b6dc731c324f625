#!/usr/bin/env bash
# Configures and builds into build/: the targets given (scripts/run.sh names the programs), or
# everything, the tests and benchmarks included.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
GENERATOR=()
if command -v ninja >/dev/null 2>&1; then GENERATOR=(-G Ninja); fi
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build "${GENERATOR[@]}" -DCMAKE_BUILD_TYPE="$BUILD_TYPE" >/dev/null
fi
TARGETS=()
if [ "$#" -gt 0 ]; then TARGETS=(--target "$@"); fi
cmake --build build --parallel "$(nproc)" "${TARGETS[@]}"
