#!/usr/bin/env bash
# The game's command line end to end: a headless autoplay run writes its summary and
# screenshot, a second run on the same data folder finds the saved board, the prefs tool
# reads it, and bad command lines and data folders get their exit codes.
set -euo pipefail
GAME=$1
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT

"$GAME" --headless --fixed-dt 0.0166667 --seed 7 --autoplay --seconds 20 --data-dir "$DIR/data" \
    --summary "$DIR/s1.json" --screenshot "$DIR/p1.png" 2>"$DIR/err1.txt"
test -s "$DIR/p1.png"
python3 - "$DIR/s1.json" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
for key in ("score", "best", "fruits", "drops", "merges", "max_level", "game_over", "seconds"):
    assert key in s, key
assert s["drops"] > 5 and s["fruits"] > 0, s
PY

"$GAME" prefs get save_all_box_data --data-dir "$DIR/data" >"$DIR/board.txt"
test -s "$DIR/board.txt"
"$GAME" prefs dump --data-dir "$DIR/data" | python3 -c 'import json,sys; d=json.load(sys.stdin); assert "user_best_score" in d, d'

# A second run restores the board before its first drop (0.6 s: the launcher fills at 0.5 s).
"$GAME" --headless --no-render --fixed-dt 0.0166667 --seed 7 --seconds 0.6 --data-dir "$DIR/data" \
    --summary "$DIR/s2.json" 2>"$DIR/err2.txt"
python3 - "$DIR/s1.json" "$DIR/s2.json" <<'PY'
import json, sys
a, b = (json.load(open(p)) for p in sys.argv[1:])
assert b["drops"] == 0 and b["fruits"] == a["fruits"], (a, b)
PY

set +e
"$GAME" --bogus-option >/dev/null 2>&1; test $? -eq 2 || { echo "unknown option: expected exit 2"; exit 1; }
touch "$DIR/file"
"$GAME" --headless --seconds 1 --data-dir "$DIR/file/sub" >/dev/null 2>&1; test $? -eq 1 || { echo "bad data folder: expected exit 1"; exit 1; }
echo "smoke test passed"
