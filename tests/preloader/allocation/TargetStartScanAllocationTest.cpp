// Reading a target's first frame allocates in proportion to its bytes, whatever they are: a
// text of the constant pool that many records push is never copied for each of them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "preloader/TargetStartScan.h"
#include "tests/preloader/allocation/AllocationHooks.h"

namespace {

TEST(TargetStartScanAllocation, APoolTextPushedByManyRecordsIsNotCopiedForEach) {
  constexpr size_t kNameLength = 4000;
  constexpr size_t kPushes = 20000;
  // ConstantPool of one name, then Push constant 0 and Pop for each push, then End.
  std::vector<uint8_t> bytes = {0x88, static_cast<uint8_t>((kNameLength + 3) & 0xFF),
                                static_cast<uint8_t>((kNameLength + 3) >> 8), 0x01, 0x00};
  bytes.insert(bytes.end(), kNameLength, 'x');
  bytes.push_back(0x00);
  for (size_t i = 0; i < kPushes; ++i) bytes.insert(bytes.end(), {0x96, 0x02, 0x00, 0x08, 0x00, 0x17});
  bytes.push_back(0x00);

  const size_t before = allocationhooks::bytesAllocated.load();
  TargetStartScan scan(true);
  scan.ScanActions(bytes.data(), bytes.size());
  EXPECT_EQ(static_cast<int>(scan.Result()), static_cast<int>(TargetStartScan::End::kPlaysOn));
  const size_t used = allocationhooks::bytesAllocated.load() - before;
  // A copy of the name for each push would be 80 MB; a record's facts are some tens of bytes.
  EXPECT_LT(used, size_t{16} << 20) << used << " bytes for a list of " << bytes.size();
}

}  // namespace
