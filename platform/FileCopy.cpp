/*
 * Copies a file, symbolic link or whole folder tree into a destination folder, carrying along user
 * extended attributes, resource forks, permission bits and access and modification times. A name
 * clash either fails, takes a numbered name, or moves the old item aside under a hidden unique
 * name; that item is restored if the copy fails and removed once it succeeds. Folders are created
 * and filled breadth-first from a queue, and their final modes, attributes and times are applied
 * afterwards, deepest first. Any failure removes whatever was built at the target. One read buffer
 * is allocated per call and passed down to every file copy, and a function-local observer sees the
 * size of each chunk read.
 */
#include "platform/FileCopy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <string>
#include <vector>

#include "host/ResourceFork.h"
#include "platform/FolderListing.h"

namespace {

using host::OSErr;

// A function-local static, created on first use; only SetCopyChunkObserverForTesting sets it, and
// CopyData calls it with the size of each read.
std::function<void(size_t)>& ChunkObserver() {
  static std::function<void(size_t)> observer;
  return observer;
}

namespace file_copy {

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& folder, const std::string& name) {
  // Avoids a doubled slash under the root: Join("/", "a") gives "/a", while Join("/x", "a") gives
  // "/x/a".
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool Exists(const std::string& path) {
  struct stat st {};
  // Uses lstat, so a dangling symbolic link still counts as an existing name.
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace file_copy

// An errno of 0 is turned into EIO, so a failure whose errno was not set still maps from a real
// error code.
OSErr FromErrno(int err) { return host::OSErrFromErrno(err != 0 ? err : EIO); }

// Removes whatever is at the path (a whole tree for a folder), without following links.
void RemoveItem(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    ::chmod(path.c_str(), (st.st_mode & 07777) | S_IRWXU);
    if (DIR* dir = ::opendir(path.c_str())) {
      // The names are collected and the directory closed before recursing, so open directory
      // handles do not pile up with the depth of the tree.
      std::vector<std::string> names;
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      ::closedir(dir);
      for (const std::string& name : names) RemoveItem(file_copy::Join(path, name));
    }
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
    if (S_ISREG(st.st_mode)) host::fs::RemoveResourceFork(path);
  }
}

// Copies the user extended attributes (Finder information among them). A destination file
// system that keeps none is not an error; other failures are.
int CopyAttributes(const std::string& from, const std::string& to) {
  // A size query with a null buffer; no attributes (0) and a listing error (negative) are both
  // treated as nothing to copy.
  const ssize_t size = ::llistxattr(from.c_str(), nullptr, 0);
  if (size <= 0) return 0;
  std::string names(static_cast<size_t>(size), '\0');
  const ssize_t got = ::llistxattr(from.c_str(), names.data(), names.size());
  if (got < 0) return 0;
  names.resize(static_cast<size_t>(got));
  // The list holds NUL-separated names; c_str() + at reads one name up to its NUL, and at then
  // skips past that NUL.
  for (size_t at = 0; at < names.size();) {
    const std::string name = names.c_str() + at;
    at += name.size() + 1;
    if (name.rfind("user.", 0) != 0) continue;
    const ssize_t length = ::lgetxattr(from.c_str(), name.c_str(), nullptr, 0);
    // An attribute that cannot be read from the source is skipped, not treated as a failure of the
    // copy.
    if (length < 0) continue;
    std::string value(static_cast<size_t>(length), '\0');
    const ssize_t read = ::lgetxattr(from.c_str(), name.c_str(), value.data(), value.size());
    if (read < 0) continue;
    value.resize(static_cast<size_t>(read));
    if (::lsetxattr(to.c_str(), name.c_str(), value.data(), value.size(), 0) != 0) {
      // ENOTSUP or EPERM means the destination takes no user attributes, so copying them stops but
      // the file copy still succeeds.
      if (errno == ENOTSUP || errno == EPERM) return 0;
      return errno;
    }
  }
  return 0;
}

int CopyData(int in, int out, off_t size, std::vector<char>& buffer) {
  if (size > 0) {
    // Preallocates the full size; EOPNOTSUPP and EINVAL, which file systems without preallocation
    // return, fall back to plain writes.
    const int rc = ::posix_fallocate(out, 0, size);
    if (rc != 0 && rc != EOPNOTSUPP && rc != EINVAL) return rc;
  }
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    if (ChunkObserver()) ChunkObserver()(static_cast<size_t>(n));
    size_t done = 0;
    // Repeats until the whole chunk is written, because write may accept fewer bytes; a write that
    // accepts zero bytes becomes EIO so the loop cannot spin.
    while (done < static_cast<size_t>(n)) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n) - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return w < 0 ? errno : EIO;
      done += static_cast<size_t>(w);
    }
  }
}

