/*
 * Implements the bounded cursor: every read goes through position_, bitPosition_ and the range
 * [rangeBegin_, rangeEnd_). A read past the range sets the sticky overrun_ flag instead of
 * touching bytes outside it. Bit reads keep bitPosition_ as the bits taken from the current byte,
 * and every byte-level read calls ByteAlign first. SwfReaderRange narrows the range for a
 * structure of declared size; on closing it restores the enclosing range, moves to the sub-range's
 * end and decides whether its overrun carries out. While a file is parsed, ShareBytes records the
 * runs that tags keep, so DropParsedPages can return the other pages in batches.
 */
#include "swf/SwfReader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "swf/SwfHeader.h"
#include "swf/SwfRecord.h"
#include "swf/SwfString.h"

SwfReader::SwfReader() = default;

SwfReader::SwfReader(std::vector<uint8_t> bytes, uint8_t version) : version_(version) { SetData(std::move(bytes)); }

SwfReader::SwfReader(SwfBytes bytes, uint8_t version) : version_(version) { SetData(std::move(bytes)); }

SwfReader::~SwfReader() = default;

void SwfReader::SetData(std::vector<uint8_t> bytes) { SetData(SwfBytes(std::move(bytes))); }

// Resets the cursor and range with the data; version_, dropped_ and shared_ are left as they are.
void SwfReader::SetData(SwfBytes bytes) {
  data_ = std::move(bytes);
  position_ = 0;
  bitPosition_ = 0;
  rangeBegin_ = 0;
  rangeEnd_ = data_.size();
  overrun_ = false;
}

void SwfReader::SetData(const uint8_t* data, size_t size) { SetData(SwfBytes::Copy(data, size)); }

// Example: with range [10, 20), Seek(25) lands at 20 and Seek(5) at 10, both with overrun set.
void SwfReader::Seek(size_t position) {
  bitPosition_ = 0;
  if (position < rangeBegin_) {
    position_ = rangeBegin_;
    overrun_ = true;
  } else if (position > rangeEnd_) {
    position_ = rangeEnd_;
    overrun_ = true;
  } else {
    position_ = position;
  }
}

void SwfReader::Skip(size_t count) {
  ByteAlign();
  // Compared against the bytes remaining rather than position_ + count, so a huge count cannot
  // wrap.
  if (count > rangeEnd_ - position_) {
    position_ = rangeEnd_;
    overrun_ = true;
  } else {
    position_ += count;
  }
}

// bitPosition_ may be 8 after a bit read took a byte's last bit; this also steps past that byte.
void SwfReader::ByteAlign() {
  if (bitPosition_ != 0) {
    ++position_;
    bitPosition_ = 0;
  }
}

size_t SwfReader::GetRemaining() const {
  // A partly read byte counts as used.
  const size_t aligned = position_ + (bitPosition_ != 0 ? 1 : 0);
  return aligned >= rangeEnd_ ? 0 : rangeEnd_ - aligned;
}

bool SwfReader::CanHold(uint64_t count, uint64_t itemSize) const {
  // An item size of 0 counts as 1, so even a count of empty items stays bounded by the bytes left.
  if (itemSize == 0) itemSize = 1;
  return count <= GetRemaining() / itemSize;
}

