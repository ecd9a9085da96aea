#include "preloader/PreloaderBuilder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "media/FontCollection.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/PlatformFont.h"
#include "platform/TempFolder.h"
#include "platform/TemporaryFiles.h"
#include "preloader/BuildContext.h"
#include "preloader/BuildPaths.h"
#include "preloader/ImportItem.h"
#include "preloader/ImportStep.h"
#include "preloader/LoaderScriptStep.h"
#include "preloader/MergedScriptScan.h"
#include "preloader/MessageStep.h"
#include "preloader/Messages.h"
#include "preloader/PreloaderData.h"
#include "preloader/PreloaderDisplay.h"
#include "preloader/TargetStartScan.h"
#include "preloader/TextEffect.h"
#include "swf/ActionPush.h"
#include "swf/ControlTags.h"
#include "swf/DefineSpriteTag.h"
#include "swf/DisplayListTags.h"
#include "swf/DoActionTag.h"
#include "swf/OperandActions.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/SimpleActions.h"
#include "swf/SwfBasicRecords.h"
#include "swf/SwfCompression.h"
#include "swf/SwfFileWriter.h"
#include "swf/SwfReader.h"
#include "swf/SwfRecord.h"
#include "swf/SwfTagList.h"
#include "swf/Twips.h"

namespace {

// Appends a frame holding the tag (when given) to the sprite.
void AddSpriteFrame(DefineSpriteTag& sprite, std::unique_ptr<SwfTag> tag) {
  if (tag) sprite.AddTag(std::move(tag));
  sprite.AddTag(std::make_unique<ShowFrameTag>());
}

// An action list of the given actions, each made as it is passed, so none is lost when making
// a later one throws.
template <typename... Actions>
std::unique_ptr<DoActionTag> MakeActions(std::unique_ptr<Actions>... list) {
  auto actions = std::make_unique<DoActionTag>();
  (actions->AddAction(std::move(list)), ...);
  return actions;
}

// A placement at a depth with a name, moved by (x, y) pixels when either is not 0.
std::unique_ptr<PlaceObject2Tag> MakeNamedPlacement(uint16_t id, uint16_t depth, const wchar_t* name, int32_t x,
                                                    int32_t y) {
  auto place = std::make_unique<PlaceObject2Tag>();
  place->SetCharacterId(id);
  place->depth = depth;
  place->SetName(name);
  if (x != 0 || y != 0) {
    auto matrix = std::make_unique<SwfMatrix>();
    matrix->translateX = PixelsToTwips(x);
    matrix->translateY = PixelsToTwips(y);
    place->SetMatrix(std::move(matrix));
  }
  return place;
}

// The enterFrame and unload events of a clip's clip actions.
constexpr uint32_t kClipEventEnterFrame = 0x02;
constexpr uint32_t kClipEventUnload = 0x04;

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// The farthest from the origin, in pixels, that a placement's matrix carries (its translation
// is a signed field of at most 31 bits, in twips).
constexpr int32_t kMaxPosition = kSwfMaxBitFieldValue / kTwipsPerPixel;

// " (x, y) is outside ...": the rest of the message on a position no movie can hold, its
// values as the project file has them (the element's attributes that `where` names).
std::string PositionOutside(const PreloaderData& project, const std::string& where, const char* xName,
                            const char* yName, int32_t x, int32_t y) {
  return " (" + project.NumberAsWritten(where, xName, x) + ", " + project.NumberAsWritten(where, yName, y) +
         ") is outside -" + std::to_string(kMaxPosition) + " to " + std::to_string(kMaxPosition) +
         " pixels, the farthest a movie places a clip.";
}

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

// The kinds of loading a target as the Document page names them, in the build's advice.
constexpr const char* kLoadingExternal7 = "\"Load it (Flash 7)\"";
constexpr const char* kLoadingExternal = "\"Load it\"";
constexpr const char* kLoadingMerge = "\"Carry it inside the preloader\"";

// The advice to load a merged target at run time, where its scripts keep their meaning. A
// script of it that names _level0 then names the built movie's timeline: it is told what keeps
// that working, as the build of the target loaded at run time tells it.
std::string LoadAtRunTimeAdvice(const MergedScriptScan& scan) {
  std::string text = std::string(" Load the target at run time (Loading: ") + kLoadingExternal7 + " or " +
                     kLoadingExternal + " on the Document page) to keep their meaning.";
  if (scan.NamesLevelZero())
    text +=
        " Loaded so, the target's _level0 names the built movie's timeline, not the target's: lock the target's root "
        "(the project's lock_root setting) and have its scripts use _root in place of _level0.";
  return text;
}

// The warning for a merged target whose scripts compute frame numbers or depths, which the
// merge cannot move: what each kind comes to once `before` frames of the loader come first.
std::string UnmovedNumbersWarning(const std::string& name, const MergedScriptScan& scan, int32_t before) {
  const std::string count = std::to_string(before);
  std::string text = "The scripts of the target movie " + name + " use " + Joined(scan.Findings(), ", ") +
                     ": merged, its frames come after " +
                     (before == 1 ? "the loader's frame" : "the loader's " + count + " frames") +
                     " and its depths after the loader's, and these scripts see the merged movie's numbers, not the "
                     "target's.";
  if (scan.ComputesGotos())
    text +=
        " Their gotos to frame numbers they compute will land on other frames than in the target alone: a goto "
        "to frame n lands on the target's frame n - " +
        count + ".";
  if (scan.ReadsFrameNumbers())
    text += " The frame numbers they read will be " + count + " more than in the target alone.";
  if (scan.UsesDepths()) text += " The depths they use will be other depths than in the target alone.";
  return text + LoadAtRunTimeAdvice(scan);
}

// Whether the file starts as a movie compressed with LZMA ("ZWS"), a form the reader does not take.
bool IsLzmaMovie(const WideString& path) {
  std::FILE* file = std::fopen(WideToUtf8(path).c_str(), "rb");
  if (file == nullptr) return false;
  char signature[3] = {};
  const bool lzma = std::fread(signature, 1, sizeof signature, file) == sizeof signature && signature[0] == 'Z' &&
                    signature[1] == 'W' && signature[2] == 'S';
  std::fclose(file);
  return lzma;
}

// Whether the path names a regular file of no bytes.
bool IsEmptyFile(const WideString& path) {
  struct stat info {};
  return ::stat(WideToUtf8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
}

// What to do about a target file that is empty; "" for any other.
std::string EmptyFileAdvice(int code, const WideString& path) {
  if (code != kSwfReadNotSwf || !IsEmptyFile(path)) return {};
  return " Choose the movie's own file as the target movie on the Document page, or copy the movie to that "
         "file again.";
}

// Why the movie file could not be loaded, from the reader's code and the system's error of the
// moment.
std::string ReadErrorText(int code, int systemError, const WideString& path) {
  switch (code) {
    case kSwfReadCannotOpen: return systemError != 0 ? std::strerror(systemError) : "it is not a regular file";
    case kSwfReadNotSwf:
      if (IsEmptyFile(path)) return "the file is empty, with no movie in it";
      if (IsLzmaMovie(path))
        return "it is an LZMA-compressed \"ZWS\" movie, a compressed form the program does not read; saved "
               "uncompressed or with zlib compression it can be read";
      return "it is no SWF movie (no FWS or CWS header, or a compressed body that does not inflate)";
    case kSwfReadOutOfMemory: return "it is larger than a movie the program reads";
    case kSwfReadNestedTooDeep:
      return "its sprites are nested more than " + std::to_string(kSwfMaxSpriteNesting) + " deep";
    default: return "the reader gave no reason";
  }
}

// The body of a tag as it writes itself.
std::vector<uint8_t> WrittenBody(SwfTag& tag, uint8_t version) {
  SwfBitWriter writer(version);
  tag.Write(writer);
  const std::vector<uint8_t>& bytes = writer.GetBytes();
  if (bytes.size() < 2) return {};
  const size_t header = (bytes[0] & 0x3F) == 0x3F ? 6 : 2;
  if (bytes.size() < header) return {};
  return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(header), bytes.end());
}

// The bytes of a target read to tell whether it is a movie, and of which version.
constexpr uint64_t kTargetHeadBytes = 4096;

// Tags that describe the whole movie and stand at its start.
bool IsMovieHeaderTag(int code) { return code == kSwfTagFileAttributes || code == kSwfTagMetadata; }

// ActionScript 3: a FileAttributes tag with its ActionScript 3 flag, or DoABC code.
bool IsActionScript3Movie(const std::vector<std::unique_ptr<SwfTag>>& tags, uint8_t version) {
  for (const auto& tag : tags) {
    const int code = tag->TagCode();
    if (code == kSwfTagDoAbcDefine || code == kSwfTagDoAbc) return true;
    if (code == kSwfTagFileAttributes) {
      const std::vector<uint8_t> body = WrittenBody(*tag, version);
      if (!body.empty() && (body[0] & 0x08) != 0) return true;
    }
  }
  return false;
}

// Milliseconds as seconds, with as many decimals as they need ("6000", "1.5", "0.015").
std::string MillisecondsAsSeconds(int64_t ms) {
  const uint64_t magnitude = ms < 0 ? 0 - static_cast<uint64_t>(ms) : static_cast<uint64_t>(ms);
  std::string text = (ms < 0 ? "-" : "") + std::to_string(magnitude / 1000);
  std::string fraction = std::to_string(1000 + magnitude % 1000).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return fraction.empty() ? text : text + "." + fraction;
}

// Where a target's first frame, read alone, was cut short.
std::string FirstFrameCutText(const SwfReader& reader) {
  const std::string length = std::to_string(reader.GetHeader().fileLength);
  switch (reader.GetFirstFrameEnd()) {
    case SwfFirstFrameEnd::kWhole: break;
    case SwfFirstFrameEnd::kDataEnds:
      return std::string(reader.IsCompressed() ? "its compressed data ends" : "the file ends") +
             " inside its first frame, before the length of " + length + " bytes its header gives";
    case SwfFirstFrameEnd::kLengthEnds:
      return "the length of " + length + " bytes its header gives ends inside its first frame";
    case SwfFirstFrameEnd::kPastCeiling:
      return "its first frame goes on past " + std::to_string(kSwfMaxInflatedSize >> 20) +
             " MB, the most the build reads of a movie";
    case SwfFirstFrameEnd::kTooManyTags:
      return "its first frame holds more than " + std::to_string(kSwfMaxTagCount) +
             " tags, the most the build reads of a movie";
  }
  return {};
}

// What follows an advice to use _root: that it names the target with the root locked, as it is,
// or that the root is to be locked.
std::string RootLockedAdvice(bool locked) {
  return locked ? "(with the target's root locked, as it is, _root names the target)"
                : "with the target's root locked (the project's lock_root setting)";
}

}  // namespace

