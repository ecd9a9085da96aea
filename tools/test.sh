#!/usr/bin/env bash
# Installs what is missing, checks the C++ format (tools/check-format.sh), builds, and runs every
# test. Usage: tools/test.sh [--sanitize]
# With --sanitize the whole tree is also compiled with clang and warnings as errors (tools/build.sh
# --clang; compiled only, its tests are not run again), and the fuzz targets over the readers
# then run side by side (tools/fuzz-all.sh); anything they find fails the run.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Each step says in the log how long it took: on the clock, and in processor time on all cores
# (the children's, read from /proc), which a busy machine stretches far less.
ticks="$(getconf CLK_TCK)"
cpu_seconds() {
  local f
  read -r -a f <"/proc/$$/stat"
  echo $(((f[15] + f[16]) / ticks))
}
step_clock=$SECONDS
step_cpu=0
step_done() {
  local cpu
  cpu="$(cpu_seconds)"
  echo "test.sh: $1 took $((SECONDS - step_clock)) s ($((cpu - step_cpu)) s of processor time)"
  step_clock=$SECONDS
  step_cpu=$cpu
}
"$top/tools/install-deps.sh"
step_done install
"$top/tools/check-format.sh"
step_done "format check"
"$top/tools/build.sh" "$@"
step_done build
dir="$top/build"
sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
  dir="$top/build-asan"
  sanitize=1
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$top/tools/lsan.supp"
  "$top/tools/build.sh" --clang
  step_done "clang check"
fi
# Every test runs in a known locale, and windows are drawn offscreen (no display is needed).
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
# ctest's own log of the run; each skipped test's name is added to skipped-tests.log (ctest runs
# a suite as one test, so its count of skips is not the tests').
export PLENWICK_SKIPPED_LOG="$dir/skipped-tests.log"
rm -f "$PLENWICK_SKIPPED_LOG"
(cd "$dir" && ctest --output-on-failure -j "$(nproc)" | tee "$dir/ctest-run.log")
step_done tests
if [ "$sanitize" = 1 ]; then
  "$top/tools/fuzz-all.sh"
  step_done "fuzz targets"
fi
# The last line: how many tests were skipped (a test skips where what it needs is missing,
# such as the corpus of outside movies; see the README).
echo "$(sort -u "$PLENWICK_SKIPPED_LOG" 2>/dev/null | grep -c . || true) tests skipped"
