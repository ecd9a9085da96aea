#include "platform/TempFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "host/PrivateFolder.h"
#include "platform/TemporaryFiles.h"

namespace {

WideString& AppTempFolderName() {
  static WideString name;
  return name;
}

std::atomic<unsigned long> g_tempNameCounter{0};

namespace temp_folder {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace temp_folder

std::string StripSlashes(std::string text) {
  while (!text.empty() && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  while (!text.empty() && (text.front() == '/' || text.front() == '\\')) text.erase(0, 1);
  return text;
}

// The program's folder inside the temporary folder, created and checked; "" on failure.
std::string SubFolder(const std::string& temp) {
  const std::string name = StripSlashes(WideToUtf8(AppTempFolderName()));
  if (name.empty()) return temp;
  const std::string folder = temp + "/" + name;
  return host::fs::EnsurePrivateFolder(folder) == 0 ? folder : std::string();
}

// The lock by which a process shows that the temporary names it was given are still in use:
// the file ".owner-<pid>" in the temporary folder, locked (flock) from the first name handed
// out until the process ends. A number alone could name another process by the time it is
// asked (numbers are used again, and a container counts its own); a lock goes with the
// process that held it.
const char kOwnerPrefix[] = ".owner-";

std::string OwnerLockName(long pid) { return kOwnerPrefix + std::to_string(pid); }

struct OwnerLock {
  std::mutex mutex;
  pid_t pid = 0;
  std::string folder;
  int fd = -1;
  int listed = -1;  // removed with the other temporaries when a termination signal ends the process
};

OwnerLock& TheOwnerLock() {
  static OwnerLock* lock = new OwnerLock();  // never destroyed: held to the process's end
  return *lock;
}

// A process that ends by returning, exit() or quick_exit() takes its owner lock away itself.
void RemoveOwnerLock() {
  OwnerLock& owner = TheOwnerLock();
  std::lock_guard<std::mutex> guard(owner.mutex);
  if (owner.pid != ::getpid() || owner.fd < 0) return;
  ::unlink((owner.folder + "/" + OwnerLockName(owner.pid)).c_str());
  UnlistTemporary(owner.listed);
  owner.listed = -1;
}

// Makes sure this process holds its owner lock in the temporary folder `temp`.
void HoldOwnerLock(const std::string& temp) {
  OwnerLock& owner = TheOwnerLock();
  std::lock_guard<std::mutex> guard(owner.mutex);
  const pid_t pid = ::getpid();
  if (owner.pid != pid) {  // once in each process
    std::atexit(RemoveOwnerLock);
    std::at_quick_exit(RemoveOwnerLock);
  }
  if (owner.pid == pid && owner.folder == temp) return;  // held, or tried once and left to the number
  // The lock of an earlier folder of this process goes; a forked child leaves its parent's
  // (which the descriptor it inherited shares) alone.
  if (owner.pid == pid && owner.fd >= 0) ::close(owner.fd);
  // In a forked child the list is the child's own copy: the parent's lock is not the child's to
  // remove.
  UnlistTemporary(owner.listed);
  owner.pid = pid;
  owner.folder = temp;
  owner.fd = -1;
  owner.listed = -1;
  const std::string path = temp + "/" + OwnerLockName(pid);
  // A sweep holds the lock of a file it finds unlocked only while it removes it; one held for
  // longer is another process's of the same number (in another container): no lock then, and
  // the names count as that process's.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // Locked, but perhaps after a sweep removed the file: then it is made again.
      struct stat held {};
      struct stat named {};
      if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
          held.st_ino == named.st_ino) {
        owner.fd = fd;
        owner.listed = ListTemporary(path);
        return;
      }
    }
    ::close(fd);
    ::usleep(10 * 1000);
  }
}