// The slow path of ReadBits: counts outside 1..32, fields whose first byte has fewer than eight
// data bytes after it, and fields crossing the range end.
int32_t SwfReader::ReadBitsCarefully(int count, bool isSigned) {
  if (count <= 0) {
    if (count < 0) overrun_ = true;
    return 0;
  }
  if (count > 32) {
    overrun_ = true;
    return 0;
  }
  // The bit offset of the first bit wanted; a position whose byte is used up (bit position
  // 8) continues with the next byte.
  const uint64_t start = uint64_t{position_} * 8 + static_cast<uint64_t>(bitPosition_);
  const uint64_t end = start + static_cast<uint64_t>(count);
  uint32_t value = 0;
  if (end <= uint64_t{rangeEnd_} * 8) {
    // Every bit is in range: one load of the (at most five) bytes that hold them.
    const size_t first = static_cast<size_t>(start / 8);
    const int shift = static_cast<int>(start % 8);
    uint64_t word = 0;
    // The single 8-byte load needs eight bytes from `first`; otherwise only the bytes up to the
    // last one needed are packed into the top of word.
    if (first + 8 <= data_.size()) {
      word = LoadBigEndian64(data_.data() + first);
    } else {
      const size_t last = static_cast<size_t>((end - 1) / 8);
      for (size_t i = first; i <= last; ++i) word |= uint64_t{data_[i]} << (56 - 8 * (i - first));
    }
    // Example: position 0, bitPosition 3, count 7 gives start 3 and end 10. Shifting left by 3 and
    // then right by 57 keeps bits 3..9. The position becomes byte 1 with bitPosition 2.
    value = static_cast<uint32_t>((word << shift) >> (64 - count));
    // The position stays on the byte that gave the last bit, as far into it as was taken.
    position_ = static_cast<size_t>((end - 1) / 8);
    bitPosition_ = static_cast<int>(end - uint64_t{position_} * 8);
  } else {
    int left = count;
    while (left > 0) {
      if (bitPosition_ > 7) ByteAlign();
      if (position_ >= rangeEnd_) {
        // Past the end: the missing bits read as zeros.
        overrun_ = true;
        // The missing bits become zeros; the shift is skipped at 32, where shifting a uint32_t is
        // undefined.
        value = left >= 32 ? 0 : value << left;
        break;
      }
      const int available = 8 - bitPosition_;
      const int take = left < available ? left : available;
      // Takes the next `take` bits of the byte, just below those already taken.
      const uint32_t bits = (static_cast<uint32_t>(data_[position_]) >> (available - take)) & ((1u << take) - 1u);
      value = (value << take) | bits;
      bitPosition_ += take;
      left -= take;
    }
  }
  // Sign extension: the 5-bit field 0b10110 (22) becomes 0xFFFFFFF6, which is -10; a 32-bit count
  // needs none.
  if (isSigned && count < 32 && (value & (1u << (count - 1))) != 0) value |= ~0u << count;
  return static_cast<int32_t>(value);
}

uint8_t SwfReader::PeekByte() const {
  const size_t at = position_ + (bitPosition_ != 0 ? 1 : 0);
  return at < rangeEnd_ ? data_[at] : 0;
}

uint8_t SwfReader::ReadU8() {
  ByteAlign();
  if (rangeEnd_ - position_ < 1) {
    overrun_ = true;
    return 0;
  }
  return data_[position_++];
}

uint16_t SwfReader::ReadU16() {
  ByteAlign();
  if (rangeEnd_ - position_ < 2) {
    overrun_ = true;
    return 0;
  }
  // Low byte first: little-endian.
  const uint16_t value = static_cast<uint16_t>(data_[position_] | (data_[position_ + 1] << 8));
  position_ += 2;
  return value;
}

uint32_t SwfReader::ReadU32() {
  ByteAlign();
  if (rangeEnd_ - position_ < 4) {
    overrun_ = true;
    return 0;
  }
  uint32_t value = 0;
  // Assembled from the highest byte down, which gives little-endian order.
  for (int i = 3; i >= 0; --i) value = (value << 8) | data_[position_ + static_cast<size_t>(i)];
  position_ += 4;
  return value;
}

size_t SwfReader::ReadBytes(size_t count, std::vector<uint8_t>& out) {
  ByteAlign();
  const size_t available = rangeEnd_ - position_;
  if (count > available) {
    overrun_ = true;
    count = available;
  }
  // On overrun only the bytes left in the range are copied, so out holds fewer than asked.
  out.assign(data_.begin() + static_cast<std::ptrdiff_t>(position_),
             data_.begin() + static_cast<std::ptrdiff_t>(position_ + count));
  position_ += count;
  return count;
}

SwfBytes SwfReader::ReadShared(size_t count) {
  ByteAlign();
  const size_t available = rangeEnd_ - position_;
  if (count > available) {
    overrun_ = true;
    count = available;
  }
  // Goes through ShareBytes so the run is recorded for DropParsedPages while a file is parsed.
  SwfBytes run = ShareBytes(position_, count);
  position_ += count;
  return run;
}

SwfBytes SwfReader::ShareBytes(size_t begin, size_t size) {
  SwfBytes run = data_.Slice(begin, size);
  // The recorded runs mark the pages DropParsedPages must keep; its single pass expects them in
  // reading order.
  if (dropParsed_ && !run.empty()) shared_.emplace_back(begin, begin + run.size());
  return run;
}

