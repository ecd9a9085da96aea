#include "swf/DoActionTag.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "swf/ActionBranch.h"
#include "swf/ActionConstantPool.h"
#include "swf/ActionGeneric.h"
#include "swf/ActionPush.h"
#include "swf/OperandActions.h"
#include "swf/SimpleActions.h"
#include "swf/SwfBitWriter.h"
#include "swf/SwfReader.h"
#include "swf/SwfRelocation.h"
#include "swf/SwfString.h"

std::unique_ptr<ActionRecord> CreateActionForCode(uint8_t code) {
  switch (code) {
    case 0x1D: return std::make_unique<ActionSetVariable>();
    case 0x81: return std::make_unique<ActionGotoFrame>();
    case 0x83: return std::make_unique<ActionGetUrl>();
    case 0x87: return std::make_unique<ActionStoreRegister>();
    case 0x88: return std::make_unique<ActionConstantPool>();
    case 0x8A: return std::make_unique<ActionWaitForFrame>();
    case 0x8B: return std::make_unique<ActionSetTarget>();
    case 0x8C: return std::make_unique<ActionGoToLabel>();
    case 0x8D: return std::make_unique<ActionWaitForFrame2>();
    case 0x94: return std::make_unique<ActionWith>();
    case 0x96: return std::make_unique<ActionPush>();
    case 0x99: return std::make_unique<ActionJump>();
    case 0x9A: return std::make_unique<ActionGetUrl2>();
    case 0x9D: return std::make_unique<ActionIf>();
    case 0x9F: return std::make_unique<ActionGotoFrame2>();
    default: return std::make_unique<ActionGeneric>(code);
  }
}

std::unique_ptr<ActionRecord> ReadActionBody(SwfReader& reader, uint8_t code, size_t padEnd) {
  std::unique_ptr<ActionRecord> action = CreateActionForCode(code);
  if (code < 0x80 || action->Kind() == ActionKind::Generic) {
    action->Read(reader);
    return action;
  }
  const size_t start = reader.GetPosition();
  if (reader.GetRemaining() >= 2) {
    const SwfBytes& data = reader.GetData();
    const size_t declared = 2 + static_cast<size_t>(data[start] | (data[start + 1] << 8));
    bool fits = false;
    {
      SwfReaderRange range(reader, declared, SwfReaderRange::Overrun::Contain);
      const size_t consumed = action->Read(reader);
      fits = !range.Truncated() && consumed == declared && !range.Overran();
    }
    if (fits) {
      if (padEnd != 0 && action->Kind() == ActionKind::GotoFrame2) {
        auto* gotoFrame2 = static_cast<ActionGotoFrame2*>(action.get());
        gotoFrame2->endOfEnclosingData = padEnd;
        gotoFrame2->ReadPadByte(reader);
      }
      return action;
    }
    reader.Seek(start);
  }
  // The bytes do not fit the action's layout: keep them as they are.
  auto generic = std::make_unique<ActionGeneric>(code);
  generic->Read(reader);
  return generic;
}

namespace {

// Reads actions from the reader's position to the end of its range (the enclosing body).
// The End that closes the body ends the list and is not kept. An End with bytes after it is
// kept as an action (code 0) and reading goes on, since the code after it (a function body,
// a try block, the target of a jump) runs. When the bytes after such an End do not read as
// actions, they are returned as they are (the list's tail) and the actions read from them
// are dropped.
std::vector<uint8_t> ReadActionsToBodyEnd(SwfReader& reader, size_t padEnd,
                                          std::vector<std::unique_ptr<ActionRecord>>& out) {
  const bool overrunBefore = reader.HasOverrun();
  size_t afterEnd = 0;  // position after the last End met inside the body, 0 before
  size_t keep = 0;      // actions up to that End
  while (reader.GetRemaining() > 0) {
    const uint8_t code = reader.ReadU8();
    if (code == 0 && reader.GetRemaining() == 0) break;
    out.push_back(ReadActionBody(reader, code, padEnd));
    if (code == 0) {
      afterEnd = reader.GetPosition();
      keep = out.size();
    }
    if (!overrunBefore && reader.HasOverrun() && afterEnd != 0) {
      out.resize(keep);
      reader.SetOverrun(false);
      const SwfBytes& data = reader.GetData();
      std::vector<uint8_t> tail(data.begin() + static_cast<std::ptrdiff_t>(afterEnd),
                                data.begin() + static_cast<std::ptrdiff_t>(reader.GetRangeEnd()));
      reader.Seek(reader.GetRangeEnd());
      return tail;
    }
  }
  return {};
}

// Distances counted in Size() units from the end of one action, mapped to the
// bytes actually written.
class ListOffsetMap : public ActionOffsetMap {
 public:
  ListOffsetMap(const std::vector<int64_t>& nominal, const std::vector<int64_t>& actual)
      : nominal_(nominal), actual_(actual) {}
  void SetAction(size_t index) { index_ = index; }

