#!/usr/bin/env bash
# Builds and runs libFuzzer targets of tests/fuzz/ with clang (ASan + UBSan) for a fixed time.
# Usage: tools/fuzz.sh [--prebuilt] [target] [seconds]
#        tools/fuzz.sh --build-only [target...]
#   (default: every target, 60 seconds each). --build-only builds the targets named (every one
#   when none is) and runs none; --prebuilt runs a target built before without building it
#   again, so that several can run side by side (the targets share build folders, which two
#   builds at once break).
#
# Standalone targets (tests/fuzz/fuzz_*.cpp) are compiled from their sources into build-fuzz/;
# a source several of them use is compiled once, and the sources side by side.
# Sub-folder targets (fuzz_movie_loader, fuzz_compile_script) are built by cmake in
# build-clang-fuzz/, with the libraries they link instrumented too; only those targets are built.
# Any crash, leak, timeout (-timeout) or allocation over the limits (-rss_limit_mb,
# -malloc_limit_mb) ends the run with a failure; the failing input is kept in <build>/artifacts/
# and also printed (gzip, base64) so that it can be taken from a log.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build=1; run=1; chosen=(); secs=60
case "${1:-}" in
  --build-only) run=0; shift; chosen=("$@") ;;
  --prebuilt) build=0; shift ;;
esac
if [ "$run" = 1 ]; then
  if [ -n "${1:-}" ]; then chosen=("$1"); fi
  secs="${2:-60}"
fi
# Whether a target was asked for (all are when none was named).
wanted_target() {
  [ "${#chosen[@]}" = 0 ] && return 0
  local c
  for c in "${chosen[@]}"; do [ "$c" = "$1" ] && return 0; done
  return 1
}
corpus="${PLENWICK_CORPUS_DIR:-$top/../shared/corpus}"
limits=(-rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10 -print_final_stats=1)

