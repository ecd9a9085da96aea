// Reads arbitrary bytes as the build reads a target loaded at run time (a movie, "CWS" bytes
// inflated first with the fuzzing ceiling, its tags up to the first ShowFrame) and scans its
// first frame with the target's root locked and not; the same bytes are scanned as one action
// list of the main timeline's frame too. Any bytes give a result: it aborts only through the
// sanitizers or a hang. Shared by the libFuzzer target fuzz_target_start_scan and the scan's tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "preloader/TargetStartScan.h"
#include "swf/SwfCompression.h"
#include "swf/SwfHeader.h"
#include "swf/SwfReader.h"

namespace startscanfuzz {

// The inflation ceiling of the movie fuzz targets.
inline constexpr uint64_t kFuzzInflateCeiling = uint64_t{16} << 20;

inline void ExerciseTarget(const uint8_t* data, size_t size) {
  for (const bool rootIsTarget : {true, false}) {
    TargetStartScan scan(rootIsTarget);
    scan.ScanActions(data, size);
    (void)scan.Result();
  }
  std::vector<uint8_t> movie;
  if (size >= 1 && data[0] == 'C') {
    if (InflateSwf(data, size, movie, kFuzzInflateCeiling) != SwfInflateResult::kOk) return;
  } else {
    movie.assign(data, data + size);
  }
  SwfReader reader;
  if (!reader.LoadFromMemory(movie.data(), movie.size(), true, 0, false)) return;
  reader.ParseTags(nullptr, 1);
  for (const bool rootIsTarget : {true, false}) {
    TargetStartScan scan(rootIsTarget);
    scan.ScanFirstFrame(reader.GetTags(), reader.GetHeader().version);
    (void)scan.Result();
  }
}

}  // namespace startscanfuzz
