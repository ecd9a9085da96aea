/*
 * Snapshot files, the bounded undo history and the edit transaction that joins them. An outermost
 * EditTransaction reads the project's change count, creates a SnapshotUndoAction and writes its
 * before file. Finish reads the count again, writes the after file and hands the action to the
 * sink. Nested transactions only share the sink's open-edit count and step name. UndoHistory keeps
 * a position among its steps; Undo and Redo move it and have one step read its file back into the
 * project.
 */
#include "app/UndoHistory.h"

#include <filesystem>
#include <system_error>

#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "preloader/PreloaderData.h"
#include "preloader/ProjectDocument.h"
#include "preloader/ProjectTypes.h"

namespace {

WideString SnapshotPath(const wchar_t* stem) {
  WideString path;
  // An empty path writes nothing and reads nothing: the step then restores nothing.
  if (!GetTempFilePath(path, stem, true)) path.clear();
  return path;
}

void DeleteSnapshot(const WideString& path) {
  if (!path.empty()) DeleteFileAtPath(path, false);
}

}  // namespace

SnapshotUndoAction::SnapshotUndoAction(PreloaderData* project)
    : project_(project), undoFile_(SnapshotPath(L"_undo")), redoFile_(SnapshotPath(L"_redo")) {}

SnapshotUndoAction::~SnapshotUndoAction() {
  DeleteSnapshot(undoFile_);
  DeleteSnapshot(redoFile_);
}

bool SnapshotUndoAction::SaveUndoSnapshot() {
  // Because of the order of the checks, no write is attempted without a project and a path.
  return project_ != nullptr && !undoFile_.empty() && WriteProjectSnapshot(undoFile_, *project_);
}

bool SnapshotUndoAction::SaveRedoSnapshot() {
  return project_ != nullptr && !redoFile_.empty() && WriteProjectSnapshot(redoFile_, *project_);
}

void SnapshotUndoAction::Undo() {
  if (project_ != nullptr && !undoFile_.empty()) (void)ReadProjectSnapshot(undoFile_, *project_);
}

void SnapshotUndoAction::Redo() {
  if (project_ != nullptr && !redoFile_.empty()) (void)ReadProjectSnapshot(redoFile_, *project_);
}

void UndoHistory::Push(std::unique_ptr<UndoAction> action) {
  if (!action) return;
  // Example: with five steps at position 3 (two undone), a push makes six, the oldest is erased,
  // and the position becomes 5. The two undone steps now sit at indices 2 and 3, before the new
  // one.
  actions_.push_back(std::move(action));
  while (Count() > kLimit) actions_.erase(actions_.begin());
  position_ = Count();
  saved_ = false;
}

void UndoHistory::Undo() {
  if (!CanUndo()) return;
  // The position drops before the step runs, and Redo runs before raising it, so the position
  // stays the number of steps before it.
  --position_;
  actions_[static_cast<size_t>(position_)]->Undo();
}

void UndoHistory::Redo() {
  if (!CanRedo()) return;
  actions_[static_cast<size_t>(position_)]->Redo();
  ++position_;
}

void UndoHistory::Clear() {
  actions_.clear();
  position_ = 0;
  saved_ = false;
}

const UndoAction* UndoHistory::At(int index) const {
  // Out-of-range indices give null, including -1 from UndoName at position 0.
  return index >= 0 && index < Count() ? actions_[static_cast<size_t>(index)].get() : nullptr;
}

WideString UndoHistory::UndoName() const {
  const UndoAction* step = At(position_ - 1);
  return step != nullptr ? step->GetName() : WideString();
}

WideString UndoHistory::RedoName() const {
  const UndoAction* step = At(position_);
  return step != nullptr ? step->GetName() : WideString();
}

EditTransaction::EditTransaction(UndoSink& sink, PreloaderData& project, const wchar_t* name)
    : sink_(sink), project_(project) {
  // With the post-increment, only a transaction opened when none is open sees 0 and becomes outer.
  outer_ = sink_.openEdits_++ == 0;
  if (name != nullptr) name_ = name;
  // The outer transaction overwrites the sink's name, with an empty one when it has none, so no
  // earlier edit's name carries over.
  if (outer_) sink_.editName_ = name_;
  // Each transaction, nested or not, notes the count so Finish can tell whether it changed
  // anything.
  countAtStart_ = PeekModificationCount();
  if (!outer_) return;
  // The count is read with its flag set here, so the same call in Finish reports only changes made
  // since.
  project_.GetModificationCount(true);
  action_ = std::make_unique<SnapshotUndoAction>(&project_);
  // If the write fails, before_ stays false and Finish pushes no step.
  before_ = action_->SaveUndoSnapshot();
}

bool EditTransaction::Finish() {
  // A second call returns before touching openEdits_, so the destructor after an explicit Finish
  // does not decrement again.
  if (finished_) return false;
  finished_ = true;
  --sink_.openEdits_;
  if (!outer_) {
    // A part that changed something names the step when the whole has no name of its own.
    if (sink_.editName_.empty() && PeekModificationCount() != countAtStart_) sink_.editName_ = name_;
    return false;
  }
  const bool changed = project_.GetModificationCount(true) != 0;
  // Without the "before" file the step could not undo anything: the edit stands, no step.
  if (!changed || !before_ || !action_->SaveRedoSnapshot()) {
    // Resetting destroys the action, whose destructor deletes both of its files.
    action_.reset();
    return false;
  }
  // The sink's name may have been filled in by a nested part, since the outer transaction's own
  // name was empty.
  action_->SetName(sink_.editName_);
  sink_.PushUndoAction(std::move(action_));
  return true;
}

int DeleteUndoFiles() {
  const WideString temp = GetTempFolderPath();
  // Without a temp folder or a sub-folder name, nothing is looked up.
  if (temp.empty() || GetAppTempFolderName().empty()) return 0;
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(WideToUtf8(temp + GetAppTempFolderName()));
  std::error_code ec;
  int deleted = 0;
  // An error ends the loop and the count so far is returned; a missing folder gives 0.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // rfind with position 0 is a prefix test.
    if (name.rfind("_undo", 0) != 0 && name.rfind("_redo", 0) != 0) continue;
    // Symbolic links are skipped even when they lead to regular files.
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    // A removal that fails is not counted.
    if (fs::remove(it->path(), ec)) ++deleted;
  }
  return deleted;
}