# Runs a built target for `secs` seconds; on failure prints the kept inputs and fails.
run_target() {
  local exe="$1" work="$2"; shift 2
  [ "$run" = 1 ] || return 0
  mkdir -p "$work/corpus" "$work/artifacts"
  rm -f "$work"/artifacts/*
  echo "fuzz: $(basename "$exe") for ${secs} s"
  if ! "$exe" -max_total_time="$secs" "${limits[@]}" -artifact_prefix="$work/artifacts/" "$@"; then
    for a in "$work"/artifacts/*; do
      [ -f "$a" ] || continue
      echo "fuzz: failing input $a (gzip, base64):"
      gzip -c "$a" | base64 -w 100
    done
    echo "fuzz: $(basename "$exe") failed" >&2
    return 1
  fi
}

# --- Standalone targets ---------------------------------------------------------------------
out="$top/build-fuzz"
# Undefined behaviour stops the run, as any other fault does, instead of printing and going on.
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$top")
declare -A sources=(
  [fuzz_xml]="host/XmlTree.cpp host/Text.cpp"
  [fuzz_rsrc]="host/ResourceMap.cpp"
  [fuzz_strings]="host/StringTable.cpp host/Bundle.cpp host/Text.cpp"
  [fuzz_inflate]="platform/Checksum.cpp"
  [fuzz_appledouble]="host/ResourceFork.cpp"
  [fuzz_actions]="host/Locale.cpp platform/TextConversions.cpp swf/SwfHeader.cpp swf/SwfBasicRecords.cpp swf/ActionBranch.cpp swf/ActionConstantPool.cpp swf/ActionGeneric.cpp swf/ActionListing.cpp swf/ActionPush.cpp swf/ActionRecord.cpp swf/OperandActions.cpp swf/SimpleActions.cpp swf/DoActionTag.cpp swf/SwfBitWriter.cpp swf/SwfReader.cpp swf/SwfBytes.cpp swf/SwfRecord.cpp swf/SwfString.cpp host/Text.cpp"
  [fuzz_media_tags]="$(cd "$top" && echo host/*.cpp platform/*.cpp swf/*.cpp)"
  [fuzz_jpeg]="host/Bundle.cpp host/FinderInfo.cpp host/OSErr.cpp host/ResourceFork.cpp host/Text.cpp platform/FileSystem.cpp platform/FileTypes.cpp platform/Paths.cpp platform/WideString.cpp media/Bitmap.cpp media/JpegBitmap.cpp media/JpegSectionList.cpp"
  [fuzz_png]="host/Bundle.cpp host/FinderInfo.cpp host/OSErr.cpp host/ResourceFork.cpp host/Text.cpp platform/AtomicFile.cpp platform/FileSystem.cpp platform/FileTypes.cpp platform/Paths.cpp platform/TemporaryFiles.cpp platform/WideString.cpp media/Bitmap.cpp media/PngBitmap.cpp"
  [fuzz_media_reader]="host/MediaFile.cpp host/Text.cpp platform/WideString.cpp platform/OffscreenGWorld.cpp platform/AtomicFile.cpp platform/TemporaryFiles.cpp media/Bitmap.cpp media/QuickTimeMovie.cpp media/AiffWriter.cpp"
  [fuzz_sound]="host/MediaFile.cpp"
)
declare -A libs=([fuzz_xml]="-lexpat" [fuzz_rsrc]="" [fuzz_strings]="" [fuzz_inflate]="-lz" [fuzz_appledouble]="" [fuzz_actions]="" [fuzz_media_tags]="-lexpat -lz -lcurl -ldl -lpthread" [fuzz_jpeg]="-ljpeg" [fuzz_png]="-lpng -lz")
libs[fuzz_media_reader]="$(pkg-config --libs libavformat libavcodec libswscale libswresample libavutil)"
libs[fuzz_sound]="${libs[fuzz_media_reader]}"
# A target built from every file of host/ needs what those files use: FFmpeg (the media reader),
# FreeType and fontconfig (the font faces), FriBidi and HarfBuzz (the text layout).
flags+=($(pkg-config --cflags freetype2 fontconfig fribidi harfbuzz))
libs[fuzz_media_tags]+=" $(pkg-config --libs libavformat libavcodec libswscale libswresample libavutil freetype2 fontconfig fribidi harfbuzz)"
# Standalone targets that run under the limits above (memory, time per input), with their
# failing inputs kept and printed.
declare -A bounded=([fuzz_jpeg]=1 [fuzz_png]=1 [fuzz_media_reader]=1 [fuzz_sound]=1)
# Sub-folder targets and their folders under tests/fuzz.
declare -A folders=([fuzz_movie_loader]=movie [fuzz_compile_script]=compiler [fuzz_project]=project
  [fuzz_installer_archive]=installer [fuzz_target_start_scan]=start_scan)
for t in "${chosen[@]}"; do
  if [ -z "${sources[$t]+x}" ] && [ -z "${folders[$t]+x}" ]; then
    echo "fuzz: no target $t" >&2
    exit 2
  fi
done

# Each source of the chosen standalone targets compiled once, into build-fuzz/obj/, side by side.
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
compile_one() {
  mkdir -p "$(dirname "$out/obj/$1.o")"
  clang++ "${flags[@]}" -c "$top/$1" -o "$out/obj/$1.o"
}
if [ "$build" = 1 ]; then
  declare -A needed=()
  for t in "${!sources[@]}"; do
    wanted_target "$t" || continue
    needed["tests/fuzz/$t.cpp"]=1
    for s in ${sources[$t]}; do needed["$s"]=1; done
  done
  rm -rf "$out/obj"
  if [ "${#needed[@]}" -gt 0 ]; then
    export -f compile_one
    export top out
    export FUZZ_FLAGS="${flags[*]}"
    # (The flags hold no spaces of their own: the paths come from pkg-config and the checkout.)
    printf '%s\n' "${!needed[@]}" | sort |
      xargs -d '\n' -P "$jobs" -I{} bash -c 'read -r -a flags <<<"$FUZZ_FLAGS"; compile_one "$1"' _ {}
  fi
fi

for t in "${!sources[@]}"; do
  wanted_target "$t" || continue
  mkdir -p "$out"
  objs=("$out/obj/tests/fuzz/$t.cpp.o"); for s in ${sources[$t]}; do objs+=("$out/obj/$s.o"); done
  mkdir -p "$out/corpus-$t"
  seeds=(); [ -d "$top/tests/fuzz/seeds/$t" ] && seeds=("$top/tests/fuzz/seeds/$t")
  if [ "$build" = 0 ]; then
    :
  elif [ "$t" = fuzz_media_reader ]; then
    # Seeds made by FFmpeg's encoders: one small file of each kind the reader opens.
    clang++ -std=c++20 -O1 -I"$top" "$top/tests/fuzz/media_reader_seeds.cpp" ${libs[$t]} -o "$out/media_reader_seeds"
    rm -rf "$out/seeds-$t"; mkdir -p "$out/seeds-$t"
    "$out/media_reader_seeds" "$out/seeds-$t"
  elif [ "$t" = fuzz_sound ]; then
    # Seeds made by FFmpeg's encoders: a short tone in each of several sound files.
    clang++ -std=c++20 -O1 -I"$top" "$top/tests/fuzz/sound_seeds.cpp" ${libs[$t]} -o "$out/sound_seeds"
    rm -rf "$out/seeds-$t"; mkdir -p "$out/seeds-$t"
    "$out/sound_seeds" "$out/seeds-$t"
  fi
  if [ "$build" = 1 ]; then
    clang++ "${flags[@]}" "${objs[@]}" ${libs[$t]} -o "$out/$t"
  fi
  case "$t" in fuzz_media_reader | fuzz_sound) seeds+=("$out/seeds-$t") ;; esac
  dict=(); [ -f "$top/tests/fuzz/$t.dict" ] && dict=(-dict="$top/tests/fuzz/$t.dict")
  if [ -n "${bounded[$t]+x}" ]; then
    run_target "$out/$t" "$out/run-$t" "$out/corpus-$t" "${seeds[@]}" "${dict[@]}" -max_len=65536
  elif [ "$run" = 1 ]; then
    "$out/$t" -max_total_time="$secs" -max_len=65536 "$out/corpus-$t" "${seeds[@]}"
  fi
done

# --- Sub-folder targets, built by cmake ---------------------------------------------------
cbuild="$top/build-clang-fuzz"
wanted=()
for t in fuzz_movie_loader fuzz_compile_script fuzz_project fuzz_installer_archive fuzz_target_start_scan; do
  if wanted_target "$t"; then wanted+=("$t"); fi
done
if [ "${#wanted[@]}" -gt 0 ] && [ "$build" = 1 ]; then
  # -O1 with line tables, as the standalone targets: it compiles in about half the time of -O2 -g,
  # and a report still names files and lines. Built from scratch, as CI does, the libraries'
  # sources are compiled in batches (PLENWICK_UNITY_BUILD).
  CC=clang CXX=clang++ cmake -S "$top" -B "$cbuild" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
    -DPLENWICK_BUILD_BENCH=OFF -DPLENWICK_BUILD_TESTS=ON -DPLENWICK_UNITY_BUILD=ON >/dev/null
  cmake --build "$cbuild" --target "${wanted[@]}"
fi
for t in "${wanted[@]}"; do
  exe="$cbuild/tests/fuzz/${folders[$t]}/$t"
  work="$cbuild/run-$t"
  case "$t" in
    fuzz_movie_loader | fuzz_target_start_scan)
      # Seeds: every movie of the corpora (linked into one folder, so that nothing but movies is read).
      rm -rf "$work/seeds"; mkdir -p "$work/seeds"
      if [ -d "$corpus" ]; then
        i=0
        while IFS= read -r -d '' m; do
          ln -s "$m" "$work/seeds/$i.swf"; i=$((i + 1))
        done < <(find "$corpus" -name '*.swf' -type f -print0 | sort -z)
      else
        echo "fuzz: no movie corpus at $corpus; starting from the dictionary alone"
      fi
      run_target "$exe" "$work" "$work/corpus" "$work/seeds" -dict="$top/tests/fuzz/swf.dict" -max_len=65536
      ;;
    fuzz_compile_script)
      run_target "$exe" "$work" "$work/corpus" "$top/tests/fuzz/compiler/corpus" \
        -dict="$top/tests/fuzz/script_parser/script.dict" -max_len=4096
      ;;
    fuzz_project)
      run_target "$exe" "$work" "$work/corpus" "$top/tests/fuzz/seeds/fuzz_project" -max_len=65536
      ;;
    fuzz_installer_archive)
      run_target "$exe" "$work" "$work/corpus" "$top/tests/fuzz/installer/seeds" -max_len=65536
      ;;
  esac
done
