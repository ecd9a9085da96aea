// SwfReader's loading of whole movies: files and memory blocks, the header, and the tag loop
// that turns a movie's tags into objects through the tag factory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "swf/ControlTags.h"
#include "swf/SwfBitWriter.h"
#include "swf/SwfCompression.h"
#include "swf/SwfHeader.h"
#include "swf/SwfMovieStream.h"
#include "swf/SwfProgress.h"
#include "swf/SwfReader.h"
#include "swf/SwfRecord.h"
#include "swf/SwfTagFactory.h"

namespace {

// Reads a regular file, at most `limit` bytes, into storage of its own that nothing fills
// first. The file is opened without blocking, so a pipe or a device named by the path is
// refused instead of waited on.
int ReadRegularFile(const WideString& path, uint64_t limit, SwfBytes& out, const SwfProgress& progress) {
  out.clear();
  const int fd = ::open(WideToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return kSwfReadCannotOpen;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return kSwfReadCannotOpen;
  }
  const uint64_t size = static_cast<uint64_t>(info.st_size);
  const size_t want = static_cast<size_t>(size < limit ? size : limit);
  uint8_t* storage = nullptr;
  SwfBytes file = SwfBytes::Allocate(want, storage);
  if (want != 0 && storage == nullptr) {
    ::close(fd);
    return kSwfReadOutOfMemory;
  }
  // In chunks, so that the progress moves as the file comes, a slow one too.
  constexpr size_t kReadChunk = 8u << 20;
  size_t done = 0;
  if (progress) progress(0, want);
  while (done < want) {
    const ssize_t n = ::read(fd, storage + done, std::min(want - done, kReadChunk));
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return kSwfReadCannotOpen;
    }
    if (n == 0) break;  // the file shrank meanwhile
    done += static_cast<size_t>(n);
    if (progress) progress(done, want);
  }
  ::close(fd);
  out = file.Slice(0, done);
  return kSwfReadNoError;
}

uint32_t U32At(const SwfBytes& bytes, size_t at) {
  return uint32_t{bytes[at]} | (uint32_t{bytes[at + 1]} << 8) | (uint32_t{bytes[at + 2]} << 16) |
         (uint32_t{bytes[at + 3]} << 24);
}

std::unique_ptr<SwfTag> CreateLightTag(int code, uint32_t bodyLength) {
  if (code == kSwfTagSetBackgroundColor) return std::make_unique<SetBackgroundColorTag>(0, 0, 0);
  if (code == kSwfTagFrameLabel) return std::make_unique<FrameLabelTag>();
  return std::make_unique<RawTag>(code, bodyLength);
}

// Reads the tag at the cursor of `in`: its header, then its body inside its declared length.
// Facts are recorded in `facts` unless the light rules apply. Null when no header is left.
std::unique_ptr<SwfTag> ReadTagAtCursor(SwfReader& in, SwfReader* facts) {
  in.ByteAlign();
  if (in.GetRemaining() < 2 || !in.CountTag()) {
    in.Skip(in.GetRemaining());
    return nullptr;
  }
  const bool overrunBefore = in.HasOverrun();
  SwfTagHeader header;
  if (!ReadTagHeader(in, header)) {
    in.SetOverrun(overrunBefore);
    in.Skip(in.GetRemaining());
    return nullptr;
  }
  std::unique_ptr<SwfTag> tag =
      facts != nullptr ? facts->CreateTag(header.code, header.length) : CreateLightTag(header.code, header.length);
  in.SetCurrentTagLength(header.length);
  SwfReaderRange body(in, header.length, SwfReaderRange::Overrun::Contain);
  tag->Read(in);
  body.Close();
  if (body.Truncated()) in.SetCutTag(true);
  if (body.Overran()) {
    // A body the class cannot read travels as the bytes it is.
    tag = std::make_unique<RawTag>(header.code, in.ShareBytes(body.Begin(), body.End() - body.Begin()));
  }
  return tag;
}

// A movie taken from its stream from its start, as far as a reader asks and at most a ceiling,
// telling how far it has got: in chunks of megabytes, of the length its header declares.
class MovieTaker {
 public:
  MovieTaker(SwfMovieStream& stream, uint64_t ceiling, const SwfProgress& progress)
      : stream_(stream), ceiling_(ceiling), progress_(progress) {}

