#include "swf/DoActionTag.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "swf/ActionBranch.h"
#include "swf/ActionCodes.h"
#include "swf/ActionConstantPool.h"
#include "swf/ActionGeneric.h"
#include "swf/ActionPush.h"
#include "swf/ActionWalk.h"
#include "swf/OperandActions.h"
#include "swf/SimpleActions.h"
#include "swf/SwfBitWriter.h"
#include "swf/SwfReader.h"
#include "swf/SwfRelocation.h"
#include "swf/SwfString.h"

std::unique_ptr<ActionRecord> CreateActionForCode(uint8_t code) {
  switch (code) {
    case kActionSetVariable: return std::make_unique<ActionSetVariable>();
    case kActionGotoFrame: return std::make_unique<ActionGotoFrame>();
    case kActionGetUrl: return std::make_unique<ActionGetUrl>();
    case kActionStoreRegister: return std::make_unique<ActionStoreRegister>();
    case kActionConstantPool: return std::make_unique<ActionConstantPool>();
    case kActionWaitForFrame: return std::make_unique<ActionWaitForFrame>();
    case kActionSetTarget: return std::make_unique<ActionSetTarget>();
    case kActionGoToLabel: return std::make_unique<ActionGoToLabel>();
    case kActionWaitForFrame2: return std::make_unique<ActionWaitForFrame2>();
    case kActionWith: return std::make_unique<ActionWith>();
    case kActionPush: return std::make_unique<ActionPush>();
    case kActionJump: return std::make_unique<ActionJump>();
    case kActionGetUrl2: return std::make_unique<ActionGetUrl2>();
    case kActionIf: return std::make_unique<ActionIf>();
    case kActionGotoFrame2: return std::make_unique<ActionGotoFrame2>();
    default: return std::make_unique<ActionGeneric>(code);
  }
}

