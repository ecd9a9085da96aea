// A movie file (or a block in memory) read from its start only as far as its reader asks, in its
// uncompressed ("FWS") form: the zlib stream of a "CWS" movie is inflated as its bytes are asked
// for, so that reading the head of a movie costs that head, whatever follows it. It is the one
// inflation of movies: InflateSwf and DecompressSwfFile read through it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/WideString.h"
#include "swf/SwfCompression.h"

class SwfMovieStream {
 public:
  // Opens the file at `path`: only a regular file, opened without blocking (a pipe or a device
  // named by the path is refused instead of waited on).
  explicit SwfMovieStream(const WideString& path);
  // Reads the movie held in memory at `data`, which outlasts the stream.
  SwfMovieStream(const uint8_t* data, size_t size);
  ~SwfMovieStream();
  SwfMovieStream(const SwfMovieStream&) = delete;
  SwfMovieStream& operator=(const SwfMovieStream&) = delete;

  bool IsOpen() const { return open_; }

  // Up to `size` bytes of the movie from where the last read ended, its first eight bytes
  // first (a compressed movie's with the signature "FWS"). Fewer only where the movie ends: at
  // the length its header declares (the bytes 4 to 7 of a file that is no movie too), where the
  // file or its zlib stream ends, or on an error (GetStatus).
  size_t Read(uint8_t* buffer, size_t size);
  // kOk while nothing went wrong and at the declared end of the movie; kTruncated when the
  // file or its zlib stream ended before that, kReadFailed when the file could not be read,
  // kCorrupt when its zlib stream is damaged or its declared length is less than its header.
  SwfInflateResult GetStatus() const { return status_; }

  bool IsCompressed() const { return compressed_; }
  // The movie ended before the length its header declares: its file, or its zlib stream, ended
  // first (cut or damaged).
  bool EndedShort() const { return ended_ && given_ < limit_; }
  // The length the header declares (0 before the first read, or when the file is shorter than
  // a header).
  uint32_t GetDeclaredLength() const { return declared_; }
  // At most how many more bytes Read can give: what the declared length leaves, cut to the
  // bytes the file has left (for a compressed movie, to what they could inflate to). For
  // reserving room before a large read; the bytes Read gives are what counts.
  uint64_t MostLeft() const;

 private:
  // Reads the header on the first read.
  void Start();
  // Makes the next bytes of the file (read into the input buffer) or of the block in memory
  // the input; false at their end or on an error (the status then says so).
  bool FillInput();
  size_t ReadPlain(uint8_t* buffer, size_t size);
  size_t ReadInflated(uint8_t* buffer, size_t size);
  void End(SwfInflateResult status);

  struct Inflater;
  bool open_ = false;
  int fd_ = -1;                      // the file, or -1 for a block in memory
  const uint8_t* memory_ = nullptr;  // the block in memory
  uint64_t fileSize_ = 0;            // of the file or the block
  uint64_t fileRead_ = 0;            // of them made input so far
  std::vector<uint8_t> in_;          // the input buffer of a file
  const uint8_t* input_ = nullptr;   // the input: in_, or a part of the block
  size_t inAt_ = 0;                  // the next byte of the input not taken
  size_t inEnd_ = 0;                 // the bytes of the input
  bool started_ = false;
  uint8_t header_[8] = {};
  size_t headerSize_ = 0;  // header bytes the file held
  bool compressed_ = false;
  uint32_t declared_ = 0;
  uint64_t limit_ = 0;  // the movie's bytes to give, header included
  uint64_t given_ = 0;  // the movie's bytes given, header included
  std::unique_ptr<Inflater> inflater_;
  bool ended_ = false;
  SwfInflateResult status_ = SwfInflateResult::kOk;
};
