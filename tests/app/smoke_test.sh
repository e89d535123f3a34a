#!/usr/bin/env bash
# The game's command line end to end: a headless autoplay run writes its summary and
# screenshot, a second run on the same data folder finds the saved board, the prefs tool
# reads it, and bad command lines and data folders get their exit codes.
set -euo pipefail
GAME=$1
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT

# 20.7 s: over a second after this seed's twelfth drop, so that every fruit in play has its
# saved record (a dropped fruit's record follows 0.5 s after the drop) and comes back below.
"$GAME" --headless --fixed-dt 0.0166667 --seed 7 --autoplay --seconds 20.7 --data-dir "$DIR/data" \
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

# Replayed touches play like a finger: every tap and every drag drops one fruit, at the
# reference size and at half of it, drawn and not drawn.
for size in 1080x1920 540x960; do
  python3 - "$size" "$DIR/gestures-$size.jsonl" <<'PY'
import json, sys
w, h = (int(v) for v in sys.argv[1].split("x"))
lines, frame = [], 60
def sample(x, down):
    lines.append(json.dumps({"frame": frame, "id": 0, "x": x * w, "y": 0.5 * h, "down": down}))
for i in range(8):
    if i % 2 == 0:  # a tap
        sample(0.2 + 0.08 * i, True); frame += 2; sample(0.2 + 0.08 * i, False)
    else:  # a drag of a fifth of the screen's width, in six steps
        start = 0.3 + 0.05 * i
        for step in range(7):
            sample(start + 0.2 * step / 6 * (-1 if i % 4 == 3 else 1), True); frame += 1
        sample(start + 0.2 * (-1 if i % 4 == 3 else 1), False)
    frame += 120
open(sys.argv[2], "w").write("\n".join(lines) + "\n")
PY
  for render in --no-render ""; do
    rm -rf "$DIR/replay"
    "$GAME" --headless $render --size "$size" --fixed-dt 0.0166667 --seed 7 --seconds 19 --data-dir "$DIR/replay" \
        --input "$DIR/gestures-$size.jsonl" --summary "$DIR/replay.json" 2>"$DIR/err-replay.txt"
    python3 - "$DIR/replay.json" "$size $render" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
assert s["drops"] == 8, (sys.argv[2], "8 gestures replayed", s)
PY
  done
done

set +e
"$GAME" --bogus-option >/dev/null 2>&1; test $? -eq 2 || { echo "unknown option: expected exit 2"; exit 1; }
touch "$DIR/file"
"$GAME" --headless --seconds 1 --data-dir "$DIR/file/sub" >/dev/null 2>&1; test $? -eq 1 || { echo "bad data folder: expected exit 1"; exit 1; }
echo "smoke test passed"
