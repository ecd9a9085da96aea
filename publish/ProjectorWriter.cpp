/*
 * Writes projectors and the movie rewrite they may need. WriteProjector takes the stubs from the
 * given source and rewrites the movie into a temporary file when the settings differ from the
 * defaults. It then writes the stub, the movie and the trailer through an atomic writer. The Mac
 * form also gets executable bits and type and creator before the rename, and its resource fork and
 * 'SIZE' resource after it. FindProjectorMovie is the inverse of the two trailer builders.
 */
#include "publish/ProjectorWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "host/FinderInfo.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/FileTypes.h"
#include "platform/ForkFile.h"
#include "platform/Paths.h"
#include "platform/ResourceFile.h"
#include "platform/TempFolder.h"
#include "swf/ActionPush.h"
#include "swf/DoActionTag.h"
#include "swf/OperandActions.h"
#include "swf/SwfFileWriter.h"
#include "swf/SwfHeader.h"
#include "swf/SwfReader.h"
#include "swf/SwfTagCodes.h"

namespace {

constexpr OSType kStubType = MakeFourCC("SAfp");
constexpr uint8_t kMacMagic[4] = {0xFA, 0x12, 0x34, 0x56};
constexpr uint8_t kWindowsMagic[4] = {0x56, 0x34, 0x12, 0xFA};

enum class Form { kMac, kWindows };

// A movie file opened for copying: its descriptor and length, checked before anything is made.
class MovieSource {
 public:
  ~MovieSource() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Open(const WideString& path) {
    fd_ = ::open(WideToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return false;
    length_ = static_cast<uint64_t>(st.st_size);
    // This refusal keeps the length within 32 bits, so Length() and the trailer lose nothing.
    return length_ <= kMaxProjectorMovieLength;
  }
  uint32_t Length() const { return static_cast<uint32_t>(length_); }
  // Copies exactly the length found at Open; a file that ends early or grows is a failure.
  bool CopyTo(AtomicFileWriter& out) {
    std::vector<char> buffer(1 << 16);
    uint64_t left = length_;
    while (left > 0) {
      const size_t want = left < buffer.size() ? static_cast<size_t>(left) : buffer.size();
      const ssize_t got = ::read(fd_, buffer.data(), want);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      if (!out.Write(buffer.data(), static_cast<size_t>(got))) return false;
      left -= static_cast<uint64_t>(got);
    }
    // After the expected bytes, a further read must report the end. If the file grew since Open,
    // the trailer would otherwise record a length that no longer matches the copied movie.
    char extra = 0;
    ssize_t more;
    do {
      more = ::read(fd_, &extra, 1);
    } while (more < 0 && errno == EINTR);
    return more == 0;
  }

 private:
  int fd_ = -1;
  uint64_t length_ = 0;
};

// Removes the rewritten copy when the writer is done with it.
struct TemporaryMovie {
  WideString path;
  ~TemporaryMovie() {
    if (!path.empty()) DeleteFileAtPath(path);
  }
};

// The push leaves the command string beneath the boolean. ActionGetUrl2 with flags 0 then takes
// the command as its address and the boolean as its target.
void AddCommand(DoActionTag& tag, const wchar_t* command, bool value) {
  auto push = std::make_unique<ActionPush>(WideString(command));
  push->AddBoolean(value);
  tag.AddAction(std::move(push));
  tag.AddAction(std::make_unique<ActionGetUrl2>(0));
}

// The tags that head a movie of version 8 or later: its FileAttributes, which players read only
// as the very first tag of the file, and the Metadata that goes with it.
bool IsFileHeaderTag(int code) { return code == kSwfTagFileAttributes || code == kSwfTagMetadata; }

bool WriteProjector(Form form, const WideString& swf, const WideString& output, const ProjectorSettings& settings,
                    bool replace, const ProjectorStubSource& stubs) {
  // Checked first, so an existing output without `replace` costs no work.
  if (!replace && PathExists(output)) return false;
  std::string forkStub;
  std::string stub;
  // Only the Mac form needs the fork stub. An empty stub source fails both forms.
  if (form == Form::kMac && (!stubs || !stubs(kMacProjectorForkStubId, forkStub))) return false;
  if (!stubs || !stubs(form == Form::kMac ? kMacProjectorStubId : kWindowsProjectorStubId, stub)) return false;

  // Declared before `movie`, so the movie's descriptor is closed before the rewritten copy is
  // deleted on any return.
  TemporaryMovie rewritten;
  WideString moviePath = swf;
  if (settings.DiffersFromDefaults()) {
    if (!RewriteSwfForProjector(swf, rewritten.path, settings)) return false;
    moviePath = rewritten.path;
  }
  MovieSource movie;
  if (!movie.Open(moviePath)) return false;
  const uint32_t length = movie.Length();
  // The trailer uses the length measured at Open, which CopyTo guarantees to match the bytes
  // actually copied.
  const ProjectorTrailer trailer = form == Form::kMac ? MacProjectorTrailer(length) : WindowsProjectorTrailer(length);

  AtomicFileWriter out;
  if (!out.Open(output) || !out.Write(stub) || !movie.CopyTo(out) || !out.Write(trailer.data(), trailer.size())) {
    return false;
  }
  const std::string temp = WideToUtf8(out.TempPath());
  if (form == Form::kMac) {
    // A player file: executable by whoever may read it.
    struct stat st {};
    if (::stat(temp.c_str(), &st) != 0) return false;
    const mode_t readers = st.st_mode & 0444;
    // Each read bit shifted right by two becomes the matching execute bit. For example, mode 0644
    // gives readers 0444, which becomes 0111, so the new mode is 0755.
    if (::chmod(temp.c_str(), (st.st_mode & 07777) | (readers >> 2)) != 0) return false;
    // Type and creator travel with the file through the rename. Where the file system keeps
    // no Finder information the projector still works, so a refusal is not a failure.
    host::fs::FinderInfoBytes info{};
    host::fs::PutU32(info, host::fs::kFileTypeOffset, MakeFourCC("APPL"));
    host::fs::PutU32(info, host::fs::kFileTypeOffset + 4, MakeFourCC("SWF2"));
    host::fs::WriteFinderInfo(temp, info);
  }
  // Commit puts the data fork in place. The Windows form has nothing more to write.
  if (!out.Commit()) return false;
  if (form == Form::kWindows) return true;

  ForkFile fork;
  // The fork is written only after the rename, so a failure from here on answers false with the
  // new data fork already in place.
  if (!fork.SetPath(output) || !fork.OpenResourceFork(ForkFile::kWrite)) return false;
  const long forkLength = static_cast<long>(forkStub.size());
  const bool written = fork.Write(forkStub.data(), forkLength) == forkLength;
  // The fork is closed even after a short write, and either failure is reported.
  if (!fork.Close() || !written) return false;
  const uint32_t memory = ProjectorMemorySize(length);
  // A stub fork without a 'SIZE' resource leaves the player's memory to its own default.
  SetSizeResource(output, memory, memory);
  return true;
}

}  // namespace

ProjectorTrailer MacProjectorTrailer(uint32_t movieLength) {
  // Big-endian length first, then the magic. For example, a length of 0x00012345 gives 00 01 23 45
  // FA 12 34 56.
  return {static_cast<uint8_t>(movieLength >> 24),
          static_cast<uint8_t>(movieLength >> 16),
          static_cast<uint8_t>(movieLength >> 8),
          static_cast<uint8_t>(movieLength),
          kMacMagic[0],
          kMacMagic[1],
          kMacMagic[2],
          kMacMagic[3]};
}

ProjectorTrailer WindowsProjectorTrailer(uint32_t movieLength) {
  // The magic comes first, then the length in little-endian order. The same length gives 56 34 12
  // FA 45 23 01 00.
  return {kWindowsMagic[0],
          kWindowsMagic[1],
          kWindowsMagic[2],
          kWindowsMagic[3],
          static_cast<uint8_t>(movieLength),
          static_cast<uint8_t>(movieLength >> 8),
          static_cast<uint8_t>(movieLength >> 16),
          static_cast<uint8_t>(movieLength >> 24)};
}

std::optional<ProjectorMovieRange> FindProjectorMovie(const ProjectorTrailer& t, uint64_t fileLength) {
  uint32_t length;
  // The Mac form is tried first, so a trailer that would match both forms is read as Mac.
  if (t[4] == kMacMagic[0] && t[5] == kMacMagic[1] && t[6] == kMacMagic[2] && t[7] == kMacMagic[3]) {
    length = (uint32_t{t[0]} << 24) | (uint32_t{t[1]} << 16) | (uint32_t{t[2]} << 8) | t[3];
  } else if (t[0] == kWindowsMagic[0] && t[1] == kWindowsMagic[1] && t[2] == kWindowsMagic[2] &&
             t[3] == kWindowsMagic[3]) {
    length = (uint32_t{t[7]} << 24) | (uint32_t{t[6]} << 16) | (uint32_t{t[5]} << 8) | t[4];
  } else {
    return std::nullopt;
  }
  // Checked without subtracting past zero. For a 100-byte file, a length of 92 gives offset 0,
  // while a length of 93 is refused.
  if (fileLength < t.size() || length > fileLength - t.size()) return std::nullopt;
  return ProjectorMovieRange{fileLength - t.size() - length, length};
}

uint32_t ProjectorMemorySize(uint64_t movieLength) {
  constexpr uint64_t kLeast = 7340032;
  constexpr uint64_t kMost = 52428800;
  // For example, a 1,000,000-byte movie gets 7,340,032 and a 60,000,000-byte movie gets
  // 52,428,800.
  return static_cast<uint32_t>(movieLength < kLeast ? kLeast : movieLength > kMost ? kMost : movieLength);
}

bool GetBundleProjectorStub(int id, std::string& bytes) { return GetMainRsrcResource(kStubType, id, bytes); }

bool WriteMacProjector(const WideString& swf, const WideString& output, const ProjectorSettings& settings, bool replace,
                       const ProjectorStubSource& stubs) {
  return WriteProjector(Form::kMac, swf, output, settings, replace, stubs);
}

bool WriteWindowsProjector(const WideString& swf, const WideString& output, const ProjectorSettings& settings,
                           bool replace, const ProjectorStubSource& stubs) {
  return WriteProjector(Form::kWindows, swf, output, settings, replace, stubs);
}

bool RewriteSwfForProjector(const WideString& swf, WideString& temporaryPath, const ProjectorSettings& settings) {
  temporaryPath.clear();
  SwfReader reader;
  if (!reader.LoadFile(swf)) return false;
  WideString path;
  if (!GetTempFilePath(path, L"~projfscmd", true)) return false;

  // The movie goes out as it was read, with one tag more and at least at version 5, the
  // first version whose players take the player commands.
  SwfHeader header = reader.GetHeader();
  // Only the header's version changes; the tags are copied unchanged.
  if (header.version < 5) header.version = 5;
  SwfFileWriter writer;
  writer.CopyReadMovie(header);
  if (!writer.Open(path, true)) return false;
  const auto& tags = reader.GetTags();
  size_t headerTags = 0;
  while (headerTags < tags.size() && IsFileHeaderTag(tags[headerTags]->TagCode())) ++headerTags;
  for (size_t i = 0; i < headerTags; ++i) writer.AddTag(*tags[i]);
  // With default settings, the copy gets no DoAction at all.
  if (settings.DiffersFromDefaults()) {
    auto commands = std::make_unique<DoActionTag>();
    if (settings.fullscreen) AddCommand(*commands, L"FSCommand:fullscreen", true);
    if (!settings.showmenu) AddCommand(*commands, L"FSCommand:showmenu", false);
    if (!settings.allowscale) AddCommand(*commands, L"FSCommand:allowscale", false);
    writer.AddTag(std::move(commands));
  }
  for (size_t i = headerTags; i < tags.size(); ++i) writer.AddTag(*tags[i]);
  // A result of zero from Close means the file was not written completely.
  if (writer.Close() == 0) return false;
  temporaryPath = path;
  return true;
}
