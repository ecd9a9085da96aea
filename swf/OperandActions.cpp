/*
 * Reads and writes the SWF actions that carry operands after their code byte. Each Read starts
 * after the code, passes the 16-bit length field and takes the action's own fields, returning the
 * bytes it took. Fixed-size actions write code, length and fields directly and return a constant
 * count. Actions with texts build their payload in a separate writer of the same version and hand
 * it to WritePayload, and their Size predicts the written length from the text version kept at
 * read time. With and DefineFunction can write a remapped byte count through an ActionOffsetMap,
 * and GotoFrame and WaitForFrame move their frame numbers on relocation.
 */
#include "swf/OperandActions.h"

#include "swf/ActionCodes.h"
#include "swf/SwfBitWriter.h"
#include "swf/SwfReader.h"
#include "swf/SwfRelocation.h"

namespace {

// Counts everything the Read took since `before`, including the length field, so callers see the
// whole operand area as consumed.
size_t Consumed(const SwfReader& reader, size_t before) { return reader.GetPosition() - before; }

}  // namespace

// --- GotoFrame ---------------------------------------------------------------

size_t ActionGotoFrame::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  // The declared length is read and dropped; the operand layout is fixed, so the frame always
  // follows.
  reader.ReadU16();
  frame = reader.ReadU16();
  return Consumed(reader, before);
}

size_t ActionGotoFrame::Write(SwfBitWriter& writer) {
  writer.WriteU8(kActionGotoFrame);
  writer.WriteU16(2);
  writer.WriteU16(frame);
  // 5 bytes: the code, the U16 length of 2, and the U16 frame.
  return 5;
}

// The sum is cast to 16 bits, so frame 65535 with frameDelta 1 becomes 0; CanRelocate reports
// whether the sum fits.
void ActionGotoFrame::Relocate(int, int, int frameDelta) { frame = static_cast<uint16_t>(frame + frameDelta); }

bool ActionGotoFrame::CanRelocate(int, int, int frameDelta) const { return SwfU16Fits(frame, frameDelta); }

// --- GetURL ------------------------------------------------------------------

size_t ActionGetUrl::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  // The movie's version is kept so Size measures the texts the way WriteText will encode them.
  textVersion = reader.GetVersion();
  reader.ReadU16();
  url.clear();
  target.clear();
  // A failing text marks the whole reader overrun instead of returning an error; the consumed
  // count is still returned.
  if (!ReadText(reader, url, false) || !ReadText(reader, target, false)) reader.SetOverrun(true);
  return Consumed(reader, before);
}

size_t ActionGetUrl::Write(SwfBitWriter& writer) {
  // The payload goes to its own writer first so WritePayload can put the code and the payload's
  // length in front of it.
  SwfBitWriter payload(writer.GetVersion());
  WriteText(payload, url);
  WriteText(payload, target);
  return WritePayload(writer, kActionGetUrl, payload);
}

// 3 is the code byte and the length field.
uint32_t ActionGetUrl::Size() const { return 3 + TextSize(url, textVersion) + TextSize(target, textVersion); }

// --- StoreRegister -----------------------------------------------------------

size_t ActionStoreRegister::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  reader.ReadU16();
  registerNumber = reader.ReadU8();
  return Consumed(reader, before);
}

size_t ActionStoreRegister::Write(SwfBitWriter& writer) {
  writer.WriteU8(kActionStoreRegister);
  writer.WriteU16(1);
  writer.WriteU8(registerNumber);
  return 4;
}

// --- WaitForFrame ------------------------------------------------------------

size_t ActionWaitForFrame::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  reader.ReadU16();
  frame = reader.ReadU16();
  skipCount = reader.ReadU8();
  return Consumed(reader, before);
}

size_t ActionWaitForFrame::Write(SwfBitWriter& writer) {
  writer.WriteU8(kActionWaitForFrame);
  writer.WriteU16(3);
  writer.WriteU16(frame);
  writer.WriteU8(skipCount);
  return 6;
}

void ActionWaitForFrame::Relocate(int, int, int frameDelta) { frame = static_cast<uint16_t>(frame + frameDelta); }

