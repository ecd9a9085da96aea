/*
 * Default behaviour for action records, plus helpers that subclasses use for length-prefixed
 * bodies and 0-terminated texts.
 */
#include "swf/ActionRecord.h"

#include <algorithm>
#include <cstring>

#include "swf/SwfBitWriter.h"
#include "swf/SwfReader.h"
#include "swf/SwfString.h"

// An action with no body consumes no bytes after its code.
size_t ActionRecord::Read(SwfReader&) { return 0; }

// Matches the base Size() of 1.
size_t ActionRecord::Write(SwfBitWriter& writer) {
  writer.WriteU8(ActionCode());
  return 1;
}

void ActionRecord::Relocate(int, int, int) {}

// The base moves no number, so any deltas fit.
bool ActionRecord::CanRelocate(int, int, int) const { return true; }

// An action without distances writes the same bytes whatever the map says.
uint32_t ActionRecord::WriteMapped(SwfBitWriter& writer, const ActionOffsetMap&) {
  return static_cast<uint32_t>(Write(writer));
}

size_t ActionRecord::WritePayload(SwfBitWriter& writer, uint8_t code, SwfBitWriter& payload) {
  const size_t before = writer.GetByteCount();
  // Flushing first means a pending partial byte is counted in the length and included in the bytes
  // appended.
  payload.Flush();
  writer.WriteU8(code);
  // Every builder keeps its payloads within the u16 field (see the add operations).
  writer.WriteU16(static_cast<uint16_t>(payload.GetByteCount()));
  writer.Append(payload);
  return writer.GetByteCount() - before;
}

uint32_t ActionRecord::TextSize(const WideString& text, uint8_t version) {
  // The + 1 counts the 0 terminator.
  return static_cast<uint32_t>(SwfStringByteLength(text, version)) + 1;
}

size_t ActionRecord::WriteText(SwfBitWriter& writer, const WideString& text) {
  const size_t before = writer.GetByteCount();
  writer.WriteWideString(text);
  writer.WriteU8(0);
  return writer.GetByteCount() - before;
}

bool ActionRecord::ReadText(SwfReader& reader, WideString& text, bool detectPaths) {
  const size_t consumed = reader.ReadString(text, 0, detectPaths);
  if (consumed == 0) return false;
  const size_t pos = reader.GetPosition();
  // Success also needs the byte just consumed to be 0, so a text that ends only because the range
  // ends gives false.
  return pos > 0 && pos <= reader.GetSize() && reader.GetData()[pos - 1] == 0;
}
