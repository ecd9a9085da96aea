#include "platform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/TemporaryFiles.h"

namespace {

constexpr size_t kBufferSize = 64 * 1024;

namespace atomic_file {

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace atomic_file

// The start of the temporary's name for a destination name: "." + name + ".tmp-", then six
// random characters. A long name is cut (at a character's start) so that the temporary's
// name fits the file system's limit of 255 bytes too.
constexpr size_t kMaxNameBytes = 255;
constexpr size_t kTempAffixBytes = 1 + 5 + 6;  // ".", ".tmp-", XXXXXX

std::string TempPrefix(const std::string& name) {
  size_t cut = std::min(name.size(), kMaxNameBytes - kTempAffixBytes);
  while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  // Appended piece by piece: g++ 12 at -O3 takes `"." + name.substr(...)` for an overlapping copy.
  std::string prefix(1, '.');
  prefix.append(name, 0, cut);
  prefix += ".tmp-";
  return prefix;
}

// Removes temporaries of this destination that a writer left behind when it was killed or
// crashed. A writer holds a lock on its temporary for as long as it writes, and the lock goes
// with its process: a temporary that can be locked has no writer any more.
void SweepStaleTemporaries(const std::string& folder, const std::string& prefix) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlinkat(dirFd, name.c_str(), 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

// The process's umask, read without changing it (umask(2) can only be read by setting it,
// which would race with other threads creating files).
mode_t CurrentUmask() {
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
      if (std::strncmp(line, "Umask:", 6) == 0) {
        std::fclose(status);
        return static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8)) & 0777;
      }
    }
    std::fclose(status);
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// Follows a chain of symbolic links at the destination to the file they name (which need
// not exist yet). Gives up after 40 links, like the kernel.
std::string ResolveTarget(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string link(static_cast<size_t>(PATH_MAX), '\0');
    const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<size_t>(n) >= link.size()) return current;
    link.resize(static_cast<size_t>(n));
    current = link[0] == '/' ? link : atomic_file::FolderOf(current) + "/" + link;
  }
  return current;
}

// Hands the bytes to `put` (one write of the rest, given how many went before) until every one
// is taken, trying again after an interruption: 0, or the error that stopped it.
template <typename Put>
int PutAll(const char* data, size_t size, Put&& put) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = put(data + done, size - done, done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

void RemoveAbandonedTemporaries(const WideString& path) {
  const std::string dest = WideToUtf8(path);
  if (dest.empty() || dest.back() == '/') return;
  const std::string target = ResolveTarget(dest);
  SweepStaleTemporaries(atomic_file::FolderOf(target), TempPrefix(atomic_file::NameOf(target)));
}

AtomicFileWriter::~AtomicFileWriter() { Abort(); }

bool AtomicFileWriter::Fail(int err) {
  if (!failed_) {
    failed_ = true;
    error_ = err != 0 ? err : EIO;
  }
  return false;
}

bool AtomicFileWriter::Open(const WideString& path) {
  Abort();
  error_ = 0;
  failed_ = false;
  path_ = path;
  const std::string dest = WideToUtf8(path);
  if (dest.empty() || dest.back() == '/') return Fail(EISDIR);
  target_ = ResolveTarget(dest);

  struct stat st {};
  mode_t mode = 0666 & ~CurrentUmask();
  if (::stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
    // Only a regular file is ever replaced: renaming over a device, pipe or socket that a
    // link points at would destroy it (and as root, that could be /dev/null).
    if (!S_ISREG(st.st_mode)) return Fail(EINVAL);
    mode = st.st_mode & 07777;
  }

  // Everything that allocates happens before the file is made: once it exists, nothing may
  // throw before the writer knows its name, or an allocation failure would leave it behind.
  const std::string prefix = TempPrefix(atomic_file::NameOf(target_));
  std::string pattern = atomic_file::FolderOf(target_) + "/" + prefix + "XXXXXX";
  folder_ = atomic_file::FolderOf(target_);
  buffer_.clear();
  buffer_.reserve(kBufferSize);
  SweepStaleTemporaries(folder_, prefix);
  {
    const TerminationSignalsHeld held;
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return Fail(errno);
    fd_ = fd;
    temp_ = std::move(pattern);
    listed_ = ListTemporary(temp_);
  }
  // Held until the temporary is renamed or removed (see SweepStaleTemporaries).
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    Abort();
    return Fail(err);
  }
  if (::fchmod(fd_, mode) != 0) {
    const int err = errno;
    Abort();
    return Fail(err);
  }
  return true;
}

bool AtomicFileWriter::WriteAll(const char* data, size_t size) {
  const int err = PutAll(data, size, [&](const char* rest, size_t left, size_t) { return ::write(fd_, rest, left); });
  return err == 0 || Fail(err);
}

bool AtomicFileWriter::FlushBuffer() {
  if (!WriteAll(buffer_.data(), buffer_.size())) return false;
  buffer_.clear();
  return true;
}

bool AtomicFileWriter::Write(const void* data, size_t size) {
  if (fd_ < 0) return Fail(EBADF);
  if (failed_) return false;
  if (size == 0) return true;
  if (data == nullptr) return Fail(EINVAL);
  const char* bytes = static_cast<const char*>(data);
  // A block as large as the buffer goes to the file as it is, after what is buffered.
  if (size >= kBufferSize) return FlushBuffer() && WriteAll(bytes, size);
  while (size > 0) {
    const size_t room = kBufferSize - buffer_.size();
    const size_t take = size < room ? size : room;
    buffer_.insert(buffer_.end(), bytes, bytes + take);
    bytes += take;
    size -= take;
    if (buffer_.size() == kBufferSize && !FlushBuffer()) return false;
  }
  return true;
}

bool AtomicFileWriter::WriteAt(uint64_t offset, const void* data, size_t size) {
  if (fd_ < 0) return Fail(EBADF);
  if (failed_) return false;
  if (!FlushBuffer()) return false;
  const off_t end = ::lseek(fd_, 0, SEEK_CUR);
  if (end < 0) return Fail(errno);
  if (size == 0) return true;
  if (data == nullptr || offset > static_cast<uint64_t>(end) || size > static_cast<uint64_t>(end) - offset) {
    return Fail(EINVAL);
  }
  const int err = PutAll(static_cast<const char*>(data), size, [&](const char* rest, size_t left, size_t done) {
    return ::pwrite(fd_, rest, left, static_cast<off_t>(offset + done));
  });
  return err == 0 || Fail(err);
}

bool AtomicFileWriter::Commit() {
  if (fd_ < 0) {
    Fail(EBADF);
    return false;
  }
  bool ok = !failed_ && FlushBuffer();
  if (ok && ::fsync(fd_) != 0) ok = Fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && ok) ok = Fail(errno);
  if (ok && ::rename(temp_.c_str(), target_.c_str()) != 0) ok = Fail(errno);
  if (!ok) {
    ::unlink(temp_.c_str());
    Unlist();
    temp_.clear();
    buffer_.clear();
    return false;
  }
  Unlist();
  temp_.clear();
  buffer_.clear();
  // Make the rename itself durable. The new content is in place already, so a folder that
  // can't be synced (some file systems refuse) is not a failure of the save.
  const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

void AtomicFileWriter::Abort() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
  Unlist();
  buffer_.clear();
}

void AtomicFileWriter::Unlist() {
  UnlistTemporary(listed_);
  listed_ = -1;
}
