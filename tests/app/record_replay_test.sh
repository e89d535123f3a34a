#!/usr/bin/env bash
# A record replays as the run it was made from: the built-in player's taps, written down with
# --record, played back with --input and the same seed and frame step (and no built-in player)
# drop the same fruits at the same places, so the run ends with the same summary. 900 s of
# seed 3 take in a game over, the revive's video, celebrations and their interstitials.
set -euo pipefail
GAME=$1
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT

"$GAME" --headless --no-render --autoplay --fixed-dt 0.0166667 --seconds 900 --seed 3 \
    --data-dir "$DIR/played" --record "$DIR/taps.jsonl" --summary "$DIR/played.json" 2>"$DIR/played.txt"
"$GAME" --headless --no-render --fixed-dt 0.0166667 --seconds 900 --seed 3 \
    --data-dir "$DIR/replayed" --input "$DIR/taps.jsonl" --summary "$DIR/replayed.json" 2>"$DIR/replayed.txt"
cmp -s "$DIR/played.json" "$DIR/replayed.json" || {
    echo "the replay of the record differs from the run that made it:"
    diff "$DIR/played.json" "$DIR/replayed.json" || true
    exit 1
}
python3 - "$DIR/played.json" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
assert s["drops"] > 300, s  # the player played: a record of few taps proves little
PY
