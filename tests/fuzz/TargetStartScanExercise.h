// Reads arbitrary bytes as the build reads a target loaded at run time (a movie file read up to
// the end of its first frame, "CWS" bytes inflated as far as that, with the fuzzing ceiling) and
// scans its first frame with the target's root locked and not; the same bytes are scanned as one
// action list of the main timeline's frame too. Where the whole movie loads too (inflated first,
// its tags read up to the first ShowFrame), the first frame read alone must be the same: the same
// header and the same tags, or the exercise aborts with a report on stderr; read holding only the
// tags the scan reads, it must scan alike. Any other bytes give
// a result: it aborts only through the sanitizers or a hang. Shared by the libFuzzer target
// fuzz_target_start_scan and the scan's tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "preloader/TargetStartScan.h"
#include "swf/SwfCompression.h"
#include "swf/SwfHeader.h"
#include "swf/SwfReader.h"
#include "tests/fuzz/MemoryFile.h"
#include "tests/swf/MovieTestSupport.h"

namespace startscanfuzz {

// The inflation ceiling of the movie fuzz targets.
inline constexpr uint64_t kFuzzInflateCeiling = uint64_t{16} << 20;

inline void ExerciseTarget(const uint8_t* data, size_t size) {
  for (const bool rootIsTarget : {true, false}) {
    TargetStartScan scan(rootIsTarget);
    scan.ScanActions(data, size);
    (void)scan.Result();
  }
  const MemoryFile file("target", data, size);
  if (!file.Whole()) return;
  SwfReader reader;
  if (!reader.LoadFileFirstFrame(Utf8ToWide(file.Path()), kFuzzInflateCeiling)) return;
  // Read again holding only the tags the scan reads, as the build reads it: the scan ends alike,
  // and the frame ends alike.
  SwfReader scanned;
  if (!scanned.LoadFileFirstFrame(Utf8ToWide(file.Path()), kFuzzInflateCeiling, TargetStartScan::Reads) ||
      scanned.GetFirstFrameEnd() != reader.GetFirstFrameEnd()) {
    std::fprintf(stderr, "the first frame read with only the scanned tags ends otherwise\n");
    std::abort();
  }
  for (const bool rootIsTarget : {true, false}) {
    TargetStartScan scan(rootIsTarget);
    scan.ScanFirstFrame(reader.GetTags(), reader.GetHeader().version);
    TargetStartScan alike(rootIsTarget);
    alike.ScanFirstFrame(scanned.GetTags(), scanned.GetHeader().version);
    if (scan.Result() != alike.Result() || scan.StartsEventSound() != alike.StartsEventSound() ||
        scan.StartsStreamSound() != alike.StartsStreamSound() || scan.TakesHandover() != alike.TakesHandover()) {
      std::fprintf(stderr, "the scan of the scanned tags alone differs from that of the whole frame\n");
      std::abort();
    }
  }

  std::vector<uint8_t> movie;
  if (size >= 1 && data[0] == 'C') {
    if (InflateSwf(data, size, movie, kFuzzInflateCeiling) != SwfInflateResult::kOk) return;
  } else {
    movie.assign(data, data + size);
  }
  SwfReader whole;
  if (!whole.LoadFromMemory(movie.data(), movie.size(), true, 0, false)) return;
  whole.ParseTags(nullptr, 1);
  const SwfHeader& a = reader.GetHeader();
  const SwfHeader& b = whole.GetHeader();
  if (a.fileLength != b.fileLength || reader.IsCompressed() != (data[0] == 'C') ||
      movietest::WriteMovie(a, reader.GetTags()) != movietest::WriteMovie(b, whole.GetTags())) {
    std::fprintf(stderr, "the first frame read alone differs from the whole movie's\n");
    std::abort();
  }
}

}  // namespace startscanfuzz
