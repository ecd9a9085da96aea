// DoAction (tag 12) and the action list it stands for wherever the movie model
// keeps a script (button conditions, clip actions, compiled scripts, every
// script the generator builds); DoInitAction (tag 59).
//
// A list read from a movie keeps its actions as the bytes read (checked as they are read, but
// not decoded) until something asks for them: looking at, adding or taking actions decodes
// them. Until then it is written by copying those bytes, and merging moves the frame numbers
// of its GotoFrame and WaitForFrame actions in them.
//
// Jump and If keep the offsets they were read or built with: appending never changes them.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "swf/ActionRecord.h"
#include "swf/SwfBytes.h"
#include "swf/SwfRecord.h"

// The object the readers make for an action code (before it reads its body):
// a class of its own for SetVariable and the operand actions that have one,
// an ActionGeneric for every other code.
std::unique_ptr<ActionRecord> CreateActionForCode(uint8_t code);

// Reads the body of one action whose code byte has just been read. An operand
// action is read inside its declared payload; when its layout does not use the
// payload exactly, the action is kept as an ActionGeneric with its bytes.
// padEnd, when not 0, is the end of the enclosing tag body, for the pad byte
// of GotoFrame2.
std::unique_ptr<ActionRecord> ReadActionBody(SwfReader& reader, uint8_t code, size_t padEnd);

class DoActionTag : public SwfTag {
 public:
  DoActionTag() = default;
  DoActionTag(const DoActionTag&) = delete;
  DoActionTag& operator=(const DoActionTag&) = delete;
  ~DoActionTag() override = default;

  // Reads actions to the end of the enclosing body (the tag, button condition or clip
  // action). An End byte with more bytes after it is kept as an action (code 0) and reading
  // goes on; only the End that closes the body ends the list. A list without that End is
  // written with it. Bytes after an End that do not read as actions are kept as the tail.
  size_t Read(SwfReader& reader) override;
  size_t Write(SwfBitWriter& writer) override { return WriteActions(writer, true); }
  int TagCode() const override { return kSwfTagDoAction; }
  void Relocate(int idDelta, int depthDelta, int frameDelta) override;
  // Whether every action keeps its frame number inside its field.
  bool CanRelocate(int idDelta, int depthDelta, int frameDelta) const override;

  // Takes the action and appends it; returns its Size().
  uint32_t AddAction(std::unique_ptr<ActionRecord> action);
  // Deletes every action; the flags stay.
  void Clear();
  // Gives the actions away (the list is left empty, the flags stay).
  std::vector<std::unique_ptr<ActionRecord>> TakeActions();

  // The action records and the End byte, after the long tag header unless the
  // list is embedded or withHeader is false. An empty stand-alone tag writes
  // nothing. Offsets and block sizes are written for the bytes as actually
  // written (see ActionOffsetMap).
  size_t WriteActions(SwfBitWriter& writer, bool withHeader);
  // The bytes WriteActions writes without a header for a movie of `version`: the bytes read
  // themselves, shared, where the list keeps them and writes them as they are (closed by their
  // End, nothing left out, its texts' bytes the same in that version); else written afresh.
  SwfBytes ActionBytes(uint8_t version);

  const std::vector<std::unique_ptr<ActionRecord>>& Actions() const { return Decode().actions; }
  size_t ActionCount() const;
  ActionRecord* ActionAt(size_t index) const { return Decode().actions[index].get(); }
  // Bytes read after the list's last End that do not read as actions (stray bytes that
  // nothing runs): written as they are after the actions, in place of the closing End.
  const std::vector<uint8_t>& Tail() const { return Decode().tail; }
  // Whether the actions are held as the bytes read, not yet decoded.
  bool IsAsRead() const { return asRead_; }

  bool embedded = false;       // written inside another record: never a tag header
  bool dropStop = false;       // Stop actions are left out when written
  bool dropGotoFrame = false;  // a GotoFrame to droppedFrame (and a Play right after it) is left out
  bool padDetection = true;    // a GotoFrame2 may take a following 0 byte as its pad byte
  int32_t droppedFrame = 0;

 private:
  // The actions decoded, and the bytes after the last End that do not read as actions.
  struct Decoded {
    std::vector<std::unique_ptr<ActionRecord>> actions;
    std::vector<uint8_t> tail;
  };
  // Checks the actions from the reader's position to the end of its range as a decoding
  // reading does, without making them; false (the reader where it started) when they hold
  // anything that only a decoding reads as it should.
  bool ScanAsRead(SwfReader& reader);
  // The offsets in the bytes read of the frame numbers that move with frames.
  std::vector<uint32_t> FrameOffsets() const;
  // Decodes the actions held as read (nothing to do when they are decoded already).
  Decoded& Decode() const;
  void ReadDecoding(SwfReader& reader, size_t padEnd) const;

  // A list kept as read is the object alone: the bytes from the first action to the end of
  // the body, the actions counted and what the decoding needs to read them as they were read.
  // The decoded state is made only when the actions are decoded; the few lists with frame
  // numbers find them again in the bytes when frames move.
  mutable SwfBytes bytes_;
  mutable std::unique_ptr<Decoded> decoded_;
  uint32_t count_ = 0;
  uint8_t version_ = 0;  // of the movie the bytes were read from
  mutable bool asRead_ : 1 = false;
  bool closed_ : 1 = false;            // the bytes end with the End that closes the list
  bool hasFrames_ : 1 = false;         // a GotoFrame or WaitForFrame whose frame number moves
  bool readPadDetection_ : 1 = false;  // padDetection when the bytes were read
};

class DoInitActionTag : public SwfTag {
 public:
  DoInitActionTag() : DoInitActionTag(0) {}
  explicit DoInitActionTag(uint16_t spriteId) : spriteId(spriteId) { script_.padDetection = false; }
  DoInitActionTag(const DoInitActionTag&) = delete;
  DoInitActionTag& operator=(const DoInitActionTag&) = delete;

  // The sprite id, then actions to the end of the body as DoActionTag reads them (kept as the
  // bytes read until they are looked at).
  size_t Read(SwfReader& reader) override;
  size_t Write(SwfBitWriter& writer) override;
  int TagCode() const override { return kSwfTagDoInitAction; }
  // Moves the sprite id; the actions stay as they are.
  void CollectReferences(SwfTagReferences& refs) const override;
  void Relocate(int idDelta, int depthDelta, int frameDelta) override;
  bool CanRelocate(int idDelta, int depthDelta, int frameDelta) const override;

  void AddAction(std::unique_ptr<ActionRecord> action) { script_.AddAction(std::move(action)); }
  const std::vector<std::unique_ptr<ActionRecord>>& Actions() const { return script_.Actions(); }
  const std::vector<uint8_t>& Tail() const { return script_.Tail(); }  // as DoActionTag::Tail
  bool IsAsRead() const { return script_.IsAsRead(); }
  // The actions as Write writes them, without the tag's header and sprite id (as
  // DoActionTag::ActionBytes).
  SwfBytes ActionBytes(uint8_t version) { return script_.ActionBytes(version); }

  uint16_t spriteId = 0;

 private:
  DoActionTag script_;
};
