#!/usr/bin/env bash
# Runs a command with the test servers started. Each tests/servers/<name>.server.sh takes
# "start <state folder>" (prints KEY=VALUE lines for the tests' environment) and
# "stop <state folder>". Every server listens on 127.0.0.1 only and is stopped at the end.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
state="$(mktemp -d "${TMPDIR:-/tmp}/tessarin-servers.XXXXXX")"
started=()
cleanup() {
  for s in "${started[@]}"; do "$s" stop "$state/$(basename "$s" .server.sh)" >/dev/null 2>&1 || true; done
  rm -rf "$state"
}
trap cleanup EXIT
shopt -s nullglob
for s in "$here"/*.server.sh; do
  name="$(basename "$s" .server.sh)"
  mkdir -p "$state/$name"
  if out="$("$s" start "$state/$name")"; then
    started+=("$s")
    while IFS='=' read -r k v; do
      [ -n "$k" ] && export "$k=$v"
    done <<< "$out"
  elif [ "${CI:-}" = "true" ]; then
    # CI runs every test: a server that does not start fails the run rather than skip its tests.
    echo "with-servers: $name did not start" >&2
    exit 1
  else
    echo "with-servers: $name did not start; its tests will say so" >&2
  fi
done
"$@"
