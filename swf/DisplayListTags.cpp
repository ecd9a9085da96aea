#include "swf/DisplayListTags.h"

#include <cstdint>
#include <mutex>
#include <new>

#include "swf/SwfRelocation.h"
#include "swf/SwfTagBody.h"

namespace {

uint16_t gMaxCharacterIdRead = 0;

// Slots of one size in aligned blocks: a slot's block is found from its address. A block
// with a free slot is on the open list; one whose slots are all free goes back to the
// system, unless it is the only open block (so that a tag made and deleted over and over
// does not take and return a block each time).
class SlotBlocks {
 public:
  explicit SlotBlocks(size_t slotSize) : slotSize_(slotSize) {}

  void* Take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (open_ == nullptr) Open(new (::operator new (kBlockBytes, std::align_val_t{kBlockBytes})) Block);
    Block* block = open_;
    void* slot = block->freeSlot;
    if (slot != nullptr) {
      block->freeSlot = *static_cast<void**>(slot);
    } else {
      slot = reinterpret_cast<char*>(block) + block->unused;
      block->unused += slotSize_;
    }
    ++block->used;
    if (!HasRoom(*block)) Close(block);
    return slot;
  }

  void Give(void* slot) {
    const std::lock_guard<std::mutex> lock(mutex_);
    auto* block = reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(slot) & ~uintptr_t{kBlockBytes - 1});
    const bool hadRoom = HasRoom(*block);
    *static_cast<void**>(slot) = block->freeSlot;
    block->freeSlot = slot;
    --block->used;
    if (!hadRoom) Open(block);
    if (block->used == 0 && (block->prev != nullptr || block->next != nullptr)) {
      Close(block);
      block->~Block();
      ::operator delete (block, std::align_val_t{kBlockBytes});
    }
  }

 private:
  static constexpr size_t kBlockBytes = 4096;
  struct Block {
    Block* prev = nullptr;  // on the open list
    Block* next = nullptr;
    void* freeSlot = nullptr;       // the free slots given back, linked through themselves
    size_t unused = sizeof(Block);  // where the slots never handed out begin
    size_t used = 0;
  };

  bool HasRoom(const Block& block) const {
    return block.freeSlot != nullptr || block.unused + slotSize_ <= kBlockBytes;
  }
  void Open(Block* block) {
    block->prev = nullptr;
    block->next = open_;
    if (open_ != nullptr) open_->prev = block;
    open_ = block;
  }
  void Close(Block* block) {
    if (block->prev != nullptr) block->prev->next = block->next;
    if (block->next != nullptr) block->next->prev = block->prev;
    if (open_ == block) open_ = block->next;
    block->prev = block->next = nullptr;
  }

  const size_t slotSize_;
  std::mutex mutex_;
  Block* open_ = nullptr;
};

static_assert(sizeof(ShowFrameTag) >= sizeof(void*) && alignof(ShowFrameTag) <= alignof(void*));

// Never destroyed: a tag may outlive every other static object.
SlotBlocks& ShowFrameSlots() {
  static auto* slots = new SlotBlocks(sizeof(ShowFrameTag));
  return *slots;
}

}  // namespace

void ResetCharacterIdRange() { gMaxCharacterIdRead = 0; }

uint16_t GetMaxCharacterIdRead() { return gMaxCharacterIdRead; }

void NoteCharacterIdRead(uint16_t id) {
  if (id > gMaxCharacterIdRead) gMaxCharacterIdRead = id;
}

void* ShowFrameTag::operator new(size_t size) {
  // A class derived from this one is larger, and gets memory of its own.
  return size == sizeof(ShowFrameTag) ? ShowFrameSlots().Take() : ::operator new(size);
}

void ShowFrameTag::operator delete(void* tag, size_t size) {
  if (tag == nullptr) return;
  if (size == sizeof(ShowFrameTag)) {
    ShowFrameSlots().Give(tag);
  } else {
    ::operator delete(tag);
  }
}

size_t ShowFrameTag::Write(SwfBitWriter& writer) {
  const size_t before = writer.GetByteCount();
  WriteTagHeader(*this, writer, 0, false);
  return writer.GetByteCount() - before;
}

// --- FreeCharacter ---------------------------------------------------------------------

