/*
 * Keeps a file's resource fork in a side file next to it, in a layout this code both builds and
 * parses: a 26-byte header whose first two big-endian words must equal kMagic and kVersion and
 * whose last two bytes count the 12-byte entries, then the entries and their data. Reading goes
 * ReadResourceFork, then ReadWhole on the side path, then ParseAppleDouble. Writing goes
 * WriteResourceFork, then BuildAppleDouble, then ReplaceFileContents, which swaps the whole side
 * file in by rename. Each int-returning function gives 0 or an errno value, and a missing side
 * file counts as a fork that does not exist rather than as an error.
 */
#include "host/ResourceFork.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace host::fs {

namespace {

constexpr uint32_t kMagic = 0x00051607;
constexpr uint32_t kVersion = 0x00020000;
constexpr uint32_t kResourceForkId = 2;
namespace resource_fork {

// Two words, 16 bytes the parser ignores and a 16-bit entry count: 4 + 4 + 16 + 2 = 26.
constexpr size_t kHeaderSize = 26;

}  // namespace resource_fork
// Each entry is three big-endian words: id, offset of its data from the start of the file, and
// length.
constexpr size_t kEntrySize = 12;

// Most significant byte first: 0x00020000 becomes 00 02 00 00.
void AppendU32(std::string& b, uint32_t v) {
  b.push_back(static_cast<char>(v >> 24));
  b.push_back(static_cast<char>(v >> 16));
  b.push_back(static_cast<char>(v >> 8));
  b.push_back(static_cast<char>(v));
}

int ReadWhole(const std::string& path, std::string& out, size_t limit) {
  // O_NOFOLLOW makes a side file that is a symbolic link fail to open instead of being followed.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISREG(st.st_mode) ? errno : EINVAL;
    ::close(fd);
    return err;
  }
  // The limit is checked against the size fstat reports, before anything is allocated.
  if (static_cast<uint64_t>(st.st_size) > limit) {
    ::close(fd);
    return EFBIG;
  }
  out.assign(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  // Short reads continue and EINTR retries; a read error or end of file stops with what was read
  // so far and still returns 0.
  while (done < out.size()) {
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  out.resize(done);  // a file that shrank meanwhile reads as far as it goes
  ::close(fd);
  return 0;
}

}  // namespace

// Trailing slashes are dropped first, so "dir/file/" gives "dir/" + kSideFilePrefix + "file".
std::string ResourceForkSidePath(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const auto slash = trimmed.find_last_of('/');
  if (slash == std::string::npos) return kSideFilePrefix + trimmed;
  return trimmed.substr(0, slash + 1) + kSideFilePrefix + trimmed.substr(slash + 1);
}

// True for names longer than two characters whose first two compare equal to kSideFilePrefix.
bool IsSideFileName(const std::string& name) { return name.size() > 2 && name.compare(0, 2, kSideFilePrefix) == 0; }

int ParseAppleDouble(std::string_view file, std::string& data, bool& exists, size_t limit) {
  data.clear();
  exists = false;
  // Reads a big-endian word at `at`; every call comes after a bounds check covering those four
  // bytes.
  const auto u32 = [&](size_t at) {
    return (uint32_t{static_cast<uint8_t>(file[at])} << 24) | (uint32_t{static_cast<uint8_t>(file[at + 1])} << 16) |
           (uint32_t{static_cast<uint8_t>(file[at + 2])} << 8) | uint32_t{static_cast<uint8_t>(file[at + 3])};
  };
  if (file.size() < resource_fork::kHeaderSize || u32(0) != kMagic || u32(4) != kVersion) return EINVAL;
  // Big-endian 16-bit count from bytes 24 and 25: 00 02 gives 2 entries, needing 26 + 24 bytes.
  const size_t count = (static_cast<uint8_t>(file[24]) << 8) | static_cast<uint8_t>(file[25]);
  if (resource_fork::kHeaderSize + count * kEntrySize > file.size()) return EINVAL;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = resource_fork::kHeaderSize + i * kEntrySize;
    const uint32_t offset = u32(at + 4);
    const uint32_t length = u32(at + 8);
    // Each entry up to the first resource-fork one must lie inside the file, skipped ones too;
    // widening to 64 bits keeps offset + length from wrapping.
    if (uint64_t{offset} + length > file.size()) return EINVAL;
    // Only the first resource-fork entry is used; entries after it are not looked at.
    if (u32(at) != kResourceForkId) continue;
    if (length > limit) return EFBIG;
    data.assign(file.substr(offset, length));
    exists = true;
    return 0;
  }
  return 0;  // an AppleDouble file without a resource fork entry
}

