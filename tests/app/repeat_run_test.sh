#!/usr/bin/env bash
# A seeded run with a fixed frame step is the same run on a busy machine: four identical
# built-in-player runs at once, pinned to one core, end with the same summary. The simulated
# ad network's loads and closes and the wall clocks behind the ad pacing follow engine time
# there, so the revives, videos and interstitials come in the same frames in all four.
set -euo pipefail
GAME=$1
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT

# The first core this process may use; without taskset the runs share the machine as they can.
PIN=()
if command -v taskset >/dev/null; then
    CORE=$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')
    PIN=(taskset -c "$CORE")
fi
pids=()
for i in 1 2 3 4; do
    "${PIN[@]}" "$GAME" --headless --no-render --autoplay --fixed-dt 0.0166667 --seconds 1500 --seed 8 \
        --data-dir "$DIR/data$i" --summary "$DIR/summary$i.json" 2>"$DIR/err$i.txt" &
    pids+=($!)
done
for pid in "${pids[@]}"; do
    wait "$pid" || { echo "a run failed"; cat "$DIR"/err*.txt; exit 1; }
done
for i in 2 3 4; do
    cmp -s "$DIR/summary1.json" "$DIR/summary$i.json" || {
        echo "run $i differs from run 1:"
        diff "$DIR/summary1.json" "$DIR/summary$i.json" || true
        exit 1
    }
done
python3 - "$DIR/summary1.json" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
# The runs played for real: many drops, and the autoplay's revives kept the round going.
assert s["drops"] > 300, s
PY