PreloaderBuilder::PreloaderBuilder() = default;
PreloaderBuilder::~PreloaderBuilder() = default;

// Character ids are 16-bit: a movie holds at most 65535 definitions. What the project's
// messages, imports and the loader take for certain is counted before anything is written;
// a definition whose share is known only as it is made (a display's, an image's) finds the
// counter at its end and refuses the build then (BuildReport::RanOutOfCharacterIds).
bool PreloaderBuilder::CheckCharacterIdCount() {
  const PreloaderData& p = *project_;
  uint64_t messageIds = 0;
  // A load message takes at least its letter sprite and its own, and a wrapper when it starts
  // late; a progress message its text and the sprite that places it.
  for (int i = 0; i < p.GetLoadMessageCount(); ++i) {
    const LoadMessage& message = *p.GetLoadMessage(i);
    if (message.GetTextEffect() != nullptr) messageIds += message.StartsLate() ? 3 : 2;
  }
  const uint64_t progressIds = 2 * static_cast<uint64_t>(std::max(0, p.GetProgressMessageCount()));
  uint64_t ids = 1 + messageIds + progressIds;  // the loader sprite
  for (int i = 0; i < p.GetImportCount(); ++i) {
    if (!p.GetImport(i)->IsEmbeddedImage()) {
      ++ids;  // the clip run-time imports load into
      break;
    }
  }
  if (p.IsDisplayEnabled() && p.GetDisplay() != nullptr) ids += 2;  // its sprite and its wrapper
  if (IsExternalTarget() && !p.IsPreview()) ++ids;                  // the clip the target loads into
  if (ids <= 0xFFFF) return true;
  std::string parts;
  const auto part = [&parts](uint64_t count, int items, const char* what) {
    if (count == 0) return;
    parts += std::string(parts.empty() ? ", of which " : " and ") + "its " + std::to_string(items) + " " + what +
             " take " + std::to_string(count);
  };
  part(messageIds, p.GetLoadMessageCount(), "load messages");
  part(progressIds, p.GetProgressMessageCount(), "progress messages");
  return Fail("The movie needs at least " + std::to_string(ids) +
              " character ids, more than the 65535 a movie can hold" + parts + ".");
}

bool PreloaderBuilder::IsExternalTarget() const { return LoaderScriptStep::IsExternalTarget(*project_); }

std::string PreloaderBuilder::TargetName() const { return QuotedPath(project_->GetTargetUrl()); }

// Parts of a project this machine cannot build (a display its library lacks): the build goes
// on without them and names each one.
void PreloaderBuilder::WarnOfPartsLeftOut() {
  const PreloaderData& p = *project_;
  // A display the project names but this machine's library does not hold (its movie deleted,
  // or never there): said in the words of a display whose library movie went during the build.
  if (p.IsDisplayEnabled() && p.GetDisplay() == nullptr) {
    WideString display, movie;
    for (const auto& [name, value] : p.GetUnresolvedDisplay()) {
      if (name == L"name") display = value;
      if (name == L"filename") movie = value;
    }
    if (!display.empty())
      report_.Warn("The display " + QuotedPath(display) + " is left out of the movie: " +
                   (movie.empty() ? std::string("the preloader library holds no display of that name")
                                  : "the library movie " + ShownInMessage(WideToUtf8(movie)) + " was not found") +
                   ".");
  }
}

bool PreloaderBuilder::Build(const WideString& outputPath, PreloaderData& project, bool replace) {
  report_.Clear();
  writtenSize_ = 0;
  backgroundDepth_ = 0;
  project_ = &project;
  finalOutputPath_ = outputPath;
  anmDisplay_ = false;

  if (!replace && PathExists(FromWorkingFolder(outputPath))) return Fail("The output file exists already.");
  if (!CheckOutput(outputPath, project)) return false;

  // A document's values are read without range checks: each is checked against the limits
  // its message names before it becomes twips.
  if (const std::vector<std::string> refused = RefusedValues(project); !refused.empty())
    return Fail(Joined(refused, "\n"));
  int32_t width = project.GetTargetWidth();
  int32_t height = project.GetTargetHeight();
  if (project.IsDisplayOnlyPreview() && project.GetDisplay()) {
    // The display alone at the size the user gave it, with a margin of 10 pixels around it.
    width = project.GetDisplay()->GetStoredWidth();
    height = project.GetDisplay()->GetStoredHeight();
    if (!InRange(width, 0, PreloaderDisplay::GetWidthMax()) || !InRange(height, 0, PreloaderDisplay::GetHeightMax()))
      return Fail("The display's size is outside 0 to " + std::to_string(PreloaderDisplay::GetWidthMax()) + " pixels.");
    width += 20;
    height += 20;
  }
  const float fps = project.GetTargetFps();

  if (!CheckCharacterIdCount()) return false;
  if (!CheckRemovalEffectLength()) return false;
  // What the target and the messages need is refused before the long reading, the target
  // first, whose version the movie takes.
  if (!CheckTarget()) return false;
  if (!CheckMessageTexts()) return false;

  // A compressed movie is written uncompressed to a temporary file first, made before the
  // target is read (a temporary folder that takes none refuses the build at once) and given up
  // where the merged target's version allows no compression.
  const bool compressAsked = project.GetCompress() && !project.IsPreview();
  // What builds of processes that were killed left in the temporary folder goes first.
  RemoveOrphanedTempFiles();
  WideString tempPath;
  // Removed also when a termination signal ends the program during the build; the signals wait
  // while it is made and listed.
  std::optional<TerminationSignalsHeld> held(std::in_place);
  errno = 0;
  if (compressAsked && !GetTempFilePath(tempPath, L"_rrw_t0plw.dat", true)) {
    held.reset();
    return FailWriting(GetTempFolderPath(), true, errno);
  }
  const ListedTemporary listed(compressAsked ? WideToUtf8(tempPath) : std::string());
  held.reset();

  Step("Reading the target movie");
  const bool read = ReadMergedTarget();
  const bool compress = read && WritesCompressed();
  if (compressAsked && !compress) DeleteFileAtPath(tempPath);
  if (!read) {
    target_.reset();
    return false;
  }
  const WideString& writePath = compress ? tempPath : outputPath;
  outputPath_ = &writePath;
  const int targetVersion = target_ != nullptr && targetLoaded_ ? target_->GetHeader().version : 0;
  if (compressAsked && !compress)
    report_.Warn(
        "The movie is written uncompressed: compression needs version 6, and the merged target is a "
        "version " +
        std::to_string(targetVersion > 0 ? targetVersion : GetProjectVersion()) +
        " movie, whose scripts would mean something else at version 6.");
  WarnOfRaisedTargetVersion(targetVersion);

  uint16_t characterIds = 0;
  uint16_t depths = 0;
  characterIds_ = &characterIds;
  depths_ = &depths;
  const int version = GetMovieVersion();
  const BuildContext build(version, characterIds);
  MessageStep messages(project, build, report_);
  ImportStep imports(project, build, report_, outputPath);
  LoaderScriptStep scripts(project, build, outputPath, messages, imports);
  scripts.SetTargetHeld(IsTargetHeld());

  bool ok = false;
  {
    SwfFileWriter writer(false);
    writer.SetMovieParameters(PixelsToTwips(width), PixelsToTwips(height), fps, static_cast<uint8_t>(version));
    messages.SubstituteMissingFonts();
    if (!writer.Open(writePath, compress ? true : replace)) {
      // The temporary's own name means nothing to the user: the folder it goes into does.
      FailWriting(writePath, compress, writer.LastError());
    } else if (WriteMovie(writer, {messages, imports, scripts})) {
      Step("Finishing the movie file");
      writer.AddTag(std::make_unique<EndTag>());
      const uint64_t tagBytes = writer.GetTagBytes();
      if (writer.Close() == 0)
        FailWriting(writePath, compress, writer.LastError());
      else {
        writtenSize_ = static_cast<uint32_t>(tagBytes);
        ok = true;
      }
    }
  }
  messages.RestoreMissingFonts();
  target_.reset();
  characterIds_ = nullptr;
  depths_ = nullptr;
  outputPath_ = nullptr;

  if (compress) {
    errno = 0;
    if (ok) Step("Compressing the movie");
    if (ok && !CompressSwfFile(tempPath, outputPath, replace,
                               [this](uint64_t done, uint64_t total) { Progress(done, total); }))
      ok = FailWriting(outputPath, false, errno);
    DeleteFileAtPath(tempPath);
  }
  if (!ok) writtenSize_ = 0;
  if (ok) WarnOfTargetNotFound(scripts);
  if (ok) imports.WarnOfImportsNotFound();
  return ok;
}

