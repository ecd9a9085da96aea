// Push (0x96): an ordered list of typed values, pushed first to last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "swf/ActionRecord.h"

// One value of a Push, as Values() gives it. The type selects which field holds the payload.
struct PushValue {
  enum Type : uint8_t {
    kString = 0,
    kFloat = 1,
    kNull = 2,
    kUndefined = 3,
    kRegister = 4,
    kBoolean = 5,
    kDouble = 6,
    kInteger = 7,
    kConstant8 = 8,
    kConstant16 = 9,
  };

  uint8_t type = kNull;
  WideString text;    // kString
  uint32_t bits = 0;  // kFloat (bit pattern), kRegister, kBoolean, kInteger, kConstant8, kConstant16
  double number = 0;  // kDouble

  int32_t Integer() const { return static_cast<int32_t>(bits); }
  float Float() const;
};

// Bytes of the Push value whose type byte is at `at` (type byte and a text's 0 byte
// included); 0 when its type is unknown or it does not end before `end`.
size_t PushValueBytes(const uint8_t* at, const uint8_t* end);

// Bytes after the type byte of a Push value of fixed size, by type (a text's are counted to its
// 0 byte); types past the last are unknown.
inline constexpr uint8_t kPushFixedValueBytes[PushValue::kConstant16 + 1] = {0, 4, 0, 0, 1, 1, 8, 4, 1, 2};

// Whether a text among the Push values in [at, end) names an absolute path (see
// TextNamesAbsolutePath), as reading them sees their texts: up to an unknown type or a value
// cut short, a text cut short included.
inline bool PushValuesNameAbsolutePath(const uint8_t* at, const uint8_t* end) {
  while (at < end && *at <= PushValue::kConstant16) {
    if (*at != PushValue::kString) {
      const size_t size = 1 + size_t{kPushFixedValueBytes[*at]};
      if (size > static_cast<size_t>(end - at)) return false;
      at += size;
      continue;
    }
    ++at;
    if (TextsNameAbsolutePath(at, end, 1)) return true;
  }
  return false;
}

// The values are kept as the bytes of the payload (texts in the form of textVersion), one
// buffer for the action, which holds a short payload without a heap block of its own; they
// are decoded only when asked for.
class ActionPush : public ActionRecord {
 public:
  // Appends at any position at or past the value count.
  static constexpr size_t kAppend = static_cast<size_t>(-1);
  // The largest payload the u16 length field holds.
  static constexpr uint32_t kMaxPayload = 0xFFFF;

  ActionPush() = default;
  explicit ActionPush(int32_t value) { AddInteger(value); }
  explicit ActionPush(const WideString& text) { AddString(text); }

  size_t Read(SwfReader& reader) override;
  size_t Write(SwfBitWriter& writer) override;
  uint8_t ActionCode() const override { return 0x96; }
  uint32_t Size() const override { return PayloadLength() + pathLength + 3; }
  ActionKind Kind() const override { return ActionKind::Push; }
  std::unique_ptr<ActionRecord> Clone() const override { return std::make_unique<ActionPush>(*this); }

  // Each add inserts the value before the one at the position, or appends when
  // the position is at or past the count, and returns the bytes it adds to the
  // payload; 0 (nothing added) when the payload would outgrow its length field.
  uint32_t AddString(const WideString& text, size_t position = kAppend);
  uint32_t AddFloat(float value, size_t position = kAppend);
  uint32_t AddBoolean(bool value, size_t position = kAppend);
  uint32_t AddDouble(double value, size_t position = kAppend);
  uint32_t AddInteger(int32_t value, size_t position = kAppend);
  // A constant-pool reference. Indexes from 256 on take the two-byte form
  // (as AddConstant16); a negative index is refused.
  uint32_t AddConstant8(int index, size_t position = kAppend);
  uint32_t AddConstant16(int index, size_t position = kAppend);
  uint32_t AddRegister(uint8_t number, size_t position = kAppend);
  uint32_t AddNull(size_t position = kAppend);
  uint32_t AddUndefined(size_t position = kAppend);
  // Removes the value at the position: 1, or 0 when there is none.
  int RemoveValue(size_t position);

  // The values, decoded, first to last.
  std::vector<PushValue> Values() const;
  size_t ValueCount() const { return count_; }
  // The payload's bytes: the sum of the values' bytes, texts in textVersion's form.
  uint32_t PayloadLength() const { return static_cast<uint32_t>(payload_.size()); }
  // The form the texts are held in: the version of the movie read, or the default.
  uint8_t TextVersion() const { return textVersion_; }

  // A path that redirects absolute references of string values when written
  // ("/a" becomes the path and "/a", "_root" becomes "_root" and the path); its
  // first character is a placeholder the writer replaces. Empty: inactive.
  std::string targetPath;
  uint16_t pathLength = 0;  // bytes the rewriting adds; set along with the target path

 private:
  // Inserts one value's bytes (type byte first).
  uint32_t Insert(std::string_view bytes, size_t position);
  // Offset in the payload of the value at the position (the payload's size past the last).
  size_t OffsetOf(size_t position) const;

  std::string payload_;  // bytes, not text: a short payload stays inside the object
  size_t count_ = 0;
  uint8_t textVersion_ = kActionDefaultTextVersion;
};
