/*
 * Reads and writes the type, creator and Finder flags kept in the Finder information attribute,
 * and expresses the locked state through write permission bits rather than that attribute. Wide
 * paths are turned into absolute UTF-8 POSIX paths by Native before any system call. Changes to
 * the Finder information are read-modify-write, starting from zeroed bytes when the attribute is
 * missing, so the bytes that are not changed keep their values. Other helpers create empty typed
 * files, delete and rename items, change a name's extension and open stdio or stream files.
 */
#include "platform/FileTypes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/FinderInfo.h"
#include "host/ResourceFork.h"
#include "platform/FileSystem.h"

namespace {

namespace file_types {

std::string Native(const WideString& path) {
  std::string native = WideToUtf8(MakeAbsolutePath(path, kPosixPathStyle));
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  return native;
}

}  // namespace file_types

bool UpdateFinderFlags(const std::string& path, uint16_t set, uint16_t clear) {
  host::fs::FinderInfoBytes info{};
  const auto read = host::fs::ReadFinderInfo(path, info);
  if (read != host::fs::AttrResult::kOk && read != host::fs::AttrResult::kMissing) return false;
  struct stat st {};
  // stat follows links, so a link to a folder has its flags written at the folder offset.
  const bool folder = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  const size_t at = folder ? host::fs::kFolderFlagsOffset : host::fs::kFileFlagsOffset;
  // set is applied before clear, so a bit named in both ends up cleared.
  const uint16_t flags = static_cast<uint16_t>((host::fs::GetU16(info, at) | set) & ~clear);
  host::fs::PutU16(info, at, flags);
  return host::fs::WriteFinderInfo(path, info) == host::fs::AttrResult::kOk;
}

bool WriteTypeCreator(const std::string& path, OSType type, OSType creator) {
  host::fs::FinderInfoBytes info{};
  const auto read = host::fs::ReadFinderInfo(path, info);
  if (read != host::fs::AttrResult::kOk && read != host::fs::AttrResult::kMissing) return false;
  host::fs::PutU32(info, host::fs::kFileTypeOffset, type);
  host::fs::PutU32(info, host::fs::kFileCreatorOffset, creator);
  return host::fs::WriteFinderInfo(path, info) == host::fs::AttrResult::kOk;
}

bool CreateEmptyFile(const std::string& path, const FileTypeCreator* record) {
  // O_EXCL means an existing item is never opened; the file gets 0666 less the umask.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (::close(fd) != 0) {
    ::unlink(path.c_str());
    return false;
  }
  // With no record, the default-constructed one supplies the type, creator and flags.
  const FileTypeCreator defaults;
  const FileTypeCreator& rec = record != nullptr ? *record : defaults;
  WriteTypeCreator(path, rec.type, rec.creator);  // a file system without attributes keeps none
  if (rec.invisible != 0) SetInvisibleFlag(FileRef{path}, true);
  if (rec.locked != 0) SetLockedFlag(FileRef{path}, true);
  return true;
}

}  // namespace

bool CreateFileWithTypeCreator(const WideString& path, const FileTypeCreator* record, bool replace) {
  const std::string native = file_types::Native(path);
  if (native.empty()) return false;
  if (PathExists(path)) {
    // Refuses a folder, and refuses an existing file when replace is false or its deletion fails.
    if (PathIsFolder(path) || !replace || !DeleteFileAtPath(path, false)) return false;
  }
  return CreateEmptyFile(native, record);
}

bool CreateTypedFileAtPath(const WideString& path, const FileTypeCreator* record, bool replace) {
  // A path ending in a separator names no file; without replace, an existing item makes the O_EXCL
  // open in CreateEmptyFile fail.
  if (path.empty() || path.back() == L'/' || path.back() == L'\\') return false;
  const std::string native = file_types::Native(path);
  if (replace && PathExists(path) && !DeleteFileAtPath(path, false)) return false;
  return CreateEmptyFile(native, record);
}

bool GetFileTypeCreator(const WideString& path, FileTypeCreator& out) {
  // Reset first, so a missing or unsupported attribute still yields default fields and a true
  // result.
  out = FileTypeCreator();
  host::fs::FinderInfoBytes info{};
  switch (host::fs::ReadFinderInfo(file_types::Native(path), info)) {
    case host::fs::AttrResult::kOk:
      out.type = host::fs::GetU32(info, host::fs::kFileTypeOffset);
      out.creator = host::fs::GetU32(info, host::fs::kFileCreatorOffset);
      out.invisible = (host::fs::GetU16(info, host::fs::kFileFlagsOffset) & kFinderFlagIsInvisible) != 0;
      break;
    case host::fs::AttrResult::kMissing:
    case host::fs::AttrResult::kUnsupported: break;
    case host::fs::AttrResult::kError: return false;
  }
  // The locked state comes from the permission bits, not from the Finder information.
  out.locked = IsLocked(FileRef{file_types::Native(path)});
  return true;
}

