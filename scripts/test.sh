#!/usr/bin/env bash
# Installs what is needed, builds, starts the servers the tests need (loopback only) and
# runs every test; then builds the two lowest layers and their unit tests that read outside
# input (the database engine, the log readers) with the address and undefined-behaviour
# sanitizers, into build-sanitize/, and runs them too. SANITIZE=0 leaves that second build out.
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