std::vector<std::pair<std::string, WideString>> PreloaderBuilder::NamedFiles() const {
  const PreloaderData& p = *project_;
  std::vector<std::pair<std::string, WideString>> files;
  // A file named by a "file:" address or with escapes is kept from the output as its path is.
  const auto add = [&](const std::string& what, const WideString& path) {
    for (WideString& file : FilesNamedBy(path)) files.emplace_back(what, std::move(file));
  };
  add("the target movie", p.GetTargetUrl());
  add("the project file", projectPath_);
  add("the background image", p.GetBackgroundImage().GetPath());
  for (int i = 0; i < p.GetImportCount(); ++i)
    add("the file of import " + std::to_string(i + 1), p.GetImport(i)->GetPath());
  if (p.GetDisplay() != nullptr) add("the display's library movie", p.GetDisplay()->GetPath());
  if (p.GetSkipButton() != nullptr) add("the skip button movie", p.GetSkipButton()->GetPath());
  return files;
}

std::vector<std::string> PreloaderBuilder::RefusedValues(const PreloaderData& project) {
  std::vector<std::string> refused;
  // The stage of a preview of the display alone is the display's own (Build checks it).
  const int32_t width = project.GetTargetWidth(), height = project.GetTargetHeight();
  if (!(project.IsDisplayOnlyPreview() && project.GetDisplay()) &&
      (!InRange(width, PreloaderData::GetTargetWidthMin(), PreloaderData::GetTargetWidthMax()) ||
       !InRange(height, PreloaderData::GetTargetHeightMin(), PreloaderData::GetTargetHeightMax())))
    refused.push_back("The stage size " + project.NumberAsWritten("", "target_width", width) + " x " +
                      project.NumberAsWritten("", "target_height", height) + " is outside " +
                      std::to_string(PreloaderData::GetTargetWidthMin()) + " to " +
                      std::to_string(PreloaderData::GetTargetWidthMax()) + " pixels.");
  const float fps = project.GetTargetFps();
  if (!(fps >= PreloaderData::GetTargetFpsMin() && fps <= PreloaderData::GetTargetFpsMax()))
    refused.push_back("The frame rate " + project.RealAsWritten("", "target_fps", fps) +
                      " is outside 1 to 120 frames per second.");
  const auto placeable = [](int32_t x, int32_t y) {
    return InRange(x, -kMaxPosition, kMaxPosition) && InRange(y, -kMaxPosition, kMaxPosition);
  };
  if (!placeable(project.GetTargetXPos(), project.GetTargetYPos()))
    refused.push_back("The loader's position" + PositionOutside(project, "", "target_xpos", "target_ypos",
                                                                project.GetTargetXPos(), project.GetTargetYPos()));
  if (!placeable(project.GetTargetOriginX(), project.GetTargetOriginY()))
    refused.push_back("The target's origin" +
                      PositionOutside(project, "", "", "", project.GetTargetOriginX(), project.GetTargetOriginY()));
  const BackgroundImage& background = project.GetBackgroundImage();
  if (background.IsEnabled() && !placeable(background.GetX(), background.GetY()))
    refused.push_back("The background image's position" +
                      PositionOutside(project, "the background image", "x", "y", background.GetX(), background.GetY()));

  // A number of an element outside its range: "Load message 2: the alpha 300 is outside 0 to 255."
  const auto outside = [&project, &refused](const std::string& where, const char* attribute, const char* what,
                                            int32_t value, int32_t low, int32_t high, const char* unit = "") {
    if (InRange(value, low, high)) return;
    refused.push_back(char(where[0] - 32) + where.substr(1) + ": the " + what + " " +
                      project.NumberAsWritten(where, attribute, value) + " is outside " + std::to_string(low) + " to " +
                      std::to_string(high) + unit + ".");
  };
  // A time as the fields show it, in seconds; the file's milliseconds where it writes them
  // otherwise than the program would.
  const auto timeOutside = [&project, &refused](const std::string& where, const char* attribute, const char* what,
                                                int32_t ms, int32_t low, int32_t high) {
    if (InRange(ms, low, high)) return;
    const std::string written = project.NumberAsWritten(where, attribute, ms);
    refused.push_back(char(where[0] - 32) + where.substr(1) + ": the " + what + " " + MillisecondsAsSeconds(ms) +
                      " seconds" +
                      (written == std::to_string(ms) ? "" : " (the project file gives " + written + " ms)") +
                      " is outside " + MillisecondsAsSeconds(low) + " to " + MillisecondsAsSeconds(high) + " seconds.");
  };
  // Tracking spaces a load message's letters only.
  const auto textOutside = [&outside](const std::string& where, const TextMessage& m, bool tracked) {
    outside(where, "font_size", "font size", m.GetFont().GetSize(), 0, PlatformFont::kMaxMeasuredSize, " points");
    outside(where, "alpha", "alpha", m.GetAlpha(), TextMessage::GetAlphaMin(), TextMessage::GetAlphaMax());
    // A message aligned to the stage is placed by its alignment, not by x and y.
    if (!m.GetAlignToDoc()) {
      outside(where, "x", "x position", m.GetX(), TextMessage::GetXMin(), TextMessage::GetXMax());
      outside(where, "y", "y position", m.GetY(), TextMessage::GetYMin(), TextMessage::GetYMax());
    }
    if (tracked)
      outside(where, "tracking", "tracking", m.GetTracking(), TextMessage::GetTrackingMin(),
              TextMessage::GetTrackingMax());
    outside(where, "leading", "leading", m.GetLeading(), TextMessage::GetLeadingMin(), TextMessage::GetLeadingMax());
  };
  // The start and the end the element uses, as its start and end types choose them.
  const auto timingOutside = [&outside, &timeOutside](const std::string& where, const ShowTiming& t) {
    if (t.GetStartType() == kStartPercent)
      outside(where, "start_percent", "start percentage", t.GetStartPercent(), ShowTiming::GetStartPercentMin(),
              ShowTiming::GetStartPercentMax());
    else
      timeOutside(where, "start_time", "start time", t.GetStartTime(), ShowTiming::GetStartTimeMin(),
                  ShowTiming::GetStartTimeMax());
    if (t.GetEndType() == kEndTime)
      timeOutside(where, "end_time", "end time", t.GetEndTime(), ShowTiming::GetEndTimeMin(),
                  ShowTiming::GetEndTimeMax());
    if (t.GetEndType() == kEndPercent)
      outside(where, "end_percent", "end percentage", t.GetEndPercent(), ShowTiming::GetEndPercentMin(),
              ShowTiming::GetEndPercentMax());
  };
  // The display the movie shows: its size scales it, and its place, unless its alignment puts it
  // on the stage (or the display's own preview centres it), is where it stands. Its segments'
  // count and gap the build holds to what it can draw.
  if (const PreloaderDisplay* display = project.GetDisplay(); display != nullptr && project.IsDisplayEnabled()) {
    outside("the display", "width", "width", display->GetStoredWidth(), PreloaderDisplay::GetWidthMin(),
            PreloaderDisplay::GetWidthMax(), " pixels");
    outside("the display", "height", "height", display->GetStoredHeight(), PreloaderDisplay::GetHeightMin(),
            PreloaderDisplay::GetHeightMax(), " pixels");
    if (!display->GetAlignToDoc() && !project.IsDisplayOnlyPreview()) {
      outside("the display", "x", "x position", display->GetX(), PreloaderDisplay::GetXMin(),
              PreloaderDisplay::GetXMax());
      outside("the display", "y", "y position", display->GetY(), PreloaderDisplay::GetYMin(),
              PreloaderDisplay::GetYMax());
    }
  }
  for (int i = 0; i < project.GetProgressMessageCount(); ++i)
    textOutside("progress message " + std::to_string(i + 1), *project.GetProgressMessage(i), false);
  for (int i = 0; i < project.GetLoadMessageCount(); ++i) {
    const std::string where = "load message " + std::to_string(i + 1);
    const LoadMessage& m = *project.GetLoadMessage(i);
    textOutside(where, m, true);
    timingOutside(where, m);
    if (m.GetTextEffect() != nullptr && m.GetTextEffect()->HasSettings())
      timeOutside(where, "speed", "effect speed", m.GetEffectSpeed(), LoadMessage::GetEffectSpeedMin(),
                  LoadMessage::GetEffectSpeedMax());
  }
  for (int i = 0; i < project.GetImportCount(); ++i) {
    const std::string where = "import " + std::to_string(i + 1);
    const ImportItem& item = *project.GetImport(i);
    outside(where, "x", "x position", item.GetX(), ImportItem::GetXMin(), ImportItem::GetXMax());
    outside(where, "y", "y position", item.GetY(), ImportItem::GetYMin(), ImportItem::GetYMax());
    timingOutside(where, item);
  }
  return refused;
}

bool PreloaderBuilder::CheckOutput(const WideString& outputPath, PreloaderData& project) {
  project_ = &project;
  finalOutputPath_ = outputPath;
  const std::string named = ShownInMessage(WideToUtf8(chosenOutputPath_.empty() ? outputPath : chosenOutputPath_));
  if (!RefuseOutputOverNamedFile(outputPath, named)) return false;
  // The movie goes into the output's folder (the file beside it that replaces it at the end,
  // or a compressed movie itself): a folder that is not there or may not be written to is
  // refused before anything is read.
  const std::string folder = WideToUtf8(GetParentFolderPath(FromWorkingFolder(outputPath), false));
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return FailWriting(outputPath, false, errno);
  return true;
}

