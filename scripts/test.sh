#!/usr/bin/env bash
# Installs what is needed, builds, starts the servers the tests need (loopback only) and
# runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# No folder includes a header of a sibling or a higher layer (the build refuses them too).
python3 tools/check-layers.py
scripts/build.sh
exec tests/servers/with-servers.sh ctest --test-dir build --output-on-failure --parallel "$(nproc)" "$@"