bool ActionWaitForFrame::CanRelocate(int, int, int frameDelta) const { return SwfU16Fits(frame, frameDelta); }

// --- SetTarget ---------------------------------------------------------------

size_t ActionSetTarget::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  textVersion = reader.GetVersion();
  reader.ReadU16();
  target.clear();
  if (!ReadText(reader, target, true)) reader.SetOverrun(true);
  return Consumed(reader, before);
}

size_t ActionSetTarget::Write(SwfBitWriter& writer) {
  SwfBitWriter payload(writer.GetVersion());
  payload.WriteWideString(pathPrefix);
  WriteText(payload, target);
  return WritePayload(writer, kActionSetTarget, payload);
}

uint32_t ActionSetTarget::Size() const {
  // The prefix counts one less than TextSize gives, matching Write, which puts it out with
  // WriteWideString rather than WriteText.
  return 3 + (TextSize(pathPrefix, textVersion) - 1) + TextSize(target, textVersion);
}

// --- GoToLabel ---------------------------------------------------------------

size_t ActionGoToLabel::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  textVersion = reader.GetVersion();
  reader.ReadU16();
  label.clear();
  if (!ReadText(reader, label, false)) reader.SetOverrun(true);
  return Consumed(reader, before);
}

size_t ActionGoToLabel::Write(SwfBitWriter& writer) {
  SwfBitWriter payload(writer.GetVersion());
  WriteText(payload, label);
  return WritePayload(writer, kActionGoToLabel, payload);
}

uint32_t ActionGoToLabel::Size() const { return 3 + TextSize(label, textVersion); }

// --- WaitForFrame2 -----------------------------------------------------------

size_t ActionWaitForFrame2::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  reader.ReadU16();
  skipCount = reader.ReadU8();
  return Consumed(reader, before);
}

size_t ActionWaitForFrame2::Write(SwfBitWriter& writer) {
  writer.WriteU8(kActionWaitForFrame2);
  writer.WriteU16(1);
  writer.WriteU8(skipCount);
  return 4;
}

// --- With --------------------------------------------------------------------

size_t ActionWith::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  textVersion = reader.GetVersion();
  // Unlike the other actions, the length is kept: a length of 2 holds only the block size, and
  // anything more means a name follows.
  const uint16_t length = reader.ReadU16();
  blockSize = reader.ReadU16();
  name.clear();
  // An empty name would be written without its terminator: such bytes do not fit.
  if (length > 2 && (!ReadText(reader, name, false) || name.empty())) reader.SetOverrun(true);
  return Consumed(reader, before);
}

size_t ActionWith::WriteWithBlockSize(SwfBitWriter& writer, uint16_t size) {
  SwfBitWriter payload(writer.GetVersion());
  payload.WriteU16(size);
  // With no name, nothing follows the block size, so the length stays 2 and Read finds no name.
  if (!name.empty()) WriteText(payload, name);
  return WritePayload(writer, kActionWith, payload);
}

size_t ActionWith::Write(SwfBitWriter& writer) { return WriteWithBlockSize(writer, blockSize); }

// 5 is the code, the length field and the block size.
uint32_t ActionWith::Size() const { return name.empty() ? 5 : 5 + TextSize(name, textVersion); }

uint32_t ActionWith::WriteMapped(SwfBitWriter& writer, const ActionOffsetMap& map) {
  int64_t actual = 0;
  // The old block size is translated through the map; if it cannot be mapped, or lands outside 0
  // to 65535 (for example 70000), the stored blockSize is written unchanged.
  if (map.Map(blockSize, actual) && actual >= 0 && actual <= 0xFFFF)
    return static_cast<uint32_t>(WriteWithBlockSize(writer, static_cast<uint16_t>(actual)));
  return static_cast<uint32_t>(Write(writer));
}

// --- GetURL2 -----------------------------------------------------------------

size_t ActionGetUrl2::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  reader.ReadU16();
  flags = reader.ReadU8();
  return Consumed(reader, before);
}