  // Up to `count` bytes into `out`; fewer only where the movie or the ceiling ends.
  size_t Take(uint8_t* out, uint64_t count) {
    size_t got = 0;
    for (;;) {
      const size_t piece = static_cast<size_t>(std::min({count - got, uint64_t{kPiece}, ceiling_ - taken_}));
      if (piece == 0) return got;
      const size_t n = stream_.Read(out + got, piece);
      got += n;
      taken_ += n;
      Tell(false);
      if (n != piece) return got;
    }
  }
  // Passes over up to `count` bytes, holding none of them; how many there were.
  uint64_t Pass(uint64_t count) {
    if (scratch_.empty()) scratch_.resize(kScratch);
    uint64_t passed = 0;
    while (passed < count) {
      const size_t piece = static_cast<size_t>(std::min<uint64_t>(count - passed, kScratch));
      const size_t n = Take(scratch_.data(), piece);
      passed += n;
      if (n != piece) break;
    }
    return passed;
  }
  // At most how many more bytes Take can give.
  uint64_t MostLeft() const { return std::min(ceiling_ - taken_, stream_.MostLeft()); }
  bool AtCeiling() const { return taken_ == ceiling_; }
  // The declared length, known once the header is taken, is the total the progress tells.
  void Start() {
    total_ = std::min<uint64_t>(stream_.GetDeclaredLength(), ceiling_);
    Tell(true);
  }
  // The progress ends with the bytes taken as its total.
  void Finish() {
    total_ = taken_;
    Tell(true);
  }

 private:
  static constexpr size_t kPiece = 4u << 20;
  static constexpr size_t kScratch = 1u << 20;

  void Tell(bool always) {
    if (!progress_) return;
    if (!always && taken_ - told_ < kPiece) return;
    told_ = taken_;
    progress_(taken_, std::max(taken_, total_));
  }

  SwfMovieStream& stream_;
  const uint64_t ceiling_;
  const SwfProgress& progress_;
  std::vector<uint8_t> scratch_;
  uint64_t taken_ = 0;
  uint64_t total_ = 0;
  uint64_t told_ = 0;
};

// The header of the movie the taker gives: signature, version and length, the stage rectangle
// (five bits give the size of its four fields), the rate and the count. As far as the movie
// goes; a file that is no movie goes no further than its signature. `whole` says whether it
// held the whole header.
std::vector<uint8_t> TakeHeader(MovieTaker& movie, bool& whole) {
  whole = false;
  std::vector<uint8_t> head(8);
  head.resize(movie.Take(head.data(), 8));
  if (head.size() != 8 || std::memcmp(head.data(), "FWS", 3) != 0) return head;
  movie.Start();
  head.resize(9);
  if (movie.Take(head.data() + 8, 1) != 1) {
    head.resize(8);
    return head;
  }
  const int fieldBits = head[8] >> 3;
  const size_t more = (5 + 4 * static_cast<size_t>(fieldBits) + 7) / 8 - 1 + 4;
  head.resize(9 + more);
  const size_t got = movie.Take(head.data() + 9, more);
  head.resize(9 + got);
  whole = got == more;
  return head;
}

const SwfHeader& DefaultHeader() {
  static const SwfHeader header;
  return header;
}

}  // namespace

void SwfReader::Reset() {
  SetData(std::vector<uint8_t>());
  tags_.clear();
  header_.reset();
  loadedSize_ = 0;
  frameCount_ = 0;
  spriteNesting_ = 0;
  nestedTooDeep_ = false;
  tagCount_ = 0;
  tooManyTags_ = false;
  compressed_ = false;
  privateTag_ = false;
  protected_ = false;
  debugger_ = false;
  hasSound_ = false;
  cutTag_ = false;
  firstFrameEnd_ = SwfFirstFrameEnd::kWhole;
  absolutePaths_ = false;
}

bool SwfReader::LoadFileWithOptions(const WideString& path, bool checkSignature, uint32_t forcedLength, bool parseNow) {
  // A movie never needs more than its declared length (at most 4 GiB), and we take no more
  // than the inflation ceiling in memory.
  return LoadFileUpTo(path, kSwfMaxInflatedSize, checkSignature, forcedLength, parseNow);
}

bool SwfReader::LoadFileHead(const WideString& path, uint64_t bytes) {
  return LoadFileUpTo(path, std::min(bytes, kSwfMaxInflatedSize), true, 0, false);
}

