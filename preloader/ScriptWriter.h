// The one writer of every script the generator builds (the loader's scripts, the displays'
// clip scripts): one call per action, Push values given as pool references, inline texts and
// numbers, and branches given as labels, never as counted offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "platform/WideString.h"
#include "swf/ActionBranch.h"
#include "swf/ActionConstantPool.h"
#include "swf/ActionPush.h"
#include "swf/DoActionTag.h"
#include "swf/OperandActions.h"
#include "swf/SimpleActions.h"

class PlaceObject2Tag;

// One value of a Push.
struct ScriptValue {
  enum Kind { kPoolRef, kPoolIndex, kInline, kInt, kDouble, kFloat, kBool };
  Kind kind;
  WideString text;
  double number = 0;

  static ScriptValue Ref(const WideString& text) { return {kPoolRef, text, 0}; }
  // A reference by a given pool index.
  static ScriptValue Index(int index) { return {kPoolIndex, WideString(), static_cast<double>(index)}; }
  static ScriptValue Inline(const WideString& text) { return {kInline, text, 0}; }
  static ScriptValue Int(int32_t value) { return {kInt, WideString(), static_cast<double>(value)}; }
  static ScriptValue Dbl(double value) { return {kDouble, WideString(), value}; }
  static ScriptValue Flt(float value) { return {kFloat, WideString(), value}; }
  static ScriptValue Bool(bool value) { return {kBool, WideString(), value ? 1.0 : 0.0}; }
};

// A place in a script that Jumps and Ifs go to. It is bound once (Land), after the branches
// that reach it or before them (a loop's head); each branch's offset is counted, in the
// actions' bytes, as soon as both its ends are known. A label is held by the code that writes
// the script and may pass from one writer to another over the same list.
class ScriptLabel {
 public:
  ScriptLabel() = default;
  ScriptLabel(ScriptLabel&&) = default;
  ScriptLabel& operator=(ScriptLabel&&) = default;
  ScriptLabel(const ScriptLabel&) = delete;
  ScriptLabel& operator=(const ScriptLabel&) = delete;

  bool IsBound() const { return at_ != kUnbound; }
  // Whether every branch counted to it so far fits the signed 16-bit offset field.
  bool Fits() const { return fits_; }

 private:
  friend class ScriptWriter;
  static constexpr size_t kUnbound = static_cast<size_t>(-1);

  size_t at_ = kUnbound;         // index of the action it stands before
  std::vector<size_t> waiting_;  // indexes of the branches that wait for it to be bound
  bool fits_ = true;
};

// The clip events the displays' scripts answer.
inline constexpr uint32_t kClipLoadEvent = 1;
inline constexpr uint32_t kClipEnterFrameEvent = 2;

class ScriptWriter {
 public:
  using Label = ScriptLabel;

  // `pool` (may be null when the script references none) receives every referenced text
  // that it does not hold yet. The writer counts its branches' offsets itself.
  ScriptWriter(DoActionTag& actions, ActionConstantPool* pool);

  // The actions of a new clip event handler of the placement, after the ones it has.
  static DoActionTag& ClipEvent(PlaceObject2Tag& placement, uint32_t events);

  // Appends a constant pool of the texts, in order, and makes it the writer's pool.
  ScriptWriter& Pool(std::initializer_list<const wchar_t*> texts);

  // One Push of the values, in order. A referenced text the pool cannot take (its 16-bit
  // length is full) is pushed inline instead; a text longer than one Push holds is pushed in
  // pieces joined on the stack (PushLongText), the values around it in Pushes of their own.
  ScriptWriter& Push(std::initializer_list<ScriptValue> values);

  // Leaves the text on the stack: one Push when it fits in one, else Pushes of pieces that
  // each fit, every piece after the first joined to the text so far with StringAdd.
  static void PushLongText(DoActionTag& actions, const WideString& text);

  template <typename Action, typename... Args>
  ScriptWriter& Add(Args&&... args) {
    actions_.AddAction(std::make_unique<Action>(std::forward<Args>(args)...));
    return *this;
  }

  // A branch to the label: its offset is counted when the label is bound, or at once when
  // it is bound already.
  ScriptWriter& If(Label& label) { return Branch(std::make_unique<ActionIf>(), label); }
  ScriptWriter& Jump(Label& label) { return Branch(std::make_unique<ActionJump>(), label); }
  // Binds the label here: at the next action appended, or at the end of the list.
  ScriptWriter& Land(Label& label);

  // A branch to an unnamed label that End binds, the innermost first.
  ScriptWriter& If();
  ScriptWriter& Jump();
  ScriptWriter& End();

  // A DefineFunction whose body is the actions appended until EndFunction, which sets its
  // code size to their bytes.
  ScriptWriter& Function(ActionDefineFunction*& function);
  ScriptWriter& EndFunction(ActionDefineFunction* function);

  DoActionTag& Actions() { return actions_; }

 private:
  ScriptWriter& Branch(std::unique_ptr<ActionBranch> branch, Label& label);
  // Sets the offset of the branch at the index to reach the action at `to`.
  void Resolve(size_t branch, size_t to, Label& label);
  // The bytes of the actions from index `from` up to (not including) `to`.
  int64_t BytesBetween(size_t from, size_t to) const;

  DoActionTag& actions_;
  ActionConstantPool* pool_;
  std::vector<Label> open_;   // the unnamed labels, innermost last
  size_t functionStart_ = 0;  // index of the first action of the open function's body
};