void SwfReader::DropParsedPages(bool all) {
  if (!dropParsed_) return;
  // The pages go back in large batches: each call of the system flushes address translations
  // on every processor, which costs more than the pages when it comes once a tag.
  constexpr size_t kBatch = size_t{4} << 20;
  const size_t upTo = all ? data_.size() : std::min(position_, data_.size());
  // Until a batch (4 MiB) of bytes past dropped_ has been read, nothing goes back.
  if (!all && upTo - std::min(upTo, dropped_) < kBatch) return;
  size_t from = dropped_;
  // Drops the gaps between shared runs. Example: dropped_ 0, upTo 10 MiB and one run [3 MiB, 4
  // MiB) give [0, 3 MiB) and [4 MiB, 10 MiB) back.
  for (const auto& [begin, end] : shared_) {
    if (begin > from) data_.DropPages(from, std::min(begin, upTo) - from);
    from = std::max(from, end);
  }
  if (upTo > from) data_.DropPages(from, upTo - from);
  // The page that holds the reading position is given back later, with the bytes after it;
  // the shared runs that reach into it stay known until then.
  dropped_ = std::max(dropped_, all ? upTo : data_.PageStartOf(upTo));
  // Runs ending before dropped_ can no longer hold back a page and are forgotten.
  std::erase_if(shared_, [&](const std::pair<size_t, size_t>& range) { return range.second <= dropped_; });
}

std::vector<uint8_t> SwfReader::ReadBytes(size_t count) {
  std::vector<uint8_t> out;
  ReadBytes(count, out);
  return out;
}

namespace {

// True for '_' followed by "root" in any letter case, as in "_Root" or "_root.clip"; a text of
// four characters or fewer is false before any compare.
bool StartsWithRoot(const WideString& text) {
  if (text.size() <= 4 || text[0] != L'_') return false;
  static const wchar_t kRoot[] = L"root";
  for (size_t i = 0; i < 4; ++i) {
    wchar_t c = text[i + 1];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != kRoot[i]) return false;
  }
  return true;
}

}  // namespace

// With byteCount, the text is exactly those bytes, cut at the range end. Otherwise it runs to the
// first 0 in the range, which is consumed but not decoded. Example: "ab\0" returns 3 with text
// "ab".
size_t SwfReader::ReadString(WideString& out, size_t byteCount, bool detectPaths) {
  out.clear();
  ByteAlign();
  const size_t start = position_;
  const uint8_t* base = data_.data() + position_;
  const size_t available = rangeEnd_ - position_;
  size_t textBytes = 0;
  if (byteCount != 0) {
    if (byteCount > available) {
      overrun_ = true;
      byteCount = available;
    }
    textBytes = byteCount;
    position_ += byteCount;
  } else {
    // The search stays within the range, so an unterminated string ends at the range end without
    // setting overrun.
    const uint8_t* nul = available == 0 ? nullptr : static_cast<const uint8_t*>(std::memchr(base, 0, available));
    textBytes = nul != nullptr ? static_cast<size_t>(nul - base) : available;
    position_ += textBytes + (nul != nullptr ? 1 : 0);
  }
  out = DecodeSwfString(std::string_view(reinterpret_cast<const char*>(base), textBytes), version_);
  if (detectPaths && !out.empty() && (out[0] == L'/' || StartsWithRoot(out))) absolutePaths_ = true;
  // A counted string may carry its own terminator; one trailing NUL character is removed after
  // decoding.
  if (!out.empty() && out.back() == L'\0') out.pop_back();
  return position_ - start;
}

// Saves the enclosing range and flag, then clears overrun so Overran reports only inner reads.
// Example: enclosing end 100, position 90 and length 20 give end_ 100 with Truncated() true.
SwfReaderRange::SwfReaderRange(SwfReader& reader, uint64_t length, Overrun overrun)
    : reader_(reader),
      outerBegin_(reader.rangeBegin_),
      outerEnd_(reader.rangeEnd_),
      outerOverrun_(reader.overrun_),
      contain_(overrun == Overrun::Contain) {
  reader_.ByteAlign();
  begin_ = reader_.position_;
  const uint64_t available = outerEnd_ - begin_;
  truncated_ = length > available;
  end_ = begin_ + static_cast<size_t>(truncated_ ? available : length);
  reader_.rangeBegin_ = begin_;
  reader_.rangeEnd_ = end_;
  reader_.overrun_ = false;
}

SwfReaderRange::~SwfReaderRange() { Close(); }

// Runs once: the destructor's call after an explicit Close does nothing. The reader lands on end_
// however far the body was read. An outer overrun set before opening stays, and an inner one joins
// it only with Propagate.
void SwfReaderRange::Close() {
  if (closed_) return;
  closed_ = true;
  innerOverrun_ = reader_.overrun_;
  reader_.rangeBegin_ = outerBegin_;
  reader_.rangeEnd_ = outerEnd_;
  reader_.position_ = end_;
  reader_.bitPosition_ = 0;
  reader_.overrun_ = outerOverrun_ || (innerOverrun_ && !contain_);
}

// Before closing, the reader's live flag, which the constructor cleared, so it holds only reads
// inside the range.
bool SwfReaderRange::Overran() const { return closed_ ? innerOverrun_ : reader_.overrun_; }
