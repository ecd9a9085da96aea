/*
 * Streams a movie from a file descriptor or a memory block: first its eight-byte header, then its
 * body, inflating a "CWS" body with zlib only as far as callers read. The first Read calls Start,
 * which gathers the header and sets the byte limit from the declared length. For a compressed
 * movie, Start also rewrites the signature to 'F' and primes the inflater with the input bytes
 * left after the header. ReadPlain and ReadInflated then pull more input through FillInput,
 * sharing input_, inAt_ and inEnd_ with it. End keeps the first non-kOk status and stops body
 * reads, and MostLeft bounds what remains from the same counters.
 */
#include "swf/SwfMovieStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// Size of the buffer a file's input is read through; a memory block is used in place and needs
// none.
constexpr size_t kInputChunk = 64 * 1024;

// What inflation may hold pending beyond what its input bytes alone could give.
constexpr uint64_t kInflatedSlack = 64 * 1024;

// Little-endian 32-bit value, as the header stores its length: the bytes 01 02 00 00 give 0x201,
// which is 513.
uint32_t HeaderLengthAt(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
}

}  // namespace

// Owns the zlib state; `open` is set only after inflateInit succeeds, so the destructor ends only
// an initialised stream.
struct SwfMovieStream::Inflater {
  z_stream stream{};
  bool open = false;
  ~Inflater() {
    if (open) inflateEnd(&stream);
  }
};

SwfMovieStream::SwfMovieStream(const WideString& path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO or device, and the S_ISREG check below then
  // refuses such a path.
  const int fd = ::open(WideToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return;
  }
  // Set only after both checks pass; on any failure open_ stays false and the first Read ends with
  // kReadFailed.
  fd_ = fd;
  open_ = true;
  fileSize_ = static_cast<uint64_t>(info.st_size);
}

// fd_ stays -1, which sends FillInput down its memory path.
SwfMovieStream::SwfMovieStream(const uint8_t* data, size_t size) : open_(true), memory_(data), fileSize_(size) {}

SwfMovieStream::~SwfMovieStream() {
  if (fd_ >= 0) ::close(fd_);
}

bool SwfMovieStream::FillInput() {
  inAt_ = 0;
  inEnd_ = 0;
  if (fd_ < 0) {
    // A block in memory is its own input, in parts zlib can count.
    inEnd_ = static_cast<size_t>(std::min<uint64_t>(fileSize_ - fileRead_, UINT_MAX));
    input_ = memory_ + fileRead_;
    fileRead_ += inEnd_;
    return inEnd_ != 0;
  }
  if (in_.empty()) in_.resize(kInputChunk);
  input_ = in_.data();
  for (;;) {
    // EINTR retries the read; a read of 0 is end of file, and a failure records kReadFailed, which
    // ReadInflated checks.
    const ssize_t n = ::read(fd_, in_.data(), in_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      status_ = SwfInflateResult::kReadFailed;
      return false;
    }
    inEnd_ = static_cast<size_t>(n);
    fileRead_ += inEnd_;
    return n != 0;
  }
}

void SwfMovieStream::End(SwfInflateResult status) {
  ended_ = true;
  // Only the first failure is kept, so a later End cannot replace kTruncated or kReadFailed.
  if (status_ == SwfInflateResult::kOk) status_ = status;
}

void SwfMovieStream::Start() {
  started_ = true;
  if (!open_) {
    End(SwfInflateResult::kReadFailed);
    return;
  }
  // The header may span several inputs; a short file leaves headerSize_ below 8.
  while (headerSize_ < 8) {
    if (inAt_ == inEnd_ && !FillInput()) break;
    const size_t n = std::min(8 - headerSize_, inEnd_ - inAt_);
    std::memcpy(header_ + headerSize_, input_ + inAt_, n);
    headerSize_ += n;
    inAt_ += n;
  }
  if (headerSize_ < 8) {
    // A file shorter than a header yields just the bytes it has: limit_ equals headerSize_, so
    // Read stops there.
    limit_ = headerSize_;
    End(SwfInflateResult::kTruncated);
    return;
  }
  declared_ = HeaderLengthAt(header_ + 4);
  // The limit never falls below the header: a declared length of 3 still lets all 8 header bytes
  // through. A non-"CWS" file is passed through plain, whatever its signature.
  limit_ = std::max<uint64_t>(declared_, 8);
  if (std::memcmp(header_, "CWS", 3) != 0) return;
  compressed_ = true;
  // Callers see the inflated movie, so its signature reads "FWS".
  header_[0] = 'F';
  if (declared_ < 8) {
    End(SwfInflateResult::kCorrupt);
    return;
  }
  inflater_ = std::make_unique<Inflater>();
  if (inflateInit(&inflater_->stream) != Z_OK) {
    End(SwfInflateResult::kCorrupt);
    return;
  }
  inflater_->open = true;
  // Bytes already read past the header are the start of the zlib stream.
  inflater_->stream.next_in = const_cast<uint8_t*>(input_) + inAt_;
  inflater_->stream.avail_in = static_cast<uInt>(inEnd_ - inAt_);
}

