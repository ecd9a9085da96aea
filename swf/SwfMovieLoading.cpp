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

// The head of a movie taken from its stream into one buffer, as far as a reader asks and at
// most a ceiling. A large read reserves its room at once, as far as the stream can still give
// it, so that the bytes are not copied as they come.
class MovieHead {
 public:
  MovieHead(SwfMovieStream& stream, uint64_t ceiling, const SwfProgress& progress)
      : stream_(stream), ceiling_(ceiling), progress_(progress) {}

  // Takes `count` more bytes; false when the movie or the ceiling ends first (what there was
  // is taken).
  bool Take(uint64_t count) {
    const uint64_t allowed = std::min(count, ceiling_ - bytes_.size());
    Reserve(allowed);
    uint64_t left = allowed;
    while (left != 0) {
      const size_t piece = static_cast<size_t>(std::min<uint64_t>(left, kPiece));
      const size_t at = bytes_.size();
      bytes_.resize(at + piece);
      const size_t got = stream_.Read(bytes_.data() + at, piece);
      bytes_.resize(at + got);
      left -= got;
      Tell(false);
      if (got != piece) return false;
    }
    return allowed == count;
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // The bytes taken; the progress ends with them as its total.
  std::vector<uint8_t> TakeBytes() {
    total_ = bytes_.size();
    Tell(true);
    return std::move(bytes_);
  }
  // The declared length, known once the header is taken, is the total the progress tells.
  void Start() {
    total_ = std::min<uint64_t>(stream_.GetDeclaredLength(), ceiling_);
    Tell(true);
  }

 private:
  static constexpr size_t kPiece = 4u << 20;

  // Room for `count` more bytes, as far as the stream can give them, and an eighth more for
  // the tags that follow a large one: a head is copied only when those overflow it too.
  void Reserve(uint64_t count) {
    const uint64_t most = std::min(ceiling_ - bytes_.size(), stream_.MostLeft());
    const uint64_t need = bytes_.size() + std::min(count, most);
    if (need <= bytes_.capacity()) return;
    const uint64_t room = std::max(need + need / 8, uint64_t{bytes_.capacity()} * 2);
    bytes_.reserve(static_cast<size_t>(std::max(need, std::min(room, bytes_.size() + most))));
  }
  void Tell(bool always) {
    if (!progress_) return;
    const uint64_t done = bytes_.size();
    if (!always && done - told_ < kPiece) return;
    told_ = done;
    progress_(done, std::max(done, total_));
  }

  SwfMovieStream& stream_;
  const uint64_t ceiling_;
  const SwfProgress& progress_;
  std::vector<uint8_t> bytes_;
  uint64_t total_ = 0;
  uint64_t told_ = 0;
};

// Takes the header and the main timeline's tags up to the first ShowFrame or End; false when
// the movie ends before that (what it held is taken).
bool TakeFirstFrame(MovieHead& head) {
  // A file that is no movie goes no further than its signature.
  if (!head.Take(8) || std::memcmp(head.Bytes().data(), "FWS", 3) != 0) return false;
  head.Start();
  if (!head.Take(1)) return false;
  // The stage rectangle: five bits give the size of its four fields. Then the rate and count.
  const int fieldBits = head.Bytes()[8] >> 3;
  const uint64_t rectBytes = (5 + 4 * static_cast<uint64_t>(fieldBits) + 7) / 8;
  if (!head.Take(rectBytes - 1 + 4)) return false;
  for (uint32_t tags = 0; tags < kSwfMaxTagCount; ++tags) {
    if (!head.Take(2)) return false;
    const uint8_t* tag = head.Bytes().data() + head.Bytes().size() - 2;
    const int code = (tag[0] | (tag[1] << 8)) >> 6;
    uint32_t length = tag[0] & 0x3F;
    if (length == 0x3F) {
      if (!head.Take(4)) return false;
      const uint8_t* field = head.Bytes().data() + head.Bytes().size() - 4;
      length = uint32_t{field[0]} | (uint32_t{field[1]} << 8) | (uint32_t{field[2]} << 16) | (uint32_t{field[3]} << 24);
    }
    if (!head.Take(length)) return false;
    if (code == kSwfTagShowFrame || code == kSwfTagEnd) return true;
  }
  return true;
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

bool SwfReader::LoadFileFirstFrame(const WideString& path, uint64_t ceiling) {
  Reset();
  SwfMovieStream stream(path);
  if (!stream.IsOpen()) {
    error_ = kSwfReadCannotOpen;
    return false;
  }
  SwfProgress progress;
  if (loadProgress_)
    progress = [this](uint64_t done, uint64_t total) { loadProgress_(LoadPhase::kReading, done, total); };
  MovieHead head(stream, std::max<uint64_t>(ceiling, 8), progress);
  TakeFirstFrame(head);
  // Damage met on the way is an error; a movie that merely ends early is read as far as it goes.
  if (stream.GetStatus() == SwfInflateResult::kReadFailed) {
    error_ = kSwfReadCannotOpen;
    return false;
  }
  if (stream.GetStatus() == SwfInflateResult::kCorrupt) {
    error_ = kSwfReadNotSwf;
    return false;
  }
  if (!LoadBytes(SwfBytes(head.TakeBytes()), true, 0, false)) return false;
  compressed_ = stream.IsCompressed();
  ParseTags(nullptr, 1);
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