size_t ActionGetUrl2::Write(SwfBitWriter& writer) {
  writer.WriteU8(kActionGetUrl2);
  writer.WriteU16(1);
  writer.WriteU8(flags);
  return 4;
}

// --- DefineFunction ----------------------------------------------------------

size_t ActionDefineFunction::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  textVersion = reader.GetVersion();
  name.clear();
  parameters.clear();
  codeSize = 0;
  reader.ReadU16();
  bool ok = ReadText(reader, name, false);
  const uint16_t count = reader.ReadU16();
  // The loop stops at the first failed text or at overrun; the parameter that failed is still
  // appended.
  for (uint16_t i = 0; ok && i < count && !reader.HasOverrun(); ++i) {
    WideString parameter;
    ok = ReadText(reader, parameter, false);
    parameters.push_back(std::move(parameter));
  }
  if (!ok) reader.SetOverrun(true);
  // The code size is read even after a failure, keeping the reader's position at the end of the
  // declared fields.
  codeSize = reader.ReadU16();
  return Consumed(reader, before);
}

size_t ActionDefineFunction::WriteWithCodeSize(SwfBitWriter& writer, uint16_t size) {
  SwfBitWriter payload(writer.GetVersion());
  WriteText(payload, name);
  payload.WriteU16(static_cast<uint16_t>(parameters.size()));
  for (const WideString& parameter : parameters) WriteText(payload, parameter);
  payload.WriteU16(size);
  return WritePayload(writer, kActionDefineFunction, payload);
}

size_t ActionDefineFunction::Write(SwfBitWriter& writer) { return WriteWithCodeSize(writer, codeSize); }

uint32_t ActionDefineFunction::Size() const {
  // 3 for code and length, the name, 2 for the parameter count and 2 for the code size.
  uint32_t size = 3 + TextSize(name, textVersion) + 2 + 2;
  for (const WideString& parameter : parameters) size += TextSize(parameter, textVersion);
  return size;
}

uint32_t ActionDefineFunction::WriteMapped(SwfBitWriter& writer, const ActionOffsetMap& map) {
  int64_t actual = 0;
  if (map.Map(codeSize, actual) && actual >= 0 && actual <= 0xFFFF)
    return static_cast<uint32_t>(WriteWithCodeSize(writer, static_cast<uint16_t>(actual)));
  return static_cast<uint32_t>(Write(writer));
}

// --- GotoFrame2 --------------------------------------------------------------

size_t ActionGotoFrame2::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  reader.ReadU16();
  flags = reader.ReadU8();
  // The scene bias is present only when the flag is set; otherwise it is 0 and the length is 1.
  sceneBias = (flags & kSceneBias) ? reader.ReadU16() : 0;
  padByte = false;
  return Consumed(reader, before);
}

bool ActionGotoFrame2::ReadPadByte(SwfReader& reader) {
  // No pad byte is taken when the end of the enclosing data is unknown (0) or nothing remains.
  if (endOfEnclosingData == 0 || reader.GetRemaining() == 0) return false;
  // Only a zero byte that is not the last byte before the enclosing end is taken: with the end at
  // 10 and the position at 9, the byte stays.
  if (reader.PeekByte() != 0 || endOfEnclosingData <= reader.GetPosition() + 1) return false;
  reader.ReadU8();
  padByte = true;
  return true;
}

size_t ActionGotoFrame2::Write(SwfBitWriter& writer) {
  const size_t before = writer.GetByteCount();
  const bool bias = (flags & kSceneBias) != 0;
  writer.WriteU8(kActionGotoFrame2);
  // The declared length covers the flags and, with a bias, its U16: 3 or 1.
  writer.WriteU16(bias ? 3 : 1);
  writer.WriteU8(flags);
  if (bias) writer.WriteU16(sceneBias);
  // The pad byte follows the payload outside its declared length, as ReadPadByte found it.
  if (padByte) writer.WriteU8(0);
  return writer.GetByteCount() - before;
}

// 6 is code, length, flags and bias, 4 without the bias, plus 1 for a pad byte.
uint32_t ActionGotoFrame2::Size() const { return ((flags & kSceneBias) ? 6 : 4) + (padByte ? 1 : 0); }