bool SwfReader::LoadFileFirstFrame(const WideString& path, uint64_t ceiling,
                                   const std::function<bool(int code)>& keep) {
  Reset();
  SwfMovieStream stream(path);
  if (!stream.IsOpen()) {
    error_ = kSwfReadCannotOpen;
    return false;
  }
  SwfProgress progress;
  if (loadProgress_)
    progress = [this](uint64_t done, uint64_t total) { loadProgress_(LoadPhase::kReading, done, total); };
  MovieTaker movie(stream, std::max<uint64_t>(ceiling, 8), progress);
  // Damage met on the way is an error; a movie that merely ends early is read as far as it goes.
  const auto damaged = [&] {
    if (stream.GetStatus() == SwfInflateResult::kReadFailed) error_ = kSwfReadCannotOpen;
    if (stream.GetStatus() == SwfInflateResult::kCorrupt) error_ = kSwfReadNotSwf;
    if (error_ == kSwfReadNoError) return false;
    tags_.clear();
    return true;
  };
  bool headerWhole = false;
  std::vector<uint8_t> head = TakeHeader(movie, headerWhole);
  if (damaged() || !LoadBytes(SwfBytes(std::move(head)), true, 0, false)) return false;
  compressed_ = stream.IsCompressed();
  bool frameWhole = false;
  while (headerWhole) {
    uint8_t header[6];
    size_t headerSize = movie.Take(header, 2);
    if (headerSize != 2) break;
    const int code = (header[0] | (header[1] << 8)) >> 6;
    uint32_t length = header[0] & 0x3Fu;
    if (length == 0x3F) {
      headerSize += movie.Take(header + 2, 4);
      if (headerSize != 6) break;
      length =
          uint32_t{header[2]} | (uint32_t{header[3]} << 8) | (uint32_t{header[4]} << 16) | (uint32_t{header[5]} << 24);
    }
    // A frame's end ends the frame whatever its length says, as it does in a whole movie's reading.
    // Its body is nothing a player reads: the bytes its length field counts, which may be the rest
    // of the movie, are neither taken nor held; the tag is read as if its length were 0.
    const bool endsFrame = code == kSwfTagShowFrame || code == kSwfTagEnd;
    if (endsFrame) {
      const auto shortHeader = static_cast<uint16_t>(code << 6);
      header[0] = static_cast<uint8_t>(shortHeader);
      header[1] = static_cast<uint8_t>(shortHeader >> 8);
      headerSize = 2;
      length = 0;
    }
    if (keep && !keep(code)) {
      if (!CountTag() || (movie.Pass(length) != length && !endsFrame)) break;
    } else {
      // Room for the tag as its length says, as far as the movie can still give it: a length that
      // says more than the data holds takes no memory for what is not there.
      const uint64_t room = std::min<uint64_t>(length, movie.MostLeft());
      uint8_t* out = nullptr;
      SwfBytes bytes = SwfBytes::Reserve(static_cast<size_t>(headerSize + room), out);
      if (out == nullptr) {
        tags_.clear();
        error_ = kSwfReadOutOfMemory;
        return false;
      }
      std::memcpy(out, header, headerSize);
      const size_t got = movie.Take(out + headerSize, room);
      // The tag read by itself, its facts and counts kept in this reader.
      SwfReader piece(bytes.Slice(0, headerSize + got), version_);
      piece.tagCount_ = tagCount_;
      std::unique_ptr<SwfTag> tag = ReadTagAtCursor(piece, this);
      tagCount_ = piece.tagCount_;
      tooManyTags_ |= piece.tooManyTags_;
      nestedTooDeep_ |= piece.nestedTooDeep_;
      cutTag_ |= piece.cutTag_;
      absolutePaths_ |= piece.absolutePaths_;
      if (tag == nullptr) break;
      tags_.push_back(std::move(tag));
      if (got != length && !endsFrame) break;
    }
    if (endsFrame) {
      frameWhole = true;
      break;
    }
  }
  if (damaged()) return false;
  if (!frameWhole) {
    // The data ended without an End tag: the list ends as if it had one.
    auto end = std::make_unique<EndTag>();
    end->addedAtEndOfData = true;
    tags_.push_back(std::move(end));
    // A read that took just the bytes the file still held has not met the data's end: one more
    // byte asked tells a file that ends from a length that does.
    uint8_t next = 0;
    movie.Take(&next, 1);
    firstFrameEnd_ = tooManyTags_          ? SwfFirstFrameEnd::kTooManyTags
                     : movie.AtCeiling()   ? SwfFirstFrameEnd::kPastCeiling
                     : stream.EndedShort() ? SwfFirstFrameEnd::kDataEnds
                                           : SwfFirstFrameEnd::kLengthEnds;
  }
  movie.Finish();
  return true;
}

