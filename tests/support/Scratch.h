// Test helpers shared by every test folder: a scratch folder removed after the test, small
// file helpers, and a child process that runs a check on a freshly mounted small file system
// (a tiny tmpfs to fill the disk, or a ramfs that refuses extended attributes).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testutil {

class ScratchFolder {
 public:
  // A new folder in the temporary folder ($TMPDIR or /tmp), its name starting with the prefix.
  explicit ScratchFolder(const std::string& prefix = "plenwick-test");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  // UTF-8 path without a trailing '/'.
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // The path of an entry of the folder.
  std::string Native(const std::string& name) const { return *this / name; }

 private:
  std::string path_;
};

// The process runs in another working folder for the life of the object.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& path) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~WorkingFolder() { std::filesystem::current_path(old_); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path old_;
};

bool WriteFile(const std::string& path, const std::string& bytes);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::string ReadFile(const std::string& path);            // "" when unreadable
std::vector<uint8_t> ReadBytes(const std::string& path);  // empty when unreadable
bool Exists(const std::string& path);                     // lstat
// The lines of a log another party appends to; the log is then removed, so that the next look
// sees only what came after this one.
std::vector<std::string> TakeLines(const std::string& path);
// Removes a tree without following links (for cleanup).
void RemoveTree(const std::string& path);
// Names in a folder, sorted, without "." and "..".
std::vector<std::string> ListNames(const std::string& folder);
// The parent of a process (from /proc), 0 when the process is gone.
pid_t ParentOf(pid_t pid);

// Runs `check` in a child process whose own mount namespace has a new file system of the
// given type ("tmpfs" with a size option, or "ramfs") mounted on a scratch folder; the
// check's return value is the child's exit status (0 = passed). Returns -1 with `why` set
// when the machine won't let the test mount one (no namespaces, no privilege).
int RunOnFreshMount(const std::string& fstype, const std::string& options,
                    const std::function<int(const std::string& mountPoint)>& check, std::string& why);

}  // namespace testutil
