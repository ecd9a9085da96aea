// Jump and If: a signed byte offset counted from the end of the action.
#pragma once

#include "swf/ActionCodes.h"
#include "swf/ActionRecord.h"

class ActionBranch : public ActionRecord {
 public:
  size_t Read(SwfReader& reader) override;
  size_t Write(SwfBitWriter& writer) override;
  uint32_t Size() const override { return 5; }
  uint32_t WriteMapped(SwfBitWriter& writer, const ActionOffsetMap& map) override;

  // Stored offset. Held wider than the 16-bit field so that growing it never
  // wraps; a value outside -32768..32767 cannot be written and is clamped.
  int32_t offset;

 protected:
  explicit ActionBranch(int32_t offset) : offset(offset) {}
  ActionBranch(const ActionBranch&) = default;
  ActionBranch& operator=(const ActionBranch&) = default;

 private:
  size_t WriteOffset(SwfBitWriter& writer, int64_t value);
};

class ActionJump : public ActionBranch {
 public:
  explicit ActionJump(int32_t offset = 0) : ActionBranch(offset) {}
  uint8_t ActionCode() const override { return kActionJump; }
  ActionKind Kind() const override { return ActionKind::Jump; }
  std::unique_ptr<ActionRecord> Clone() const override { return std::make_unique<ActionJump>(*this); }
};

class ActionIf : public ActionBranch {
 public:
  explicit ActionIf(int32_t offset = 0) : ActionBranch(offset) {}
  uint8_t ActionCode() const override { return kActionIf; }
  ActionKind Kind() const override { return ActionKind::If; }
  std::unique_ptr<ActionRecord> Clone() const override { return std::make_unique<ActionIf>(*this); }
};
