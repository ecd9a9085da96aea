// Action lists from arbitrary bytes: reading never fails unsafely, writing what
// was read and reading it again reaches a fixed point, every action lists, and a list
// kept as read agrees with its decoding (actions counted, frames moved, bytes written), and the
// walk over action records stays inside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "swf/ActionListing.h"
#include "swf/ActionWalk.h"
#include "swf/DoActionTag.h"
#include "swf/SwfBitWriter.h"
#include "swf/SwfReader.h"

namespace {

std::vector<uint8_t> ReadWrite(const std::vector<uint8_t>& bytes, uint8_t version, bool pad) {
  SwfReader reader(bytes, version);
  DoActionTag list;
  list.padDetection = pad;
  list.Read(reader);
  for (const auto& action : list.Actions()) ListAction(*action);
  SwfBitWriter writer(version);
  list.WriteActions(writer, false);
  return writer.GetBytes();
}

std::vector<uint8_t> Written(DoActionTag& list, uint8_t version) {
  SwfBitWriter writer(version);
  list.WriteActions(writer, false);
  return writer.GetBytes();
}

void CheckAsRead(const std::vector<uint8_t>& bytes, uint8_t version, bool pad, int frameDelta) {
  DoActionTag lists[2];
  for (DoActionTag& list : lists) {
    SwfReader reader(bytes, version);
    list.padDetection = pad;
    list.Read(reader);
  }
  DoActionTag& asRead = lists[0];
  DoActionTag& decoded = lists[1];
  if (!asRead.IsAsRead()) return;
  decoded.Actions();
  const bool moves = asRead.CanRelocate(0, 0, frameDelta);
  if (asRead.ActionCount() != decoded.Actions().size() || moves != decoded.CanRelocate(0, 0, frameDelta)) {
    std::abort();
  }
  if (moves) {
    asRead.Relocate(0, 0, frameDelta);
    decoded.Relocate(0, 0, frameDelta);
  }
  if (!asRead.IsAsRead() || Written(asRead, version) != Written(decoded, version)) std::abort();
}

// The walk over the records meets them one after another inside the bytes, and ends at their
// end unless the last one is cut short.
void CheckWalk(const std::vector<uint8_t>& bytes) {
  ActionWalk walk(bytes.data(), 0, bytes.size());
  ActionRecordSpan record;
  size_t at = 0;
  while (walk.Next(record)) {
    if (record.at != at || record.End() <= at || record.End() > bytes.size()) std::abort();
    at = record.End();
  }
  if (walk.Position() != at || walk.Truncated() != (at != bytes.size())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t version = static_cast<uint8_t>(4 + (data[0] & 7));
  const bool pad = (data[0] & 8) != 0;
  const std::vector<uint8_t> bytes(data + 1, data + size);
  const std::vector<uint8_t> once = ReadWrite(bytes, version, pad);
  const std::vector<uint8_t> twice = ReadWrite(once, version, pad);
  if (once != twice) std::abort();
  CheckAsRead(bytes, version, pad, (data[0] & 0x10) != 0 ? -3 : 40000);
  CheckWalk(bytes);
  return 0;
}
