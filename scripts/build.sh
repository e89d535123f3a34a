#!/usr/bin/env bash
# Configures and builds the project into build/ (or $KELVARO_BUILD_DIR).
# Extra arguments go to CMake's configure step (e.g. -DKELVARO_SANITIZE=ON). With CI=true,
# warnings of our code are errors (KELVARO_WERROR); a user's build only shows them.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ "${CI:-}" == true ]]; then
  set -- -DKELVARO_WERROR=ON "$@"
fi

BUILD_DIR=${KELVARO_BUILD_DIR:-build}
GENERATOR=()
if command -v ninja >/dev/null 2>&1; then
  GENERATOR=(-G Ninja)
fi
if [[ ! -f "$BUILD_DIR/CMakeCache.txt" ]]; then
  cmake -S . -B "$BUILD_DIR" "${GENERATOR[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
else
  cmake -S . -B "$BUILD_DIR" "$@" >/dev/null
fi
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
