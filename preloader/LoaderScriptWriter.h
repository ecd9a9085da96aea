// A small writer of action lists in the form the loader's scripts are read: one call per
// action, Push values given as pool references, inline texts and numbers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

#include "platform/WideString.h"
#include "swf/ActionBranch.h"
#include "swf/ActionConstantPool.h"
#include "swf/ActionPush.h"
#include "swf/DoActionTag.h"
#include "swf/OperandActions.h"
#include "swf/SimpleActions.h"

// One value of a Push.
struct ScriptValue {
  enum Kind { kPoolRef, kPoolIndex, kInline, kInt, kDouble, kBool };
  Kind kind;
  WideString text;
  double number = 0;

  static ScriptValue Ref(const WideString& text) { return {kPoolRef, text, 0}; }
  // A reference by a given pool index.
  static ScriptValue Index(int index) { return {kPoolIndex, WideString(), static_cast<double>(index)}; }
  static ScriptValue Inline(const WideString& text) { return {kInline, text, 0}; }
  static ScriptValue Int(int32_t value) { return {kInt, WideString(), static_cast<double>(value)}; }
  static ScriptValue Dbl(double value) { return {kDouble, WideString(), value}; }
  static ScriptValue Bool(bool value) { return {kBool, WideString(), value ? 1.0 : 0.0}; }
};

class LoaderScriptWriter {
 public:
  // `pool` (may be null when the script references none) receives every referenced text
  // that it does not hold yet.
  LoaderScriptWriter(DoActionTag& actions, ActionConstantPool* pool) : actions_(actions), pool_(pool) {}

  // One Push of the values, in order. A referenced text the pool cannot take (its 16-bit
  // length is full) is pushed inline instead; a text longer than one Push holds is pushed in
  // pieces joined on the stack (PushLongText), the values around it in Pushes of their own.
  LoaderScriptWriter& Push(std::initializer_list<ScriptValue> values) {
    auto push = std::make_unique<ActionPush>();
    const auto addText = [&](const WideString& text) {
      if (push->AddString(text) != 0) return;
      if (!push->values.empty()) actions_.AddAction(std::exchange(push, std::make_unique<ActionPush>()));
      if (push->AddString(text) == 0) PushLongText(actions_, text);
    };
    for (const ScriptValue& v : values) {
      switch (v.kind) {
        case ScriptValue::kPoolRef: {
          const int index = pool_ ? pool_->AddString(v.text) : -1;
          if (index < 0 || push->AddConstant8(index) == 0) addText(v.text);
          break;
        }
        case ScriptValue::kPoolIndex: push->AddConstant8(static_cast<int>(v.number)); break;
        case ScriptValue::kInline: addText(v.text); break;
        case ScriptValue::kInt: push->AddInteger(static_cast<int32_t>(v.number)); break;
        case ScriptValue::kDouble: push->AddDouble(v.number); break;
        case ScriptValue::kBool: push->AddBoolean(v.number != 0); break;
      }
    }
    if (!push->values.empty()) actions_.AddAction(std::move(push));
    return *this;
  }

  // Leaves the text on the stack: one Push when it fits in one, else Pushes of pieces that
  // each fit, every piece after the first joined to the text so far with StringAdd.
  static void PushLongText(DoActionTag& actions, const WideString& text) {
    auto whole = std::make_unique<ActionPush>();
    if (whole->AddString(text) != 0) {
      actions.AddAction(std::move(whole));
      return;
    }
    // A character takes at most four bytes in any text encoding of a movie (UTF-8 at most).
    constexpr size_t kPieceCharacters = (ActionPush::kMaxPayload - 2) / 4;
    for (size_t at = 0; at < text.size(); at += kPieceCharacters) {
      actions.AddAction(std::make_unique<ActionPush>(WideString(text.substr(at, kPieceCharacters))));
      if (at > 0) actions.AddAction(std::make_unique<ActionStringAdd>());
    }
  }

  template <typename Action, typename... Args>
  LoaderScriptWriter& Add(Args&&... args) {
    actions_.AddAction(std::make_unique<Action>(std::forward<Args>(args)...));
    return *this;
  }

  // A forward branch, with the list's branch tracking on: it stays open, and the list adds
  // the size of every action appended after it to its offset, until it lands. If and Jump
  // with a `Branch` keep it for Land; without one the branch lands at End() (innermost first).
  using Branch = const ActionRecord*;
  LoaderScriptWriter& If() { return Add<ActionIf>(0); }
  LoaderScriptWriter& Jump() { return Add<ActionJump>(0); }
  LoaderScriptWriter& If(Branch& branch) { return Keep(Add<ActionIf>(0), branch); }
  LoaderScriptWriter& Jump(Branch& branch) { return Keep(Add<ActionJump>(0), branch); }
  LoaderScriptWriter& End() {
    actions_.EndBranch();
    return *this;
  }
  // The branch lands here: at the next action appended, or at the end of the list.
  LoaderScriptWriter& Land(Branch branch) {
    actions_.EndBranch(branch);
    return *this;
  }

  // Whether a landed branch's offset fits its signed 16-bit field.
  static bool CanJumpOver(Branch branch) {
    const int32_t offset = static_cast<const ActionBranch*>(branch)->offset;
    return offset >= -32768 && offset <= 32767;
  }

  // A DefineFunction whose body is the actions appended until EndFunction, which sets its
  // code size to their bytes.
  LoaderScriptWriter& Function(ActionDefineFunction*& function) {
    auto made = std::make_unique<ActionDefineFunction>();
    function = made.get();
    actions_.AddAction(std::move(made));
    functionStart_ = actions_.ActionCount();
    return *this;
  }
  LoaderScriptWriter& EndFunction(ActionDefineFunction* function) {
    uint32_t bytes = 0;
    for (size_t i = functionStart_; i < actions_.ActionCount(); ++i) bytes += actions_.ActionAt(i)->Size();
    function->codeSize = static_cast<uint16_t>(bytes);
    return *this;
  }

  DoActionTag& Actions() { return actions_; }

 private:
  LoaderScriptWriter& Keep(LoaderScriptWriter& self, Branch& branch) {
    branch = actions_.ActionAt(actions_.ActionCount() - 1);
    return self;
  }

  DoActionTag& actions_;
  ActionConstantPool* pool_;
  size_t functionStart_ = 0;  // index of the first action of the open function's body
};