bool PreloaderBuilder::RefuseOutputOverNamedFile(const WideString& outputPath, const std::string& named) {
  // The path the build writes, and the file that the caller puts it in place of.
  std::vector<WideString> outputs = {FromWorkingFolder(outputPath)};
  if (!chosenOutputPath_.empty()) outputs.push_back(FromWorkingFolder(chosenOutputPath_));
  for (const auto& [what, file] : NamedFiles()) {
    for (const WideString& output : outputs) {
      if (NameOneFile(output, file))
        return Fail("Output would replace " + what,
                    "The output file " + named + " is " + what + " itself, which the build would replace.");
    }
  }
  // Nor is it where the movie looks for what it loads when it plays: it would load itself.
  const PreloaderData& p = *project_;
  const bool relative = p.GetUseRelativeSwfPath();
  struct Loaded {
    std::string what;
    WideString address;
    bool byName;  // the file's name alone, with no path
  };
  std::vector<Loaded> loaded;
  if (IsExternalTarget() && !p.IsPreview() && !p.GetTargetUrl().empty()) {
    const WideString& url = p.GetTargetUrl();
    loaded.push_back({"its target movie", TargetAddress(p, outputPath),
                      !relative && !IsWebAddress(url) && PathExists(FromWorkingFolder(url))});
  }
  for (int i = 0; i < p.GetImportCount(); ++i) {
    const ImportItem& item = *p.GetImport(i);
    if (item.IsEmbeddedImage() || item.GetPath().empty()) continue;
    const WideString& path = item.GetPath();
    loaded.push_back({"import " + std::to_string(i + 1) + " " + QuotedPath(path), ImportAddress(p, item, outputPath),
                      !relative && item.StartsAtOnce() && !IsWebAddress(path) && PathExists(FromWorkingFolder(path))});
  }
  for (const Loaded& l : loaded) {
    const WideString file = FileLoadedFrom(l.address, outputPath);
    for (const WideString& output : outputs) {
      if (!NameOneFile(output, file)) continue;
      return Fail("Built movie would load itself",
                  "The built movie would load itself in place of " + l.what + ": it looks for it as " +
                      QuotedPath(DecodedAddress(l.address)) + " in its own folder" +
                      (l.byName ? " (its file name alone: the preference to refer to the target relative to the built "
                                  "movie is off)"
                                : "") +
                      ", and that is the output file " + named + ". Choose another name or folder for the output.");
    }
  }
  return true;
}

bool PreloaderBuilder::FailWriting(const WideString& written, bool temporary, int error) {
  const WideString chosen = FromWorkingFolder(chosenOutputPath_.empty() ? finalOutputPath_ : chosenOutputPath_);
  const std::string named = ShownInMessage(WideToUtf8(chosen));
  // The folder whose disk or rights stopped the write: the chosen file's, or the temporary
  // folder's (the temporary's own name means nothing to the user).
  WideString folderPath = GetParentFolderPath(temporary ? written : chosen, false);
  if (temporary && !written.empty() && written.back() == L'/') folderPath = written.substr(0, written.size() - 1);
  const std::string folder =
      (temporary ? "the temporary folder " : "the folder ") + ShownInMessage(WideToUtf8(folderPath));
  const std::string why = error != 0 ? std::strerror(error) : "the system gave no reason";
  const std::string start = "The movie could not be written to " + named + ": ";
  // Only a file that is there is kept: the build replaces it only with a whole movie.
  const std::string kept = PathExists(chosen) ? " An earlier file of that name is kept as it was." : "";
  if (error == ENOSPC)
    return Fail("Disk full", start + "the disk that holds " + folder + " is full (" + why + "). Free some space on it" +
                                 (temporary ? "" : ", or choose a folder on another disk") + "." + kept);
  if (error == EDQUOT)
    return Fail("Disk quota used up", start + "your share of the disk that holds " + folder + " is used up (" + why +
                                          "). Free some of your space on it" +
                                          (temporary ? "" : ", or choose a folder on another disk") + "." + kept);
  if ((error == ENOENT || error == ENOTDIR) && !temporary)
    return Fail("Folder not found", start + folder + " does not exist (" + why + "). Choose a folder that exists.");
  if (error == EACCES || error == EPERM || error == EROFS)
    return Fail(temporary ? "Temporary folder not writable" : "Folder not writable",
                start + folder + " may not be written to (" + why + "). " +
                    (temporary ? "Allow writing in it." : "Choose another folder, or allow writing in this one.") +
                    kept);
  return Fail("Movie not written", start + why + (temporary ? " (in " + folder + ")" : "") + "." + kept);
}

void PreloaderBuilder::WarnOfTargetNotFound(const LoaderScriptStep& scripts) {
  if (!IsExternalTarget() || project_->IsPreview()) return;
  const WideString& url = project_->GetTargetUrl();
  if (url.empty()) return;
  const WideString file = FromWorkingFolder(url);
  if (!PathExists(file)) {
    // A web address is for the player to reach, not this machine.
    if (IsWebAddress(url)) return;
    report_.Warn("The target movie " + TargetName() + " does not exist: the built movie will find no movie to load.");
    return;
  }
  // The address the movie loads, as the player resolves it from the movie's folder: percent-
  // encoded in the movie, a plain path on disk.
  const WideString address = DecodedAddress(scripts.GetTargetUrl());
  const WideString folder = GetParentFolderPath(FromWorkingFolder(finalOutputPath_), true);
  if (PathExists(folder + address) && IsSameFile(folder + address, file)) return;
  const std::string how = project_->GetUseRelativeSwfPath()
                              ? " (its path from there)"
                              : " (its file name alone: the preference to refer to the target relative to the built "
                                "movie is off)";
  // What is missing is the copy beside the movie; the target itself is here.
  const std::string copy = ShownInMessage(WideToUtf8(folder + address));
  report_.Warn("The built movie looks for its target movie as \"" + ShownInMessage(WideToUtf8(address)) +
               "\" in its own folder" + how + ", and " + copy + " is not there: copy the target movie " + TargetName() +
               " to " + copy + " before the movie is played.");
}

void PreloaderBuilder::WarnOfRaisedTargetVersion(int targetVersion) {
  const int version = GetMovieVersion();
  if (targetVersion <= 0 || version <= targetVersion) return;
  // A player runs every script of a movie as its version says: the target's scripts, merged,
  // run as the movie's version runs them.
  const std::string target = std::to_string(targetVersion);
  const std::string movie = std::to_string(version);
  MergedScriptScan scan;
  if (target_ != nullptr && targetLoaded_) scan.Scan(target_->GetTags(), target_->GetHeader().version);
  const std::string why = project_->GetSwfVersionForTarget(0) > 5
                              ? "images that the loader loads at run time need version " +
                                    std::to_string(project_->GetSwfVersionForTarget(0))
                              : "the loader's scripts need version 5";
  const std::string example = targetVersion < 5
                                  ? " (a text that is not a number counts as 0 before version 5 and as NaN from "
                                    "version 5 on, so \"ab\" + \"cd\" gives 0 alone and NaN merged)"
                                  : "";
  report_.Warn("The target movie " + TargetName() + " is a version " + target +
               " movie, and the merged movie is version " + movie + ": " + why +
               ". The target's scripts run as version " + movie + " runs them, which may differ from version " +
               target + example + "." + LoadAtRunTimeAdvice(scan));
}

