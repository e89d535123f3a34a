#!/usr/bin/env bash
# Brings our C++ sources to the repository's .clang-format (clang-format 14), or checks them.
#
#   bash scripts/format.sh           # reformat every tracked .cpp/.h in place
#   bash scripts/format.sh --check   # list the files that differ and exit 1 if any does
set -euo pipefail
cd "$(dirname "$0")/.."

FORMAT=$(command -v clang-format-14 || command -v clang-format || true)
if [[ -z "$FORMAT" ]]; then
  echo "format: clang-format 14 is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi

mapfile -t FILES < <(git ls-files '*.cpp' '*.h')
if [[ "${1:-}" == "--check" ]]; then
  # One file per call, so the names of the files that differ never interleave.
  mapfile -t DIFFER < <(printf '%s\n' "${FILES[@]}" |
    xargs -P "$(nproc)" -I{} sh -c '"$0" --dry-run -Werror "$1" >/dev/null 2>&1 || echo "$1"' "$FORMAT" {} |
    sort)
  if [[ ${#DIFFER[@]} -gt 0 ]]; then
    printf 'format: %s differs from .clang-format\n' "${DIFFER[@]}"
    echo "format: ${#DIFFER[@]} file(s) differ; run: bash scripts/format.sh"
    exit 1
  fi
  echo "format: ${#FILES[@]} files agree with .clang-format"
else
  printf '%s\n' "${FILES[@]}" | xargs -P "$(nproc)" -n 16 "$FORMAT" -i
fi
