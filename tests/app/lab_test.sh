#!/usr/bin/env bash
# `kelvaro lab` end to end: the same seeds give the same table twice; every round leaves one
# JSON line and ends in game over; a sheet with bigger fruits shows in the comparison (shorter
# rounds, lower scores); the picture is written.
set -euo pipefail
GAME=$1
DATA=$2
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT

"$GAME" lab --games 3 --jobs 3 --seconds 60 --seed 40 --out "$DIR/a" >"$DIR/a.txt" 2>"$DIR/a.err"
"$GAME" lab --games 3 --jobs 2 --seconds 60 --seed 40 --out "$DIR/b" >"$DIR/b.txt" 2>"$DIR/b.err"
cmp "$DIR/a/table.txt" "$DIR/b/table.txt" || { echo "the same seeds gave another table"; diff "$DIR/a/table.txt" "$DIR/b/table.txt"; exit 1; }
grep -q "rounds/s" "$DIR/a.txt"
grep -q "lab: 3/3 rounds" "$DIR/a.err" || { echo "no progress line"; cat "$DIR/a.err"; exit 1; }
test -s "$DIR/a/lab.png"
# The progress counts the rounds under way once the free places are taken again. The rounds
# are equal in length, so the first two may end between two looks and be counted together.
"$GAME" lab --games 5 --jobs 2 --seconds 10 --seed 40 --out "$DIR/p" >/dev/null 2>"$DIR/p.err"
grep -q -E "lab: [12]/5 rounds, 2 running" "$DIR/p.err" || { echo "the progress miscounts the rounds under way"; cat "$DIR/p.err"; exit 1; }
test ! -e "$DIR/a/work" || { echo "the rounds' work folder was left"; exit 1; }

# Fruits 40 % bigger fill the box sooner.
mkdir -p "$DIR/bigger/JsonFile"
python3 - "$DATA/JsonFile/fruitData.json" "$DIR/bigger/JsonFile/fruitData.json" <<'PY'
import json, sys
fruits = json.load(open(sys.argv[1]))
for f in fruits:
    f["radius"] = round(f["radius"] * 1.4)
json.dump(fruits, open(sys.argv[2], "w"))
PY
"$GAME" lab --games 4 --jobs 4 --seed 1 --compare "$DIR/bigger" --out "$DIR/c" >"$DIR/c.txt" 2>"$DIR/c.err"
python3 - "$DIR/c/rounds.jsonl" <<'PY'
import json, statistics, sys
rounds = [json.loads(line) for line in open(sys.argv[1])]
assert len(rounds) == 8, len(rounds)
by = {}
for r in rounds:
    assert "error" not in r, r
    assert r["game_over"], r
    by.setdefault(r["sheets"], []).append(r)
assert set(by) == {"built-in", "bigger"}, by.keys()
assert [r["seed"] for r in by["built-in"]] == [r["seed"] for r in by["bigger"]] == [1, 2, 3, 4]
def median(name, key):
    return statistics.median(r[key] for r in by[name])
assert median("bigger", "seconds") < median("built-in", "seconds"), "bigger fruits: shorter rounds"
assert median("bigger", "score") < median("built-in", "score"), "bigger fruits: lower scores"
PY
head -1 "$DIR/c/table.txt" | grep -q "built-in.*bigger" || { echo "the table has no two columns"; cat "$DIR/c/table.txt"; exit 1; }

set +e
"$GAME" lab --games 2 --sheets "$DIR/none" >/dev/null 2>&1; test $? -eq 2 || { echo "a missing sheet folder: expected exit 2"; exit 1; }
"$GAME" lab >/dev/null 2>&1; test $? -eq 2 || { echo "lab without --games: expected exit 2"; exit 1; }
echo "lab test passed"
