/*
 * Writes a movie to a temporary file in a streaming way. Open writes a header built from the
 * stage, rate and version, holding placeholder length and frame count. Each AddTag serialises its
 * tag into scratch_, notes frame labels, ShowFrames and the background colour, then streams the
 * bytes out while telling the progress. Close patches the real length and frame count into the
 * header and commits the file. The first error is latched by Fail, and every later call then
 * returns 0.
 */
#include "swf/SwfFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/FileTypes.h"
#include "platform/Paths.h"
#include "swf/SwfString.h"

namespace {

namespace swf_file_writer {

bool IsSoundTag(int code) {
  switch (code) {
    case kSwfTagDefineSound:
    case kSwfTagStartSound:
    case kSwfTagDefineButtonSound:
    case kSwfTagSoundStreamHead:
    case kSwfTagSoundStreamHead2:
    case kSwfTagSoundStreamBlock: return true;
    default: return false;
  }
}

}  // namespace swf_file_writer

// Body of a tag serialised with its record header.
std::pair<const uint8_t*, size_t> TagBody(const std::vector<uint8_t>& tag) {
  // A record header is two bytes. When its low six bits are 0x3F, a four-byte length follows, so
  // the body starts at 6. Data too short for that gives an empty body.
  if (tag.size() < 2) return {tag.data(), 0};
  size_t start = 2;
  if ((tag[0] & 0x3F) == 0x3F) start = 6;
  if (start > tag.size()) start = tag.size();
  return {tag.data() + start, tag.size() - start};
}

}  // namespace

FileTypeCreator SwfFileTypeCreator() { return FileTypeCreator(MakeFourCC("SWF2"), MakeFourCC("SWFL")); }

SwfFileWriter::SwfFileWriter(bool minimumStage) : minimumStage_(minimumStage) {
  // The large bodies of tags read from a file go out from where they were read.
  scratch_.SetShareRuns(true);
}

SwfFileWriter::~SwfFileWriter() {
  if (open_) file_.Abort();
}

void SwfFileWriter::SetMovieParameters(int32_t width, int32_t height, float frameRate, uint8_t version) {
  xmin_ = 0;
  ymin_ = 0;
  xmax_ = width;
  ymax_ = height;
  frameRate_ = frameRate;
  version_ = version;
  asRead_ = false;
  ForgetFile();
}

void SwfFileWriter::CopyHeader(const SwfHeader& header) {
  xmin_ = header.frameSize.xmin;
  xmax_ = header.frameSize.xmax;
  ymin_ = header.frameSize.ymin;
  ymax_ = header.frameSize.ymax;
  frameRate_ = header.frameRate;
  version_ = header.version;
  asRead_ = false;
  ForgetFile();
}

void SwfFileWriter::CopyReadMovie(const SwfHeader& header) {
  CopyHeader(header);
  asRead_ = true;
  readFrameCount_ = header.frameCount;
}

void SwfFileWriter::ForgetFile() {
  // A movie being written keeps the header it was opened with.
  if (open_) return;
  headerSize_ = 0;
  tagBytes_ = 0;
}

