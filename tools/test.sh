#!/usr/bin/env bash
# Installs what is missing, checks the C++ format (tools/check-format.sh), builds, and runs every
# test. Usage: tools/test.sh [--sanitize]
# With --sanitize the whole tree is also compiled with clang and warnings as errors (tools/build.sh
# --clang; compiled only, its tests are not run again), and the fuzz targets over the readers
# then run side by side (tools/fuzz-all.sh); anything they find fails the run.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/tools/install-deps.sh"
"$top/tools/check-format.sh"
"$top/tools/build.sh" "$@"
dir="$top/build"
sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
  dir="$top/build-asan"
  sanitize=1
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$top/tools/lsan.supp"
  "$top/tools/build.sh" --clang
fi
# Every test runs in a known locale, and windows are drawn offscreen (no display is needed).
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
# ctest's own log of the run; each skipped test's name is added to skipped-tests.log (ctest runs
# a suite as one test, so its count of skips is not the tests').
export PLENWICK_SKIPPED_LOG="$dir/skipped-tests.log"
rm -f "$PLENWICK_SKIPPED_LOG"
(cd "$dir" && ctest --output-on-failure -j "$(nproc)" | tee "$dir/ctest-run.log")
if [ "$sanitize" = 1 ]; then
  "$top/tools/fuzz-all.sh"
fi
# The last line: how many tests were skipped (a test skips where what it needs is missing,
# such as the corpus of outside movies; see the README).
echo "$(sort -u "$PLENWICK_SKIPPED_LOG" 2>/dev/null | grep -c . || true) tests skipped"
