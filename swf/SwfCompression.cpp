#include "swf/SwfCompression.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/AtomicFile.h"
#include "platform/FileTypes.h"
#include "platform/Paths.h"
#include "swf/SwfFileWriter.h"
#include "swf/SwfMovieStream.h"

namespace {

constexpr size_t kChunk = 64 * 1024;

uint32_t DeclaredLength(const uint8_t* header) {
  return uint32_t{header[4]} | (uint32_t{header[5]} << 8) | (uint32_t{header[6]} << 16) | (uint32_t{header[7]} << 24);
}

// A source of bytes: memory or an open file.
class Source {
 public:
  virtual ~Source() = default;
  // Up to `size` bytes; 0 at the end (or on an error, see Failed).
  virtual size_t Read(uint8_t* buffer, size_t size) = 0;
  virtual bool Failed() const { return false; }
};

class MemorySource : public Source {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Read(uint8_t* buffer, size_t size) override {
    const size_t n = std::min(size, size_ - at_);
    if (n != 0) std::memcpy(buffer, data_ + at_, n);
    at_ += n;
    return n;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

class FileSource : public Source {
 public:
  // Only regular files are read: opening a FIFO or a device for reading could block for ever
  // or never end. The descriptor is opened non-blocking so that the check itself cannot block.
  explicit FileSource(const WideString& path) : file_(nullptr) {
    const int fd = ::open(WideToUtf8(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      return;
    }
    file_ = ::fdopen(fd, "rb");
    if (file_ == nullptr) ::close(fd);
  }
  ~FileSource() override {
    if (file_ != nullptr) std::fclose(file_);
  }
  bool IsOpen() const { return file_ != nullptr; }
  size_t Read(uint8_t* buffer, size_t size) override {
    if (file_ == nullptr) return 0;
    return std::fread(buffer, 1, size, file_);
  }
  bool Failed() const override { return file_ == nullptr || std::ferror(file_) != 0; }

 private:
  FILE* file_;
};

// A destination of bytes: memory or an atomic file writer.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual bool Write(const uint8_t* data, size_t size) = 0;
};

class MemorySink : public Sink {
 public:
  explicit MemorySink(std::vector<uint8_t>& out) : out_(out) {}
  bool Write(const uint8_t* data, size_t size) override {
    out_.insert(out_.end(), data, data + size);
    return true;
  }

 private:
  std::vector<uint8_t>& out_;
};

class FileSink : public Sink {
 public:
  explicit FileSink(AtomicFileWriter& file) : file_(file) {}
  bool Write(const uint8_t* data, size_t size) override { return file_.Write(data, size); }

