#!/usr/bin/env bash
# The framework demo, scripted through --input as a player would tap it: open the second
# layer, its dialog, "+10", back, and again; the run must end cleanly with a screenshot.
set -euo pipefail
kelvaro="$1"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$kelvaro" --headless --scene demo --seconds 12.5 --data-dir "$work/data" \
    --ads "$source_dir/scripts/demo/demo_ads.json" --input "$source_dir/scripts/demo/demo_input.jsonl" \
    --screenshot "$work/demo.png"
test "$(stat -c %s "$work/demo.png")" -gt 10000
echo "demo run: ok"
