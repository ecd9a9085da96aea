/*
 * Keeps a Push action's values as their raw payload bytes and edits, decodes, reads and writes
 * them in place. PushValueBytes measures one value from its type byte, and it is the one step that
 * the offset search, removal, decoding, reading and rewriting use to walk the buffer. count_ must
 * always equal the number of whole values in payload_, so every add and every removal changes
 * both. Read copies values straight from the movie and records the text version they are encoded
 * in. Write either emits the buffer unchanged or re-encodes each string when the output's text
 * form differs or a target path is set.
 */
#include "swf/ActionPush.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "swf/SwfBitWriter.h"
#include "swf/SwfReader.h"
#include "swf/SwfString.h"

// Copies the 32-bit pattern kept in bits back into a float, the reverse of the memcpy in AddFloat.
float PushValue::Float() const {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

namespace {

// Reads byte by byte, so the result does not depend on host byte order: bytes 01 00 00 00 give 1.
uint32_t U32At(const uint8_t* at) {
  return uint32_t{at[0]} | (uint32_t{at[1]} << 8) | (uint32_t{at[2]} << 16) | (uint32_t{at[3]} << 24);
}

// Low byte first: 0x12345678 appends 78 56 34 12.
void AppendU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

const uint8_t* PayloadBytes(const std::string& payload) { return reinterpret_cast<const uint8_t*>(payload.data()); }

}  // namespace

// A result of 0 marks the end of usable bytes for every caller, whether the type is unknown, a
// text has no 0 byte before end, or a fixed value runs past end.
size_t PushValueBytes(const uint8_t* at, const uint8_t* end) {
  if (at >= end || *at > PushValue::kConstant16) return 0;
  if (*at == PushValue::kString) {
    const auto* nul = static_cast<const uint8_t*>(std::memchr(at + 1, 0, static_cast<size_t>(end - at - 1)));
    // Type byte at 0, "ab" at 1 and 2, and 0 at 3 give 3 + 1 = 4 bytes; a string type byte that is
    // the last byte searches nothing and gives 0.
    return nul == nullptr ? 0 : static_cast<size_t>(nul - at) + 1;
  }
  // kDouble gives 1 + 8 = 9 and kNull gives 1.
  const size_t size = 1 + size_t{kPushFixedValueBytes[*at]};
  return size <= static_cast<size_t>(end - at) ? size : 0;
}

// Walks the values from the first one: after an Integer (5 bytes) and a Boolean (2 bytes),
// OffsetOf(2) is 7. Any position past the count stops at the payload's end.
size_t ActionPush::OffsetOf(size_t position) const {
  const uint8_t* begin = PayloadBytes(payload_);
  const uint8_t* end = begin + payload_.size();
  const uint8_t* at = begin;
  for (size_t i = 0; i < position && at < end; ++i) at += PushValueBytes(at, end);
  return static_cast<size_t>(at - begin);
}

uint32_t ActionPush::Insert(std::string_view bytes, size_t position) {
  const auto size = static_cast<uint32_t>(bytes.size());
  // The check comes before any change, so the u16 length that Write emits always holds the
  // payload: 65530 + 5 = 65535 is accepted, but 65530 + 6 is refused.
  if (payload_.size() + size > kMaxPayload) return 0;
  if (position < count_) {
    payload_.insert(OffsetOf(position), bytes);
  } else {
    payload_.append(bytes);
  }
  // The count moves only after the bytes are in, which keeps count_ matched to the values in
  // payload_.
  ++count_;
  return size;
}

uint32_t ActionPush::AddString(const WideString& text, size_t position) {
  // Type byte, then the text in textVersion_'s form, so that Values and Write can decode every
  // text in the buffer with one version; the 0 byte ends it.
  std::string bytes(1, static_cast<char>(PushValue::kString));
  bytes += EncodeSwfString(text, textVersion_);
  bytes.push_back('\0');
  return Insert(bytes, position);
}

uint32_t ActionPush::AddFloat(float value, size_t position) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  std::string bytes(1, static_cast<char>(PushValue::kFloat));
  AppendU32(bytes, bits);
  return Insert(bytes, position);
}