size_t FreeCharacterTag::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  characterId = reader.ReadU16();
  return reader.GetPosition() - before;
}

size_t FreeCharacterTag::Write(SwfBitWriter& writer) {
  const size_t before = writer.GetByteCount();
  WriteTagHeader(*this, writer, 2, false);
  writer.WriteU16(characterId);
  return writer.GetByteCount() - before;
}

void FreeCharacterTag::Relocate(int idDelta, int, int) { characterId = RelocateCharacterId(characterId, idDelta); }

bool FreeCharacterTag::CanRelocate(int idDelta, int, int) const { return SwfU16Fits(characterId, idDelta); }

// --- PlaceObject -----------------------------------------------------------------------

void PlaceObjectTag::SetCharacterId(int id) { characterId = static_cast<uint16_t>(id & 0xFFFF); }

void PlaceObjectTag::ClearTransforms() {
  matrix.reset();
  colorTransform.reset();
}

size_t PlaceObjectTag::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  ClearTransforms();
  characterId = reader.ReadU16();
  NoteCharacterIdRead(characterId);
  depth = reader.ReadU16();
  matrix = std::make_unique<SwfMatrix>();
  matrix->Read(reader);
  reader.ByteAlign();
  if (SwfTagBytesLeft(reader, before) > 0) {
    colorTransform = std::make_unique<SwfCxform>();
    colorTransform->Read(reader);
    reader.ByteAlign();
  }
  return reader.GetPosition() - before;
}

size_t PlaceObjectTag::Write(SwfBitWriter& writer) {
  SwfBitWriter body = MakeBodyWriter(writer);
  body.WriteU16(characterId);
  body.WriteU16(depth);
  if (matrix) {
    matrix->Write(body);
  } else {
    SwfMatrix().Write(body);
  }
  body.Flush();
  if (colorTransform) colorTransform->Write(body);
  return WriteWithBody(writer, body, false);
}

void PlaceObjectTag::Relocate(int idDelta, int depthDelta, int) {
  characterId = RelocateCharacterId(characterId, idDelta);
  depth = RelocateDepth(depth, depthDelta);
}

bool PlaceObjectTag::CanRelocate(int idDelta, int depthDelta, int) const {
  return SwfU16Fits(characterId, idDelta) && SwfU16Fits(depth, depthDelta);
}

// --- RemoveObject, RemoveObject2 -------------------------------------------------------

size_t RemoveObjectTag::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  characterId = reader.ReadU16();
  depth = reader.ReadU16();
  return reader.GetPosition() - before;
}

size_t RemoveObjectTag::Write(SwfBitWriter& writer) {
  const size_t before = writer.GetByteCount();
  WriteTagHeader(*this, writer, 4, false);
  writer.WriteU16(characterId);
  writer.WriteU16(depth);
  return writer.GetByteCount() - before;
}

void RemoveObjectTag::Relocate(int idDelta, int depthDelta, int) {
  characterId = RelocateCharacterId(characterId, idDelta);
  depth = RelocateDepth(depth, depthDelta);
}

bool RemoveObjectTag::CanRelocate(int idDelta, int depthDelta, int) const {
  return SwfU16Fits(characterId, idDelta) && SwfU16Fits(depth, depthDelta);
}

size_t RemoveObject2Tag::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  depth = reader.ReadU16();
  return reader.GetPosition() - before;
}

size_t RemoveObject2Tag::Write(SwfBitWriter& writer) {
  const size_t before = writer.GetByteCount();
  WriteTagHeader(*this, writer, 2, false);
  writer.WriteU16(depth);
  return writer.GetByteCount() - before;
}

bool RemoveObject2Tag::CanRelocate(int, int depthDelta, int) const { return SwfU16Fits(depth, depthDelta); }

void FreeCharacterTag::CollectReferences(SwfTagReferences& refs) const { refs.ids.push_back(characterId); }

void PlaceObjectTag::CollectReferences(SwfTagReferences& refs) const {
  refs.ids.push_back(characterId);
  refs.placedIds.push_back(characterId);
  refs.depths.push_back(depth);
}

void RemoveObjectTag::CollectReferences(SwfTagReferences& refs) const {
  refs.ids.push_back(characterId);
  refs.depths.push_back(depth);
}
