/*
 * Reads and writes the five bytes of a branch (code, a length of 2 and the signed offset);
 * WriteMapped writes the map's value instead when the map holds the stored offset.
 */
#include "swf/ActionBranch.h"

#include <algorithm>

#include "swf/SwfBitWriter.h"
#include "swf/SwfReader.h"

size_t ActionBranch::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  reader.ReadU16();
  offset = reader.ReadS16();
  return reader.GetPosition() - before;
}

size_t ActionBranch::WriteOffset(SwfBitWriter& writer, int64_t value) {
  writer.WriteU8(ActionCode());
  writer.WriteU16(2);
  // For example, 40000 is written as 32767.
  writer.WriteS16(static_cast<int16_t>(std::clamp<int64_t>(value, -32768, 32767)));
  return 5;
}

size_t ActionBranch::Write(SwfBitWriter& writer) { return WriteOffset(writer, offset); }

uint32_t ActionBranch::WriteMapped(SwfBitWriter& writer, const ActionOffsetMap& map) {
  int64_t actual = 0;
  if (map.Map(offset, actual)) return static_cast<uint32_t>(WriteOffset(writer, actual));
  return static_cast<uint32_t>(Write(writer));
}