  bool Map(int64_t distance, int64_t& mapped) const override {
    const int64_t target = nominal_[index_ + 1] + distance;
    auto it = std::lower_bound(nominal_.begin(), nominal_.end(), target);
    if (it == nominal_.end() || *it != target) return false;
    // Several boundaries share a nominal position only after an action of size 0.
    const size_t k = static_cast<size_t>(it - nominal_.begin());
    mapped = actual_[k] - actual_[index_ + 1];
    return true;
  }

 private:
  const std::vector<int64_t>& nominal_;
  const std::vector<int64_t>& actual_;
  size_t index_ = 0;
};

// Writes the actions for which keep is true into body. When an action's bytes
// differ from its Size() (a text encoded longer, an action left out), branch
// offsets and block sizes are written again for the bytes actually written.
void WriteActionSequence(const std::vector<std::unique_ptr<ActionRecord>>& actions, const std::vector<bool>& keep,
                         SwfBitWriter& body) {
  const size_t n = actions.size();
  std::vector<int64_t> nominal(n + 1, 0);
  std::vector<int64_t> actual(n + 1, 0);
  SwfBitWriter first(body.GetVersion());
  bool exact = true;
  for (size_t i = 0; i < n; ++i) {
    const int64_t size = actions[i]->Size();
    int64_t written = 0;
    if (keep[i]) {
      const size_t before = first.GetByteCount();
      actions[i]->Write(first);
      written = static_cast<int64_t>(first.GetByteCount() - before);
    }
    nominal[i + 1] = nominal[i] + size;
    actual[i + 1] = actual[i] + written;
    exact = exact && written == size;
  }
  if (exact) {
    body.Append(first);
    return;
  }
  ListOffsetMap map(nominal, actual);
  for (size_t i = 0; i < n; ++i) {
    if (!keep[i]) continue;
    map.SetAction(i);
    actions[i]->WriteMapped(body, map);
  }
}

// The End that closes a list, or the tail read after its last End in its stead.
void WriteClosing(SwfBitWriter& writer, const std::vector<uint8_t>& tail) {
  if (tail.empty()) {
    writer.WriteU8(0);
  } else {
    writer.WriteBytes(tail);
  }
}

}  // namespace

// --- DoActionTag -------------------------------------------------------------

uint32_t DoActionTag::AddAction(std::unique_ptr<ActionRecord> action) {
  Decode();
  const uint32_t size = action->Size();
  actions_.push_back(std::move(action));
  return size;
}

void DoActionTag::Clear() {
  asRead_.reset();
  actions_.clear();
  tail_.clear();
}

std::vector<std::unique_ptr<ActionRecord>> DoActionTag::TakeActions() {
  Decode();
  tail_.clear();
  return std::move(actions_);
}

size_t DoActionTag::Read(SwfReader& reader) {
  const size_t start = reader.GetPosition();
  if (!asRead_ && actions_.empty() && !reader.HasOverrun() && ScanAsRead(reader)) {
    return reader.GetPosition() - start;
  }
  Decode();
  ReadDecoding(reader, padDetection ? reader.GetRangeEnd() : 0);
  return reader.GetPosition() - start;
}

void DoActionTag::ReadDecoding(SwfReader& reader, size_t padEnd) const {
  std::vector<std::unique_ptr<ActionRecord>> read;
  tail_ = ReadActionsToBodyEnd(reader, padEnd, read);
  if (actions_.empty()) {
    actions_ = std::move(read);
  } else {
    for (auto& action : read) actions_.push_back(std::move(action));
  }
}

void DoActionTag::Decode() const {
  if (!asRead_) return;
  const std::unique_ptr<AsRead> asRead = std::move(asRead_);
  SwfReader reader(asRead->bytes, asRead->version);
  ReadDecoding(reader, asRead->padDetection ? asRead->bytes.size() : 0);
}

