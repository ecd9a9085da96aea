// Watches folders for files and sub-folders that come, go or are renamed, and says so once a
// burst of changes has settled (copying a folder in changes it many times).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host::ui {

class FolderWatcher {
 public:
  // `onChange` runs on the event loop, `quietMs` milliseconds after the last change seen.
  FolderWatcher(std::function<void()> onChange, int quietMs);
  ~FolderWatcher();
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;

  // Watches exactly these folders (each folder itself, not what lies below its sub-folders);
  // folders that do not exist are left out. The number of folders watched.
  int Watch(const std::vector<std::string>& folders);
  // The folders watched now.
  std::vector<std::string> Watched() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace host::ui
