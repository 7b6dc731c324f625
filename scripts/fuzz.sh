#!/usr/bin/env bash
# Builds the fuzz targets with clang and the sanitizers into build-fuzz/ and runs each for a
# bounded time over a scratch copy of its seed corpus (the corpus in the tree stays as it is).
#   scripts/fuzz.sh [seconds per target, default 25] [target names ...]
#   FUZZ_RUNS=n runs each for n inputs instead of a time; FUZZ_BUILD_ONLY=1 only builds.
# A crash, leak or sanitizer report fails the run; the input that caused it is left in
# build-fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-25}"
shift || true
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: clang++ is missing, the fuzz targets are not built" >&2
  exit 0
fi
GENERATOR=()
if command -v ninja >/dev/null 2>&1; then GENERATOR=(-G Ninja); fi
if [ ! -f build-fuzz/CMakeCache.txt ]; then
  # Light optimisation and line tables only: the sanitizers' reports name the lines, and the
  # build of the readers' folders stays short.
  CC=clang CXX=clang++ cmake -S . -B build-fuzz "${GENERATOR[@]}" -DCMAKE_BUILD_TYPE=Fuzz \
    -DCMAKE_CXX_FLAGS_FUZZ="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_FUZZ="-O1 -gline-tables-only" -DTSN_FUZZ=ON >/dev/null
fi
cmake --build build-fuzz --parallel "${FUZZ_JOBS:-$(nproc)}"
[ "${FUZZ_BUILD_ONLY:-0}" = "1" ] && exit 0

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/fuzz_*.cpp; do t="$(basename "$f" .cpp)"; targets+=("${t#fuzz_}"); done
fi
limit=(-max_total_time="$seconds")
if [ -n "${FUZZ_RUNS:-}" ]; then limit=(-runs="$FUZZ_RUNS"); fi
export QT_QPA_PLATFORM=offscreen
# No fill of new memory, a smaller quarantine and shorter allocation stacks: several times the
# inputs a second, with every fault still caught.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:max_malloc_fill_size=0:quarantine_size_mb=16:malloc_context_size=8}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# One target: its scratch corpus seeded from the tree, its log, its findings.
run_target() {
  local t="$1" work="build-fuzz/corpus/$1" findings="build-fuzz/findings/$1" log="build-fuzz/fuzz-$1.log"
  mkdir -p "$work" "$findings"
  cp -n tests/fuzz/corpus/"$t"/* "$work"/ 2>/dev/null || true
  if build-fuzz/bin/fuzz_"$t" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
      -artifact_prefix="$findings/" -print_final_stats=1 "$work" >"$log" 2>&1; then
    echo "fuzz $t: $(awk '/^stat::number_of_executed_units/ {print $2}' "$log") inputs in" \
      "$(awk '/^stat::average_exec_per_sec/ {print $2}' "$log")/s, no failure"
  else
    echo "fuzz $t: FAILED (see $log and $findings/)"
    tail -40 "$log"
    return 1
  fi
}

# The targets run side by side, FUZZ_PARALLEL at a time (default: one per processor).
parallel="${FUZZ_PARALLEL:-$(nproc)}"
pids=()
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do sleep 1; done
  run_target "$t" &
  pids+=("$!")
done
failed=0
for p in "${pids[@]}"; do
  wait "$p" || failed=1
done
exit $failed