namespace {

// What the scan looks at in a long action, by its code; the others are only passed over.
constexpr uint8_t kScanAlways = 1;  // frame numbers, and the padded GotoFrame2
constexpr uint8_t kScanNames = 2;   // texts that may name an absolute path

constexpr std::array<uint8_t, 256> kScanKind = [] {
  std::array<uint8_t, 256> kind{};
  kind[0x81] = kind[0x8A] = kind[0x9F] = kScanAlways;
  kind[0x96] = kind[0x88] = kind[0x8B] = kScanNames;
  return kind;
}();

}  // namespace

bool DoActionTag::ScanAsRead(SwfReader& reader) {
  reader.ByteAlign();
  const size_t start = reader.GetPosition();
  const size_t end = reader.GetRangeEnd();
  const uint8_t* data = reader.GetData().data();
  auto asRead = std::make_unique<AsRead>();
  asRead->version = reader.GetVersion();
  asRead->padDetection = padDetection;
  const bool pathsBefore = reader.HasAbsolutePaths();
  bool paths = pathsBefore;
  size_t at = start;
  size_t count = 0;  // kept here, not in the heap record, while the loop runs
  auto giveUp = [&] {
    reader.SetAbsolutePaths(pathsBefore);
    reader.SetOverrun(false);
    reader.Seek(start);
    return false;
  };
  // Names are looked for only until one is found; the other kinds are always looked at.
  uint8_t looked = paths ? kScanAlways : kScanAlways | kScanNames;
  // The last byte is looked at after the loop: an End there closes the list. Before it, a
  // one-byte action needs no more than its code.
  while (at + 1 < end) {
    const uint8_t code = data[at];
    if (code < 0x80) [[likely]] {
      ++at;
      ++count;
      continue;
    }
    if (end - at < 3) return giveUp();
    const size_t length = static_cast<size_t>(data[at + 1] | data[at + 2] << 8);
    const size_t payload = at + 3;
    if (length > end - payload) return giveUp();
    if ((kScanKind[code] & looked) != 0) {
      switch (code) {
        case 0x81:  // GotoFrame: a frame number that moves, when the payload is just that
        case 0x8A:  // WaitForFrame: the frame number and a skip count
          if (length == (code == 0x81 ? 2u : 3u)) asRead->frameAt.push_back(static_cast<uint32_t>(payload - start));
          break;
        case 0x9F: {
          // Read as the decoding reads it: a pad byte.
          reader.Seek(at + 1);
          ReadActionBody(reader, code, padDetection ? end : 0);
          if (reader.HasOverrun()) return giveUp();
          at = reader.GetPosition();
          ++count;
          continue;
        }
        case 0x96: paths = PushValuesNameAbsolutePath(data + payload, data + payload + length, asRead->version); break;
        case 0x88:
          if (length >= 2) {
            const uint8_t* texts = data + payload + 2;
            paths = TextsNameAbsolutePath(texts, data + payload + length, asRead->version, SIZE_MAX);
          }
          break;
        case 0x8B: {
          const uint8_t* text = data + payload;
          paths = TextsNameAbsolutePath(text, data + payload + length, asRead->version, 1);
          break;
        }
        default: break;
      }
      if (paths) looked = kScanAlways;
    }
    at = payload + length;
    ++count;
  }
  if (at + 1 == end) {
    const uint8_t code = data[at];
    if (code >= 0x80) return giveUp();
    if (code == 0) {
      asRead->closed = true;
    } else {
      ++count;
    }
    at = end;
  }
  asRead->count = count;
  reader.SetAbsolutePaths(paths);
  reader.Seek(end);
  asRead->bytes = reader.ShareBytes(start, end - start);
  asRead_ = std::move(asRead);
  tail_.clear();
  return true;
}

