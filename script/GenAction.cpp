/*
 * Computes the byte size of each generator record and writes its bytes, for a given SWF version.
 * Size(version) checks every bounded field and stores the result in size_. Write then emits the
 * bytes from that stored size, and most records write size_ - 3 as the length that follows their
 * code and length bytes. Container records (function definitions, event handlers, record lists)
 * size their children through GenListLength before their own size is known, so one Size call on
 * the outermost record sizes the whole tree. WriteGenActions runs the sizing pass, then the
 * writing pass, and checks that both agree.
 */
#include "script/GenAction.h"

#include <bit>
#include <limits>
#include <utility>

namespace {

// The largest value that an unsigned 16-bit length, count or operand field can hold.
constexpr int64_t kMaxU16 = 0xFFFF;

// A record size as the records keep it; a script whose actions pass 2 GB is refused.
int32_t CheckedSize(int64_t size) {
  // Callers add sizes up in 64 bits, so a total past 2 GB reaches this check intact instead of
  // wrapping first.
  if (size > std::numeric_limits<int32_t>::max()) {
    throw ScriptGenerateError("the script's actions are too large");
  }
  return static_cast<int32_t>(size);
}

// Refuses negative values as well as values above 0xFFFF; what names the field in the error
// message.
void CheckU16(int64_t value, const char* what) {
  if (value < 0 || value > kMaxU16) {
    throw ScriptGenerateError(std::string(what) + " does not fit in 16 bits");
  }
}

// These codes carry a one-byte operand, so their record is 4 bytes: code, a 16-bit length of 1,
// and the operand. Every other operand action is 5 bytes.
bool IsByteOperand(int32_t code) {
  return code == kActionStoreRegister || code == kActionGetUrl2 || code == kActionGotoFrame2;
}

// The placeholders count as branches because they are sized as the Jump they become, with a signed
// offset.
bool IsBranchOperand(int32_t code) {
  return code == kActionJump || code == kActionIf || code == GenCode::BreakPlaceholder ||
         code == GenCode::ContinuePlaceholder;
}

// Each string costs its characters plus the 0 that WriteString adds, so {"a", "bc"} gives 2 + 3 =
// 5.
int64_t StringsSize(const std::vector<std::string>& strings) {
  int64_t size = 0;
  for (const std::string& s : strings) size += static_cast<int64_t>(s.size()) + 1;
  return size;
}

}  // namespace

// --- push values -----------------------------------------------------------------------------

int32_t PushString::Size() const { return CheckedSize(static_cast<int64_t>(text.size()) + 2); }

// Type byte 0, then the terminated text: text.size() + 2 bytes, which is what Size returns.
void PushString::Write(ActionWriter& writer) const {
  writer.WriteU8(0);
  writer.WriteString(text);
}

void PushRegister::Write(ActionWriter& writer) const {
  writer.WriteU8(4);
  writer.WriteU8(number);
}

void PushBoolean::Write(ActionWriter& writer) const {
  writer.WriteU8(5);
  writer.WriteU8(value ? 1 : 0);
}

// 1.0 has the pattern 0x3FF0000000000000, so it is written as 06, 00 00 F0 3F, 00 00 00 00.
void PushDouble::Write(ActionWriter& writer) const {
  uint64_t bits = std::bit_cast<uint64_t>(value);
  writer.WriteU8(6);
  writer.WriteU32(static_cast<uint32_t>(bits >> 32));
  writer.WriteU32(static_cast<uint32_t>(bits));
}

void PushInteger::Write(ActionWriter& writer) const {
  writer.WriteU8(7);
  // A negative value keeps its two's-complement bits, so -1 is written as FF FF FF FF.
  writer.WriteU32(static_cast<uint32_t>(value));
}

void PushConstant::Write(ActionWriter& writer) const {
  // Must choose the same form as Size, which returns 2 below 256 and 3 otherwise; index 300 writes
  // 09, 2C 01.
  if (index < 256) {
    writer.WriteU8(8);
    writer.WriteU8(index);
  } else {
    writer.WriteU8(9);
    writer.WriteU16(index);
  }
}

// --- records ---------------------------------------------------------------------------------

int64_t GenListLength(GenList& list, int32_t version) {
  // Calling Size here also stores every record's size for the later Write.
  int64_t length = 0;
  for (GenActionPtr& record : list) length += record->Size(version);
  return length;
}

void GenSimpleAction::Write(ActionWriter& writer) const {
  // Call is followed by a zero 16-bit length, which matches the size of 3 set at construction.
  writer.WriteU8(static_cast<uint32_t>(code_));
  if (code_ == kActionCall) writer.WriteU16(0);
}

GenOperandAction::GenOperandAction(int32_t code, int64_t operand)
    : GenAction(code, IsByteOperand(code) ? 4 : 5), operand(operand) {}