bool PreloaderBuilder::IsTargetHeld() {
  if (!IsExternalTarget() || project_->IsPreview()) return false;
  const WideString& url = project_->GetTargetUrl();
  if (url.empty()) return false;
  const std::string name = TargetName();
  // What a visitor may meet of a target that is not held: the build does not know what the
  // target's own scripts do with it.
  const std::string unheld =
      " The built movie does not hold the target on its first frame: if the target's own scripts leave it "
      "playing, it plays from the moment it arrives, hidden behind the loader, and the visitor first sees it "
      "when the loader has gone, already past its start; if they stop it, it stays where they put it.";
  // A web address is for the player to reach, not this machine: it goes unread, and unheld.
  if (IsWebAddress(url)) {
    report_.Warn("The target movie " + name +
                 " is a web address, which the build does not read, so it cannot tell whether the target's first "
                 "frame stops it." +
                 unheld +
                 " To have the target wait on its first frame until the loader has gone, name a copy of the movie on "
                 "this computer as the target movie, so that the build can read it (the built movie then loads the "
                 "copy from its own folder).");
    return false;
  }
  // A target that does not exist here is named by its own warning.
  if (!PathExists(FromWorkingFolder(url))) return false;
  // Only the target's head, up to the end of its first frame, is read, and of it only the tags
  // the scan reads and those that tell an ActionScript 3 movie: what follows, and the pictures
  // and sounds of the frame, cost the build their reading and no memory. A long first frame tells
  // how far its reading has got.
  SwfReader reader;
  reader.SetLoadProgress([this](SwfReader::LoadPhase, uint64_t done, uint64_t total) { Progress(done, total); });
  const auto kept = [](int code) {
    return TargetStartScan::Reads(code) || code == kSwfTagFileAttributes || code == kSwfTagDoAbcDefine ||
           code == kSwfTagDoAbc;
  };
  errno = 0;
  const bool read = reader.LoadFileFirstFrame(FromWorkingFolder(url), kSwfMaxInflatedSize, kept);
  const int readErrno = errno;
  reader.SetLoadProgress({});
  const uint8_t version = reader.GetHeader().version;
  if (read && IsActionScript3Movie(reader.GetTags(), version)) {
    report_.Warn("The target movie " + name +
                 " is an ActionScript 3 movie, whose timeline the loader's scripts cannot stop, so the built movie "
                 "cannot make it wait on its first frame until the loader has gone." +
                 unheld);
    return false;
  }
  if (!read) {
    report_.Warn("The target movie " + name + " cannot be read (" +
                 ReadErrorText(reader.GetError(), readErrno, FromWorkingFolder(url)) +
                 "), so the build cannot tell whether its first frame stops it." + unheld);
    return false;
  }
  // A player never shows a frame whose end it does not get: it reads a movie no further than its
  // data, nor than the length its header gives. Of a movie that ends inside its first frame
  // either way it shows nothing, alone or behind the loader.
  if (reader.GetFirstFrameEnd() == SwfFirstFrameEnd::kDataEnds) {
    report_.Warn("The target movie " + name + " is cut short: " + FirstFrameCutText(reader) +
                 ". A player shows nothing of a movie whose file ends inside its first frame, alone or loaded by the "
                 "built movie: the visitor sees the loader's display fill and then an empty stage. Replace the file "
                 "with a whole copy of the movie.");
    return false;
  }
  if (reader.GetFirstFrameEnd() == SwfFirstFrameEnd::kLengthEnds) {
    report_.Warn("The target movie " + name + " is cut short: " + FirstFrameCutText(reader) +
                 ". A player reads a movie no further than the length its header gives, and shows nothing of a movie "
                 "whose first frame goes on past it, alone or loaded by the built movie: the visitor sees the "
                 "loader's display fill and then an empty stage. Replace the file with a whole copy of the movie, "
                 "one whose header gives the length of the whole movie.");
    return false;
  }
  // A first frame read only in part may stop the target past where it ends.
  if (reader.GetFirstFrameEnd() != SwfFirstFrameEnd::kWhole) {
    report_.Warn("The target movie " + name + " is cut short: " + FirstFrameCutText(reader) +
                 ", so the build cannot read its first frame to the end nor tell whether that frame stops it." +
                 unheld);
    return false;
  }
  // The target's `_root` is the target itself only in a clip whose root is locked. A frame of
  // many clips and long scripts takes a while to read: the scan tells how far it has got.
  // Each scan after the first takes up its walks of the clips' scripts.
  // The step's count never falls: the scans after the first read the same frame again and are told
  // no further than the count has got, short of the end, which the step tells once they are done.
  Step("Reading the target movie's scripts");
  struct StepEnd {
    PreloaderBuilder& builder;
    uint64_t told = 0;
    uint64_t total = 0;
    ~StepEnd() {
      if (total > 0) builder.Progress(total, total);
    }
  } stepEnd{*this};
  std::optional<TargetStartScan> first;
  const auto scanned = [&](bool rootIsTarget, uint8_t alsoTarget = 0) {
    TargetStartScan scan(rootIsTarget, alsoTarget, first ? &*first : nullptr);
    scan.SetProgress([&stepEnd](uint64_t done, uint64_t total) {
      stepEnd.total = total;
      stepEnd.told = std::max(stepEnd.told, std::min(done, total - 1));
      stepEnd.builder.Progress(stepEnd.told, total);
    });
    scan.ScanFirstFrame(reader.GetTags(), version);
    scan.SetProgress({});
    return scan;
  };
  first.emplace(scanned(project_->GetLockRoot()));
  const TargetStartScan& firstFrame = *first;
  WarnOfTakenHandover(name, firstFrame);
  WarnOfClipsWalkedAway(name, firstFrame);
  switch (firstFrame.Result()) {
    case TargetStartScan::End::kPlaysOn: WarnOfSoundsApart(name, firstFrame); return true;
    case TargetStartScan::End::kStops: return false;  // it stays where its own script puts it
    case TargetStartScan::End::kDepends: break;
  }
  if (firstFrame.TooMuch()) {
    report_.Warn("The first frame of the target movie " + name +
                 " may stop it: its scripts are too much for the build to read to the end (the scripts of the clips "
                 "placed on that frame, and on their first frames in turn, read once for each depth they are placed "
                 "at, would take more than " +
                 std::to_string(TargetStartScan::kWorkPerByte) +
                 " times the reading of their bytes), so the built movie leaves the target to its own scripts." +
                 unheld +
                 " To have the build tell, give the clips of that frame fewer or shorter scripts, or nest them less "
                 "deep.");
    return false;
  }
  // A stop through a root that is the built movie's own timeline, which would stop the target
  // were that root the target's: only a scan that takes the root as the target tells it from a
  // stop that may not be taken. The warning names the roots the stop goes through: each that
  // alone makes the frame stop the target, else each without which it does not.
  using Root = TargetStartScan::RootName;
  const bool locked = project_->GetLockRoot();
  const uint8_t roots = locked ? Root::kLevelZero : Root::kRootName | Root::kSlashRoot | Root::kLevelZero;
  const auto stopsThrough = [&](uint8_t asTarget) {
    return scanned(locked, asTarget).Result() == TargetStartScan::End::kStops;
  };
  if (stopsThrough(roots)) {
    constexpr Root kEach[] = {Root::kRootName, Root::kSlashRoot, Root::kLevelZero};
    uint8_t through = 0;
    for (const Root root : kEach)
      if ((roots & root) != 0 && stopsThrough(root)) through |= root;
    for (const Root root : kEach)
      if (through == 0 && (roots & root) != 0 && !stopsThrough(static_cast<uint8_t>(roots & ~root))) through |= root;
    if (through == 0) through = roots;
    std::vector<std::string> paths;
    if ((through & Root::kRootName) != 0)
      paths.push_back(
          "_root, which names the target itself only where the target's root is locked; loaded without "
          "that, the target's _root is the built movie's own timeline");
    if ((through & Root::kSlashRoot) != 0)
      paths.push_back(
          "\"/\", the root (as _root), which names the target itself only where the target's root is "
          "locked; loaded without that, the target's \"/\" is the built movie's own timeline");
    if ((through & Root::kLevelZero) != 0)
      paths.push_back("_level0, which names the built movie's own timeline whenever the target is loaded at run time");
    // One remedy, which holds however the target is built (merged, its _root is its own timeline
    // too). Merging is not advised: the merged build of a target that computes frame numbers or
    // depths, or of an older version, advises loading it at run time, and using _root there.
    std::string remedy =
        " Lock the target's root (the project's lock_root setting) and that stop holds: the target then stands as it "
        "does alone.";
    if ((through & Root::kLevelZero) != 0)
      remedy = locked ? " Stop it through _root in place of _level0 (with the target's root locked, as it is, _root "
                        "names the target): the target then stands as it does alone."
                      : " Lock the target's root (the project's lock_root setting) and stop it through _root in place "
                        "of _level0: the target then stands as it does alone.";
    // A goto through such a root moves the built movie's own timeline: past the loader's frames
    // (its last frame, "loaderdone"), the loader goes and the target is shown as it arrives.
    const std::string unheldMoved =
        " The built movie does not hold the target on its first frame: if the target's own scripts leave it "
        "playing, it plays from the moment it arrives. Where a goto of theirs sends the built movie's own timeline "
        "past the loader's frames (to its last frame, or to \"loaderdone\"), the loader goes at once and the "
        "visitor sees the target from then on; elsewhere the target plays hidden behind the loader, and the visitor "
        "first sees it when the loader has gone, already past its start. If they stop it, it stays where they put "
        "it.";
    report_.Warn("The first frame of the target movie " + name + " stops it through " +
                 Joined(paths, ", and through ") + ", so that stop does not reach the target." +
                 (firstFrame.MovesFrame() ? unheldMoved : unheld) + remedy);
    return false;
  }
  // A handler given to an event of a root that is the built movie's own timeline is called on
  // that timeline, not the target's: what helps is what helps a stop through that root.
  const uint8_t handed = firstFrame.HandedRoots() & roots;
  std::string handlers;
  if (handed != 0) {
    std::vector<std::string> names;
    if ((handed & Root::kLevelZero) != 0) names.push_back("_level0");
    if ((handed & Root::kRootName) != 0) names.push_back("_root");
    if ((handed & Root::kSlashRoot) != 0) names.push_back("\"/\"");
    const bool level0 = (handed & Root::kLevelZero) != 0;
    handlers = " A handler given to an event of " + Joined(names, " or ") +
               " is called on the built movie's own timeline, not on the target's, so what it does there does not "
               "reach the target. ";
    if (!level0)
      handlers +=
          "Lock the target's root (the project's lock_root setting) and the handler is called on the target: it "
          "then does to the target what it does alone.";
    else if (locked)
      handlers +=
          "Give it to the event of _root in place of _level0 (with the target's root locked, as it is, _root "
          "names the target) and it is called on the target: it then does to the target what it does alone.";
    else
      handlers +=
          "Lock the target's root (the project's lock_root setting) and give it to the event of _root in place "
          "of _level0: it is then called on the target and does to the target what it does alone.";
  }
  report_.Warn("The first frame of the target movie " + name +
               " may stop it: its scripts stop it only on some ways through them (under a condition, or where "
               "another script may play it again), or in a way the build cannot follow (a stop in a function or "
               "in a handler given to an event of _level0 or the root, a path such as _root without a locked root, "
               "or one made up as the movie plays, a with block, a value kept in _global, a clip's method under "
               "another name, a clip nested deeper than the build reads), so the built movie leaves the target to "
               "its own scripts." +
               unheld + handlers +
               " To have the target wait on its first frame, put a plain stop() on that frame, outside any "
               "condition or function. To have it play on, let that frame's scripts stop or play clips only through "
               "paths the build can follow, such as this, _parent or a clip's name, outside any condition, function "
               "or with block, or not at all.");
  return false;
}

