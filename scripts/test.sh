#!/usr/bin/env bash
# Installs what is needed, builds, starts the servers the tests need (loopback only) and
# runs every test; then builds everything with the address and undefined-behaviour sanitizers
# into build-sanitize/ and runs the tests of the folders that read outside input (logs, the
# directory, mail servers, settings and filter files, the grid's cells) under them; then
# builds the fuzz targets with clang (when present) and runs each for a short time.
# SANITIZE=0 leaves the sanitizer build out, FUZZ=0 the fuzzing; FUZZ_SECONDS sets its time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# No folder includes a header of a sibling or a higher layer (the build refuses them too).
python3 tools/check-layers.py
scripts/build.sh
tests/servers/with-servers.sh ctest --test-dir build --output-on-failure --parallel "$(nproc)" "$@"
if [ "${SANITIZE:-1}" != "0" ]; then
  GENERATOR=()
  if command -v ninja >/dev/null 2>&1; then GENERATOR=(-G Ninja); fi
  if [ ! -f build-sanitize/CMakeCache.txt ]; then
    cmake -S . -B build-sanitize "${GENERATOR[@]}" -DCMAKE_BUILD_TYPE=Debug -DTSN_SANITIZE=ON >/dev/null
  fi
  cmake --build build-sanitize --parallel "$(nproc)"
  # Leaks of the unsanitized Qt libraries at exit are not what this run looks for.
  ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    tests/servers/with-servers.sh ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)" "$@"
fi
if [ "${FUZZ:-1}" != "0" ]; then
  scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
fi