int32_t GenOperandAction::Size(int32_t) {
  // The operand is only range-checked here, not at construction, because callers may change it
  // after appending the record.
  if (IsByteOperand(code_)) {
    if (operand < 0 || operand > 0xFF) throw ScriptGenerateError("an action operand does not fit in 8 bits");
    size_ = 4;
  } else {
    if (IsBranchOperand(code_)) {
      // A branch offset is signed, so -40 passes and +40000 throws.
      if (operand < std::numeric_limits<int16_t>::min() || operand > std::numeric_limits<int16_t>::max()) {
        throw ScriptGenerateError("a branch spans more than 32767 bytes");
      }
    } else {
      CheckU16(operand, code_ == kActionWith ? "the size of a with block" : "a frame number");
    }
    size_ = 5;
  }
  return size_;
}

void GenOperandAction::Write(ActionWriter& writer) const {
  // A placeholder still present at write time was never turned into a Jump by SetCode, so no bytes
  // are written for it.
  if (code_ == GenCode::BreakPlaceholder || code_ == GenCode::ContinuePlaceholder) {
    throw ScriptGenerateError("break or continue outside a loop");
  }
  writer.WriteU8(static_cast<uint32_t>(code_));
  // The length counts the operand bytes only: 1 for a byte operand, 2 otherwise.
  writer.WriteU16(static_cast<uint32_t>(size_ - 3));
  if (size_ == 4) {
    writer.WriteU8(static_cast<uint32_t>(operand));
  } else {
    // A negative offset is written as its low 16 bits in two's complement, so -5 becomes FB FF.
    writer.WriteU16(static_cast<uint32_t>(operand));
  }
}

GenUrlAction::GenUrlAction(std::string url, std::string target)
    : GenAction(kActionGetUrl, 0), url(std::move(url)), target(std::move(target)) {}

int32_t GenUrlAction::Size(int32_t) {
  // Counts both strings with their terminators. A url "a" and an empty target give a payload of 3
  // and a record of 6.
  int64_t payload = static_cast<int64_t>(url.size()) + static_cast<int64_t>(target.size()) + 2;
  CheckU16(payload, "the length of a GetURL action");
  size_ = CheckedSize(payload + 3);
  return size_;
}

void GenUrlAction::Write(ActionWriter& writer) const {
  writer.WriteU8(kActionGetUrl);
  writer.WriteU16(static_cast<uint32_t>(size_ - 3));
  writer.WriteString(url);
  writer.WriteString(target);
}

int64_t GenPush::PayloadSize() const {
  int64_t size = 0;
  for (const GenPushValuePtr& value : values) size += value->Size();
  return size;
}

int32_t GenPush::Size(int32_t) {
  int64_t payload = PayloadSize();
  // AppendPushValue already starts a new push at this limit, so this check rarely fires.
  CheckU16(payload, "the length of a push");
  size_ = CheckedSize(payload + 3);
  return size_;
}

void GenPush::Write(ActionWriter& writer) const {
  writer.WriteU8(kActionPush);
  writer.WriteU16(static_cast<uint32_t>(size_ - 3));
  for (const GenPushValuePtr& value : values) value->Write(writer);
}

GenConstantPool::GenConstantPool(std::vector<std::string> strings)
    : GenAction(kActionConstantPool, 0), strings(std::move(strings)) {}

int32_t GenConstantPool::Size(int32_t) {
  // The string count and the payload (the 2-byte count plus the terminated strings) are separate
  // 16-bit fields, so each is checked.
  CheckU16(static_cast<int64_t>(strings.size()), "the number of pool strings");
  int64_t payload = 2 + StringsSize(strings);
  CheckU16(payload, "the length of the constant pool");
  size_ = CheckedSize(payload + 3);
  return size_;
}

void GenConstantPool::Write(ActionWriter& writer) const {
  writer.WriteU8(kActionConstantPool);
  writer.WriteU16(static_cast<uint32_t>(size_ - 3));
  writer.WriteU16(static_cast<uint32_t>(strings.size()));
  for (const std::string& s : strings) writer.WriteString(s);
}

GenDefineFunction::GenDefineFunction(std::string name, std::vector<std::string> parameters, GenList body)
    : GenAction(kActionDefineFunction, 0),
      name(std::move(name)),
      parameters(std::move(parameters)),
      body(std::move(body)) {}

int32_t GenDefineFunction::HeaderSize() const {
  // The header is code (1), length (2), the terminated name, parameter count (2), the terminated
  // parameters and body size (2), which adds up to name.size() + 8 plus the parameter strings.
  return CheckedSize(static_cast<int64_t>(name.size()) + 8 + StringsSize(parameters));
}

int32_t GenDefineFunction::Size(int32_t version) {
  int32_t header = HeaderSize();
  // The header length excludes the code and length bytes but includes the 16-bit body size. The
  // body records follow outside that length.
  CheckU16(header - 3, "the length of a function definition");
  CheckU16(static_cast<int64_t>(parameters.size()), "the number of parameters");
  int64_t bodySize = GenListLength(body, version);
  CheckU16(bodySize, "the size of a function body");
  // The body size is kept because Write is const and cannot call Size again.
  bodySize_ = static_cast<int32_t>(bodySize);
  size_ = CheckedSize(header + bodySize);
  return size_;
}

