#!/usr/bin/env bash
# The browser build's tests: builds the page (scripts/web.sh build) and runs its tests in
# Debian's chromium against a kelvaro-statsd of the desktop build (build/, or
# $KELVARO_BUILD_DIR; scripts/build.sh makes it). Screenshots go to build-web/web-tests/
# (KELVARO_WEB_DIR names another folder than build-web).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${KELVARO_BUILD_DIR:-build}
OUT="${KELVARO_WEB_DIR:-build-web}"
bash scripts/web.sh build
node web/tests/game_page.test.mjs "$OUT/game/web" "$BUILD_DIR/tools/statsd/kelvaro-statsd" "$OUT/web-tests"
