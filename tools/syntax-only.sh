#!/usr/bin/env bash
# A compiler launcher for the clang check (tools/build.sh --clang): runs the compile command with
# -fsyntax-only, so that clang parses, checks and warns as in a full compile but generates no
# code, and leaves an empty object file where the command names one, for the build tool's sake.
# Only object files are built with it; nothing is linked.
set -euo pipefail
"$@" -fsyntax-only
out=""
prev=""
for a in "$@"; do
  if [ "$prev" = "-o" ]; then out="$a"; fi
  prev="$a"
done
if [ -n "$out" ]; then : > "$out"; fi
