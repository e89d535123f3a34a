#!/usr/bin/env bash
# Runs one fuzz target of fuzz/ (built in build-asan/ by scripts/sanitize.sh) for a while.
#
#   bash scripts/fuzz.sh TARGET [SECONDS] [libFuzzer options...]
#   bash scripts/fuzz.sh saved_board_fuzz 1800 -fork=4     # half an hour on four cores
#   bash scripts/fuzz.sh list                               # the targets
#
# The corpus grows in build-asan/fuzz/corpus/TARGET, starting from the seeds that the target
# writes itself (build-asan/fuzz/seeds/TARGET); an input that finds a fault is kept as
# build-asan/fuzz/artifacts/TARGET-crash-... (or -leak-, -timeout-, -oom-), and the run
# fails. Replay one with: build-asan/fuzz/TARGET FILE. The last line gives the figures:
# executions, coverage (cov: edges) and features (ft:).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${KELVARO_ASAN_BUILD_DIR:-build-asan}
TARGET=${1:?usage: scripts/fuzz.sh TARGET [SECONDS] [libFuzzer options...]}
SECONDS_TO_RUN=${2:-600}
shift $(($# >= 2 ? 2 : 1))

if [[ ! -f "$BUILD_DIR/fuzz/targets.txt" ]]; then
  bash scripts/sanitize.sh --build-only
fi
if [[ "$TARGET" == list ]]; then
  cat "$BUILD_DIR/fuzz/targets.txt"
  exit 0
fi
if ! grep -qx "$TARGET" "$BUILD_DIR/fuzz/targets.txt"; then
  echo "unknown fuzz target: $TARGET (scripts/fuzz.sh list)" >&2
  exit 2
fi
# One build at a time in the folder (scripts/sanitize.sh runs several targets at once).
flock "$BUILD_DIR/.fuzz-build.lock" cmake --build "$BUILD_DIR" --target "$TARGET" >/dev/null

FUZZ="$BUILD_DIR/fuzz"
mkdir -p "$FUZZ/corpus/$TARGET" "$FUZZ/artifacts"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
LOG=$(mktemp)
trap 'rm -f "$LOG"' EXIT

# A single input may take 10 s at most and 2 GB of memory (hangs and memory bombs are faults).
status=0
"$FUZZ/$TARGET" -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$FUZZ/artifacts/$TARGET-" "$@" "$FUZZ/corpus/$TARGET" "$FUZZ/seeds/$TARGET" 2>&1 |
  tee "$LOG" || status=1

# The figures of the last status line ("#N ... cov: C ft: F ...", also in -fork mode).
last=$(grep -E '^#[0-9]+.* cov: [0-9]+ ft: [0-9]+' "$LOG" | tail -1 || true)
runs=$(grep -Eo 'stat::number_of_executed_units: [0-9]+' "$LOG" | awk '{print $2}' | tail -1 || true)
[[ -n "$runs" ]] || runs=$(sed -E 's/^#([0-9]+).*/\1/' <<<"$last")
cov=$(grep -Eo 'cov: [0-9]+' <<<"$last" | awk '{print $2}' || true)
ft=$(grep -Eo 'ft: [0-9]+' <<<"$last" | awk '{print $2}' || true)
if [[ $status -ne 0 ]]; then
  echo "$TARGET: FAULT after $runs executions (see the report above; input in $FUZZ/artifacts/)"
  exit 1
fi
echo "$TARGET: $runs executions in ${SECONDS_TO_RUN} s, cov: $cov ft: $ft, corpus $(ls "$FUZZ/corpus/$TARGET" | wc -l) inputs"