SwfHeader SwfFileWriter::MakeHeader() const {
  int32_t width = GetStageWidth();
  int32_t height = GetStageHeight();
  // When either dimension is below the minimum, both are replaced by the minimum pair.
  if (minimumStage_ && IsStageBelowSwfMinimum(width, height)) {
    width = kSwfMinimumStageWidth;
    height = kSwfMinimumStageHeight;
  }
  SwfHeader header;
  // The sum is taken in 64 bits and clamped. For example, xmin_ = INT32_MAX with width 20 gives
  // INT32_MAX instead of wrapping to a negative edge.
  const auto end = [](int32_t origin, int32_t extent) {
    const int64_t v = int64_t{origin} + extent;
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  header.Set(xmin_, ymin_, end(xmin_, width), end(ymin_, height), frameRate_, version_);
  // These are placeholders. Close overwrites the length and the frame count once all tags are
  // written.
  header.fileLength = 32;
  header.frameCount = 1;
  return header;
}

void SwfFileWriter::Fail(int error) {
  // Only the first error is kept. A zero errno becomes EIO, so LastError is nonzero after any
  // failure.
  if (!failed_) error_ = error != 0 ? error : EIO;
  failed_ = true;
}

bool SwfFileWriter::Open(const WideString& path, bool replaceExisting) {
  // Reopening discards an unfinished previous movie rather than committing it.
  if (open_) file_.Abort();
  open_ = false;
  failed_ = false;
  error_ = 0;
  path_ = path;
  tagBytes_ = 0;
  progressTold_ = 0;
  labels_.clear();
  frameCount_ = 0;
  if (!replaceExisting && PathExists(path)) {
    Fail(EEXIST);
    return false;
  }
  if (!file_.Open(path)) {
    Fail(file_.LastError());
    return false;
  }
  // Best effort: a file system without extended attributes keeps the movie without them.
  SetFileTypeCreator(file_.TempPath(), SwfFileTypeCreator());
  SwfBitWriter header(4);
  // headerSize_ places the frame count at headerSize_ - 2 for Close. It is also added to tagBytes_
  // to give the file length.
  headerSize_ = MakeHeader().Write(header);
  if (!file_.Write(header.GetBytes().data(), header.GetByteCount())) {
    Fail(file_.LastError());
    file_.Abort();
    return false;
  }
  open_ = true;
  return true;
}

size_t SwfFileWriter::AddTag(std::unique_ptr<SwfTag> tag) {
  if (!tag) return 0;
  return WriteTag(*tag);
}

size_t SwfFileWriter::AddTag(SwfTag& tag) { return WriteTag(tag); }

size_t SwfFileWriter::AddTag(SwfTag* tag, bool keep) {
  if (tag == nullptr) return 0;
  const size_t written = WriteTag(*tag);
  if (!keep) delete tag;
  return written;
}

size_t SwfFileWriter::WriteTag(SwfTag& tag) {
  // A write without Open records EBADF. After a failure, tags are ignored without a new error.
  if (!open_ || failed_) {
    if (!open_) Fail(EBADF);
    return 0;
  }
  const int code = tag.TagCode();
  if (noSound_ && swf_file_writer::IsSoundTag(code)) return 0;

  scratch_.Reset();
  scratch_.SetVersion(version_);
  scratch_.SetNoSound(noSound_);
  tag.Write(scratch_);
  const size_t size = scratch_.GetByteCount();

  if (code == kSwfTagFrameLabel) {
    const auto [body, bodySize] = TagBody(scratch_.GetBytes());
    size_t textSize = 0;
    while (textSize < bodySize && body[textSize] != 0) ++textSize;
    const WideString label = DecodeSwfString(std::string_view(reinterpret_cast<const char*>(body), textSize), version_);
    // The label is the body up to its first zero byte, decoded for the movie's version. A repeat
    // is dropped before any byte is written.
    if (!labels_.insert(label).second && !asRead_) return 0;
  }
  if (code == kSwfTagShowFrame) {
    // Slots get the index before the increment, so the first ShowFrame emits 0.
    Emit(frameCount_);
    if (frameCount_ < std::numeric_limits<int>::max()) ++frameCount_;
  }
  if (code == kSwfTagSetBackgroundColor) {
    const auto [body, bodySize] = TagBody(scratch_.GetBytes());
    // The body's red, green and blue bytes pack as 0x00BBGGRR. For example, FF 80 00 gives
    // 0x000080FF.
    if (bodySize >= 3) backgroundColor_ = uint32_t{body[0]} | (uint32_t{body[1]} << 8) | (uint32_t{body[2]} << 16);
  }

  // This is checked before any byte goes out, so a tag that would overflow the 32-bit length field
  // leaves the file as it was.
  if (headerSize_ + tagBytes_ + size > std::numeric_limits<uint32_t>::max()) {
    Fail(EFBIG);  // the length field cannot say more
    return 0;
  }
  bool written = true;
  uint64_t done = tagBytes_;
  // done starts at tagBytes_ and runs across all spans. Once one write fails, the remaining spans
  // are skipped.
  scratch_.ForEachSpan([&](const uint8_t* data, size_t n) { written = written && WriteBytes(data, n, done); });
  if (!written) {
    Fail(file_.LastError());
    return 0;
  }
  tagBytes_ += size;
  return size;
}

bool SwfFileWriter::WriteBytes(const uint8_t* data, size_t size, uint64_t& done) {
  while (size > 0) {
    // Up to the next point where the progress is told.
    const uint64_t due = progressTold_ + kProgressChunk;
    // With a progress, a write stops at the next chunk boundary. For example, with progressTold_
    // 0, done 3 MiB and 2 MiB to write, it takes 1 MiB, tells 4 MiB, then writes the last 1 MiB.
    const size_t take = progress_ && due > done ? static_cast<size_t>(std::min<uint64_t>(size, due - done)) : size;
    if (!file_.Write(data, take)) return false;
    data += take;
    size -= take;
    done += take;
    if (progress_ && done >= due) {
      progressTold_ = done;
      progress_(done, 0);
    }
  }
  return true;
}

uint32_t SwfFileWriter::Close() {
  labels_.clear();
  if (!open_) return 0;
  open_ = false;
  if (failed_) {
    file_.Abort();
    return 0;
  }
  const uint32_t length = static_cast<uint32_t>(headerSize_ + tagBytes_);
  // A counted frame total above 65535 is saturated to fit the 16-bit field.
  const uint16_t frames = asRead_ ? readFrameCount_ : static_cast<uint16_t>(std::min(frameCount_, 0xFFFF));
  const uint8_t lengthBytes[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                                  static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
  const uint8_t frameBytes[2] = {static_cast<uint8_t>(frames), static_cast<uint8_t>(frames >> 8)};
  // Both header fields are patched in the temporary file before Commit puts it in place of the
  // output.
  if (!file_.WriteAt(kSwfLengthOffset, lengthBytes, 4) || !file_.WriteAt(headerSize_ - 2, frameBytes, 2) ||
      !file_.Commit()) {
    Fail(file_.LastError());
    file_.Abort();
    return 0;
  }
  return length;
}
