#!/usr/bin/env bash
# The game in a browser. `bash scripts/web.sh` sets up what is missing (Debian's emscripten and
# the libraries built from Debian's sources, scripts/web-deps.sh), builds into build-web/ and
# serves the page on http://127.0.0.1:8080/ (KELVARO_WEB_PORT to change); `bash scripts/web.sh
# build` only builds. The art and sounds are painted by the desktop's kelvaro-assetgen, built
# into build-web/host. KELVARO_WEB_DIR names another folder than build-web.
set -euo pipefail
cd "$(dirname "$0")/.."
MODE="${1:-serve}"
PORT="${KELVARO_WEB_PORT:-8080}"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
OUT="${KELVARO_WEB_DIR:-build-web}"

bash scripts/web-deps.sh
CACHE="${KELVARO_WEB_CACHE:-$HOME/.cache/kelvaro-web}"

WERROR=()
[[ "${CI:-}" == true ]] && WERROR=(-DKELVARO_WERROR=ON)

# The generated art, from a desktop build of the generator alone.
if [[ ! -f "$OUT/host/CMakeCache.txt" ]]; then
  cmake -S . -B "$OUT/host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVARO_TESTS=OFF -DKELVARO_BENCH=OFF >/dev/null
fi
cmake --build "$OUT/host" --target generated_assets --parallel "$(nproc)"

if [[ ! -f "$OUT/game/CMakeCache.txt" ]]; then
  emcmake cmake -S . -B "$OUT/game" -G Ninja -DCMAKE_BUILD_TYPE=Release "${WERROR[@]}" \
    -DKELVARO_WEB_CACHE="$CACHE" -DKELVARO_WEB_ASSETS="$(cd "$OUT/host" && pwd)/generated"
fi
cmake --build "$OUT/game" --parallel "$(nproc)"
echo "web build: $OUT/game/web/"

if [[ "$MODE" == build ]]; then
  exit 0
fi
echo "Kelvaro in a browser: http://127.0.0.1:$PORT/"
exec python3 -m http.server "$PORT" --bind 127.0.0.1 --directory "$OUT/game/web"
