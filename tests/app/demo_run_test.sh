#!/usr/bin/env bash
# The framework demo, scripted through --input as a player would tap it: open the second
# layer, its dialog, Escape, the dialog again and "+10", Escape, and again; the run must end
# cleanly with a screenshot, having passed through those states. Frames advance a fixed
# step, so the taps land on the same frames however busy the machine is.
set -euo pipefail
kelvaro="$1"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$kelvaro" --headless --scene demo --fixed-dt 0.0166667 --seconds 14 --data-dir "$work/data" \
    --ads "$source_dir/scripts/demo/demo_ads.json" --input "$source_dir/scripts/demo/demo_input.jsonl" \
    --screenshot "$work/demo.png" --verbose 2>"$work/log.txt"
test "$(stat -c %s "$work/demo.png")" -gt 10000
# Two "+" taps and the dialog's "+10"; Escape closed a dialog and popped a layer on the way.
grep -q "demo: progress 70" "$work/log.txt"
grep -q "demo | layers=Home, Second, DemoDialog, $" "$work/log.txt"
test "$(grep -c "demo | layers=Home, $" "$work/log.txt")" -ge 2
echo "demo run: ok"
