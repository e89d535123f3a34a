#!/usr/bin/env bash
# kelvaro-statsd's command line: help for each command, and the report commands on a file
# that does not exist (an error; no empty file made in its place).
set -euo pipefail
STATSD=$1
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT

for words in "--help" "serve --help" "list -h" "count --db x.sqlite --help"; do
  # shellcheck disable=SC2086
  "$STATSD" $words >"$DIR/help.txt" || { echo "$words: expected exit 0"; exit 1; }
  grep -q "kelvaro-statsd serve" "$DIR/help.txt" || { echo "$words: no usage printed"; exit 1; }
done

for command in list count; do
  set +e
  "$STATSD" "$command" --db "$DIR/missing.sqlite" >"$DIR/out.txt" 2>"$DIR/err.txt"
  rc=$?
  set -e
  test "$rc" -eq 1 || { echo "$command on a missing file: exit $rc, expected 1"; exit 1; }
  grep -q "missing.sqlite does not exist" "$DIR/err.txt" || { echo "$command: no clear message"; cat "$DIR/err.txt"; exit 1; }
  test ! -e "$DIR/missing.sqlite" || { echo "$command made the missing file"; exit 1; }
done

set +e
"$STATSD" list --limit many >/dev/null 2>&1; rc=$?
set -e
test "$rc" -eq 2 || { echo "a bad option value: exit $rc, expected 2"; exit 1; }

# A failure status that is no HTTP error is refused before anything listens (a server that
# listens instead is stopped after 10 s and fails the check).
for bad in "--fail-status 0" "--fail-status 200" "--fail-status 99999" "--fail-first -1"; do
  set +e
  # shellcheck disable=SC2086
  timeout 10 "$STATSD" serve --port 0 --db "$DIR/s.sqlite" $bad >"$DIR/out.txt" 2>"$DIR/err.txt"; rc=$?
  set -e
  test "$rc" -eq 2 || { echo "serve $bad: exit $rc, expected 2"; exit 1; }
  grep -q -- "${bad%% *}:" "$DIR/err.txt" || { echo "serve $bad: no message naming the option"; cat "$DIR/err.txt"; exit 1; }
done
echo "statsd command line test passed"