// A target whose scripts swap the built movie's clips' depths and play the built movie's timeline,
// both on every frame, takes the handover away: the built movie plays itself through the frames
// that remove the loader, and with it the target's clip swapped into the loader's depth. Once, or
// one of the two alone, the target is shown all the same.
void PreloaderBuilder::WarnOfTakenHandover(const std::string& name, const TargetStartScan& firstFrame) {
  if (!firstFrame.TakesHandover()) return;
  const bool locked = project_->GetLockRoot();
  const std::string roots = locked ? "_level0" : "_level0 or _root";
  report_.Warn("The first frame of the target movie " + name +
               " has a script that may run on every frame (a clip's enterFrame, or a function, which a handler such "
               "as onEnterFrame runs) and swaps the depths of the built movie's own clips (swapDepths of the loader, "
               "of the clip beneath it or of the clip the target is loaded into, which the target's scripts reach "
               "through " +
               roots +
               ", through the target's own root or above it, or by a name made up as the movie plays) and plays "
               "the built movie's timeline (play or gotoAndPlay of " +
               roots +
               "): done on every frame, that plays the built movie on through the frames that remove the loader, and "
               "removes the target's clip with it, so the visitor sees the "
               "loader and then a white stage, the target never shown. Either let the target's scripts swap the "
               "depths of the target's own clips only, or have them play the target through its own clips (this, "
               "_parent, a clip's name) or through _root " +
               RootLockedAdvice(locked) + ", in place of " + roots +
               ": the target is then shown as the loader leaves.");
}

// A target whose script walks over the clips of a root that is the built movie's own timeline
// (`for (k in _level0) _level0[k].unloadMovie();`) reaches the target's own clip there, the clip
// it is loaded into, as well as the loader's: unloading or removing each clip it reaches takes the
// target away, where alone it takes only the target's own clips. A walk that passes over the
// target's clip (`this`) leaves it, and the target is shown as the loader goes.
void PreloaderBuilder::WarnOfClipsWalkedAway(const std::string& name, const TargetStartScan& firstFrame) {
  const uint8_t roots = firstFrame.WalksAwayThrough();
  if (roots == 0) return;
  using Root = TargetStartScan::RootName;
  std::vector<std::string> walked;
  if ((roots & Root::kLevelZero) != 0) walked.push_back("_level0");
  if ((roots & Root::kRootName) != 0) walked.push_back("_root");
  if ((roots & Root::kSlashRoot) != 0) walked.push_back("\"/\"");
  const bool locked = project_->GetLockRoot();
  report_.Warn("The first frame of the target movie " + name + " has a script that walks over the clips of " +
               Joined(walked, " and of ") +
               " (for ... in) and unloads or removes the clips it reaches (unloadMovie, removeMovieClip): loaded at "
               "run time, the target is itself one of the built movie's clips there, so unless the walk passes over "
               "the target's own clip (this), it takes the target away with the loader, and the visitor sees the "
               "loader go as the target arrives and then an empty stage, the target never shown. Have the walk go "
               "over the target's own clips: for (k in this) on the target's main timeline, or for (k in _root) " +
               RootLockedAdvice(locked) + ".");
}

// A held target's first frame runs as the target arrives, and the event sounds it starts play
// from then on: the player neither holds them nor starts them again. The main timeline's stream
// sound goes with the held timeline and is heard from the frame after the handover, which comes
// once the loader has left: the frames it stands and leaves in, and the handover's own. The
// stream's first block, which the hold cuts off, brings it one frame nearer. Within 0.1 s, as far
// as those frames tell, the two are heard together. How far apart a player sets them beyond
// that depends on when it runs the target's first frame and on its output, not on the frames
// alone, so the warning gives no figure; nor a remedy the player does not bear out every time.
void PreloaderBuilder::WarnOfSoundsApart(const std::string& name, const TargetStartScan& firstFrame) {
  if (!firstFrame.StartsEventSound() || !firstFrame.StartsStreamSound()) return;
  const double fps = project_->GetTargetFps();
  const int32_t frames = RemovalEffect::LeavingFrameCount(project_->GetRemovalEffect(), fps) + 1;
  constexpr double kTogether = 0.1;
  if (static_cast<double>(frames) / fps <= kTogether) return;
  report_.Warn("The first frame of the target movie " + name +
               " starts an event sound and the target's stream sound together, which may be heard apart: the "
               "target waits on its first frame until the loader has gone, and the player starts the event sound "
               "as the target arrives but the stream sound only as the target plays on, once the loader's removal "
               "effect is over, so the event sound may run ahead of the stream sound for the whole movie, by as "
               "long as the loader takes to leave.");
}

bool PreloaderBuilder::ReadMergedTarget() {
  target_.reset();
  targetLoaded_ = false;
  if (project_->GetTargetType() != kTargetMerge || project_->IsPreview() || project_->GetTargetUrl().empty())
    return true;
  target_ = std::make_unique<SwfReader>();
  // A large target takes a while in each phase of its reading: each is a step of its own,
  // which tells how far it has got.
  SwfReader::LoadPhase phase = SwfReader::LoadPhase::kReading;
  target_->SetLoadProgress([this, &phase](SwfReader::LoadPhase now, uint64_t done, uint64_t total) {
    if (now != phase) {
      phase = now;
      Step(now == SwfReader::LoadPhase::kInflating ? "Inflating the target movie" : "Reading the target movie's tags");
    }
    Progress(done, total);
  });
  errno = 0;
  targetLoaded_ = target_->LoadFileWithOptions(project_->GetTargetUrl(), true, 0, true);
  const int readErrno = errno;
  target_->SetLoadProgress({});
  if (!targetLoaded_) return FailTargetUnread(target_->GetError(), readErrno);
  if (IsActionScript3Movie(target_->GetTags(), target_->GetHeader().version)) return FailActionScript3Target();
  return true;
}

bool PreloaderBuilder::FailTargetUnread(int code, int systemError) {
  return Fail(systemError == ENOENT ? "Target movie not found" : "Target movie not readable",
              "The target movie " + TargetName() +
                  " cannot be read: " + ReadErrorText(code, systemError, project_->GetTargetUrl()) + "." +
                  EmptyFileAdvice(code, project_->GetTargetUrl()));
}

bool PreloaderBuilder::FailActionScript3Target() {
  return Fail("Target movie cannot be merged",
              "The target movie " + TargetName() + " is an ActionScript 3 movie, which cannot be merged.");
}

bool PreloaderBuilder::CheckTarget() {
  if (project_->IsPreview()) return true;
  const WideString& url = project_->GetTargetUrl();
  if (IsExternalTarget()) return !url.empty() || Fail("No target movie is named to load.");
  if (project_->GetTargetType() != kTargetMerge) return true;
  if (url.empty()) return Fail("No target movie is named for the merge.");
  // A file that is not there, is no file, may not be read or is empty is refused without
  // opening it: the one read of the target is the merge's.
  const std::string path = WideToUtf8(url);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return FailTargetUnread(kSwfReadCannotOpen, errno);
  if (!S_ISREG(info.st_mode)) return FailTargetUnread(kSwfReadCannotOpen, 0);
  if (::access(path.c_str(), R_OK) != 0) return FailTargetUnread(kSwfReadCannotOpen, errno);
  if (info.st_size == 0) return FailTargetUnread(kSwfReadNotSwf, 0);
  return true;
}

bool PreloaderBuilder::CheckMessageTexts() {
  const MessageStep::TextBeyondLatin1 beyond = MessageStep::FirstTextBeyondLatin1(*project_);
  if (beyond.message.empty()) return true;
  // From the target's header, read on its own only here.
  const int version = GetMovieVersion();
  if (version >= 6) return true;
  const std::string shown = std::to_string(version);
  // The kinds of loading as the Document page names them.
  const std::string loading = project_->GetTargetType() == kTargetMerge ? kLoadingMerge : kLoadingExternal;
  const std::string advice = std::string(" Set Loading to ") + kLoadingExternal7 +
                             " on the Document page, which makes a movie of version 7, or change the text of the " +
                             beyond.message + ".";
  const WideString& url = project_->GetTargetUrl();
  const std::string name = TargetName();
  // The movie takes the version of its target where that is later: a target that cannot be
  // read leaves it at version 5, and it is what to mend first.
  if (!url.empty() && !IsWebAddress(url)) {
    SwfReader head;
    errno = 0;
    if (!head.LoadFileHead(url, kTargetHeadBytes)) {
      const int error = errno;
      return Fail(error == ENOENT ? "Target movie not found" : "Target movie not readable",
                  "The target movie " + name + " cannot be read: " + ReadErrorText(head.GetError(), error, url) +
                      ". The movie takes its version from it, and without it is version " + shown +
                      ", which cannot show the character " + beyond.character + " of the " + beyond.message +
                      ". Choose the target movie anew, or set Loading to " + kLoadingExternal7 +
                      " on the Document page, which makes a movie of version 7, or change the text.");
    }
    return Fail("Message needs version 6",
                "The " + beyond.message + " holds the character " + beyond.character + ", which a movie of version " +
                    shown + " cannot show. The movie is version " + shown + ": Loading set to " + loading +
                    " on the Document page makes a movie of version 5, or of its target's version where that is "
                    "later, and the target movie " +
                    name + " is a version " + std::to_string(head.GetHeader().version) + " movie." + advice);
  }
  return Fail("Message needs version 6",
              "The " + beyond.message + " holds the character " + beyond.character + ", which a movie of version " +
                  shown + " cannot show. The movie is version " + shown + ": Loading set to " + loading +
                  " on the Document page makes a movie of version 5, or of its target's version where that is "
                  "later, and " +
                  (url.empty() ? std::string("no target movie is named")
                               : "the build does not read a target at a web address (" + name + ")") +
                  "." + advice);
}

