/*
 * Packs SWF output: bit fields collect in bits_ and move to buffer_ four bytes at a time once more
 * than 32 bits are held, and every byte-level write first completes the pending byte through
 * Flush. Large SwfBytes runs may be recorded by position in runs_ rather than copied. Append
 * carries them over, while GetBytes and AppendBits copy them in through InlineSharedRuns.
 */
#include "swf/SwfBitWriter.h"

#include <bit>
#include <cassert>

#include "swf/SwfRecord.h"
#include "swf/SwfString.h"

// 5 (binary 101) needs 3 bits, or 4 when signed.
int CountBitsNeeded(uint32_t value, bool isSigned) { return std::bit_width(value) + (isSigned ? 1 : 0); }

SwfBitWriter::SwfBitWriter(uint8_t version) : version_(version) {}

void SwfBitWriter::Reset() {
  buffer_.clear();
  runs_.clear();
  sharedBytes_ = 0;
  bits_ = 0;
  bitCount_ = 0;
}

void SwfBitWriter::Reserve(size_t bytes) { buffer_.reserve(bytes); }

// With 40 bits held, rest is 8: the oldest 32 bits leave big-endian as four bytes, and the newest
// 8 stay, masked.
void SwfBitWriter::StoreWord() {
  const int rest = bitCount_ - 32;
  const uint32_t word = static_cast<uint32_t>(bits_ >> rest);
  const uint8_t bytes[4] = {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                            static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
  buffer_.insert(buffer_.end(), bytes, bytes + 4);
  bitCount_ = rest;
  bits_ &= (uint64_t{1} << rest) - 1u;
}

// With 11 bits held, partial is 3. Without all, one byte goes out and 3 bits stay. With all, the
// bits shift left by 5, which zero-pads a second byte.
void SwfBitWriter::Drain(bool all) {
  int whole = bitCount_ / 8;
  const int partial = bitCount_ % 8;
  uint8_t bytes[9];
  int n = 0;
  const uint64_t aligned = partial != 0 && all ? bits_ << (8 - partial) : bits_ >> partial;
  if (partial != 0 && all) ++whole;
  for (int i = whole - 1; i >= 0; --i) bytes[n++] = static_cast<uint8_t>(aligned >> (8 * i));
  buffer_.insert(buffer_.end(), bytes, bytes + n);
  if (all) {
    bits_ = 0;
    bitCount_ = 0;
  } else {
    bits_ &= (uint64_t{1} << partial) - 1u;
    bitCount_ = partial;
  }
}

void SwfBitWriter::Flush() {
  if (bitCount_ == 0) return;
  Drain(true);
}

void SwfBitWriter::WriteU8(uint8_t value) {
  Flush();
  buffer_.push_back(value);
}

// 0x1234 becomes 34 12.
void SwfBitWriter::WriteU16(uint16_t value) {
  Flush();
  const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
  buffer_.insert(buffer_.end(), bytes, bytes + 2);
}

void SwfBitWriter::WriteU32(uint32_t value) {
  Flush();
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  buffer_.insert(buffer_.end(), bytes, bytes + 4);
}

size_t SwfBitWriter::WriteBytes(const std::vector<uint8_t>& bytes) { return WriteBytes(bytes.data(), bytes.size()); }

size_t SwfBitWriter::WriteBytes(const uint8_t* data, size_t size) {
  Flush();
  if (size != 0) buffer_.insert(buffer_.end(), data, data + size);
  return size;
}

// Flush comes first so the run's position follows the completed bit byte; consecutive runs can
// share a position and keep their order.
size_t SwfBitWriter::WriteBytes(const SwfBytes& bytes) {
  if (!shareRuns_ || bytes.size() < kSharedRunSize) return WriteBytes(bytes.data(), bytes.size());
  Flush();
  runs_.push_back({buffer_.size(), bytes});
  sharedBytes_ += bytes.size();
  return bytes.size();
}

void SwfBitWriter::InlineSharedRuns() {
  if (runs_.empty()) return;
  std::vector<uint8_t> all;
  all.reserve(buffer_.size() + sharedBytes_);
  size_t from = 0;
  for (const SharedRun& run : runs_) {
    all.insert(all.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(from),
               buffer_.begin() + static_cast<std::ptrdiff_t>(run.at));
    all.insert(all.end(), run.bytes.begin(), run.bytes.end());
    from = run.at;
  }
  all.insert(all.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(from), buffer_.end());
  buffer_ = std::move(all);
  runs_.clear();
  sharedBytes_ = 0;
}

// Appending to itself goes through a snapshot, since buffer_ grows during the insert.
size_t SwfBitWriter::Append(SwfBitWriter& other) {
  other.Flush();
  Flush();
  if (&other == this) {
    InlineSharedRuns();
    const std::vector<uint8_t> copy = buffer_;
    return WriteBytes(copy);
  }
  // This changes other: its runs become plain bytes, so none carry over.
  if (!shareRuns_) other.InlineSharedRuns();
  // The other writer's runs stay runs here, placed among its buffer's bytes.
  size_t from = 0;
  for (const SharedRun& run : other.runs_) {
    buffer_.insert(buffer_.end(), other.buffer_.begin() + static_cast<std::ptrdiff_t>(from),
                   other.buffer_.begin() + static_cast<std::ptrdiff_t>(run.at));
    // The run's position is rebased to this buffer's end, after the bytes that preceded it in
    // other.
    runs_.push_back({buffer_.size(), run.bytes});
    sharedBytes_ += run.bytes.size();
    from = run.at;
  }
  buffer_.insert(buffer_.end(), other.buffer_.begin() + static_cast<std::ptrdiff_t>(from), other.buffer_.end());
  return other.GetByteCount();
}

// whole and pending are read before other.Flush turns the pending byte into source[whole].
void SwfBitWriter::AppendBits(SwfBitWriter& other) {
  const size_t whole = other.GetByteCount();
  const int pending = other.GetPendingBitCount();
  other.Flush();
  other.InlineSharedRuns();
  std::vector<uint8_t> copy;
  if (&other == this) copy = buffer_;  // appending a writer to itself reads a snapshot
  const std::vector<uint8_t>& source = (&other == this) ? copy : other.buffer_;
  if (bitCount_ % 8 == 0 && whole != 0) {
    // On a byte boundary the whole bytes go as they are; the last bit written stays pending.
    Drain(false);
    // With nothing pending in other, its last byte goes through WriteBits so that it becomes this
    // writer's pending byte.
    const size_t direct = pending != 0 ? whole : whole - 1;
    buffer_.insert(buffer_.end(), source.begin(), source.begin() + static_cast<std::ptrdiff_t>(direct));
    if (pending == 0) WriteBits(source[whole - 1], 8);
  } else {
    // Off a byte boundary, bytes must be shifted, so they go through WriteBits four at a time as
    // one 32-bit field.
    size_t i = 0;
    for (; i + 4 <= whole; i += 4) {
      WriteBits((uint32_t{source[i]} << 24) | (uint32_t{source[i + 1]} << 16) | (uint32_t{source[i + 2]} << 8) |
                    uint32_t{source[i + 3]},
                32);
    }
    for (; i < whole; ++i) WriteBits(source[i], 8);
  }
  // The flushed byte holds the pending bits at its top: pending 3 and byte 10100000 give 101.
  if (pending != 0) WriteBits(static_cast<uint32_t>(source[whole] >> (8 - pending)), pending);
}

void SwfBitWriter::WriteString(std::string_view bytes) {
  WriteBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The flush happens even for empty text.
void SwfBitWriter::WriteWideString(std::wstring_view text) {
  Flush();
  if (text.empty()) return;
  WriteString(EncodeSwfString(text, version_));
}

const std::vector<uint8_t>& SwfBitWriter::GetBytes() {
  Flush();
  InlineSharedRuns();
  return buffer_;
}

size_t SwfBitWriter::WriteObject(SwfRecord* record) {
  if (record == nullptr) return 0;
  return record->Write(*this);
}
