// libFuzzer entry for the reading of a run-time target's first frame (see
// TargetStartScanExercise.h and README.md in the parent folder).
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/TargetStartScanExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  startscanfuzz::ExerciseTarget(data, size);
  return 0;
}