uint32_t ActionPush::AddBoolean(bool value, size_t position) {
  const char bytes[2] = {static_cast<char>(PushValue::kBoolean), static_cast<char>(value ? 1 : 0)};
  return Insert(std::string_view(bytes, 2), position);
}

uint32_t ActionPush::AddDouble(double value, size_t position) {
  // The high word first, each word little-endian.
  uint64_t pattern;
  std::memcpy(&pattern, &value, sizeof pattern);
  std::string bytes(1, static_cast<char>(PushValue::kDouble));
  AppendU32(bytes, static_cast<uint32_t>(pattern >> 32));
  AppendU32(bytes, static_cast<uint32_t>(pattern));
  return Insert(bytes, position);
}

uint32_t ActionPush::AddInteger(int32_t value, size_t position) {
  std::string bytes(1, static_cast<char>(PushValue::kInteger));
  AppendU32(bytes, static_cast<uint32_t>(value));
  return Insert(bytes, position);
}

uint32_t ActionPush::AddConstant8(int index, size_t position) {
  if (index < 0) return 0;
  // Larger indexes are routed to the two-byte form, so AddConstant8(300) adds 3 bytes rather than
  // truncating the index to a byte.
  if (index > 0xFF) return AddConstant16(index, position);
  const char bytes[2] = {static_cast<char>(PushValue::kConstant8), static_cast<char>(index)};
  return Insert(std::string_view(bytes, 2), position);
}

uint32_t ActionPush::AddConstant16(int index, size_t position) {
  // Little-endian operand: index 0x1234 is stored as 09 34 12.
  if (index < 0 || index > 0xFFFF) return 0;
  const char bytes[3] = {static_cast<char>(PushValue::kConstant16), static_cast<char>(index & 0xFF),
                         static_cast<char>(index >> 8)};
  return Insert(std::string_view(bytes, 3), position);
}

uint32_t ActionPush::AddRegister(uint8_t number, size_t position) {
  const char bytes[2] = {static_cast<char>(PushValue::kRegister), static_cast<char>(number)};
  return Insert(std::string_view(bytes, 2), position);
}

// A type byte with no operand, 1 byte in all.
uint32_t ActionPush::AddNull(size_t position) {
  const char type = static_cast<char>(PushValue::kNull);
  return Insert(std::string_view(&type, 1), position);
}

uint32_t ActionPush::AddUndefined(size_t position) {
  const char type = static_cast<char>(PushValue::kUndefined);
  return Insert(std::string_view(&type, 1), position);
}

int ActionPush::RemoveValue(size_t position) {
  // A position at or past the count leaves the payload unchanged.
  if (position >= count_) return 0;
  const size_t offset = OffsetOf(position);
  const uint8_t* at = PayloadBytes(payload_) + offset;
  // The erase length is measured from the removed value's own bytes, so the values after it stay
  // aligned.
  payload_.erase(offset, PushValueBytes(at, PayloadBytes(payload_) + payload_.size()));
  --count_;
  return 1;
}

std::vector<PushValue> ActionPush::Values() const {
  std::vector<PushValue> values;
  // Reserving count_ entries fits the whole list, because each value Read or an add keeps gives
  // one entry.
  values.reserve(count_);
  const uint8_t* at = PayloadBytes(payload_);
  const uint8_t* end = at + payload_.size();
  while (at < end) {
    const size_t size = PushValueBytes(at, end);
    if (size == 0) break;  // never for the bytes the adds and the reading keep
    PushValue& v = values.emplace_back();
    v.type = *at;
    switch (v.type) {
      case PushValue::kString:
        // size - 2 leaves out the type byte and the 0 terminator.
        v.text = DecodeSwfString(std::string_view(reinterpret_cast<const char*>(at + 1), size - 2), textVersion_);
        break;
      case PushValue::kFloat:
      case PushValue::kInteger: v.bits = U32At(at + 1); break;
      case PushValue::kDouble: {
        // The high word comes first, in the same order AddDouble writes.
        const uint64_t pattern = (uint64_t{U32At(at + 1)} << 32) | U32At(at + 5);
        std::memcpy(&v.number, &pattern, sizeof pattern);
        break;
      }
      case PushValue::kRegister:
      case PushValue::kBoolean:
      // The one-byte operands are widened into bits.
      case PushValue::kConstant8: v.bits = at[1]; break;
      case PushValue::kConstant16: v.bits = uint32_t{at[1]} | (uint32_t{at[2]} << 8); break;
      // kNull and kUndefined carry no operand, so only type is set.
      default: break;
    }
    at += size;
  }
  return values;
}