bool SwfReader::LoadFileUpTo(const WideString& path, uint64_t limit, bool checkSignature, uint32_t forcedLength,
                             bool parseNow) {
  Reset();
  SwfBytes file;
  const auto phase = [this](LoadPhase which) -> SwfProgress {
    if (!loadProgress_) return {};
    return [this, which](uint64_t done, uint64_t total) { loadProgress_(which, done, total); };
  };
  const int error = ReadRegularFile(path, limit, file, phase(LoadPhase::kReading));
  if (error != kSwfReadNoError) {
    error_ = error;
    return false;
  }
  if (checkSignature && !file.empty() && file[0] == 'C') {
    std::vector<uint8_t> plain;
    if (file.size() < 3 || file[1] != 'W' || file[2] != 'S') {
      error_ = kSwfReadNotSwf;
      return false;
    }
    const SwfInflateResult result =
        InflateSwf(file.data(), file.size(), plain, kSwfMaxInflatedSize, phase(LoadPhase::kInflating));
    file.clear();
    if (result == SwfInflateResult::kTooLarge) {
      error_ = kSwfReadOutOfMemory;
      return false;
    }
    // A compressed movie cut short loads as far as it goes, as an uncompressed one cut at the
    // same place does: its header's length then says more than the data holds.
    if (result != SwfInflateResult::kOk && result != SwfInflateResult::kTruncated) {
      error_ = kSwfReadNotSwf;
      return false;
    }
    const bool ok = LoadBytes(SwfBytes(std::move(plain)), true, forcedLength, parseNow);
    compressed_ = true;
    return ok;
  }
  dropParsed_ = parseNow;
  const bool ok = LoadBytes(std::move(file), checkSignature, forcedLength, parseNow);
  if (dropParsed_) {
    DropParsedPages(true);
    dropParsed_ = false;
    dropped_ = 0;
    shared_.clear();
    loadedSize_ = GetSize();
    SetData(SwfBytes());
  }
  return ok;
}

bool SwfReader::LoadFile(const WideString& path) {
  if (!LoadFileWithOptions(path, true, 0, false)) return false;
  ParseTagsLight();
  if (tooManyTags_) {
    tags_.clear();
    error_ = kSwfReadOutOfMemory;
    return false;
  }
  return true;
}

bool SwfReader::LoadFromMemory(const uint8_t* bytes, size_t size, bool checkSignature, uint32_t forcedLength,
                               bool parseNow) {
  Reset();
  if (checkSignature && size >= 1 && bytes[0] == 'C') {
    compressed_ = true;
    error_ = kSwfReadNotSwf;
    return false;
  }
  return LoadBytes(SwfBytes::Copy(bytes, size), checkSignature, forcedLength, parseNow);
}

bool SwfReader::LoadFromWriter(SwfBitWriter& writer) {
  Reset();
  SetData(writer.GetBytes());
  return true;
}

bool SwfReader::LoadBytes(SwfBytes bytes, bool checkSignature, uint32_t forcedLength, bool parseNow) {
  if (checkSignature) {
    if (bytes.size() < 8 || bytes[0] != 'F' || bytes[1] != 'W' || bytes[2] != 'S') {
      error_ = kSwfReadNotSwf;
      return false;
    }
    const uint32_t length = forcedLength != 0 ? forcedLength : U32At(bytes, 4);
    if (length < bytes.size()) bytes = bytes.Slice(0, length);
    version_ = bytes.size() > 3 ? bytes[3] : version_;
  } else {
    // The data starts at the length field; the absent signature and version still count.
    if (bytes.size() < 4) {
      error_ = kSwfReadNotSwf;
      return false;
    }
    const uint32_t length = forcedLength != 0 ? forcedLength : U32At(bytes, 0);
    const uint32_t keep = length >= 4 ? length - 4 : 0;
    if (keep < bytes.size()) bytes = bytes.Slice(0, keep);
  }
  SetData(std::move(bytes));
  header_ = std::make_unique<SwfHeader>();
  header_->version = version_;
  if (header_->ReadFrom(*this, checkSignature) == 0) {
    header_.reset();
    error_ = kSwfReadNotSwf;
    return false;
  }
  version_ = header_->version;
  overrun_ = false;
  return FinishLoad(parseNow);
}

