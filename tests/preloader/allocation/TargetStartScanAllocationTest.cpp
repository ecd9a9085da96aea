// Reading a target's first frame allocates in proportion to its bytes, whatever they are: a
// text of the constant pool that many records push is never copied for each of them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "preloader/TargetStartScan.h"
#include "swf/SwfReader.h"
#include "swf/SwfRecord.h"
#include "swf/SwfTagCodes.h"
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

// A script of a million reads of a variable, Push "a", GetVariable, Pop (three records in eight
// bytes) each, then Stop and End.
std::vector<uint8_t> ManyReadsThenStop() {
  constexpr size_t kReads = size_t{1} << 20;
  std::vector<uint8_t> bytes;
  bytes.reserve(kReads * 8 + 2);
  for (size_t i = 0; i < kReads; ++i) bytes.insert(bytes.end(), {0x96, 0x03, 0x00, 0x00, 'a', 0x00, 0x1C, 0x17});
  bytes.insert(bytes.end(), {0x07, 0x00});
  return bytes;
}

// A long script of short records is scanned in about the memory of its bytes: what the scan
// keeps of each record is a few bytes, not the record's facts in full.
TEST(TargetStartScanAllocation, ALongScriptOfShortRecordsIsScannedInAboutItsOwnMemory) {
  const std::vector<uint8_t> bytes = ManyReadsThenStop();

  allocationhooks::ResetPeak();
  const size_t before = allocationhooks::bytesHeld.load();
  TargetStartScan scan(true);
  scan.ScanActions(bytes.data(), bytes.size());
  EXPECT_EQ(static_cast<int>(scan.Result()), static_cast<int>(TargetStartScan::End::kStops));
  const size_t peak = allocationhooks::peakHeld.load() - before;
  EXPECT_LT(peak, bytes.size() * 3) << peak << " bytes at most for a script of " << bytes.size();
}

// A frame of one long script read from a movie is scanned without a copy of the script: beside
// the bytes the movie's reading holds, the scan takes about as much again.
TEST(TargetStartScanAllocation, AFrameOfOneLongScriptIsScannedWithoutACopyOfIt) {
  const std::vector<uint8_t> script = ManyReadsThenStop();
  // An "FWS" movie of version 7: DoAction of the script, ShowFrame, End.
  std::vector<uint8_t> movie = {'F',  'W',  'S',  7,    0,    0,    0,    0,  0x78, 0x00, 0x05,
                                0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00, 0x00, 24, 1,    0};
  const std::vector<uint8_t> header =
      SwfTag::MakeTagHeader(kSwfTagDoAction, static_cast<uint32_t>(script.size()), true);
  movie.insert(movie.end(), header.begin(), header.end());
  movie.insert(movie.end(), script.begin(), script.end());
  movie.insert(movie.end(), {0x40, 0x00, 0x00, 0x00});
  for (size_t i = 0; i < 4; ++i) movie[4 + i] = static_cast<uint8_t>(movie.size() >> (8 * i));
  SwfReader reader;
  ASSERT_TRUE(reader.LoadFromMemory(movie.data(), movie.size(), true, 0, true));

  allocationhooks::ResetPeak();
  const size_t before = allocationhooks::bytesHeld.load();
  TargetStartScan scan(true);
  scan.ScanFirstFrame(reader.GetTags(), 7);
  EXPECT_EQ(static_cast<int>(scan.Result()), static_cast<int>(TargetStartScan::End::kStops));
  const size_t peak = allocationhooks::peakHeld.load() - before;
  EXPECT_LT(peak, script.size() * 5 / 2) << peak << " bytes at most for a script of " << script.size();
}

}  // namespace