size_t DoActionTag::WriteActions(SwfBitWriter& writer, bool withHeader) {
  // Texts change their bytes between the one-byte and the UTF-8 versions: such a list is
  // written afresh from its actions, as is one that leaves actions out.
  const bool textsKeepTheirBytes =
      (writer.GetVersion() >= kSwfFirstUtf8Version) == (asRead_ && asRead_->version >= kSwfFirstUtf8Version);
  if (asRead_ && (dropStop || dropGotoFrame || !textsKeepTheirBytes)) Decode();
  if (asRead_) {
    // The bytes read, with the closing End they lack.
    if (asRead_->count == 0) {
      if (!embedded && withHeader) return 0;
      writer.WriteU8(0);
      return 1;
    }
    const size_t before = writer.GetByteCount();
    const size_t size = asRead_->bytes.size() + (asRead_->closed ? 0 : 1);
    if (!embedded && withHeader) WriteTagHeader(*this, writer, size, true);
    writer.WriteBytes(asRead_->bytes);
    if (!asRead_->closed) writer.WriteU8(0);
    return writer.GetByteCount() - before;
  }
  if (actions_.empty()) {
    if (embedded || !withHeader) {
      writer.WriteU8(0);
      return 1;
    }
    return 0;
  }
  const size_t before = writer.GetByteCount();
  std::vector<bool> keep(actions_.size(), true);
  for (size_t i = 0; i < actions_.size(); ++i) {
    const ActionRecord& a = *actions_[i];
    if (dropStop && a.ActionCode() == 0x07) keep[i] = false;
    if (dropGotoFrame && a.Kind() == ActionKind::GotoFrame &&
        static_cast<const ActionGotoFrame&>(a).frame == droppedFrame) {
      keep[i] = false;
      if (i + 1 < actions_.size() && actions_[i + 1]->ActionCode() == 0x06) keep[i + 1] = false;
    }
  }
  SwfBitWriter body(writer.GetVersion());
  WriteActionSequence(actions_, keep, body);
  const size_t closing = tail_.empty() ? 1 : tail_.size();
  if (!embedded && withHeader) WriteTagHeader(*this, writer, body.GetByteCount() + closing, true);
  writer.Append(body);
  WriteClosing(writer, tail_);
  return writer.GetByteCount() - before;
}

void DoActionTag::Relocate(int idDelta, int depthDelta, int frameDelta) {
  if (asRead_) {
    // Only frame numbers move in actions.
    if (frameDelta == 0 || asRead_->frameAt.empty()) return;
    std::vector<uint8_t> bytes = asRead_->bytes.ToVector();
    for (uint32_t offset : asRead_->frameAt) {
      const auto frame = static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
      const auto moved = static_cast<uint16_t>(frame + frameDelta);
      bytes[offset] = static_cast<uint8_t>(moved & 0xFF);
      bytes[offset + 1] = static_cast<uint8_t>(moved >> 8);
    }
    asRead_->bytes = SwfBytes(std::move(bytes));
    return;
  }
  for (auto& action : actions_) action->Relocate(idDelta, depthDelta, frameDelta);
}

bool DoActionTag::CanRelocate(int idDelta, int depthDelta, int frameDelta) const {
  if (asRead_) {
    return std::all_of(asRead_->frameAt.begin(), asRead_->frameAt.end(), [&](uint32_t offset) {
      const SwfBytes& bytes = asRead_->bytes;
      return SwfU16Fits(static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8), frameDelta);
    });
  }
  return std::all_of(actions_.begin(), actions_.end(), [&](const std::unique_ptr<ActionRecord>& action) {
    return action->CanRelocate(idDelta, depthDelta, frameDelta);
  });
}

// --- DoInitActionTag ---------------------------------------------------------

size_t DoInitActionTag::Read(SwfReader& reader) {
  const size_t start = reader.GetPosition();
  spriteId = reader.ReadU16();
  script_.Clear();
  script_.Read(reader);
  return reader.GetPosition() - start;
}

size_t DoInitActionTag::Write(SwfBitWriter& writer) {
  const size_t before = writer.GetByteCount();
  SwfBitWriter body(writer.GetVersion());
  body.WriteU16(spriteId);
  script_.WriteActions(body, false);
  WriteTagHeader(*this, writer, body.GetByteCount(), true);
  writer.Append(body);
  return writer.GetByteCount() - before;
}

void DoInitActionTag::Relocate(int idDelta, int, int) { spriteId = static_cast<uint16_t>(spriteId + idDelta); }

bool DoInitActionTag::CanRelocate(int idDelta, int, int) const { return SwfU16Fits(spriteId, idDelta); }

void DoInitActionTag::CollectReferences(SwfTagReferences& refs) const { refs.ids.push_back(spriteId); }
