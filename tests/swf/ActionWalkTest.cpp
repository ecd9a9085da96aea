// The walk over action records: where it finds records, where it stops at one cut short, and
// that any bytes walk inside their range.
#include "swf/ActionWalk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A record by its code, offset and operand bytes.
struct Met {
  uint8_t code;
  size_t at;
  size_t length;
  bool operator==(const Met&) const = default;
};

std::vector<Met> Walk(const Bytes& bytes, size_t begin, size_t end, bool& truncated, size_t& position) {
  ActionWalk walk(bytes.data(), begin, end);
  std::vector<Met> met;
  ActionRecordSpan record;
  while (walk.Next(record)) met.push_back({record.code, record.at, record.length});
  truncated = walk.Truncated();
  position = walk.Position();
  return met;
}

TEST(ActionWalkTest, RecordsOneAfterAnotherAndTheOneCutShort) {
  struct Case {
    const char* name;
    Bytes bytes;
    size_t begin;
    size_t end;
    std::vector<Met> met;
    bool truncated;
  };
  // DefineFunction "f", no parameters, 2 bytes of code: Stop, Play; then End.
  const Bytes function = {0x9B, 0x06, 0x00, 'f', 0x00, 0x00, 0x00, 0x02, 0x00, 0x07, 0x06, 0x00};
  const Case cases[] = {
      {"one-byte actions and an End", {0x07, 0x06, 0x00}, 0, 3, {{0x07, 0, 0}, {0x06, 1, 0}, {0x00, 2, 0}}, false},
      {"nothing", {0x07}, 1, 1, {}, false},
      // The walk goes on past an End: bytes after it are records too.
      {"past an End", {0x00, 0x96, 0x01, 0x00, 0x02, 0x07}, 0, 6, {{0x00, 0, 0}, {0x96, 1, 1}, {0x07, 5, 0}}, false},
      // A function's body comes after its record and is walked as records.
      {"function body", function, 0, 12, {{0x9B, 0, 6}, {0x07, 9, 0}, {0x06, 10, 0}, {0x00, 11, 0}}, false},
      // A With block's size is an operand like any other.
      {"with block", {0x94, 0x02, 0x00, 0x01, 0x00, 0x07}, 0, 6, {{0x94, 0, 2}, {0x07, 5, 0}}, false},
      {"operands of length 0", {0x96, 0x00, 0x00, 0x07}, 0, 4, {{0x96, 0, 0}, {0x07, 3, 0}}, false},
      {"long code the last byte", {0x07, 0x96}, 0, 2, {{0x07, 0, 0}}, true},
      {"length field cut short", {0x07, 0x96, 0x01}, 0, 3, {{0x07, 0, 0}}, true},
      {"operands cut short", {0x07, 0x96, 0x05, 0x00, 0x08}, 0, 5, {{0x07, 0, 0}}, true},
      {"length 0xFFFF", {0x96, 0xFF, 0xFF, 0x00}, 0, 4, {}, true},
      // The range, not the buffer, bounds the walk: the bytes past its end are never read as
      // operands, and a range may start inside a buffer.
      {"range ends inside the operands", {0x96, 0x02, 0x00, 0x08, 0x01}, 0, 4, {}, true},
      {"range starts inside the buffer",
       {0xFF, 0x81, 0x02, 0x00, 0x05, 0x00, 0x07},
       1,
       7,
       {{0x81, 1, 2}, {0x07, 6, 0}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool truncated = false;
    size_t position = 0;
    EXPECT_EQ(Walk(c.bytes, c.begin, c.end, truncated, position), c.met);
    EXPECT_EQ(truncated, c.truncated);
    // A walk ends at the range's end, or at the record cut short: after the last record met.
    const size_t after =
        c.met.empty() ? c.begin : c.met.back().at + (c.met.back().code >= 0x80 ? 3 : 1) + c.met.back().length;
    EXPECT_EQ(position, c.truncated ? after : c.end);
  }
}

// A reader that takes a byte after a record as that record's own goes on after it, never
// backwards and never past the range's end.
TEST(ActionWalkTest, SkipToMovesOnInsideTheRange) {
  // GotoFrame2 with a pad byte, then Stop.
  const Bytes bytes = {0x9F, 0x01, 0x00, 0x01, 0x00, 0x07};
  ActionWalk walk(bytes.data(), 0, bytes.size());
  ActionRecordSpan record;
  ASSERT_TRUE(walk.Next(record));
  EXPECT_EQ(record.End(), 4u);
  walk.SkipTo(5);
  ASSERT_TRUE(walk.Next(record));
  EXPECT_EQ(record.code, 0x07);
  EXPECT_EQ(record.at, 5u);
  walk.SkipTo(2);
  EXPECT_EQ(walk.Position(), 6u);
  walk.SkipTo(100);
  EXPECT_EQ(walk.Position(), 6u);
  EXPECT_FALSE(walk.Next(record));
  EXPECT_FALSE(walk.Truncated());
}

// Any bytes: every record met lies inside the range, right after the one before, and the walk
// ends at the range's end unless a record is cut short there (the sanitizer builds check the
// reads; the range ends before the buffer does).
TEST(ActionWalkTest, AnyBytesWalkInsideTheirRange) {
  std::mt19937 random(11);
  for (int i = 0; i < 3000; ++i) {
    Bytes bytes(random() % 48 + 1);
    // Short lengths now and then, so that records fit.
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() % 4 == 0 ? random() % 6 : random());
    const size_t end = random() % bytes.size();
    ActionWalk walk(bytes.data(), 0, end);
    ActionRecordSpan record;
    size_t expected = 0;
    while (walk.Next(record)) {
      ASSERT_EQ(record.at, expected);
      ASSERT_EQ(record.payload, record.at + (record.code >= 0x80 ? 3 : 1));
      ASSERT_LE(record.End(), end);
      expected = record.End();
    }
    EXPECT_EQ(walk.Position(), expected);
    EXPECT_EQ(walk.Truncated(), expected != end);
  }
}

}  // namespace