// Example: with a declared length of 100, Read(buf, 64) gives 8 header bytes and 56 body bytes;
// the next Read(buf, 64) gives the last 36 bytes, and the stream ends with kOk.
size_t SwfMovieStream::Read(uint8_t* buffer, size_t size) {
  if (!started_) Start();
  size_t got = 0;
  // The header first: it was read whole (or the file ends in it).
  if (given_ < headerSize_ && got < size) {
    const size_t n = std::min(size, static_cast<size_t>(headerSize_ - given_));
    std::memcpy(buffer, header_ + given_, n);
    given_ += n;
    got += n;
  }
  if (ended_ || got == size || given_ < headerSize_) return got;
  const size_t want = static_cast<size_t>(std::min<uint64_t>(size - got, limit_ - given_));
  const size_t body = compressed_ ? ReadInflated(buffer + got, want) : ReadPlain(buffer + got, want);
  given_ += body;
  got += body;
  if (given_ == limit_) ended_ = true;
  return got;
}

size_t SwfMovieStream::ReadPlain(uint8_t* buffer, size_t size) {
  size_t got = 0;
  while (got < size) {
    // Input running out before `size` ends the movie short with kTruncated; a kReadFailed already
    // recorded by FillInput stays.
    if (inAt_ == inEnd_ && !FillInput()) {
      End(SwfInflateResult::kTruncated);
      break;
    }
    const size_t n = std::min(size - got, inEnd_ - inAt_);
    std::memcpy(buffer + got, input_ + inAt_, n);
    inAt_ += n;
    got += n;
  }
  return got;
}

size_t SwfMovieStream::ReadInflated(uint8_t* buffer, size_t size) {
  z_stream& zs = inflater_->stream;
  size_t got = 0;
  bool inputEnded = false;
  while (got < size) {
    // Refill only once zlib has taken all input; after a failed fill, this call stops refilling.
    if (zs.avail_in == 0 && !inputEnded) {
      inputEnded = !FillInput();
      if (status_ == SwfInflateResult::kReadFailed) {
        ended_ = true;
        break;
      }
      zs.next_in = const_cast<uint8_t*>(input_);
      zs.avail_in = static_cast<uInt>(inEnd_);
    }
    // avail_out is a uInt, so one inflate call fills at most UINT_MAX bytes, and the loop goes on
    // for the rest.
    const size_t room = std::min<size_t>(size - got, UINT_MAX);
    zs.next_out = buffer + got;
    zs.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const size_t produced = room - zs.avail_out;
    got += produced;
    if (rc == Z_STREAM_END) {
      // A stream that ends before the declared length ends the movie there.
      if (given_ + got < limit_) End(SwfInflateResult::kOk);
      break;
    }
    if (rc == Z_BUF_ERROR) {
      // No progress: more input is needed.
      if (inputEnded) {
        End(SwfInflateResult::kTruncated);
        break;
      }
      continue;
    }
    if (rc != Z_OK) {
      End(SwfInflateResult::kCorrupt);
      break;
    }
    // Stops a loop that would spin when inflate returns Z_OK but has neither input nor output
    // left.
    if (inputEnded && zs.avail_in == 0 && produced == 0) {
      End(SwfInflateResult::kTruncated);
      break;
    }
  }
  return got;
}

// Before the first read, an open stream reports UINT32_MAX, the largest length a header can
// declare. Example for a plain movie: limit 1000, given 200, 300 bytes unread and 100 buffered
// gives min(800, 400) = 400. A compressed movie scales its remaining input by
// kZlibMostInflatedPerByte and adds kInflatedSlack.
uint64_t SwfMovieStream::MostLeft() const {
  if (!started_) return open_ ? uint64_t{UINT32_MAX} : 0;
  if (ended_) return 0;
  const uint64_t left = limit_ - given_;
  const uint64_t unread = fileSize_ > fileRead_ ? fileSize_ - fileRead_ : 0;
  if (!compressed_) return std::min<uint64_t>(left, unread + (inEnd_ - inAt_));
  const uint64_t input = unread + inflater_->stream.avail_in;
  return std::min(left, input * kZlibMostInflatedPerByte + kInflatedSlack);
}