std::unique_ptr<ActionRecord> ReadActionBody(SwfReader& reader, uint8_t code, size_t padEnd) {
  std::unique_ptr<ActionRecord> action = CreateActionForCode(code);
  if (code < kActionFirstWithLength || action->Kind() == ActionKind::Generic) {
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
    if (code == kActionEnd && reader.GetRemaining() == 0) break;
    out.push_back(ReadActionBody(reader, code, padEnd));
    if (code == kActionEnd) {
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
  const uint32_t size = action->Size();
  Decode().actions.push_back(std::move(action));
  return size;
}

void DoActionTag::Clear() {
  asRead_ = false;
  bytes_.clear();
  decoded_.reset();
}

std::vector<std::unique_ptr<ActionRecord>> DoActionTag::TakeActions() {
  Decoded& decoded = Decode();
  decoded.tail.clear();
  return std::move(decoded.actions);
}

size_t DoActionTag::ActionCount() const {
  if (asRead_) return count_;
  return decoded_ ? decoded_->actions.size() : 0;
}

size_t DoActionTag::Read(SwfReader& reader) {
  const size_t start = reader.GetPosition();
  if (!asRead_ && (!decoded_ || decoded_->actions.empty()) && !reader.HasOverrun() && ScanAsRead(reader)) {
    return reader.GetPosition() - start;
  }
  Decode();
  ReadDecoding(reader, padDetection ? reader.GetRangeEnd() : 0);
  return reader.GetPosition() - start;
}

void DoActionTag::ReadDecoding(SwfReader& reader, size_t padEnd) const {
  std::vector<std::unique_ptr<ActionRecord>> read;
  decoded_->tail = ReadActionsToBodyEnd(reader, padEnd, read);
  std::vector<std::unique_ptr<ActionRecord>>& actions = decoded_->actions;
  if (actions.empty()) {
    actions = std::move(read);
  } else {
    for (auto& action : read) actions.push_back(std::move(action));
  }
}

DoActionTag::Decoded& DoActionTag::Decode() const {
  if (!decoded_) decoded_ = std::make_unique<Decoded>();
  if (!asRead_) return *decoded_;
  asRead_ = false;
  SwfReader reader(bytes_, version_);
  ReadDecoding(reader, readPadDetection_ ? bytes_.size() : 0);
  bytes_.clear();
  return *decoded_;
}

namespace {

// What the scan looks at in a long action, by its code; the others are only passed over.
constexpr uint8_t kScanAlways = 1;  // frame numbers, and the padded GotoFrame2
constexpr uint8_t kScanNames = 2;   // texts that may name an absolute path

constexpr std::array<uint8_t, 256> kScanKind = [] {
  std::array<uint8_t, 256> kind{};
  kind[kActionGotoFrame] = kind[kActionWaitForFrame] = kind[kActionGotoFrame2] = kScanAlways;
  kind[kActionPush] = kind[kActionConstantPool] = kind[kActionSetTarget] = kScanNames;
  return kind;
}();

// Where a scan of actions stands: the position, the actions counted, where the last long action
// met ends (a GotoFrame2's pad byte included; `start` before any), and whether a frame number
// that moves was met (with its offset from `start` when frameAt is given).
struct ScanCursor {
  size_t start = 0;
  size_t at = 0;
  size_t afterLong = 0;
  size_t count = 0;
  bool frames = false;
  std::vector<uint32_t>* frameAt = nullptr;
};

enum class ScanStop { kRangeEnd, kNameFound, kRefused };

// Walks the actions from the cursor to the end of the reader's range as a decoding reading meets
// them: refused where a long action does not fit or a GotoFrame2 overruns. With kNames, the texts
// that Push, ConstantPool and SetTarget read are looked at for an absolute path, and the scan
// stops after the action that names one; the caller goes on without looking at texts.
template <bool kNames>
ScanStop ScanActions(SwfReader& reader, bool padDetection, ScanCursor& cursor) {
  const uint8_t* data = reader.GetData().data();
  const size_t end = reader.GetRangeEnd();
  constexpr uint8_t kLooked = kNames ? kScanAlways | kScanNames : kScanAlways;
  ActionWalk walk(data, cursor.at, end);
  size_t count = cursor.count;
  size_t afterLong = cursor.afterLong;
  ScanStop stop = ScanStop::kRangeEnd;
  ActionRecordSpan action;
  while (walk.Next(action)) {
    ++count;
    if (action.code < kActionFirstWithLength) [[likely]] {
      continue;
    }
    afterLong = walk.Position();
    const uint8_t code = action.code;
    if ((kScanKind[code] & kLooked) == 0) continue;
    const size_t payload = action.payload;
    const size_t length = action.length;
    bool names = false;
    switch (code) {
      case kActionGotoFrame:     // a frame number that moves, when the payload is just that
      case kActionWaitForFrame:  // the frame number and a skip count
        if (length == (code == kActionGotoFrame ? 2u : 3u)) {
          cursor.frames = true;
          if (cursor.frameAt != nullptr) cursor.frameAt->push_back(static_cast<uint32_t>(payload - cursor.start));
        }
        break;
      case kActionGotoFrame2:
        // Read as the decoding reads it: with a pad byte after it.
        reader.Seek(action.at + 1);
        ReadActionBody(reader, code, padDetection ? end : 0);
        if (reader.HasOverrun()) stop = ScanStop::kRefused;
        walk.SkipTo(reader.GetPosition());
        afterLong = walk.Position();
        break;
      case kActionPush: names = PushValuesNameAbsolutePath(data + payload, data + payload + length); break;
      case kActionConstantPool:
        if (length >= 2) {
          const uint8_t* texts = data + payload + 2;
          names = TextsNameAbsolutePath(texts, data + payload + length, SIZE_MAX);
        }
        break;
      case kActionSetTarget: {
        const uint8_t* text = data + payload;
        names = TextsNameAbsolutePath(text, data + payload + length, 1);
        break;
      }
      default: break;
    }
    if (stop == ScanStop::kRefused) break;
    if (kNames && names) {
      stop = ScanStop::kNameFound;
      break;
    }
  }
  if (walk.Truncated()) stop = ScanStop::kRefused;
  cursor.at = walk.Position();
  cursor.afterLong = afterLong;
  cursor.count = count;
  return stop;
}

// Scans the actions from the reader's position to the end of its range: false where they are
// refused. `paths` says whether an absolute path was named before and comes back set when one
// is named by them; `closed` comes back set when the last byte is an End of its own, which
// closes the list and is not counted.
bool ScanActionList(SwfReader& reader, bool padDetection, ScanCursor& cursor, bool& paths, bool& closed) {
  cursor.start = cursor.at = cursor.afterLong = reader.GetPosition();
  ScanStop stop = paths ? ScanStop::kNameFound : ScanActions<true>(reader, padDetection, cursor);
  if (stop == ScanStop::kNameFound) {
    paths = true;
    stop = ScanActions<false>(reader, padDetection, cursor);
  }
  if (stop == ScanStop::kRefused) return false;
  // An End that is an action of its own at the last byte closes the list. The walk ended at the
  // range's end: the last action is a one-byte action there unless a long one ends there.
  const size_t end = reader.GetRangeEnd();
  closed = cursor.afterLong != end && reader.GetData()[end - 1] == kActionEnd;
  if (closed) --cursor.count;
  return true;
}

}  // namespace

bool DoActionTag::ScanAsRead(SwfReader& reader) {
  reader.ByteAlign();
  const size_t start = reader.GetPosition();
  const size_t end = reader.GetRangeEnd();
  const bool pathsBefore = reader.HasAbsolutePaths();
  bool paths = pathsBefore;
  bool closed = false;
  ScanCursor cursor;
  // Offsets and the count are kept in 32 bits: a longer list is decoded.
  if (end - start > UINT32_MAX || !ScanActionList(reader, padDetection, cursor, paths, closed)) {
    reader.SetAbsolutePaths(pathsBefore);
    reader.SetOverrun(false);
    reader.Seek(start);
    return false;
  }
  reader.SetAbsolutePaths(paths);
  reader.Seek(end);
  bytes_ = reader.ShareBytes(start, end - start);
  decoded_.reset();
  count_ = static_cast<uint32_t>(cursor.count);
  version_ = reader.GetVersion();
  asRead_ = true;
  closed_ = closed;
  hasFrames_ = cursor.frames;
  readPadDetection_ = padDetection;
  return true;
}

std::vector<uint32_t> DoActionTag::FrameOffsets() const {
  std::vector<uint32_t> offsets;
  if (!hasFrames_) return offsets;
  SwfReader reader(bytes_, version_);
  ScanCursor cursor;
  cursor.frameAt = &offsets;
  bool paths = true;  // no texts looked at
  bool closed = false;
  ScanActionList(reader, readPadDetection_, cursor, paths, closed);
  return offsets;
}

SwfBytes DoActionTag::ActionBytes(uint8_t version) {
  const bool textsKeepTheirBytes = (version >= kSwfFirstUtf8Version) == (asRead_ && version_ >= kSwfFirstUtf8Version);
  if (asRead_ && count_ > 0 && closed_ && !dropStop && !dropGotoFrame && textsKeepTheirBytes) return bytes_;
  SwfBitWriter writer(version);
  WriteActions(writer, false);
  return SwfBytes(writer.GetBytes());
}

size_t DoActionTag::WriteActions(SwfBitWriter& writer, bool withHeader) {
  // Texts change their bytes between the one-byte and the UTF-8 versions: such a list is
  // written afresh from its actions, as is one that leaves actions out.
  const bool textsKeepTheirBytes =
      (writer.GetVersion() >= kSwfFirstUtf8Version) == (asRead_ && version_ >= kSwfFirstUtf8Version);
  if (asRead_ && (dropStop || dropGotoFrame || !textsKeepTheirBytes)) Decode();
  if (asRead_) {
    // The bytes read, with the closing End they lack.
    if (count_ == 0) {
      if (!embedded && withHeader) return 0;
      writer.WriteU8(0);
      return 1;
    }
    const size_t before = writer.GetByteCount();
    const size_t size = bytes_.size() + (closed_ ? 0 : 1);
    if (!embedded && withHeader) WriteTagHeader(*this, writer, size, true);
    writer.WriteBytes(bytes_);
    if (!closed_) writer.WriteU8(0);
    return writer.GetByteCount() - before;
  }
  if (!decoded_ || decoded_->actions.empty()) {
    if (embedded || !withHeader) {
      writer.WriteU8(0);
      return 1;
    }
    return 0;
  }
  const std::vector<std::unique_ptr<ActionRecord>>& actions = decoded_->actions;
  const std::vector<uint8_t>& tail = decoded_->tail;
  const size_t before = writer.GetByteCount();
  std::vector<bool> keep(actions.size(), true);
  for (size_t i = 0; i < actions.size(); ++i) {
    const ActionRecord& a = *actions[i];
    if (dropStop && a.ActionCode() == kActionStop) keep[i] = false;
    if (dropGotoFrame && a.Kind() == ActionKind::GotoFrame &&
        static_cast<const ActionGotoFrame&>(a).frame == droppedFrame) {
      keep[i] = false;
      if (i + 1 < actions.size() && actions[i + 1]->ActionCode() == kActionPlay) keep[i + 1] = false;
    }
  }
  SwfBitWriter body(writer.GetVersion());
  WriteActionSequence(actions, keep, body);
  const size_t closing = tail.empty() ? 1 : tail.size();
  if (!embedded && withHeader) WriteTagHeader(*this, writer, body.GetByteCount() + closing, true);
  writer.Append(body);
  WriteClosing(writer, tail);
  return writer.GetByteCount() - before;
}

void DoActionTag::Relocate(int idDelta, int depthDelta, int frameDelta) {
  if (asRead_) {
    // Only frame numbers move in actions.
    if (frameDelta == 0 || !hasFrames_) return;
    std::vector<uint8_t> bytes = bytes_.ToVector();
    for (uint32_t offset : FrameOffsets()) {
      const auto frame = static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
      const auto moved = static_cast<uint16_t>(frame + frameDelta);
      bytes[offset] = static_cast<uint8_t>(moved & 0xFF);
      bytes[offset + 1] = static_cast<uint8_t>(moved >> 8);
    }
    bytes_ = SwfBytes(std::move(bytes));
    return;
  }
  if (!decoded_) return;
  for (auto& action : decoded_->actions) action->Relocate(idDelta, depthDelta, frameDelta);
}

bool DoActionTag::CanRelocate(int idDelta, int depthDelta, int frameDelta) const {
  if (asRead_) {
    if (frameDelta == 0 || !hasFrames_) return true;
    const std::vector<uint32_t> offsets = FrameOffsets();
    return std::all_of(offsets.begin(), offsets.end(), [&](uint32_t offset) {
      return SwfU16Fits(static_cast<uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8), frameDelta);
    });
  }
  if (!decoded_) return true;
  const std::vector<std::unique_ptr<ActionRecord>>& actions = decoded_->actions;
  return std::all_of(actions.begin(), actions.end(), [&](const std::unique_ptr<ActionRecord>& action) {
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