// Copies one file, link or (empty) special item. On failure the new item is removed.
int CopyOneItem(const std::string& from, const struct stat& st, const std::string& to, std::vector<char>& buffer) {
  if (S_ISLNK(st.st_mode)) {
    // A link's st_size is its target's length, with 4096 used when it reports 0; readlink adds no
    // NUL, so the string is trimmed to the count it returns.
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(from.c_str(), target.data(), target.size());
    if (n < 0) return errno;
    target.resize(static_cast<size_t>(n));
    return ::symlink(target.c_str(), to.c_str()) == 0 ? 0 : errno;
  }
  if (!S_ISREG(st.st_mode)) return ENOTSUP;  // devices, pipes and sockets are not copied
  const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return errno;
  // O_EXCL never opens an existing item, and mode 0600 keeps the new file owner-writable until
  // fchmod applies the source mode at the end.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return err;
  }
  int err = CopyData(in, out, st.st_size, buffer);
  ::close(in);
  if (err == 0) err = CopyAttributes(from, to);
  if (err == 0 && host::fs::HasResourceFork(from)) {
    std::string fork;
    bool exists = false;
    err = host::fs::ReadResourceFork(from, fork, exists);
    if (err == 0 && exists) err = host::fs::WriteResourceFork(to, fork);
  }
  // The mode is applied only after the attribute and fork writes, which go by path, so a read-only
  // source mode cannot block them.
  if (err == 0 && ::fchmod(out, st.st_mode & 07777) != 0) err = errno;
  if (err == 0) {
    // The times are set after every write so the later writes cannot move the modification time.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out, times) != 0) err = errno;
  }
  // A close error is reported only when nothing failed earlier, so the first error wins.
  if (::close(out) != 0 && err == 0) err = errno;
  if (err != 0) {
    ::unlink(to.c_str());
    host::fs::RemoveResourceFork(to);
  }
  return err;
}

// True when `folder` is `ancestor` or lies inside it (compared by device and inode while
// walking up through "..", so links and odd spellings of the paths don't fool it).
bool IsSameOrInside(const std::string& folder, const struct stat& ancestor) {
  std::string current = folder;
  struct stat last {};
  // The depth cap of 4096 bounds the walk should ".." never repeat.
  for (int depth = 0; depth < 4096; ++depth) {
    struct stat st {};
    if (::stat(current.c_str(), &st) != 0) return false;
    if (st.st_dev == ancestor.st_dev && st.st_ino == ancestor.st_ino) return true;
    // At the root ".." names the root itself, so seeing the same device and inode as the step
    // before ends the walk.
    if (depth > 0 && st.st_dev == last.st_dev && st.st_ino == last.st_ino) return false;  // the root
    last = st;
    // The path grows as "/a/b", "/a/b/..", "/a/b/../..", so the kernel resolves every link along
    // the way instead of a string cleanup.
    current += "/..";
  }
  return false;
}

std::string UniqueAsideName(const std::string& folder, const std::string& name) {
  for (unsigned n = 0;; ++n) {
    const std::string candidate =
        file_copy::Join(folder, "." + name + ".replaced-" + std::to_string(::getpid()) + "-" + std::to_string(n));
    if (!file_copy::Exists(candidate)) return candidate;
  }
}

// "photo.png" -> "photo N.png": the number goes before the last '.', or at the end when the
// name has no '.' after its first character.
std::string NumberedName(const std::string& name, int n) {
  const auto dot = name.find_last_of('.');
  // A leading dot is not an extension: ".profile" with n 1 gives ".profile 1", while "a.tar.gz"
  // with n 2 gives "a.tar 2.gz".
  if (dot == std::string::npos || dot == 0) return name + " " + std::to_string(n);
  return name.substr(0, dot) + " " + std::to_string(n) + name.substr(dot);
}

struct PendingFolder {
  std::string from;
  std::string to;
  // Depth below the folder being copied, which itself is level 0.
  int level;
};

struct FinishFolder {
  std::string from;
  std::string path;
  // The source's stat, kept so its mode and times can be applied once the copy is filled.
  struct stat source;
};

