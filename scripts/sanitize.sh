#!/usr/bin/env bash
# The hardening run: the whole test suite built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), then every fuzz target of fuzz/ for a short time.
# Any finding fails the run: a sanitizer report ends the process that made it, and a fuzz
# target stops at its first crash, leak, time-out or broken rule.
#
#   bash scripts/sanitize.sh               # build, tests, then each fuzz target for 60 s
#   bash scripts/sanitize.sh --build-only  # configure and build build-asan/ only
#
# KELVARO_FUZZ_SECONDS changes the time per target (0 skips the fuzzing). Longer runs of one
# target: scripts/fuzz.sh. The last line is "sanitize: N passed, M failed" (tests and targets).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${KELVARO_ASAN_BUILD_DIR:-build-asan}
FUZZ_SECONDS=${KELVARO_FUZZ_SECONDS:-60}
JOBS=$(nproc)

# clang and its sanitizer and libFuzzer runtimes (GCC 12 with the sanitizers reports false
# -Wmaybe-uninitialized errors, so this build is clang's).
KELVARO_SANITIZE=1 bash scripts/setup.sh

# Warnings that only clang gives stay warnings here: the GCC build holds the -Werror line,
# this one looks for faults at run time. With CI=true the other warnings are errors, as in the
# GCC build.
CLANG_ONLY_WARNINGS="-Wno-error=unused-private-field -Wno-error=unused-lambda-capture"
WERROR=OFF
if [[ "${CI:-}" == true ]]; then
  WERROR=ON
fi
# -O1 with line tables: named frames in every report, and a build that fits CI's time on two
# cores. Asserts stay on: a broken invariant stops the test that broke it.
OPTIMISE="-O1 -gline-tables-only"
cmake -S . -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$OPTIMISE" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$OPTIMISE" \
  -DCMAKE_CXX_FLAGS="$CLANG_ONLY_WARNINGS" \
  -DKELVARO_SANITIZE=ON -DKELVARO_FUZZ=ON -DKELVARO_BENCH=OFF -DKELVARO_WERROR="$WERROR" >/dev/null
cmake --build "$BUILD_DIR" --parallel "$JOBS"
if [[ "${1:-}" == "--build-only" ]]; then
  exit 0
fi

# Every finding stops the test that made it; leaks are findings too.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# SDL unloads the graphics driver it loaded (Mesa's, for the GPU renderer of the window tests)
# before the process ends; the driver's own allocations, still held by its static data, then
# look leaked to LeakSanitizer, from a library it can no longer name, so no suppression can
# match them. Libraries stay loaded during the test run instead: what the driver holds stays
# reachable, and a real leak is reported with every frame named.
KEEP_LOADED="$BUILD_DIR/keep_libraries_loaded.so"
if [[ ! -f "$KEEP_LOADED" ]]; then
  printf 'int dlclose(void *handle) { (void)handle; return 0; }\n' >"$BUILD_DIR/keep_libraries_loaded.c"
  cc -shared -fPIC -O2 -o "$KEEP_LOADED" "$BUILD_DIR/keep_libraries_loaded.c"
fi

LOG="$BUILD_DIR/sanitize-ctest.log"
status=0
LD_PRELOAD="$(realpath "$KEEP_LOADED")" \
  ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$JOBS" --timeout 600 2>&1 | tee "$LOG" ||
  status=1
summary=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$LOG" | tail -1 || true)
if [[ -z "$summary" ]]; then
  echo "sanitize: the test run printed no summary"
  echo "sanitize: 0 passed, 1 failed"
  exit 1
fi
failed=$(awk '{print $1}' <<<"$summary")
total=$(awk '{print $NF}' <<<"$summary")
passed=$((total - failed))
if [[ $status -ne 0 || $failed -ne 0 ]]; then
  echo "sanitize: $passed passed, $((failed > 0 ? failed : 1)) failed"
  exit 1
fi

fuzz_passed=0
fuzz_failed=0
if [[ "$FUZZ_SECONDS" != 0 ]]; then
  mapfile -t TARGETS <"$BUILD_DIR/fuzz/targets.txt"
  echo "Fuzzing ${#TARGETS[@]} targets for $FUZZ_SECONDS s each, $JOBS at a time"
  mkdir -p "$BUILD_DIR/fuzz/logs"
  # One target per core; each prints one line of figures (or its finding) when it ends.
  printf '%s\n' "${TARGETS[@]}" |
    xargs -P "$JOBS" -I{} bash -c \
      'bash scripts/fuzz.sh {} '"$FUZZ_SECONDS"' >"'"$BUILD_DIR"'/fuzz/logs/{}.log" 2>&1; echo "$? {}"' \
      >"$BUILD_DIR/fuzz/logs/results.txt" || true
  for t in "${TARGETS[@]}"; do
    rc=$(awk -v t="$t" '$2 == t {print $1}' "$BUILD_DIR/fuzz/logs/results.txt")
    if [[ "$rc" == 0 ]]; then
      fuzz_passed=$((fuzz_passed + 1))
      tail -1 "$BUILD_DIR/fuzz/logs/$t.log"
    else
      fuzz_failed=$((fuzz_failed + 1))
      echo "---- $t found a fault (log: $BUILD_DIR/fuzz/logs/$t.log):"
      grep -E 'ERROR|broken rule|SUMMARY|what\(\)|artifact' "$BUILD_DIR/fuzz/logs/$t.log" | head -20 || true
    fi
  done
fi

echo "sanitize: $((passed + fuzz_passed)) passed, $fuzz_failed failed"
[[ $fuzz_failed -eq 0 ]]