bool AllDigits(const std::string& text, size_t from, size_t to) {
  if (from >= to) return false;
  for (size_t i = from; i < to; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// The number of the process a temporary belongs to: a name GetTempFilePath gave
// ("<stem>-<pid>-<n><ext>"), or an AtomicFileWriter's temporary for such a name ("." + the
// name + ".tmp-" + six characters). 0 for any other name.
long OwnerOf(std::string name) {
  constexpr size_t kAffix = 5 + 6;  // ".tmp-XXXXXX"
  if (name.size() > 1 + kAffix && name[0] == '.' && name.compare(name.size() - kAffix, 5, ".tmp-") == 0)
    name = name.substr(1, name.size() - 1 - kAffix);
  const auto dot = name.find_last_of('.');
  const auto lastDash = name.find_last_of('-');
  if (dot != std::string::npos && lastDash != std::string::npos && dot > lastDash) name.erase(dot);
  const auto counterDash = name.find_last_of('-');
  if (counterDash == std::string::npos || counterDash == 0 || !AllDigits(name, counterDash + 1, name.size())) return 0;
  name.erase(counterDash);
  const auto pidDash = name.find_last_of('-');
  if (pidDash == std::string::npos || !AllDigits(name, pidDash + 1, name.size()) || name.size() - pidDash > 10)
    return 0;
  return std::stol(name.substr(pidDash + 1));
}

// One sweep of the temporary folder: what it has learnt of each process named, and the owner
// locks of ended processes, held until the sweep has removed their files.
class Sweep {
 public:
  explicit Sweep(int top) : top_(top) {}
  ~Sweep() {
    for (const auto& [pid, fd] : ended_) {
      ::unlinkat(top_, OwnerLockName(pid).c_str(), 0);
      ::close(fd);
    }
  }
  Sweep(const Sweep&) = delete;
  Sweep& operator=(const Sweep&) = delete;

  // Whether the process has ended: its owner lock can be taken, or, where it left none, no
  // process has its number.
  bool HasEnded(long pid) {
    if (pid <= 0 || pid == static_cast<long>(::getpid()) || running_.count(pid) != 0) return false;
    if (ended_.count(pid) != 0) return true;
    const int fd = ::openat(top_, OwnerLockName(pid).c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return !(::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ended_.emplace(pid, fd);
      return true;
    }
    ::close(fd);
    running_.insert(pid);
    return false;
  }

 private:
  int top_;
  std::map<long, int> ended_;
  std::set<long> running_;
};

// Removes, in the open folder (the descriptor is taken over) and one level down in its private
// sub-folders, the files of ended processes and, with `byAge`, the files of no process that
// are older than `before`.
int RemoveStaleFilesIn(Sweep& sweep, int folder, bool top, bool byAge, time_t before) {
  DIR* listing = ::fdopendir(folder);
  if (listing == nullptr) {
    ::close(folder);
    return 0;
  }
  int removed = 0;
  const uid_t user = ::geteuid();
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(::dirfd(listing), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != user) continue;
    if (S_ISDIR(st.st_mode)) {
      if (!top || (st.st_mode & 077) != 0) continue;
      const int sub = ::openat(::dirfd(listing), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) removed += RemoveStaleFilesIn(sweep, sub, false, byAge, before);
      continue;
    }
    if (!S_ISREG(st.st_mode)) continue;
    if (top && name.rfind(kOwnerPrefix, 0) == 0) {
      // An owner lock: one of an ended process goes when the sweep ends.
      const std::string number = name.substr(sizeof kOwnerPrefix - 1);
      if (AllDigits(number, 0, number.size()) && number.size() < 10) sweep.HasEnded(std::stol(number));
      continue;
    }
    const long owner = OwnerOf(name);
    const bool stale = owner != 0 ? sweep.HasEnded(owner) : byAge && st.st_mtime < before;
    if (stale && ::unlinkat(::dirfd(listing), name.c_str(), 0) == 0) ++removed;
  }
  ::closedir(listing);
  return removed;
}

int SweepTempFolder(bool byAge, long ageSeconds) {
  const std::string temp = host::fs::PrivateTemporaryFolder();
  if (temp.empty()) return 0;
  const int folder = ::open(temp.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return 0;
  const int top = ::dup(folder);
  if (top < 0) {
    ::close(folder);
    return 0;
  }
  int removed = 0;
  {
    Sweep sweep(top);
    removed = RemoveStaleFilesIn(sweep, folder, true, byAge, std::time(nullptr) - static_cast<time_t>(ageSeconds));
  }
  ::close(top);
  return removed;
}

}  // namespace

WideString GetTempFolderPath() {
  const std::string folder = host::fs::PrivateTemporaryFolder();
  return folder.empty() ? WideString() : Utf8ToWide(folder + "/");
}

bool CreateAppTempFolder(const WideString& name) {
  AppTempFolderName() = name;
  const std::string temp = host::fs::PrivateTemporaryFolder();
  return !temp.empty() && !SubFolder(temp).empty();
}

const WideString& GetAppTempFolderName() { return AppTempFolderName(); }

bool GetTempFilePath(WideString& out, const WideString& name, bool inSubFolder) {
  out.clear();
  const std::string temp = host::fs::PrivateTemporaryFolder();
  if (temp.empty()) return false;
  const std::string folder = inSubFolder ? SubFolder(temp) : temp;
  if (folder.empty()) return false;

  const std::string file = WideToUtf8(name);
  const auto dot = file.find_last_of('.');
  const bool hasExt = dot != std::string::npos && dot > 0;
  const std::string stem = hasExt ? file.substr(0, dot) : file;
  const std::string ext = hasExt ? file.substr(dot) : std::string();
  HoldOwnerLock(temp);
  const std::string pid = std::to_string(static_cast<long>(::getpid()));
  for (;;) {
    const unsigned long n = ++g_tempNameCounter;
    const std::string path = folder + "/" + stem + "-" + pid + "-" + std::to_string(n) + ext;
    if (!temp_folder::Exists(path)) {
      out = Utf8ToWide(path);
      return true;
    }
  }
}

int RemoveStaleTempFiles(long ageSeconds) { return SweepTempFolder(true, ageSeconds); }

int RemoveOrphanedTempFiles() { return SweepTempFolder(false, 0); }
