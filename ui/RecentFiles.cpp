/*
 * RecentFileList keeps absolute paths, newest first, with no two equal ignoring case and no more
 * than the capacity. Load and Save carry it through a PreferencesStore under keys built from one
 * base key. RecentFilesMenu owns a list and a submenu whose item i carries command first_ + i.
 * PathForCommand maps a command back by subtracting first_, which holds only after Rebuild has
 * followed the latest list change; AddPath and SetCapacity leave that to the caller's rebuild
 * flag.
 */
#include "ui/RecentFiles.h"

#include <algorithm>
#include <cwctype>

#include "host/ui/Menu.h"
#include "platform/Paths.h"
#include "platform/PreferencesStore.h"

namespace {

// Sizes must match first; case is folded one character at a time with towlower.
bool EqualIgnoringCase(const WideString& a, const WideString& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
           return std::towlower(wint_t(x)) == std::towlower(wint_t(y));
         });
}

}  // namespace

bool RecentFileList::Add(const WideString& path) {
  const WideString absolute = MakeAbsolutePath(path);
  // Stored entries are compared by their absolute form too, so adding "C:\A.txt" drops "c:\a.TXT"
  // and puts the new form first.
  std::erase_if(paths_, [&](const WideString& p) { return EqualIgnoringCase(MakeAbsolutePath(p), absolute); });
  paths_.insert(paths_.begin(), absolute);
  // Trimming follows the insert, so capacity 0 leaves the list empty, even of the new path.
  if (int(paths_.size()) > capacity_) paths_.resize(size_t(capacity_));
  return true;
}

bool RecentFileList::Remove(const WideString& path) {
  const WideString absolute = MakeAbsolutePath(path);
  return std::erase_if(paths_, [&](const WideString& p) { return EqualIgnoringCase(MakeAbsolutePath(p), absolute); }) >
         0;
}

const WideString* RecentFileList::At(int index) const {
  return index >= 0 && index < int(paths_.size()) ? &paths_[size_t(index)] : nullptr;
}

// Clear also puts the capacity back to the default.
void RecentFileList::Clear() {
  paths_.clear();
  capacity_ = kDefaultCapacity;
}

void RecentFileList::Assign(const RecentFileList& other) {
  if (&other == this) return;
  paths_ = other.paths_;
  capacity_ = other.capacity_;
}

bool RecentFileList::Load(const PreferencesStore& store, const WideString& key) {
  int capacity = 0;
  // A missing "_max" keeps the current capacity; a stored one is held to 0..kMaximumCapacity.
  if (store.GetInt(key + L"_max", capacity)) capacity_ = std::clamp(capacity, 0, kMaximumCapacity);
  // Keys "<key>_1", "<key>_2", … are read until the first missing one. Each path goes through Add,
  // which puts it first, so the highest number ends newest. The list is not cleared first, so
  // loaded paths join entries already held.
  for (int i = 1; i <= capacity_; ++i) {
    WideString path;
    if (!store.GetString(key + L"_" + WideString(std::to_wstring(i)), path)) break;
    if (PathExists(path)) Add(path);
  }
  return true;
}

bool RecentFileList::Save(PreferencesStore& store, const WideString& key) const {
  if (!store.SetLong(key + L"_max", capacity_)) return false;
  const size_t n = std::min(paths_.size(), size_t(std::max(capacity_, 0)));
  std::vector<WideString> oldestFirst;
  // Walks from the oldest kept entry back to the newest, so "_1" is the oldest, as Load expects.
  for (size_t i = n; i > 0; --i) oldestFirst.push_back(MakeAbsolutePath(paths_[i - 1]));
  return store.SetStringList(key, oldestFirst);
}

bool RecentFilesMenu::AttachSubmenu(Menu& parent, int itemIndex, int submenuId, uint32_t firstCommand) {
  MenuRef parentRef = parent.GetMenuRef();
  // Fails without changing first_ when the parent has no menu or the submenu can't be made.
  if (!parentRef || !submenu_.Create(submenuId, L"tt")) return false;
  first_ = firstCommand;
  return parentRef->SetSubmenu(itemIndex, *submenu_.GetMenuRef());
}

bool RecentFilesMenu::Rebuild() {
  submenu_.RemoveAllItems();
  for (int i = 0; i < list_.Count(); ++i) {
    submenu_.AppendItem(first_ + uint32_t(i), MakeAbsolutePath(*list_.At(i)), 0, 0, false);
  }
  return true;
}

bool RecentFilesMenu::AddPath(const WideString& path, bool rebuild) {
  const bool added = list_.Add(path);
  // Returns Add's result, which is always true.
  if (rebuild) Rebuild();
  return added;
}

bool RecentFilesMenu::RemovePath(const WideString& path) {
  const bool removed = list_.Remove(path);
  if (removed) Rebuild();
  return removed;
}

void RecentFilesMenu::SetCapacity(int capacity, bool rebuild) {
  list_.SetCapacity(capacity);
  if (rebuild) Rebuild();
}

const WideString* RecentFilesMenu::PathForCommand(uint32_t command) const {
  // The range comes from the submenu's item count, while the path comes from the list at that
  // index.
  if (command < first_ || command >= first_ + uint32_t(submenu_.CountItems())) return nullptr;
  return list_.At(int(command - first_));
}
