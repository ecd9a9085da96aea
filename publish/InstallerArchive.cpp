/*
 * Builds and reads the installer archive. On the writing side, the field encoders append to a byte
 * string, and each record appends its payload and then an 8-byte trailer. InstallerArchiveWriter
 * starts with the empty record, ends with the magic, and puts the file in place atomically. On the
 * reading side, Walk starts at the source's end, checks the magic, and reads one trailer at a
 * time. For each record it sets floor_ to the first byte of the payload, and the record pulls its
 * fields out backwards until the position reaches that floor. Files are streamed into a private
 * folder by ExtractBlob, which counts them against per-file and total limits. Fail records only
 * the first error of a reading.
 */
#include "publish/InstallerArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "host/PrivateFolder.h"
#include "platform/AtomicFile.h"
#include "platform/Checksum.h"
#include "platform/Paths.h"

namespace {

// The largest count a word can carry. Payloads and blobs above it are refused, because their
// length could not be stored.
constexpr uint64_t kMaxWord = std::numeric_limits<uint32_t>::max();

void PutU32(std::string& out, uint32_t value) {
  // Little-endian, low byte first: 0x01020304 is appended as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

class MemorySource : public ArchiveSource {
 public:
  // The source keeps its own copy of the bytes.
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, void* out, size_t count) override {
    // The check is written as a subtraction so that offset + count cannot overflow. A zero-count
    // read exactly at the end succeeds.
    if (offset > bytes_.size() || count > bytes_.size() - offset) return false;
    if (count > 0) std::memcpy(out, bytes_.data() + offset, count);
    return true;
  }

 private:
  std::string bytes_;
};

class FileSource : public ArchiveSource {
 public:
  // The source owns the descriptor and closes it when destroyed. The size is fixed when the source
  // is made, so reads beyond a file that has since shrunk fail when pread returns 0.
  FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~FileSource() override { ::close(fd_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* out, size_t count) override {
    if (offset > size_ || count > size_ - offset) return false;
    auto* p = static_cast<char*>(out);
    while (count > 0) {
      // pread reads at an explicit offset. The loop retries after EINTR and continues after short
      // reads until count bytes have arrived.
      const ssize_t n = ::pread(fd_, p, count, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      p += n;
      offset += static_cast<uint64_t>(n);
      count -= static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
  uint64_t size_;
};

}  // namespace

bool IsPlainFileName(const std::wstring& name) {
  // Checking the length first bounds the loop below to 255 characters.
  if (name.empty() || name.size() > kArchiveMaxNameLength || name == L"." || name == L"..") return false;
  size_t bytes = 0;  // in UTF-8, as the file system stores the name
  for (const wchar_t c : name) {
    const auto u = static_cast<uint32_t>(c);
    // Surrogates and values above 0x10FFFF have no UTF-8 form, and '/' or NUL would split or end
    // the path.
    if (u == 0 || u == '/' || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return false;
    // This is the UTF-8 width of each scalar: "é.txt" counts 2 + 4 = 6 bytes against the 255-byte
    // limit.
    bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
  }
  return bytes <= kArchiveMaxNameBytes;
}

size_t WriteArchiveU32(std::string& out, uint32_t value) {
  PutU32(out, value);
  return 4;
}

size_t WriteArchiveU8(std::string& out, uint8_t value) {
  out.push_back(static_cast<char>(value));
  return 1;
}

size_t WriteArchiveBlob(std::string& out, const void* bytes, size_t count) {
  // Returns 0 on failure. A valid blob always returns at least 4, because even an empty blob
  // appends its count, so 0 can only mean failure.
  if (count > kMaxWord || (bytes == nullptr && count > 0)) return 0;
  out.append(static_cast<const char*>(bytes), count);
  // The count follows the bytes, so a backward reader meets it first and then knows how far back
  // the bytes begin.
  PutU32(out, static_cast<uint32_t>(count));
  return count + 4;
}

size_t WriteArchiveWideString(std::string& out, const std::wstring& name) {
  if (!IsPlainFileName(name)) return 0;
  for (const wchar_t c : name) PutU32(out, static_cast<uint32_t>(c));
  PutU32(out, static_cast<uint32_t>(name.size()));
  // Each character is one word and the count is one more: "a.txt" takes 5 × 4 + 4 = 24 bytes.
  return 4 * name.size() + 4;
}

bool ReadArchiveSourceFile(const WideString& path, std::string& out, std::string* why) {
  out.clear();
  std::string reason;
  const std::string file = WideToUtf8(path);
  // Non-blocking, so that a FIFO is seen for what it is instead of waiting for a writer.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (why != nullptr) *why = std::strerror(errno);
    return false;
  }
  // The type is checked with fstat on the descriptor already opened, so the file checked is the
  // file read.
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    reason = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    reason = "it is a folder, not a file";
  } else if (!S_ISREG(st.st_mode)) {
    reason = "not a regular file";
  } else if (static_cast<uint64_t>(st.st_size) > kMaxWord) {
    reason = "larger than 4 GiB";
  } else {
    char buffer[65536];
    // The loop reads until end of file rather than trusting st_size, and a file that grows while
    // being read is caught by the check below.
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        reason = std::strerror(errno);
        break;
      }
      if (n == 0) break;
      if (out.size() + static_cast<size_t>(n) > kMaxWord) {
        reason = "larger than 4 GiB";  // the file grew past what a blob can hold
        break;
      }
      out.append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  if (reason.empty()) return true;
  // On any failure out is emptied, so a caller never sees part of a file.
  out.clear();
  if (why != nullptr) *why = reason;
  return false;
}

bool WriteArchiveFileBlob(std::string& out, const WideString& path, size_t& written) {
  written = 0;
  std::string bytes;
  if (!ReadArchiveSourceFile(path, bytes)) return false;
  // written is the file's length plus 4. Callers treat 0 as failure.
  written = WriteArchiveBlob(out, bytes.data(), bytes.size());
  return true;
}

size_t WriteArchiveRecordHeader(std::string& out, uint32_t kind, uint32_t length) {
  // The length word comes first and the kind word last, so Walk reads the kind first and the
  // length second.
  PutU32(out, length);
  PutU32(out, kind);
  return kArchiveTrailerSize;
}

std::string ConvertLineEndsToCrLf(const std::string& bytes) {
  std::string out;
  // The worst case, where every byte is a lone CR or LF, doubles the size.
  out.reserve(bytes.size() * 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      out += "\r\n";
      // The LF of a CR LF pair is consumed here, so "a\r\nb\rc\n" becomes "a\r\nb\r\nc\r\n" and
      // not a doubled line end.
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// --- Records -------------------------------------------------------------------------------

bool InstallerRecord::Finish(std::string& out, const std::string& payload) {
  // The size is checked before anything is appended, so a refused payload leaves out unchanged.
  if (payload.size() > kMaxWord) return false;
  payloadLength_ = static_cast<uint32_t>(payload.size());
  out += payload;
  WriteArchiveRecordHeader(out, static_cast<uint32_t>(kind_), payloadLength_);
  return true;
}

// Eight bytes in all: a zero length and kind 0. Walk stops at this record.
bool InstallerRecord::Write(std::string& out) { return Finish(out, std::string()); }

bool InstallerRecord::Read(InstallerArchive&) {
  // An empty payload has nothing to read, so the position stays at the record's first byte.
  payloadLength_ = 0;
  return true;
}

InstallerFileRecord::InstallerFileRecord() : InstallerFileRecord(InstallerRecordKind::kDescription, L"installer.dat") {}

InstallerFileRecord::InstallerFileRecord(InstallerRecordKind kind, const wchar_t* fixedName)
    : InstallerRecord(kind), fixedName_(fixedName) {}

bool InstallerFileRecord::Write(std::string& out) {
  std::string payload;
  size_t written = 0;
  // A file that cannot be read whole fails the record before any byte of it reaches out.
  if (!WriteArchiveFileBlob(payload, path_, written) || written == 0) return false;
  return Finish(out, payload);
}

bool InstallerFileRecord::Read(InstallerArchive& archive) {
  uint32_t count = 0;
  if (!archive.ExtractBlob(fixedName_, false, path_, count)) return false;
  // The payload is the blob's bytes plus its count word.
  payloadLength_ = count + 4;
  return true;
}

InstallerConfigRecord::InstallerConfigRecord() : InstallerFileRecord(InstallerRecordKind::kConfig, L"icd0.dat") {}

InstallerContentRecord::InstallerContentRecord() : InstallerContentRecord(InstallerRecordKind::kContent) {}

InstallerContentRecord::InstallerContentRecord(InstallerRecordKind kind) : InstallerRecord(kind) {}

bool InstallerContentRecord::Write(std::string& out) {
  // The stored name is the last component of the path, and it is checked before the file is read.
  const std::wstring name = GetFileName(path_);
  if (!IsPlainFileName(name)) return false;
  std::string bytes;
  if (!ReadArchiveSourceFile(path_, bytes)) return false;
  std::string payload;
  // Only the compressed path applies ConvertText, so a read-me or licence stored uncompressed
  // keeps its own line ends.
  if (compressed_) {
    const std::string text = ConvertText(bytes);
    size_t length = 0;
    const auto packed = CompressToNewBuffer(text.data(), text.size(), length);
    if (!packed || WriteArchiveBlob(payload, packed.get(), length) == 0) return false;
  } else if (WriteArchiveBlob(payload, bytes.data(), bytes.size()) == 0) {
    return false;
  }
  // The payload order is blob, flag, name, so reading backwards meets the name first. Neither
  // append can fail here, because the name has already passed IsPlainFileName.
  WriteArchiveU8(payload, compressed_ ? 1 : 0);
  WriteArchiveWideString(payload, name);
  name_ = name;
  return Finish(out, payload);
}

bool InstallerContentRecord::Read(InstallerArchive& archive) {
  std::wstring name;
  uint8_t flag = 0;
  if (!archive.ReadWideStringBackward(name) || !archive.ReadU8Backward(flag)) return false;
  // The stored name is held to IsPlainFileName even for kinds 4 and 5, whose extracted name is
  // fixed afterwards.
  if (flag > 1 || !IsPlainFileName(name)) return archive.Fail(kArchiveDamaged);
  name_ = name;
  compressed_ = flag == 1;
  // This is the flag byte, the name's characters and the name's count: "a.txt" gives 1 + 20 + 4 =
  // 25.
  const uint32_t fields = static_cast<uint32_t>(1 + 4 * name.size() + 4);
  // Only kind 2 goes through the filter; read-me and licence records are always extracted.
  if (kind_ == InstallerRecordKind::kContent && !archive.WantsContent(name_)) {
    skipped_ = true;  // its blob is neither read nor extracted
    // StepOverRest returns the bytes of the blob and its count, so the payload length still covers
    // the whole record.
    payloadLength_ = static_cast<uint32_t>(fields + archive.StepOverRest());
    return true;
  }
  // For kinds 4 and 5 this replaces the stored name with the fixed one before extraction.
  ApplyFixedName();
  uint32_t count = 0;
  if (!archive.ExtractBlob(name_, compressed_, path_, count)) return false;
  payloadLength_ = count + 4 + fields;
  return true;
}

InstallerReadMeRecord::InstallerReadMeRecord() : InstallerContentRecord(InstallerRecordKind::kReadMe) {}

InstallerLicenseRecord::InstallerLicenseRecord() : InstallerContentRecord(InstallerRecordKind::kLicense) {}

InstallerPictureRecord::InstallerPictureRecord() : InstallerRecord(InstallerRecordKind::kPicture) {}

bool InstallerPictureRecord::Write(std::string& out) {
  // An empty picture is refused rather than written as an empty blob.
  if (picture_.Pixels() == nullptr || picture_.Size() == 0) return false;
  std::string payload;
  if (WriteArchiveBlob(payload, picture_.Pixels(), picture_.Size()) == 0) return false;
  // The words are written as bits, height, width, so they are read back as width, height, bits.
  WriteArchiveU32(payload, static_cast<uint32_t>(picture_.BitsPerPixel()));
  WriteArchiveU32(payload, picture_.Height());
  WriteArchiveU32(payload, picture_.Width());
  return Finish(out, payload);
}

bool InstallerPictureRecord::Read(InstallerArchive& archive) {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bits = 0;
  if (!archive.ReadU32Backward(width) || !archive.ReadU32Backward(height) || !archive.ReadU32Backward(bits)) {
    return false;
  }
  // The dimensions must describe the blob exactly; they are checked before the blob is read.
  size_t bytes = 0;
  // Only 24- and 32-bit pixels are accepted. BitmapByteCount gives the exact byte count the blob
  // must have, or false when it cannot be computed.
  if ((bits != 24 && bits != 32) || !BitmapByteCount(width, height, bits / 8, bytes)) {
    return archive.Fail(kArchiveDamaged);
  }
  // The limit is checked before ReadBlobBackward allocates the blob.
  if (!archive.CheckHeld(bytes)) return false;
  std::string blob;
  if (!archive.ReadBlobBackward(blob)) return false;
  if (blob.size() != bytes ||
      !picture_.Allocate(width, height, static_cast<int>(bits), reinterpret_cast<const uint8_t*>(blob.data()))) {
    return archive.Fail(kArchiveDamaged);
  }
  // That is the blob's bytes, its count word and the three dimension words: 4 + 12 = 16.
  payloadLength_ = static_cast<uint32_t>(blob.size() + 16);
  return true;
}

// --- Writer --------------------------------------------------------------------------------

bool InstallerArchiveWriter::Open(const WideString& path) {
  path_ = path;
  // Open discards whatever an earlier use left, so a writer can be reused.
  bytes_.clear();
  failed_ = false;
  open_ = true;
  InstallerRecord start;
  // The empty record is written first; it is where the backward walk ends.
  return start.Write(bytes_);
}

bool InstallerArchiveWriter::Add(InstallerRecord& record) {
  if (!open_ || failed_) return false;
  // Failure is sticky: once a record fails, every later Add and the Finish return false.
  if (!record.Write(bytes_)) failed_ = true;
  return !failed_;
}

bool InstallerArchiveWriter::Finish() {
  if (!open_) return false;
  // open_ is cleared first, so a second Finish returns false without writing.
  open_ = false;
  if (failed_) return false;
  // As a little-endian word, the magic lands as the bytes FF EE 51 58.
  WriteArchiveU32(bytes_, kArchiveMagic);
  AtomicFileWriter out;
  // The target is replaced only when Open, Write and Commit all succeed.
  const bool ok = out.Open(path_) && out.Write(bytes_) && out.Commit();
  bytes_.clear();
  return ok;
}

// --- Reader --------------------------------------------------------------------------------

InstallerArchive::InstallerArchive() = default;
InstallerArchive::~InstallerArchive() = default;

bool InstallerArchive::Open(const WideString& path) {
  // Close first, so a failed Open leaves no earlier source behind.
  Close();
  openError_.clear();
  // Non-blocking, so that a FIFO is seen for what it is instead of waiting for a writer.
  const int fd = ::open(WideToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    openError_ = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // When fstat itself fails, st stays zeroed and the message given is "not a regular file".
    openError_ = S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "not a regular file";
    ::close(fd);
    return false;
  }
  // The size is taken now and bounds every later read.
  source_ = std::make_unique<FileSource>(fd, static_cast<uint64_t>(st.st_size));
  return true;
}

void InstallerArchive::OpenBytes(const std::string& bytes) {
  Close();
  source_ = std::make_unique<MemorySource>(bytes);
}

void InstallerArchive::OpenSource(std::unique_ptr<ArchiveSource> source) {
  Close();
  source_ = std::move(source);
}

void InstallerArchive::Close() {
  // The extract folder, the limits and the content filter survive Close.
  Clear();
  source_.reset();
}

void InstallerArchive::Clear() {
  // Clear resets the index, the error and the walk state but not the source or openError_.
  contents_.clear();
  description_ = ArchiveEntry();
  readMe_ = ArchiveEntry();
  license_ = ArchiveEntry();
  picture_ = ArchiveEntry();
  error_ = 0;
  errorDetail_.clear();
  extracted_ = 0;
  position_ = 0;
  floor_ = 0;
}

bool InstallerArchive::Fail(int error) {
  // The first error of a reading wins. Fail always returns false, so callers can write return
  // Fail(...).
  if (error_ == 0) error_ = error;
  return false;
}

bool InstallerArchive::TooLarge(const std::string& what) {
  // The detail is set only with the first error, so it always describes Error().
  if (error_ == 0) errorDetail_ = what;
  return Fail(kArchiveTooLarge);
}

bool InstallerArchive::CheckHeld(uint64_t bytes) {
  if (bytes > fileLimit_) {
    return TooLarge("the picture of " + std::to_string(bytes) + " bytes is larger than the limit of " +
                    std::to_string(fileLimit_) + " bytes");
  }
  return true;
}

uint64_t InstallerArchive::StepOverRest() {
  // floor_ ≤ position_ holds during a record's Read, so this never underflows.
  const uint64_t passed = position_ - floor_;
  position_ = floor_;
  return passed;
}

bool InstallerArchive::ReadU32Backward(uint32_t& value) {
  unsigned char b[4];
  // The room below the position is tested before the subtraction, which keeps every read inside
  // the current record.
  if (position_ - floor_ < 4 || !source_->ReadAt(position_ - 4, b, 4)) return Fail(kArchiveDamaged);
  position_ -= 4;
  value = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
          (static_cast<uint32_t>(b[3]) << 24);
  return true;
}

bool InstallerArchive::ReadU8Backward(uint8_t& value) {
  if (position_ - floor_ < 1 || !source_->ReadAt(position_ - 1, &value, 1)) return Fail(kArchiveDamaged);
  position_ -= 1;
  return true;
}

bool InstallerArchive::ReadBlobBackward(std::string& out) {
  uint32_t count = 0;
  if (!ReadU32Backward(count)) return false;
  // The count is compared with the room left in the record before the string is allocated.
  if (count > position_ - floor_) return Fail(kArchiveDamaged);
  std::string bytes(count, '\0');
  if (!source_->ReadAt(position_ - count, bytes.data(), count)) return Fail(kArchiveDamaged);
  position_ -= count;
  out = std::move(bytes);
  return true;
}

bool InstallerArchive::ReadWideStringBackward(std::wstring& out) {
  uint32_t count = 0;
  if (!ReadU32Backward(count)) return false;
  // The count is capped at 255 and multiplied as 64-bit before any allocation.
  if (count > kArchiveMaxNameLength || uint64_t{count} * 4 > position_ - floor_) return Fail(kArchiveDamaged);
  std::string bytes(size_t{count} * 4, '\0');
  if (!source_->ReadAt(position_ - bytes.size(), bytes.data(), bytes.size())) return Fail(kArchiveDamaged);
  position_ -= bytes.size();
  std::wstring text;
  for (size_t i = 0; i < bytes.size(); i += 4) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + i);
    // The characters are not validated here; callers check them with IsPlainFileName.
    text.push_back(static_cast<wchar_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                        (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24)));
  }
  out = std::move(text);
  return true;
}

bool InstallerArchive::PrepareExtractFolder() {
  if (extractFolder_.empty()) {
    // A folder of this reader's own in the private temporary folder, so that two readers never
    // share the fixed names.
    const std::string temp = host::fs::PrivateTemporaryFolder();
    if (temp.empty()) return false;
    // mkdtemp replaces the six X's in place with a unique name and creates the folder with mode
    // 0700.
    std::string pattern = temp + "/archive-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    extractFolder_ = Utf8ToWide(pattern + "/");
    return true;
  }
  // For a folder that has been set, only its last component is made, and an existing one is
  // accepted.
  return ::mkdir(WideToUtf8(extractFolder_).c_str(), 0700) == 0 || errno == EEXIST;
}

bool InstallerArchive::ExtractBlob(const std::wstring& name, bool compressed, WideString& path, uint32_t& count) {
  // The blob must be the record's first field, so after stepping back over it the position must
  // equal the floor.
  if (!ReadU32Backward(count)) return false;
  if (count > position_ - floor_) return Fail(kArchiveDamaged);
  position_ -= count;
  // Every record reads all its fields before it extracts anything: a payload with bytes left
  // over is damaged, and nothing of it is written.
  if (!IsPlainFileName(name) || position_ != floor_) return Fail(kArchiveDamaged);
  const uint64_t fileRoom = fileLimit_;
  // The room is the smaller of the file limit and what is left of the total. For example, 512 MiB
  // and 2 GiB with 1.8 GiB already extracted leave about 0.2 GiB.
  const uint64_t totalRoom = totalLimit_ > extracted_ ? totalLimit_ - extracted_ : 0;
  const uint64_t room = std::min(fileRoom, totalRoom);
  const auto tooLarge = [&]() {
    // When the two limits are equal, the message names the file limit.
    return TooLarge(room == fileRoom ? '"' + WideToUtf8(name) + "\" is larger than the limit of " +
                                           std::to_string(fileRoom) + " bytes"
                                     : "the files extracted would pass the limit of " + std::to_string(totalLimit_) +
                                           " bytes in all, at \"" + WideToUtf8(name) + "\"");
  };
  // A stored file's length is its count: checked before anything is read or made.
  if (!compressed && count > room) return tooLarge();
  // The folder is prepared only after the size check, so an over-long stored file creates nothing.
  if (!PrepareExtractFolder()) return Fail(kArchiveExtractFailed);
  WideString folder = extractFolder_;
  EnsureTrailingSlash(folder);
  const WideString target = folder + WideString(name);
  AtomicFileWriter out;  // dropped, with nothing left of it, on every failure below
  if (!out.Open(target)) return Fail(kArchiveExtractFailed);

  // The blob's first byte; reads go forward from here.
  const uint64_t start = position_;
  uint64_t done = 0;
  bool readFailed = false;
  const auto read = [&](unsigned char* buffer, size_t size) -> long {
    // Each read is clamped to what is left of the blob, so reads never run past it. The lambda
    // returns 0 once done reaches count and -1 after a failed read.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(size, count - done));
    if (n > 0 && !source_->ReadAt(start + done, buffer, n)) {
      readFailed = true;
      return -1;
    }
    done += n;
    return static_cast<long>(n);
  };
  uint64_t produced = 0;
  if (compressed) {
    const auto write = [&](const unsigned char* bytes, size_t size) { return out.Write(bytes, size); };
    // room caps the inflated output; any other result means a damaged stream.
    switch (InflateStream(read, write, room, produced)) {
      case InflateResult::kOk: break;
      case InflateResult::kTooLarge: return tooLarge();
      case InflateResult::kWriteFailed: return Fail(kArchiveExtractFailed);
      default: return Fail(kArchiveDamaged);
    }
  } else {
    std::vector<unsigned char> buffer(static_cast<size_t>(std::min<uint64_t>(count, kInflateStreamChunk)));
    while (done < count) {
      const long n = read(buffer.data(), buffer.size());
      if (n <= 0) return Fail(kArchiveDamaged);
      if (!out.Write(buffer.data(), static_cast<size_t>(n))) return Fail(kArchiveExtractFailed);
    }
    produced = count;
  }
  // A read failure seen inside the inflater is reported as damage even when InflateStream returned
  // kOk.
  if (readFailed) return Fail(kArchiveDamaged);
  if (!out.Commit()) return Fail(kArchiveExtractFailed);
  // The total counts bytes produced (the inflated length), not bytes stored.
  extracted_ += produced;
  path = target;
  return true;
}

bool InstallerArchive::Walk(Mode mode) {
  // Clear resets position_, floor_, extracted_ and the error, so each reading starts fresh.
  Clear();
  if (!source_) return Fail(kArchiveNotAnArchive);
  position_ = source_->Size();
  // These are the magic's bytes in the order they are met from the end: 58, 51, EE, FF.
  static constexpr uint8_t kMagicBackward[4] = {0x58, 0x51, 0xEE, 0xFF};
  for (const uint8_t expected : kMagicBackward) {
    uint8_t b = 0;
    if (!ReadU8Backward(b) || b != expected) {
      // Whatever the partial walk set is dropped before the error is recorded.
      Clear();
      return Fail(kArchiveNotAnArchive);
    }
  }
  // Every pass moves the position back by at least a trailer, so the walk ends.
  while (position_ > 0) {
    uint32_t kind = 0;
    uint32_t length = 0;
    // The kind is read first because it is the trailer's last word.
    if (!ReadU32Backward(kind) || !ReadU32Backward(length)) return false;
    // Checking the length against the position keeps start from underflowing.
    if (length > position_) return Fail(kArchiveDamaged);
    const uint64_t end = position_;
    const uint64_t start = position_ - length;

    std::unique_ptr<InstallerRecord> record;
    ArchiveEntry* entry = nullptr;
    bool inContents = false;
    switch (static_cast<InstallerRecordKind>(kind)) {
      case InstallerRecordKind::kDescription:
        // In trailing-texts mode, a description or a picture ends the walk, because everything
        // before them is left unread.
        if (mode == Mode::kTrailingTexts) break;
        record = std::make_unique<InstallerFileRecord>();
        if (mode == Mode::kAll) entry = &description_;
        break;
      case InstallerRecordKind::kContent:
        if (mode == Mode::kAll) {
          record = std::make_unique<InstallerContentRecord>();
          inContents = true;
        } else if (mode == Mode::kAllButContents) {
          // Stepped over by the trailer's length alone; its payload is never read.
          position_ = start;  // stepped over, not extracted
          continue;
        }
        break;
      case InstallerRecordKind::kReadMe:
        record = std::make_unique<InstallerReadMeRecord>();
        if (mode == Mode::kAll) entry = &readMe_;
        break;
      case InstallerRecordKind::kLicense:
        record = std::make_unique<InstallerLicenseRecord>();
        if (mode == Mode::kAll) entry = &license_;
        break;
      // The configuration file is extracted, but no index entry keeps its record.
      case InstallerRecordKind::kConfig: record = std::make_unique<InstallerConfigRecord>(); break;
      case InstallerRecordKind::kPicture:
        if (mode == Mode::kTrailingTexts) break;
        record = std::make_unique<InstallerPictureRecord>();
        // Pictures are indexed in both kAll and kAllButContents.
        entry = &picture_;
        break;
      default: break;
    }
    if (!record) {
      // A kind this mode doesn't read ends the walk; where it was a record the position goes
      // to its first byte.
      if (mode != Mode::kAll) position_ = start;
      return true;
    }
    // The floor confines the backward readers to this payload, and it is reset to 0 afterwards.
    floor_ = start;
    const bool ok = record->Read(*this);
    floor_ = 0;
    if (!ok) return false;
    if (position_ != start) return Fail(kArchiveDamaged);  // the payload held more or less than its fields
    if (inContents) {
      // One the content filter did not want was stepped over and gets no entry.
      if (!static_cast<InstallerContentRecord&>(*record).Skipped())
        contents_.push_back(ArchiveEntry{end, std::move(record)});
    } else if (entry != nullptr) {
      *entry = ArchiveEntry{end, std::move(record)};
    }
  }
  return true;
}

// These are the three public readings; each is a Walk in its own mode.
bool InstallerArchive::ReadAll() { return Walk(Mode::kAll); }
bool InstallerArchive::ReadTrailingTexts() { return Walk(Mode::kTrailingTexts); }
bool InstallerArchive::ReadAllButContents() { return Walk(Mode::kAllButContents); }