// The frames in which the loader leaves, between frame 1 and "loaderdone": the removal
// effect's exit frames, after a frame of the loader as it stands where the effect alone would
// not show it complete. They must leave room in the movie's 16-bit frame count for frame 1 and
// the frames after them.
bool PreloaderBuilder::CheckRemovalEffectLength() {
  RemovalEffect* effect = project_->GetRemovalEffect();
  if (effect == nullptr) return true;
  const int64_t frames = RemovalEffect::LeavingFrameCount(effect, project_->GetTargetFps());
  const int64_t after = IsExternalTarget() && !project_->IsPreview() ? 2 : 1;
  const int64_t room = 0xFFFF - 1 - after;
  if (frames <= room) return true;
  // In seconds, as the Document page shows it; a length the file writes otherwise than the
  // program would is given as written too, as the file holds milliseconds.
  const int32_t ms = effect->GetDuration();
  const std::string written = project_->NumberAsWritten("the removal effect", "duration", ms);
  const std::string asWritten =
      written == std::to_string(ms) ? std::string() : " (the project file gives " + written + " ms)";
  return Fail("Removal effect too long",
              "The removal effect \"" + WideToUtf8(effect->GetName()) + "\" lasts " + MillisecondsAsSeconds(ms) +
                  " seconds" + asWritten + ", " + std::to_string(frames) +
                  " frames at the movie's frame rate, more than the " + std::to_string(room) +
                  " a movie holds before the target. Set the removal effect's length on the Document page to at most " +
                  MillisecondsAsSeconds(RemovalEffect::GetDurationMax()) + " seconds.");
}

void PreloaderBuilder::Progress(uint64_t done, uint64_t total) {
  if (!progressObserver_) return;
  constexpr auto kInterval = std::chrono::milliseconds(200);
  const auto now = clock_ ? clock_() : std::chrono::steady_clock::now();
  if (done != total && now - progressToldAt_ < kInterval) return;
  progressToldAt_ = now;
  progressObserver_(done, total);
}

int PreloaderBuilder::GetProjectVersion() const {
  if (target_ != nullptr && targetLoaded_) return project_->GetSwfVersionForTarget(target_->GetHeader().version);
  return project_->GetSwfVersion();
}

bool PreloaderBuilder::WritesCompressed() const {
  if (!project_->GetCompress() || project_->IsPreview()) return false;
  return project_->GetTargetType() != kTargetMerge || GetProjectVersion() >= 6;
}

int PreloaderBuilder::GetMovieVersion() const {
  const int version = GetProjectVersion();
  return WritesCompressed() ? std::max(version, 6) : version;
}

bool PreloaderBuilder::WriteMovie(SwfFileWriter& writer, const Steps& steps) {
  WarnOfPartsLeftOut();
  AddFileAttributes(writer);
  const uint32_t color = project_->GetBackgroundColor();
  writer.AddTag(std::make_unique<SetBackgroundColorTag>(static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8),
                                                        static_cast<uint8_t>(color >> 16)));
  Step("Writing the background");
  AddBackground(writer);
  if (project_->GetProtect()) writer.AddTag(std::make_unique<ProtectTag>());
  Step("Writing the messages");
  steps.messages.CollectFonts();
  steps.messages.DefineLoadMessageSprites(writer);
  steps.messages.DefineProgressMessages(writer);
  Step("Writing the imports");
  steps.imports.DefineImports(writer);
  Step("Writing the loader");
  DefineSkipButton(writer);
  DefineLoaderSprite(writer, steps);
  if (report_.Failed()) return false;
  Step("Writing the target movie's frames");
  if (!AddTargetFrames(writer, steps.scripts)) return false;
  if (writer.Failed()) return FailWriting(*outputPath_, *outputPath_ != finalOutputPath_, writer.LastError());
  return true;
}

// The background image's bitmap and shape, placed at the next depth; an image that cannot be
// shown is left out with a warning.
void PreloaderBuilder::AddBackground(SwfFileWriter& writer) {
  BackgroundImage& image = project_->GetBackgroundImage();
  std::string why;
  if (image.DefineSwfCharacters(writer, characterIds_, &why) == 0) {
    if (why.empty()) return;
    const WideString& path = image.GetPath();
    if (path.empty()) {
      report_.Warn("The background image is left out of the movie: " + why + ".");
      return;
    }
    if (!PathExists(path)) why = "the file is not found";
    report_.Warn("The background image " + QuotedPath(path) + " is left out of the movie: " + why + ".");
    return;
  }
  auto place = image.CreatePlaceObject(depths_);
  backgroundDepth_ = place->depth;
  writer.AddTag(std::move(place));
}

// The skip button's definitions, when the project shows one; a movie it cannot be taken from
// leaves it out with a warning.
void PreloaderBuilder::DefineSkipButton(SwfFileWriter& writer) {
  skipButtonId_ = 0;
  if (!project_->IsSkipButtonEnabled() || project_->GetSkipButton() == nullptr) return;
  std::string why;
  skipButtonId_ = project_->GetSkipButton()->BuildDefinitions(writer, *characterIds_, why);
  if (skipButtonId_ == 0) report_.Warn("The skip button is left out of the movie: " + why + ".");
}

// The skip button in the loader's frame 3, only when its definitions were written.
void PreloaderBuilder::PlaceSkipButton(DefineSpriteTag& loader, uint16_t& loaderDepth) {
  if (skipButtonId_ == 0) return;
  auto place = std::make_unique<PlaceObject2Tag>();
  place->SetCharacterId(skipButtonId_);
  place->depth = ++loaderDepth;
  loader.AddTag(std::move(place));
}

void PreloaderBuilder::DefineLoaderSprite(SwfFileWriter& writer, const Steps& steps) {
  if (report_.Failed()) return;
  loaderSpriteId_ = NextCharacterId("the loader sprite");
  if (loaderSpriteId_ == 0) return;
  auto sprite = std::make_unique<DefineSpriteTag>(loaderSpriteId_, 0);
  AddSpriteFrame(*sprite, steps.scripts.BuildInitActions());
  AddSpriteFrame(*sprite, steps.scripts.BuildLoadedCheckActions());
  // Frame 3 places the imports, the display, the skip button and the messages before its
  // script; of them the loader holds the display, the skip button and the messages so far.
  uint16_t loaderDepth = 0;
  steps.imports.PlaceImports(*sprite, loaderDepth);
  PlaceDisplay(writer, *sprite, loaderDepth);
  PlaceSkipButton(*sprite, loaderDepth);
  steps.messages.PlaceLoadMessages(*sprite, loaderDepth);
  steps.messages.PlaceProgressMessages(*sprite, loaderDepth);
  steps.scripts.SetAnmDisplay(anmDisplay_);
  AddSpriteFrame(*sprite, steps.scripts.BuildProgressActions());
  AddSpriteFrame(*sprite, MakeActions(std::make_unique<ActionPreviousFrame>(), std::make_unique<ActionPlay>()));
  AddSpriteFrame(*sprite, steps.scripts.BuildEndActions());
  writer.AddTag(std::move(sprite));
}

bool PreloaderBuilder::AddTargetFrames(SwfFileWriter& writer, const LoaderScriptStep& scripts) {
  const uint16_t loaderDepth = ++*depths_;
  writer.AddTag(
      MakeNamedPlacement(loaderSpriteId_, loaderDepth, L"ldr", project_->GetTargetXPos(), project_->GetTargetYPos()));

  auto targetScript = std::make_unique<DoActionTag>();
  const bool preview = project_->IsPreview();
  uint16_t watcherDepth = 0;
  if (IsExternalTarget() && !preview) {
    // One empty clip, placed twice: the loader's watcher, unnamed, whose frame event takes the
    // main timeline through the exit (a target's script that unloads or removes the loader
    // leaves it in place), and the clip the target loads into.
    const uint16_t holderId = NextCharacterId("the clip the target loads into");
    if (holderId == 0) return false;
    auto holder = std::make_unique<DefineSpriteTag>(holderId, 0);
    AddSpriteFrame(*holder, nullptr);
    writer.AddTag(std::move(holder));
    auto watcher = std::make_unique<PlaceObject2Tag>();
    watcher->SetCharacterId(holderId);
    watcherDepth = ++*depths_;
    watcher->depth = watcherDepth;
    const uint16_t targetDepth = ++*depths_;
    auto watch = std::make_unique<ClipActionRecord>(kClipEventEnterFrame);
    watch->SetActions(scripts.BuildLoaderFrameEvent({loaderDepth, watcherDepth, targetDepth}));
    watcher->AddClipAction(std::move(watch));
    auto unload = std::make_unique<ClipActionRecord>(kClipEventUnload);
    unload->SetActions(scripts.BuildWatcherUnloadEvent());
    watcher->AddClipAction(std::move(unload));
    writer.AddTag(std::move(watcher));
    writer.AddTag(
        MakeNamedPlacement(holderId, targetDepth, L"ptgt", project_->GetTargetOriginX(), project_->GetTargetOriginY()));
    const bool carried = project_->GetTargetType() == kTargetExternal7
                             ? scripts.AddMovieClipLoaderActions(*targetScript)
                             : scripts.AddLoadMovieActions(*targetScript);
    if (!carried)
      return Fail("The target's address is " + std::to_string(WideToUtf8(scripts.GetTargetUrl()).size()) +
                  " bytes long, more than the one script action that carries it can hold (65535 bytes with the "
                  "names beside it).");
  }
  writer.AddTag(std::move(targetScript));
  writer.AddTag(std::make_unique<ShowFrameTag>());

  AddRemovalEffect(writer, loaderDepth);

  writer.AddTag(std::make_unique<RemoveObject2Tag>(loaderDepth));
  if (watcherDepth != 0) writer.AddTag(std::make_unique<RemoveObject2Tag>(watcherDepth));
  writer.AddTag(std::make_unique<FrameLabelTag>(L"loaderdone"));
  if (backgroundDepth_ != 0) writer.AddTag(std::make_unique<RemoveObject2Tag>(backgroundDepth_));

  if (preview) {
    writer.AddTag(MakeActions(std::make_unique<ActionStop>()));
    writer.AddTag(std::make_unique<ShowFrameTag>());
  } else if (project_->GetTargetType() == kTargetMerge) {
    // From here on the loader's frames are met only through the target's gotos (see
    // LoaderScriptStep::BuildInitActions). The flag is kept out of enumerations of the target's
    // timeline.
    writer.AddTag(scripts.BuildMergedStartActions());
    if (!MergeTargetMovie(writer)) return false;
  } else {
    // The target, unseen until here, shows; a target held on its first frame plays on. One whose
    // first frame stops it stays where its script put it. A target's script that sends the main
    // timeline past here, to its last frame, is handed over there.
    writer.AddTag(scripts.BuildHandOverActions());
    writer.AddTag(std::make_unique<ShowFrameTag>());
    writer.AddTag(scripts.BuildLastFrameActions());
    writer.AddTag(std::make_unique<ShowFrameTag>());
  }
  return true;
}