size_t ActionPush::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  // Every text copied below stays in this version's form until Write re-encodes it.
  textVersion_ = reader.GetVersion();
  const uint16_t length = reader.ReadU16();
  payload_.clear();
  count_ = 0;
  // A fresh read has no target path, so Size() counts only the payload and the 3 header bytes.
  pathLength = 0;
  // Values are taken while the declared payload lasts, each whole inside the reader's range
  // (a text to its 0 byte). An unknown type stops the reading before its type byte, so the
  // action does not fit its declared size and the list keeps it as bytes; a value cut short
  // sets the overrun.
  const size_t start = reader.GetPosition();
  const size_t end = start + length;
  const uint8_t* data = reader.GetData().data();
  const uint8_t* limit = data + reader.GetRangeEnd();
  // The path scan is clipped to the reader's range as well as the declared length, so it never
  // reads past either one.
  const uint8_t* valuesEnd = data + std::min(end, reader.GetRangeEnd());
  // The scan runs only while the reader has not yet flagged absolute paths; once the flag is set,
  // it stays set.
  if (!reader.HasAbsolutePaths() && PushValuesNameAbsolutePath(data + start, valuesEnd)) {
    reader.SetAbsolutePaths(true);
  }
  size_t at = start;
  while (at < end && !reader.HasOverrun()) {
    const uint8_t* value = data + at;
    if (value >= limit) {
      reader.SetOverrun(true);
      break;
    }
    if (*value > PushValue::kConstant16) break;
    const size_t size = PushValueBytes(value, limit);
    if (size == 0) {
      reader.SetOverrun(true);
      // Jumping to the range's end keeps the bytes of a value cut short from being read again as
      // later actions.
      at = reader.GetRangeEnd();
      break;
    }
    payload_.append(reinterpret_cast<const char*>(value), size);
    ++count_;
    at += size;
  }
  reader.Seek(at);
  // The count includes the 2-byte length field.
  return reader.GetPosition() - before;
}

size_t ActionPush::Write(SwfBitWriter& writer) {
  // The payload goes as it is while the texts keep their form and no path redirects them.
  const bool sameForm = (writer.GetVersion() >= kSwfFirstUtf8Version) == (textVersion_ >= kSwfFirstUtf8Version);
  if (sameForm && targetPath.empty()) {
    writer.WriteU8(0x96);
    writer.WriteU16(static_cast<uint16_t>(payload_.size()));
    writer.WriteBytes(PayloadBytes(payload_), payload_.size());
    // 3 bytes are the code byte and the u16 length.
    return 3 + payload_.size();
  }
  // Re-encoded values are collected in the output's version first, so their total length is known
  // before the header is written.
  SwfBitWriter payload(writer.GetVersion());
  const uint8_t* at = PayloadBytes(payload_);
  const uint8_t* end = at + payload_.size();
  while (at < end) {
    const size_t size = PushValueBytes(at, end);
    if (size == 0) break;
    // Values other than strings are copied byte for byte.
    if (*at != PushValue::kString) {
      payload.WriteBytes(at, size);
      at += size;
      continue;
    }
    const WideString text =
        DecodeSwfString(std::string_view(reinterpret_cast<const char*>(at + 1), size - 2), textVersion_);
    payload.WriteU8(PushValue::kString);
    if (!targetPath.empty() && !text.empty() && text[0] == L'/') {
      // The placeholder becomes '/', so with targetPath "?clip" the text "/a" is written as
      // "/clip/a".
      targetPath[0] = '/';
      payload.WriteString(targetPath);
    }
    payload.WriteWideString(text);
    // Only the exact text "_root" is redirected: with targetPath "?clip" it becomes "_root.clip".
    if (!targetPath.empty() && text == L"_root") {
      targetPath[0] = '.';
      payload.WriteString(targetPath);
    }
    payload.WriteU8(0);
    at += size;
  }
  // WritePayload writes the code, the re-encoded length and the bytes.
  return WritePayload(writer, 0x96, payload);
}