bool SwfReader::FinishLoad(bool parseNow) {
  if (!parseNow) return true;
  ParseTags(nullptr, 0);
  if (nestedTooDeep_) {
    tags_.clear();
    error_ = kSwfReadNestedTooDeep;
    return false;
  }
  if (tooManyTags_) {
    tags_.clear();
    error_ = kSwfReadOutOfMemory;
    return false;
  }
  return true;
}

void SwfReader::ParseTags(SwfReader* source, int stopAfterFrames) {
  SwfReader& in = source != nullptr ? *source : *this;
  tags_.clear();
  int frames = 0;
  // A movie's own tags tell how far they have got (a sprite's children are part of its tag).
  constexpr size_t kProgressChunk = 4u << 20;
  const bool tell = source == nullptr && loadProgress_;
  size_t told = 0;
  if (tell) loadProgress_(LoadPhase::kParsing, 0, in.GetSize());
  for (;;) {
    if (tell && in.GetPosition() - told >= kProgressChunk) {
      told = in.GetPosition();
      loadProgress_(LoadPhase::kParsing, told, in.GetSize());
    }
    std::unique_ptr<SwfTag> tag = ReadTagAtCursor(in, this);
    if (!tag) {
      // The data ended without an End tag: the list ends as if it had one.
      auto end = std::make_unique<EndTag>();
      end->addedAtEndOfData = true;
      tags_.push_back(std::move(end));
      break;
    }
    const int code = tag->TagCode();
    tags_.push_back(std::move(tag));
    if (source == nullptr) DropParsedPages(false);
    if (code == kSwfTagEnd) break;
    if (code == kSwfTagShowFrame && stopAfterFrames > 0 && ++frames >= stopAfterFrames) break;
  }
  if (tell) loadProgress_(LoadPhase::kParsing, in.GetSize(), in.GetSize());
}

void SwfReader::ParseTagsLight() {
  tags_.clear();
  for (;;) {
    std::unique_ptr<SwfTag> tag = ReadTagAtCursor(*this, nullptr);
    if (!tag) {
      tags_.push_back(std::make_unique<RawTag>(kSwfTagEnd, SwfBytes()));
      break;
    }
    const int code = tag->TagCode();
    tags_.push_back(std::move(tag));
    if (code == kSwfTagEnd) break;
  }
}

std::unique_ptr<SwfTag> SwfReader::ReadNextTag() { return ReadTagAtCursor(*this, this); }

std::unique_ptr<SwfTag> SwfReader::CreateTag(int code, uint32_t bodyLength) {
  switch (code) {
    case kSwfTagShowFrame:
      if (frameCount_ != std::numeric_limits<uint16_t>::max()) ++frameCount_;
      break;
    case kSwfTagDefineSound:
    case kSwfTagStartSound:
    case kSwfTagSoundStreamBlock: hasSound_ = true; break;
    case kSwfTagProtect: protected_ = true; break;
    case kSwfTagEnableDebugger:
    case kSwfTagEnableDebugger2: debugger_ = true; break;
    case kSwfTagPrivate: privateTag_ = true; break;
    default: break;
  }
  return CreateSwfTag(code, bodyLength);
}

std::vector<std::unique_ptr<SwfTag>> SwfReader::TakeTags() {
  std::vector<std::unique_ptr<SwfTag>> taken;
  taken.swap(tags_);
  return taken;
}

void SwfReader::FreeTags(bool deleteTags) {
  if (deleteTags) tags_.clear();
}

const SwfHeader& SwfReader::GetHeader() const { return header_ ? *header_ : DefaultHeader(); }

int32_t SwfReader::GetFrameWidth() const { return GetHeader().GetFrameWidth(); }

int32_t SwfReader::GetFrameHeight() const { return GetHeader().GetFrameHeight(); }

bool SwfReader::EnterSpriteNesting() {
  if (spriteNesting_ >= kSwfMaxSpriteNesting) {
    nestedTooDeep_ = true;
    return false;
  }
  ++spriteNesting_;
  return true;
}

void SwfReader::LeaveSpriteNesting() {
  if (spriteNesting_ > 0) --spriteNesting_;
}

bool SwfReader::CountTag() {
  if (tagCount_ >= kSwfMaxTagCount) {
    tooManyTags_ = true;
    return false;
  }
  ++tagCount_;
  return true;
}
