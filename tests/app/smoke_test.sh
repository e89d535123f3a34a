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

# The desktop build has no host application to ask for the device's facts: its reports carry
# the SDK's fixed development values. A server on a closed loopback port keeps them queued.
python3 - "$(dirname "$0")/../../data/GameSDK/Resources/config.json" "$DIR/closed.json" <<'PY'
import json, sys
config = json.load(open(sys.argv[1]))
config["server"] = "http://127.0.0.1:9"
json.dump(config, open(sys.argv[2], "w"))
PY
"$GAME" --headless --no-render --fixed-dt 0.0166667 --seconds 2 --data-dir "$DIR/sdk" \
    --config "$DIR/closed.json" 2>"$DIR/err3.txt"
python3 - "$DIR/sdk/post_datas.txt" <<'PY'
import json, sys
# One line per report: its number, ">", the request body (a JSON array of reports).
lines = [l for l in open(sys.argv[1]).read().splitlines() if l]
assert lines, "no report queued"
for line in lines:
    for report in json.loads(line.split(">", 1)[1]):
        facts = {k: report[k] for k in ("os", "rm", "sm", "la", "vc")}
        assert facts == {"os": "macOS", "rm": "macOS", "sm": "cn", "la": "zh", "vc": "1"}, report
PY

set +e
"$GAME" --bogus-option >/dev/null 2>&1; test $? -eq 2 || { echo "unknown option: expected exit 2"; exit 1; }
touch "$DIR/file"
"$GAME" --headless --seconds 1 --data-dir "$DIR/file/sub" >/dev/null 2>&1; test $? -eq 1 || { echo "bad data folder: expected exit 1"; exit 1; }
echo "smoke test passed"
