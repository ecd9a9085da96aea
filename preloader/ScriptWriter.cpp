/*
 * Builds action lists one call per action, appending everything to a single DoActionTag. Push
 * packs values into as few ActionPush records as fit, falling back from pool references to inline
 * texts and splitting texts too long for one Push. Branches name a ScriptLabel, and Resolve counts
 * each offset in bytes from the Size of the actions between branch and label once both are in the
 * list. So every action a branch passes over must be appended before the label is landed (forward)
 * or before the branch (backward). If, Jump and End share the open_ stack of unnamed labels;
 * Function and EndFunction share functionStart_.
 */
#include "preloader/ScriptWriter.h"

#include "swf/PlaceObject2Tag.h"

ScriptWriter::ScriptWriter(DoActionTag& actions, ActionConstantPool* pool) : actions_(actions), pool_(pool) {}

DoActionTag& ScriptWriter::ClipEvent(PlaceObject2Tag& placement, uint32_t events) {
  auto record = std::make_unique<ClipActionRecord>(events);
  // The reference is taken before the move, because record is empty afterwards; the actions object
  // itself does not move with the pointer.
  DoActionTag& actions = *record->actions;
  placement.AddClipAction(std::move(record));
  return actions;
}

ScriptWriter& ScriptWriter::Pool(std::initializer_list<const wchar_t*> texts) {
  auto pool = std::make_unique<ActionConstantPool>();
  pool->SetStrings(std::vector<WideString>(texts.begin(), texts.end()));
  // Later Ref values in Push go to this pool rather than the one given at construction.
  pool_ = pool.get();
  actions_.AddAction(std::move(pool));
  return *this;
}

ScriptWriter& ScriptWriter::Push(std::initializer_list<ScriptValue> values) {
  auto push = std::make_unique<ActionPush>();
  const auto addText = [&](const WideString& text) {
    // AddString returns 0 when the text does not fit the current Push. A Push holding values is
    // then appended and replaced by an empty one before retrying, so the values keep their order.
    // Only a text too long even for an empty Push goes to PushLongText, and the empty replacement
    // collects the values after it.
    if (push->AddString(text) != 0) return;
    if (push->ValueCount() != 0) actions_.AddAction(std::exchange(push, std::make_unique<ActionPush>()));
    if (push->AddString(text) == 0) PushLongText(actions_, text);
  };
  for (const ScriptValue& v : values) {
    switch (v.kind) {
      case ScriptValue::kPoolRef: {
        const int index = pool_ ? pool_->AddString(v.text) : -1;
        // A pool that cannot take the text (negative index), or an index the Push does not accept,
        // sends the text inline instead.
        if (index < 0 || push->AddConstant8(index) == 0) addText(v.text);
        break;
      }
      case ScriptValue::kPoolIndex: push->AddConstant8(static_cast<int>(v.number)); break;
      case ScriptValue::kInline: addText(v.text); break;
      case ScriptValue::kInt: push->AddInteger(static_cast<int32_t>(v.number)); break;
      case ScriptValue::kDouble: push->AddDouble(v.number); break;
      case ScriptValue::kFloat: push->AddFloat(static_cast<float>(v.number)); break;
      case ScriptValue::kBool: push->AddBoolean(v.number != 0); break;
    }
  }
  // An empty Push, e.g. when a long text was the last value, is not appended.
  if (push->ValueCount() != 0) actions_.AddAction(std::move(push));
  return *this;
}

void ScriptWriter::PushLongText(DoActionTag& actions, const WideString& text) {
  auto whole = std::make_unique<ActionPush>();
  if (whole->AddString(text) != 0) {
    actions.AddAction(std::move(whole));
    return;
  }
  // A character takes at most four bytes in any text encoding of a movie (UTF-8 at most).
  constexpr size_t kPieceCharacters = (ActionPush::kMaxPayload - 2) / 4;
  // E.g. a text of two and a half pieces gives Push p0, Push p1, StringAdd, Push p2, StringAdd,
  // each StringAdd joining the newest piece onto the text built so far.
  for (size_t at = 0; at < text.size(); at += kPieceCharacters) {
    actions.AddAction(std::make_unique<ActionPush>(WideString(text.substr(at, kPieceCharacters))));
    if (at > 0) actions.AddAction(std::make_unique<ActionStringAdd>());
  }
}

ScriptWriter& ScriptWriter::Branch(std::unique_ptr<ActionBranch> branch, Label& label) {
  // Taken before appending, so it is the branch's own position in the list.
  const size_t index = actions_.ActionCount();
  actions_.AddAction(std::move(branch));
  if (label.IsBound())
    Resolve(index, label.at_, label);
  else
    label.waiting_.push_back(index);
  return *this;
}

ScriptWriter& ScriptWriter::Land(Label& label) {
  // Bound before the waiting branches are resolved; the label keeps its index, so branches added
  // later (backward ones) resolve at once.
  label.at_ = actions_.ActionCount();
  for (size_t branch : label.waiting_) Resolve(branch, label.at_, label);
  label.waiting_.clear();
  return *this;
}

ScriptWriter& ScriptWriter::If() {
  open_.emplace_back();
  return If(open_.back());
}

ScriptWriter& ScriptWriter::Jump() {
  open_.emplace_back();
  return Jump(open_.back());
}

ScriptWriter& ScriptWriter::End() {
  // End with no open unnamed label does nothing.
  if (open_.empty()) return *this;
  Land(open_.back());
  open_.pop_back();
  return *this;
}

// E.g. a branch at 3 to a label at 6 skips the sizes of actions 4 and 5; a branch at 3 back to a
// label at 1 is minus the sizes of actions 1, 2 and 3.
void ScriptWriter::Resolve(size_t branch, size_t to, Label& label) {
  // Counted from the end of the branch: forward over the actions after it, backward over the
  // actions from the label's up to the branch itself.
  const int64_t offset = to > branch ? BytesBetween(branch + 1, to) : -BytesBetween(to, branch + 1);
  // Once any branch to the label falls outside the signed 16-bit range, fits_ stays false; the
  // offset is stored either way.
  label.fits_ = label.fits_ && offset >= -32768 && offset <= 32767;
  static_cast<ActionBranch*>(actions_.ActionAt(branch))->offset = static_cast<int32_t>(offset);
}

int64_t ScriptWriter::BytesBetween(size_t from, size_t to) const {
  int64_t bytes = 0;
  for (size_t i = from; i < to; ++i) bytes += actions_.ActionAt(i)->Size();
  return bytes;
}

ScriptWriter& ScriptWriter::Function(ActionDefineFunction*& function) {
  auto made = std::make_unique<ActionDefineFunction>();
  function = made.get();
  actions_.AddAction(std::move(made));
  // The body starts after the DefineFunction itself, so that action's own size is not in codeSize.
  functionStart_ = actions_.ActionCount();
  return *this;
}

ScriptWriter& ScriptWriter::EndFunction(ActionDefineFunction* function) {
  // Counts every action appended since Function, so this must follow the body's last action and
  // precede any action outside it.
  function->codeSize = static_cast<uint16_t>(BytesBetween(functionStart_, actions_.ActionCount()));
  return *this;
}