void GenDefineFunction::Write(ActionWriter& writer) const {
  writer.WriteU8(kActionDefineFunction);
  // Recomputed from the fields, so name and parameters must not change between Size and Write.
  writer.WriteU16(static_cast<uint32_t>(HeaderSize() - 3));
  writer.WriteString(name);
  writer.WriteU16(static_cast<uint32_t>(parameters.size()));
  for (const std::string& p : parameters) writer.WriteString(p);
  writer.WriteU16(static_cast<uint32_t>(bodySize_));
  for (const GenActionPtr& record : body) record->Write(writer);
}

GenEventHandler::GenEventHandler(int32_t code, uint32_t flags, GenList actions)
    : GenAction(code, 0), flags(flags), actions(std::move(actions)) {}

int32_t GenEventHandler::Size(int32_t version) {
  int64_t actionsSize = GenListLength(actions, version);
  // Before version 6 the layout is 16-bit flags, a 32-bit record size, the actions and an End
  // byte, which is 7 + actions. From version 6 the flags take 32 bits, giving 9 + actions.
  if (code_ == GenCode::ClipEventHandler) {
    if (version < 6) CheckU16(flags, "the events of a clip handler");
    size_ = CheckedSize((version < 6 ? 7 : 9) + actionsSize);
  } else {
    // A button condition is a 16-bit condition, the actions and an End byte. The enclosing list
    // writes the offset to the next condition.
    CheckU16(flags, "the condition of a button handler");
    size_ = CheckedSize(3 + actionsSize);
  }
  return size_;
}

void GenEventHandler::Write(ActionWriter& writer) const {
  // The writer's version must equal the one Size used, or this layout and size_ disagree.
  int32_t version = writer.Version();
  if (code_ == GenCode::ClipEventHandler) {
    if (version < 6) {
      writer.WriteU16(flags);
      // The record size counts the actions and the End byte. With 10 bytes of actions, size_ is 17
      // and 11 is written.
      writer.WriteU32(static_cast<uint32_t>(size_ - 6));
    } else {
      writer.WriteU32(flags);
      writer.WriteU32(static_cast<uint32_t>(size_ - 8));
    }
  } else {
    writer.WriteU16(flags);
  }
  for (const GenActionPtr& record : actions) record->Write(writer);
  writer.WriteU8(0);
}

GenRecordList::GenRecordList(int32_t code, GenList records) : GenAction(code, 0), records(std::move(records)) {}

int32_t GenRecordList::Size(int32_t version) {
  int64_t size = 0;
  // Each condition is preceded by a 2-byte offset, and that offset, which counts itself, must fit
  // in 16 bits.
  if (code_ == GenCode::ButtonConditionList) {
    for (GenActionPtr& record : records) {
      int64_t recordSize = record->Size(version);
      CheckU16(recordSize + 2, "the size of a button condition");
      size += recordSize + 2;
    }
  } else {
    size = GenListLength(records, version);
    // Adds the reserved word, the flags and the closing 0: 2 + 2 + 2 before version 6, and 2 + 4 +
    // 4 from version 6.
    if (code_ == GenCode::ClipActionList) size += version < 6 ? 6 : 10;
  }
  size_ = CheckedSize(size);
  return size_;
}

void GenRecordList::Write(ActionWriter& writer) const {
  if (code_ == GenCode::ButtonConditionList) {
    for (size_t i = 0; i < records.size(); ++i) {
      bool last = i + 1 == records.size();
      // The offset spans this field and the condition, using the kept size; the last condition
      // writes 0. Conditions of 10 and 12 bytes get offsets 12 then 0.
      writer.WriteU16(last ? 0 : static_cast<uint32_t>(records[i]->KeptSize() + 2));
      records[i]->Write(writer);
    }
  } else if (code_ == GenCode::ClipActionList) {
    bool wide = writer.Version() >= 6;
    uint32_t all = 0;
    for (const GenActionPtr& record : records) {
      // The header's flags are the union of every handler's flags; records of any other kind add
      // nothing.
      if (record->Code() == GenCode::ClipEventHandler) all |= static_cast<const GenEventHandler&>(*record).flags;
    }
    writer.WriteU16(0);
    if (wide) {
      writer.WriteU32(all);
    } else {
      writer.WriteU16(all);
    }
    for (const GenActionPtr& record : records) record->Write(writer);
    if (wide) {
      writer.WriteU32(0);
    } else {
      writer.WriteU16(0);
    }
  } else {
    for (const GenActionPtr& record : records) record->Write(writer);
  }
}

std::vector<uint8_t> WriteGenActions(GenList& records, int32_t version) {
  int64_t total = GenListLength(records, version);
  ActionWriter writer(version);
  writer.Reserve(static_cast<size_t>(total));
  for (const GenActionPtr& record : records) record->Write(writer);
  // A mismatch means a Size and a Write disagree in the code, not in the script, so it throws
  // logic_error.
  if (static_cast<int64_t>(writer.Position()) != total) {
    throw std::logic_error("generated actions wrote a size other than they reported");
  }
  return writer.TakeBytes();
}