// The frames in which the loader leaves, between frame 1 and "loaderdone" (their number checked
// by CheckRemovalEffectLength).
void PreloaderBuilder::AddRemovalEffect(SwfFileWriter& writer, uint16_t loaderDepth) {
  RemovalEffect::AddLeavingFrames(project_->GetRemovalEffect(), writer, loaderDepth,
                                  PixelsToTwips(project_->GetTargetXPos()), PixelsToTwips(project_->GetTargetYPos()));
}

void PreloaderBuilder::AddFileAttributes(SwfFileWriter& writer) {
  std::vector<uint8_t> attributes;
  std::vector<uint8_t> metadata;
  if (target_ != nullptr && targetLoaded_) {
    // The first of each at the target's top level, as the target's version writes it.
    const uint8_t version = target_->GetHeader().version;
    for (const auto& tag : target_->GetTags()) {
      const int code = tag->TagCode();
      if (code == kSwfTagFileAttributes && attributes.empty()) attributes = WrittenBody(*tag, version);
      if (code == kSwfTagMetadata && metadata.empty()) metadata = WrittenBody(*tag, version);
    }
  }
  if (attributes.empty() && GetMovieVersion() < 8 && metadata.empty()) return;
  // The preloader itself asks for nothing: the flags are the target's. A Metadata tag is
  // announced by its flag.
  if (attributes.size() < 4) attributes.resize(4, 0);
  if (!metadata.empty()) attributes[0] |= 0x10;
  writer.AddTag(std::make_unique<RawTag>(kSwfTagFileAttributes, std::move(attributes)));
  if (!metadata.empty()) writer.AddTag(std::make_unique<RawTag>(kSwfTagMetadata, std::move(metadata)));
}

bool PreloaderBuilder::MergeTargetMovie(SwfFileWriter& writer) {
  firstMergedFrame_ = writer.GetFrameCount();
  const std::string name = TargetName();
  // Read and checked before anything was written (ReadMergedTarget).
  if (target_ == nullptr || !targetLoaded_) return Fail("The target movie " + name + " was not read.");
  SwfReader& reader = *target_;
  // A movie cut short merges as far as it goes, which is as far as a player plays it.
  std::vector<std::string> cuts;
  if (reader.GetHeader().fileLength > reader.GetLoadedSize())
    cuts.push_back("its header gives a length of " + std::to_string(reader.GetHeader().fileLength) +
                   " bytes, of which it holds " + std::to_string(reader.GetLoadedSize()));
  if (reader.HasCutTag()) cuts.push_back("a tag's header gives a length past the end of the data that holds it");
  const std::string cutShort = cuts.empty() ? std::string() : " is cut short (" + Joined(cuts, "; ") + ")";
  std::vector<std::unique_ptr<SwfTag>>& tags = reader.GetTags();
  const uint8_t version = reader.GetHeader().version;

  // What the target's scripts compute of frames and depths the merge cannot move.
  MergedScriptScan scan;
  scan.Scan(tags, version);
  const std::vector<std::string> unmoved = scan.Findings();

  const int idDelta = *characterIds_ + 1;
  const int depthDelta = *depths_ + 1;
  const int frameDelta = firstMergedFrame_;
  // Everything of the target must move past the preloader's characters, depths and frames.
  std::string why;
  if (!CanRelocateTagList(tags, idDelta, depthDelta, frameDelta, &why))
    return Fail(
        "Target movie cannot be merged",
        "The target movie " + name + (cutShort.empty() ? "" : cutShort + " and") + " cannot be merged: " + why + ".");
  RelocateTagList(tags, idDelta, depthDelta, frameDelta);
  // Ids handed out after the merge lie above every id the target brought.
  *characterIds_ = std::max(*characterIds_, GetLargestCharacterIdPresent(tags));

  // The target's End tag is left out: the movie's own End closes it. Its FileAttributes and
  // Metadata stand at the movie's start already.
  while (!tags.empty() && tags.back()->TagCode() == kSwfTagEnd) tags.pop_back();
  std::erase_if(tags, [](const std::unique_ptr<SwfTag>& tag) { return IsMovieHeaderTag(tag->TagCode()); });

  const int32_t loopType = project_->GetTargetLoopType();
  if (loopType == kLoopLoop || loopType == kLoopNoLoop) {
    for (size_t i = tags.size(); i-- > 0;) {
      if (tags[i]->TagCode() != kSwfTagShowFrame) continue;
      std::unique_ptr<DoActionTag> actions;
      if (loopType == kLoopLoop) {
        // Back to the first frame of the target, the "loaderdone" frame, and on.
        auto push = std::make_unique<ActionPush>();
        push->AddInteger(firstMergedFrame_ + 1);
        actions = MakeActions(std::move(push), std::make_unique<ActionGotoFrame2>(0), std::make_unique<ActionPlay>());
      } else {
        actions = MakeActions(std::make_unique<ActionStop>());
      }
      tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(i), std::move(actions));
      break;
    }
  }

  int64_t targetFrames =
      std::count_if(tags.begin(), tags.end(), [](const auto& tag) { return tag->TagCode() == kSwfTagShowFrame; });
  const bool hasFrames = targetFrames > 0;
  if (loopType == kLoopNoChange && hasFrames) {
    // As the movie says: the target loops over its own frames, as it does alone, never back
    // through the loader. A frame after its last goes back to its first, which plays as the
    // wrap of a movie alone does; a target that stops on its last frame never gets there. A
    // target of one frame never wraps: it stops there, its clips playing on.
    for (size_t i = tags.size(); i-- > 0;) {
      if (tags[i]->TagCode() != kSwfTagShowFrame) continue;
      if (targetFrames == 1) {
        tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(i), MakeActions(std::make_unique<ActionStop>()));
        break;
      }
      auto push = std::make_unique<ActionPush>();
      push->AddInteger(firstMergedFrame_ + 1);
      tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::make_unique<ShowFrameTag>());
      tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                  MakeActions(std::move(push), std::make_unique<ActionGotoFrame2>(0), std::make_unique<ActionPlay>()));
      ++targetFrames;
      break;
    }
  }
  // The header counts the frames in a 16-bit field.
  const int64_t frames = int64_t{firstMergedFrame_} + std::max<int64_t>(targetFrames, 1);
  if (frames > 0xFFFF)
    return Fail("Target movie cannot be merged",
                "The target movie " + name + " cannot be merged: the movie would have " + std::to_string(frames) +
                    " frames, more than the 65535 a movie can hold.");
  if (!cutShort.empty()) report_.Warn("The target movie " + name + cutShort + ": what it holds is merged.");
  if (!unmoved.empty()) report_.Warn(UnmovedNumbersWarning(name, scan, firstMergedFrame_));
  // The target's tags as they are written: the bulk of a large target's build.
  const uint64_t targetBytes = reader.GetLoadedSize();
  // A large tag tells how far its bytes have gone too.
  const uint64_t before = writer.GetTagBytes();
  uint64_t merged = 0;
  Progress(0, targetBytes);
  writer.SetProgress(
      [&](uint64_t done, uint64_t) { Progress(std::min<uint64_t>(done - before, targetBytes), targetBytes); });
  for (auto& tag : tags) {
    merged += writer.AddTag(tag.get(), true);
    Progress(std::min<uint64_t>(merged, targetBytes), targetBytes);
  }
  writer.SetProgress({});
  Progress(targetBytes, targetBytes);
  // The "loaderdone" frame ends with the target's first ShowFrame; only a target without one
  // needs a ShowFrame of its own. Tags after the target's last ShowFrame stay in no frame, as
  // in the target, where no player shows them as a frame.
  if (!hasFrames) writer.AddTag(std::make_unique<ShowFrameTag>());
  reader.FreeTags(true);
  return true;
}
