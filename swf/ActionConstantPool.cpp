/*
 * Keeps the pool's strings in order together with two caches: a first-index map and the summed
 * text bytes for textVersion. Remeasure rebuilds the caches when the strings are replaced, when a
 * string is inserted, or when textVersion no longer matches the version they were measured for.
 * Appending updates both caches in place.
 */
#include "swf/ActionConstantPool.h"

#include "swf/ActionCodes.h"
#include "swf/SwfBitWriter.h"
#include "swf/SwfReader.h"

uint32_t ActionConstantPool::Size() const {
  if (measuredVersion_ != textVersion) Remeasure();
  // The 5 covers the code byte, the u16 length and the u16 count.
  return 5 + textBytes_;
}

void ActionConstantPool::Remeasure() const {
  index_.clear();
  textBytes_ = 0;
  measuredVersion_ = textVersion;
  for (size_t i = 0; i < strings_.size(); ++i) {
    // emplace keeps an existing key, so a duplicate string maps to its first index.
    index_.emplace(strings_[i], static_cast<int>(i));
    textBytes_ += TextSize(strings_[i], textVersion);
  }
}

int ActionConstantPool::AddString(const WideString& text, size_t position) {
  const int found = IndexOf(text);
  if (found >= 0) return found;
  // The payload (count and strings) must stay within the u16 length field.
  const uint32_t bytes = TextSize(text, textVersion);
  // Size() - 3 is the payload: with 65530 text bytes the payload is 65532, and a 4-byte string
  // would make it 65536, so that string is refused.
  if (strings_.size() >= kMaxStrings || Size() - 3 + bytes > 0xFFFF) return -1;
  if (position < strings_.size()) {
    strings_.insert(strings_.begin() + static_cast<std::ptrdiff_t>(position), text);
    Remeasure();  // the later strings move up one index
    return static_cast<int>(position);
  }
  strings_.push_back(text);
  index_.emplace(text, static_cast<int>(strings_.size() - 1));
  textBytes_ += bytes;
  return static_cast<int>(strings_.size() - 1);
}

int ActionConstantPool::IndexOf(const WideString& text) const {
  if (measuredVersion_ != textVersion) Remeasure();
  const auto it = index_.find(text);
  return it == index_.end() ? -1 : it->second;
}

bool ActionConstantPool::GetString(size_t index, WideString& text) const {
  if (index >= strings_.size()) return false;
  text = strings_[index];
  return true;
}

void ActionConstantPool::SetStrings(std::vector<WideString> strings) {
  strings_ = std::move(strings);
  Remeasure();
}

std::vector<WideString> ActionConstantPool::TakeStrings() {
  std::vector<WideString> taken = std::move(strings_);
  // Clearing makes the moved-from vector definitely empty before Remeasure zeroes the caches.
  strings_.clear();
  Remeasure();
  return taken;
}

size_t ActionConstantPool::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  textVersion = reader.GetVersion();
  std::vector<WideString> strings;
  const uint16_t length = reader.ReadU16();
  const size_t end = reader.GetPosition() + length;
  const uint16_t count = reader.ReadU16();
  // Strings are read until the declared length ends; the count is only compared afterwards.
  while (reader.GetPosition() < end && !reader.HasOverrun()) {
    WideString text;
    if (!ReadText(reader, text, true)) {
      reader.SetOverrun(true);
      break;
    }
    strings.push_back(std::move(text));
  }
  // A count that disagrees with the strings of the payload leaves the pool
  // ambiguous: such bytes do not fit, and the list keeps them as they are.
  if (strings.size() != count) reader.SetOverrun(true);
  SetStrings(std::move(strings));
  return reader.GetPosition() - before;
}

size_t ActionConstantPool::Write(SwfBitWriter& writer) {
  SwfBitWriter payload(writer.GetVersion());
  payload.WriteU16(static_cast<uint16_t>(strings_.size()));
  for (const WideString& s : strings_) {
    payload.WriteWideString(s);
    if (!targetPath.empty() && s == L"_root") {
      // Each _root is followed by targetPath with its first character set to '.', before the
      // single terminator, so targetPath /clip gives _root.clip.
      targetPath[0] = L'.';
      payload.WriteWideString(targetPath);
    }
    payload.WriteU8(0);
  }
  return WritePayload(writer, kActionConstantPool, payload);
}
