#!/usr/bin/env bash
# Sets up a fresh machine, builds, and starts the game: in a window where there is a display,
# otherwise a headless demo that plays by itself and leaves a screenshot. Arguments go to kelvaro.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh
GAME="${KELVARO_BUILD_DIR:-build}/app/kelvaro"

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec "$GAME" "$@"
fi
echo "No display found: running a 20-second headless demo (screenshot: demo.png, summary: demo.json)."
exec "$GAME" --headless --autoplay --fixed-dt 0.0166667 --seconds 20 --screenshot demo.png --summary demo.json "$@"
