// The one walk over the action records of a byte range, for the code that looks at actions in
// their bytes without decoding them: the check of a list kept as read (DoActionTag) and the scan
// of a merged target's scripts (MergedScriptScan).
//
// A record is a code byte and, for a code of 0x80 or above, a 16-bit length and that many bytes
// of operands. The walk follows records one after another and never looks into their operands:
// the body of a function, a With block or a Try block comes after the record that opens it and
// is walked as the records after that one, as are the bytes after an End. A record that does not
// fit in the range (its length field or its operands cut short by the range's end) is never
// given: it ends the walk, which then says it was cut short. Any bytes give a walk that reads
// inside the range only and ends after at most one record a byte.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "swf/ActionCodes.h"

// One record as the walk gives it, by its offsets in the walked bytes.
struct ActionRecordSpan {
  uint8_t code = 0;
  size_t at = 0;       // the code byte
  size_t payload = 0;  // the operands, after the length field (the byte after the code for a short record)
  size_t length = 0;   // bytes of operands: 0 for a code below 0x80

  // The offset after the record.
  size_t End() const { return payload + length; }
};

class ActionWalk {
 public:
  // The records of data[begin, end).
  ActionWalk(const uint8_t* data, size_t begin, size_t end) : data_(data), at_(begin), end_(end) {}

  // The next record: false at the end of the range, or where the record there does not fit in it.
  bool Next(ActionRecordSpan& record) {
    if (at_ >= end_) return false;
    const uint8_t code = data_[at_];
    if (code < kActionFirstWithLength) [[likely]] {
      record = {code, at_, at_ + 1, 0};
      ++at_;
      return true;
    }
    if (end_ - at_ < 3) {
      truncated_ = true;
      return false;
    }
    const size_t length = LengthAt(data_ + at_ + 1);
    if (length > end_ - at_ - 3) {
      truncated_ = true;
      return false;
    }
    record = {code, at_, at_ + 3, length};
    at_ = record.End();
    return true;
  }

  // Where the next record starts; after a walk cut short, where the record that does not fit starts.
  size_t Position() const { return at_; }
  // Whether the walk ended at a record that does not fit in the range.
  bool Truncated() const { return truncated_; }
  // Goes on from `at`, for a reader that takes bytes after the last record as that record's own
  // (a GotoFrame2's pad byte). Never backwards, never past the range's end.
  void SkipTo(size_t at) { at_ = std::clamp(at, at_, end_); }

 private:
  // The little-endian u16 at `at`.
  static size_t LengthAt(const uint8_t* at) {
    if constexpr (std::endian::native == std::endian::little) {
      uint16_t length;
      std::memcpy(&length, at, sizeof length);
      return length;
    } else {
      return static_cast<size_t>(at[0] | at[1] << 8);
    }
  }

  const uint8_t* data_;
  size_t at_;
  size_t end_;
  bool truncated_ = false;
};