 private:
  AtomicFileWriter& file_;
};

// Reads exactly `size` bytes unless the source ends first; returns how many.
size_t ReadFully(Source& source, uint8_t* buffer, size_t size) {
  size_t got = 0;
  while (got < size) {
    const size_t n = source.Read(buffer + got, size - got);
    if (n == 0) break;
    got += n;
  }
  return got;
}

// Tells the progress, if any, once a chunk of this many bytes more is done.
constexpr uint64_t kProgressChunk = 4u << 20;

// Inflates the "CWS" movie the stream gives, as its "FWS" form, into the sink.
SwfInflateResult Inflate(SwfMovieStream& stream, Sink& sink, uint64_t ceiling, const SwfProgress& progress = {}) {
  uint8_t header[8];
  if (stream.Read(header, 8) != 8 || !stream.IsCompressed()) {
    return stream.GetStatus() == SwfInflateResult::kReadFailed ? SwfInflateResult::kReadFailed
                                                               : SwfInflateResult::kNotCompressed;
  }
  if (stream.GetStatus() == SwfInflateResult::kCorrupt) return SwfInflateResult::kCorrupt;
  const uint32_t declared = stream.GetDeclaredLength();
  if (declared > ceiling) return SwfInflateResult::kTooLarge;
  if (!sink.Write(header, 8)) return SwfInflateResult::kWriteFailed;

  uint64_t done = 8;
  uint64_t told = 0;
  const auto tell = [&](bool end) {
    if (!progress || (!end && done - told < kProgressChunk)) return;
    told = done;
    progress(done, declared);
  };
  tell(true);
  std::vector<uint8_t> out(kChunk);
  for (;;) {
    const size_t produced = stream.Read(out.data(), out.size());
    if (produced != 0) {
      if (!sink.Write(out.data(), produced)) return SwfInflateResult::kWriteFailed;
      done += produced;
      tell(done == declared);
    }
    if (produced != out.size()) break;
  }
  // The stream ends at the declared length, or where its zlib data ends before that.
  if (stream.GetStatus() == SwfInflateResult::kOk && told != done) tell(true);
  return stream.GetStatus();
}

bool Deflate(Source& source, Sink& sink, const SwfProgress& progress = {}) {
  uint8_t header[8];
  if (ReadFully(source, header, 8) != 8 || std::memcmp(header, "FWS", 3) != 0) return false;
  header[0] = 'C';
  if (!sink.Write(header, 8)) return false;
  const uint64_t declared = DeclaredLength(header);
  uint64_t done = 8, told = 0;
  if (progress) progress(std::min(done, declared), declared);

  z_stream zs{};
  if (deflateInit(&zs, 9) != Z_OK) return false;
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&zs, deflateEnd);
  std::vector<uint8_t> in(kChunk);
  std::vector<uint8_t> out(kChunk);
  int flush = Z_NO_FLUSH;
  do {
    const size_t n = source.Read(in.data(), in.size());
    if (n == 0) {
      if (source.Failed()) return false;
      flush = Z_FINISH;
    }
    done += n;
    if (progress && (n == 0 || done - told >= kProgressChunk)) {
      told = done;
      progress(std::min(done, declared), declared);
    }
    zs.next_in = in.data();
    zs.avail_in = static_cast<uInt>(n);
    int rc = Z_OK;
    do {
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(out.size());
      rc = deflate(&zs, flush);
      if (rc == Z_STREAM_ERROR) return false;
      const size_t produced = out.size() - zs.avail_out;
      if (produced != 0 && !sink.Write(out.data(), produced)) return false;
    } while (zs.avail_out == 0);
    if (flush == Z_FINISH && rc != Z_STREAM_END) return false;
  } while (flush != Z_FINISH);
  return true;
}

bool StartsWith(const WideString& path, bool allowFws) {
  FileSource file(path);
  uint8_t sig[3];
  if (!file.IsOpen() || ReadFully(file, sig, 3) != 3) return false;
  if (sig[1] != 'W' || sig[2] != 'S') return false;
  return sig[0] == 'C' || (allowFws && sig[0] == 'F');
}

}  // namespace

SwfInflateResult InflateSwf(const uint8_t* data, size_t size, std::vector<uint8_t>& out, uint64_t ceiling,
                            const SwfProgress& progress) {
  out.clear();
  out.shrink_to_fit();
  // Room for the whole movie at once, so that it is held once and never copied as it grows. A
  // declared length beyond what the compressed bytes could inflate to is a lie: it takes no
  // more room than they could fill.
  if (size >= 8 && std::memcmp(data, "CWS", 3) == 0 && DeclaredLength(data) <= ceiling) {
    const uint64_t possible = 8 + uint64_t{size - 8} * kZlibMostInflatedPerByte;
    out.reserve(static_cast<size_t>(std::min<uint64_t>(DeclaredLength(data), possible)));
  }
  SwfMovieStream stream(data, size);
  MemorySink sink(out);
  const SwfInflateResult result = Inflate(stream, sink, ceiling, progress);
  if (result != SwfInflateResult::kOk && result != SwfInflateResult::kTruncated) {
    out.clear();
    out.shrink_to_fit();
  } else if (out.size() < out.capacity() / 2) {
    // A movie much shorter than its header said gives the room back (a copy of the shorter).
    out.shrink_to_fit();
  }
  return result;
}

bool DeflateSwf(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  out.clear();
  MemorySource source(data, size);
  MemorySink sink(out);
  if (Deflate(source, sink)) return true;
  out.clear();
  return false;
}

bool HasSwfSignature(const WideString& path) { return StartsWith(path, true); }

bool IsCompressedSwfFile(const WideString& path) { return StartsWith(path, false); }

namespace {

// Streams the file through the conversion into a temporary file beside the destination, which
// replaces the destination only when every byte was converted and written.
template <typename Input, typename Convert>
bool ConvertSwfFile(const WideString& source, const WideString& destination, bool replace, Convert convert) {
  if (!replace && PathExists(destination)) return false;
  Input in(source);
  if (!in.IsOpen()) return false;
  AtomicFileWriter out;
  if (!out.Open(destination)) return false;
  SetFileTypeCreator(out.TempPath(), SwfFileTypeCreator());
  FileSink sink(out);
  if (!convert(in, sink)) {
    out.Abort();
    return false;
  }
  return out.Commit();
}

}  // namespace

bool CompressSwfFile(const WideString& source, const WideString& destination, bool replace,
                     const SwfProgress& progress) {
  if (!HasSwfSignature(source)) return false;
  return ConvertSwfFile<FileSource>(source, destination, replace,
                                    [&progress](Source& in, Sink& sink) { return Deflate(in, sink, progress); });
}

bool DecompressSwfFile(const WideString& source, const WideString& destination, bool replace, uint64_t ceiling) {
  if (!IsCompressedSwfFile(source)) return false;
  return ConvertSwfFile<SwfMovieStream>(source, destination, replace, [ceiling](SwfMovieStream& in, Sink& sink) {
    return Inflate(in, sink, ceiling) == SwfInflateResult::kOk;
  });
}

bool DecompressSwfFileInPlace(const WideString& path, bool viaBackup) {
  if (!viaBackup) {
    if (!IsCompressedSwfFile(path)) return true;
    return DecompressSwfFile(path, path, true);
  }
  if (!IsCompressedSwfFile(path)) return false;
  const WideString backup = path + L"~";
  const std::string pathBytes = WideToUtf8(path);
  const std::string backupBytes = WideToUtf8(backup);
  // rename(2) replaces an older backup in one step.
  if (std::rename(pathBytes.c_str(), backupBytes.c_str()) != 0) return false;
  if (DecompressSwfFile(backup, path, false)) return true;
  std::rename(backupBytes.c_str(), pathBytes.c_str());
  return false;
}
