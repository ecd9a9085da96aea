#!/usr/bin/env bash
# Builds the fuzz targets over the readers (the movie loader, the script compiler, the installer
# archive, the first-frame scan of a target, the sound reader, the media reader's renders of
# pictures at their own and odd sizes, the JPEG and PNG decoders), then runs them side by side, as many at once as there are cores:
# each for a minute with four cores or more, half a minute with two or three, twenty seconds
# with one. Anything they find fails the run (tools/fuzz.sh keeps and prints the input).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fuzz="$top/tools/fuzz.sh"
targets=(fuzz_movie_loader fuzz_compile_script fuzz_installer_archive fuzz_target_start_scan
  fuzz_media_reader fuzz_sound fuzz_jpeg fuzz_png)

# Waits for the given jobs; fails if any failed.
wait_all() {
  local status=0 pid
  for pid in "$@"; do wait "$pid" || status=1; done
  return "$status"
}

# One build of them all: the sources they share are compiled once, each build side by side.
"$fuzz" --build-only "${targets[@]}"

cores="$(nproc)"
secs=60
if [ "$cores" -lt 2 ]; then secs=20; elif [ "$cores" -lt 4 ]; then secs=30; fi
status=0
for ((i = 0; i < ${#targets[@]}; i += cores)); do
  pids=()
  for t in "${targets[@]:i:cores}"; do
    "$fuzz" --prebuilt "$t" "$secs" & pids+=($!)
  done
  wait_all "${pids[@]}" || status=1
done
exit "$status"