// Returns an errno value, or -1 when the filter stopped the copy, in which case filterError holds
// the filter's result.
int CopyFolder(const std::string& from, const struct stat& top, const std::string& to, int levelLimit,
               const CopyFilter& filter, std::vector<char>& buffer, OSErr& filterError) {
  // Folders are made owner-writable while they fill and get their real mode at the end.
  if (::mkdir(to.c_str(), (top.st_mode & 07777) | S_IRWXU) != 0) return errno;
  // The top folder goes into finish first, so the reverse walk finishes it last.
  std::vector<FinishFolder> finish{{from, to, top}};
  std::deque<PendingFolder> queue{{from, to, 0}};
  while (!queue.empty()) {
    // The front is copied out before pop_front destroys it.
    const PendingFolder folder = queue.front();
    queue.pop_front();
    std::vector<std::string> names;
    if (const int error = ReadFolderNames(folder.from, names); error != 0) return error;
    for (const std::string& name : names) {
      // A side file is skipped only when its name minus the first two characters is also present;
      // binary_search requires names to be in sorted order.
      if (host::fs::IsSideFileName(name) && std::binary_search(names.begin(), names.end(), name.substr(2))) {
        continue;  // a resource fork, copied with its file
      }
      const std::string source = file_copy::Join(folder.from, name);
      const std::string copy = file_copy::Join(folder.to, name);
      struct stat st {};
      if (::lstat(source.c_str(), &st) != 0) return errno;
      if (S_ISDIR(st.st_mode)) {
        if (::mkdir(copy.c_str(), (st.st_mode & 07777) | S_IRWXU) != 0) return errno;
        finish.push_back({source, copy, st});
        // A levelLimit of 0 means no limit; with a levelLimit of 1 the subfolders of the top
        // folder are created but not filled, since 0 + 1 < 1 is false.
        if (levelLimit == 0 || folder.level + 1 < levelLimit) queue.push_back({source, copy, folder.level + 1});
      } else if (const int err = CopyOneItem(source, st, copy, buffer); err != 0) {
        return err;
      }
      if (filter) {
        // The filter runs after each item, folders included, is copied, getting the copy's path
        // and its level; a nonzero result stops the whole copy.
        filterError = filter(st, FileRef{copy}, folder.level + 1);
        if (filterError != 0) return -1;
      }
    }
  }
  // Deepest folders first, so a read-only folder is closed only after its content is in.
  for (auto it = finish.rbegin(); it != finish.rend(); ++it) {
    if (const int err = CopyAttributes(it->from, it->path); err != 0) return err;
    ::chmod(it->path.c_str(), it->source.st_mode & 07777);
    const timespec times[2] = {it->source.st_atim, it->source.st_mtim};
    ::utimensat(AT_FDCWD, it->path.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
  return 0;
}

}  // namespace

// The source is read with lstat, so a symbolic link is copied as a link, while the destination is
// read with stat, so a link to a folder is accepted as the destination.
host::OSErr CopyObject(const FileRef& source, const FileRef& destinationFolder, int levelLimit,
                       DuplicateAction duplicate, const WideString* newName, const CopyFilter& filter,
                       FileRef* newItem) {
  if (source.IsNull() || destinationFolder.IsNull()) return host::kParamErr;
  struct stat st {};
  if (::lstat(source.path.c_str(), &st) != 0) return FromErrno(errno);
  struct stat dest {};
  if (::stat(destinationFolder.path.c_str(), &dest) != 0 || !S_ISDIR(dest.st_mode)) return host::kNotAFolderErr;
  std::string name = newName != nullptr && !newName->empty() ? WideToUtf8(*newName) : file_copy::NameOf(source.path);
  // A name that is empty, "." or "..", or that contains a slash, could land outside the
  // destination folder, so it is refused.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return host::kParamErr;

  // Copying a folder into itself or into one of its own subfolders is refused up front, before
  // anything is created.
  if (S_ISDIR(st.st_mode) && IsSameOrInside(destinationFolder.path, st)) return host::kCopyIntoItselfErr;

  std::string target = file_copy::Join(destinationFolder.path, name);
  std::string aside;
  if (file_copy::Exists(target)) {
    switch (duplicate) {
      case kDuplicateFail: return host::kDuplicateErr;
      case kDuplicateReplace:
        // The existing item is only moved aside here; it is deleted only after the copy succeeds,
        // and moved back over the target if the copy fails.
        aside = UniqueAsideName(destinationFolder.path, name);
        if (::rename(target.c_str(), aside.c_str()) != 0) return FromErrno(errno);
        break;
      case kDuplicateUniqueName: {
        bool found = false;
        // Tries "name 1" through "name 9"; when all nine are taken the copy fails with
        // kDuplicateErr.
        for (int n = 1; n <= 9 && !found; ++n) {
          const std::string candidate = file_copy::Join(destinationFolder.path, NumberedName(name, n));
          if (!file_copy::Exists(candidate)) {
            target = candidate;
            found = true;
          }
        }
        if (!found) return host::kDuplicateErr;
        break;
      }
    }
  }

  std::vector<char> buffer(kCopyBufferSize);
  OSErr filterError = 0;
  const int err = S_ISDIR(st.st_mode) ? CopyFolder(source.path, st, target, levelLimit, filter, buffer, filterError)
                                      : CopyOneItem(source.path, st, target, buffer);
  if (err != 0) {
    // Removes what was built at the target, then moves the old item back when it had been set
    // aside.
    RemoveItem(target);  // no half copy stays behind
    if (!aside.empty()) ::rename(aside.c_str(), target.c_str());
    // -1 carries the filter's own error through unchanged; any other failure is an errno value
    // that is converted.
    return err == -1 ? filterError : FromErrno(err);
  }
  if (!aside.empty()) RemoveItem(aside);
  if (newItem != nullptr) *newItem = FileRef{target};
  return 0;
}

bool CopyFileOrFolder(const WideString& source, const WideString& destinationFolder, const WideString* newName,
                      DuplicateAction duplicate, WideString* newPath) {
  const FileRef from = PathToFSSpec(source);
  const FileRef to = PathToFSSpec(destinationFolder);
  FileRef made;
  // Copies the whole tree (levelLimit 0) with no filter; any error becomes false.
  if (CopyObject(from, to, 0, duplicate, newName, nullptr, &made) != 0) return false;
  if (newPath != nullptr) PathFromFSRef(*newPath, made);
  return true;
}

void SetCopyChunkObserverForTesting(std::function<void(size_t)> observer) { ChunkObserver() = std::move(observer); }