bool SetFileTypeCreator(const WideString& path, const FileTypeCreator& record) {
  const std::string native = file_types::Native(path);
  if (!WriteTypeCreator(native, record.type, record.creator)) return false;
  bool ok = true;
  // Flags are only ever set here, never cleared, and both are attempted even if the first fails;
  // ok is false if either did.
  if (record.invisible != 0) ok = SetInvisibleFlag(FileRef{native}, true) && ok;
  if (record.locked != 0) ok = SetLockedFlag(FileRef{native}, true) && ok;
  return ok;
}

bool SetInvisibleFlag(const FileRef& ref, bool on) {
  if (ref.IsNull()) return false;
  return on ? UpdateFinderFlags(ref.path, kFinderFlagIsInvisible, 0)
            : UpdateFinderFlags(ref.path, 0, kFinderFlagIsInvisible);
}

bool SetLockedFlag(const FileRef& ref, bool on) {
  struct stat st {};
  if (ref.IsNull() || ::lstat(ref.path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
  // Locking removes every write bit, so 0644 becomes 0444; unlocking adds only the owner's, so
  // 0444 becomes 0644.
  const mode_t mode = on ? (st.st_mode & 07777 & ~mode_t{0222}) : ((st.st_mode & 07777) | S_IWUSR);
  return ::chmod(ref.path.c_str(), mode) == 0;
}

bool IsLocked(const FileRef& ref) {
  struct stat st {};
  // Locked means nobody has write permission; a symbolic link never counts as locked.
  return !ref.IsNull() && ::lstat(ref.path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & 0222) == 0;
}

bool DeleteFSRef(const FileRef& ref) {
  struct stat st {};
  if (ref.IsNull() || ::lstat(ref.path.c_str(), &st) != 0) return false;
  return DeleteFileAtPath(Utf8ToWide(ref.path), false);
}

bool RenameFSRef(const FileRef& ref, const WideString& name) {
  if (ref.IsNull() || name.empty() || name.find(L'/') != WideString::npos || name == L"." || name == L"..")
    return false;
  const auto slash = ref.path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : ref.path.substr(0, slash);
  const std::string to = folder + "/" + WideToUtf8(name);
  struct stat st {};
  // Any other item already holding the name is refused; renaming an item to its own name is
  // allowed through.
  if (::lstat(to.c_str(), &st) == 0 && to != ref.path) return false;  // the name is taken
  WideString path = Utf8ToWide(ref.path);
  return RenamePath(path, name);
}

bool RenameFileAtPath(const WideString& path, const WideString& name) {
  const FileRef ref = PathToFSSpec(path);
  return !ref.IsNull() && RenameFSRef(ref, name);
}

bool FSRefToFSSpec(const FileRef& ref, FileRef& out) {
  struct stat st {};
  if (ref.IsNull() || ::lstat(ref.path.c_str(), &st) != 0) return false;
  out = ref;
  return true;
}

void ChangeNameExtension(WideString& name, const WideString& extension) {
  // Only the last dot counts: "a.b.txt" with "md" gives "a.b.md", an empty extension turns "a.txt"
  // into "a", and "a" with "md" becomes "a.md".
  const auto dot = name.find_last_of(L'.');
  if (dot != WideString::npos) {
    if (extension.empty()) {
      name.erase(dot);
    } else {
      name = WideString(name.substr(0, dot + 1) + extension);
    }
  } else if (!extension.empty()) {
    name += L"." + extension;
  }
}

FILE* OpenStdioFile(const WideString& path, const WideString& mode) {
  if (path.empty() || mode.empty()) return nullptr;
  // Both the path and the mode are converted to UTF-8 and passed to fopen as they are.
  return std::fopen(WideToUtf8(path).c_str(), WideToUtf8(mode).c_str());
}

bool OpenFStreamAtPath(const WideString& path, std::fstream& stream, std::ios::openmode mode) {
  stream.open(WideToUtf8(path), mode);
  return stream.is_open();
}
