#!/usr/bin/env bash
# Installs what is needed, builds the programs (not the tests and benchmarks) and starts
# Tessarin with the given arguments. The program folder (settings, logs, schedules, embedded
# databases) is build/bin unless TESSARIN_HOME names another one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh programs
exec build/bin/tessarin "$@"
