#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh
cd "${KELVARO_BUILD_DIR:-build}"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
