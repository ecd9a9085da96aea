#!/usr/bin/env bash
# Configures and builds the project. Usage: tools/build.sh [--sanitize | --clang]
# The plain build goes to build/, the sanitizer build (no benchmarks) to build-asan/. --clang
# checks every source (tests and benchmarks included) with clang and warnings as errors into
# build-clang/: it only proves that clang compiles the tree cleanly, so the sources are parsed and
# checked (-fsyntax-only) but no code is generated and nothing is linked; only the precompiled
# headers (cmake/Plenwick.cmake) are made first, as the sources read them. Both build the sources
# of the project's libraries and programs, tests included, in batches, a few files to one compile
# (PLENWICK_UNITY_BUILD).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$top/build"; extra=(-DPLENWICK_SANITIZE=OFF)
case "${1:-}" in
  # The sanitizer build serves the tests: -O1 with line tables only (the checkers' reports
  # still name files and lines) compiles in little more than half the time of -O2 -g, and the
  # benchmarks, which time optimised code, are left to the other builds.
  --sanitize)
    dir="$top/build-asan"
    extra=(-DPLENWICK_SANITIZE=ON -DPLENWICK_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG") ;;
  --clang)
    dir="$top/build-clang"
    export CC=clang CXX=clang++
    extra=(-DPLENWICK_SANITIZE=OFF -DPLENWICK_WERROR=ON -DCMAKE_BUILD_TYPE=None
      -DCMAKE_CXX_COMPILER_LAUNCHER= -DCMAKE_C_COMPILER_LAUNCHER=) ;;
esac
# The builds made from scratch each time (CI's) compile the sources in batches
# (PLENWICK_UNITY_BUILD); the plain build, edited and built again and again, file by file.
if [ "$dir" != "$top/build" ]; then
  extra+=(-DPLENWICK_UNITY_BUILD=ON)
fi
cmake -S "$top" -B "$dir" -G Ninja "${extra[@]}" >/dev/null
if [ "$dir" = "$top/build-clang" ]; then
  # Each object's compile command, run side by side outside the build tool (which would link the
  # programs that some tests wait for): the generated sources first.
  mapfile -t generated < <(ninja -C "$dir" -t targets all | sed -n 's/^\([^/:][^:]*\.\(cpp\|hpp\|h\)\): CUSTOM_COMMAND$/\1/p')
  if [ "${#generated[@]}" -gt 0 ]; then ninja -C "$dir" "${generated[@]}" >/dev/null; fi
  mapfile -t objects < <(ninja -C "$dir" -t targets all | sed -n 's/^\([^:]*\.o\): .*/\1/p')
  mapfile -t headers < <(ninja -C "$dir" -t targets all | sed -n 's/^\([^:]*\.pch\): .*/\1/p')
  # The folders the dependency files go to.
  (cd "$dir" && printf '%s\n' "${objects[@]}" | sed 's#/[^/]*$##' | sort -u | xargs mkdir -p)
  if [ "${#headers[@]}" -gt 0 ]; then
    ninja -C "$dir" -t commands -s "${headers[@]}" |
      (cd "$dir" && xargs -d '\n' -P "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" -n 1 sh -c)
  fi
  ninja -C "$dir" -t commands -s "${objects[@]}" | sed 's/$/ -fsyntax-only/' |
    (cd "$dir" && xargs -d '\n' -P "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" -n 1 sh -c)
  exit 0
fi
cmake --build "$dir"