std::string BuildAppleDouble(std::string_view fork) {
  std::string file;
  file.reserve(resource_fork::kHeaderSize + kEntrySize + fork.size());
  AppendU32(file, kMagic);
  AppendU32(file, kVersion);
  // Zeros for the 16 ignored header bytes, then the count 1 as two big-endian bytes.
  file.append(16, '\0');
  file.push_back(0);
  file.push_back(1);
  AppendU32(file, kResourceForkId);
  // The single entry's data starts right after header and entry, at 26 + 12 = 38.
  AppendU32(file, static_cast<uint32_t>(resource_fork::kHeaderSize + kEntrySize));
  AppendU32(file, static_cast<uint32_t>(fork.size()));
  file.append(fork);
  return file;
}

int ReadResourceFork(const std::string& path, std::string& data, bool& exists, size_t limit) {
  data.clear();
  exists = false;
  std::string file;
  // The read limit leaves room for a header and up to 64 entries, so a fork of exactly `limit`
  // bytes reaches ParseAppleDouble instead of failing with EFBIG here.
  const int err = ReadWhole(ResourceForkSidePath(path), file, limit + resource_fork::kHeaderSize + 64 * kEntrySize);
  if (err == ENOENT) return 0;
  if (err != 0) return err;
  return ParseAppleDouble(file, data, exists, limit);
}

int WriteResourceFork(const std::string& path, const std::string& data) {
  // Keeps 38 + size within the 32-bit offset and length fields.
  if (data.size() > 0xFFFFFFFFu - resource_fork::kHeaderSize - kEntrySize) return EFBIG;
  struct stat st {};
  unsigned mode = 0644;
  // The side file takes the main file's read and write bits, without execute or special bits; 0644
  // when the main file cannot be stat'ed.
  if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 0666;
  return ReplaceFileContents(ResourceForkSidePath(path), BuildAppleDouble(data), mode);
}

int RemoveResourceFork(const std::string& path) {
  // A side file that is already gone counts as removed.
  if (::unlink(ResourceForkSidePath(path).c_str()) == 0 || errno == ENOENT) return 0;
  return errno;
}

bool HasResourceFork(const std::string& path) {
  struct stat st {};
  // lstat, so a symbolic link at the side path does not count as a fork.
  return ::lstat(ResourceForkSidePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int ReplaceFileContents(const std::string& path, const std::string& bytes, unsigned mode) {
  const auto slash = path.find_last_of('/');
  // "a" gives folder "."; "/a" gives "/"; "d/a" gives "d".
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = folder + "/." + name + ".tmp-XXXXXX";
  // The temporary file is in the target's own folder, so the rename below stays within one file
  // system and replaces the target in one step.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int err = 0;
  size_t done = 0;
  while (err == 0 && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      err = errno;
    else if (n == 0)
      err = EIO;
    else
      done += static_cast<size_t>(n);
  }
  // mkostemp creates the file with mode 0600, so the wanted mode is set here.
  if (err == 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) err = errno;
  // The data reaches the disk before the name points at it.
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  // On any failure the temporary file is removed and the old contents at `path` remain.
  if (err != 0) ::unlink(temp.c_str());
  return err;
}

}  // namespace host::fs
