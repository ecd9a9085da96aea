// The generator: turns one project into the preloader movie.
//
// The movie's first frame holds the loader clip ("ldr"), whose five frames stop the main
// timeline, wait until the target's size is known, measure loading on every pass of its
// frames 3 and 4 and finally play the main timeline on. The frames after it remove the
// loader ("loaderdone") and start the target: loaded from outside into the clip "ptgt"
// (with a movie-clip loader, or with loadMovie), or merged into the movie itself.
//
// A builder serves one build. Build returns false with a reason (GetError) whenever the
// movie could not be written completely; the file at the output path is then as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/WideString.h"

class ActionConstantPool;
class DefineSpriteTag;
class DoActionTag;
class FontCollection;
class ImportItem;
class PreloaderData;
class ScriptLabel;
class ScriptWriter;
class SwfFileWriter;
class SwfReader;
class SwfTag;
class TextMessage;

class PreloaderBuilder {
 public:
  PreloaderBuilder();
  ~PreloaderBuilder();
  PreloaderBuilder(const PreloaderBuilder&) = delete;
  PreloaderBuilder& operator=(const PreloaderBuilder&) = delete;

  // Writes the preloader movie of the project to the path (an existing file is replaced
  // only with `replace`). The project's preview flags choose the mode.
  [[nodiscard]] bool Build(const WideString& outputPath, PreloaderData& project, bool replace);
  // The file the user chose, when Build writes a temporary file that then replaces it: the
  // messages name this file instead of the temporary one. Empty: the path given to Build.
  void SetChosenOutputPath(const WideString& path) { chosenOutputPath_ = path; }
  // Called as Build starts each of its steps, with the step's name for a person ("Writing the
  // messages"), so that a window can say what is going on.
  void SetStepObserver(std::function<void(const std::string& step)> observer) { stepObserver_ = std::move(observer); }
  // The project document the project was read from (empty: none). Like every file the project
  // names, it is never the output: a build that would replace it is refused.
  void SetProjectPath(const WideString& path) { projectPath_ = path; }

  // The SWF version of the movie built for the project: the project's, at least 6 for a
  // compressed movie (players of version 5 read no compressed movies).
  int GetMovieVersion() const;
  // Whether the movie is written compressed: the project asks for it, outside previews, and
  // the version compression needs changes no merged target's scripts (a target below version
  // 6 keeps its version, and the movie is written uncompressed).
  bool WritesCompressed() const;

  // After a build: the bytes of all tags written (the header not counted).
  uint32_t GetWrittenSize() const { return writtenSize_; }
  // After a failed build: why, in a sentence.
  const std::string& GetError() const { return error_; }
  // After a build: what the movie leaves out of the project or takes as it found it, a
  // sentence each (empty when nothing).
  const std::vector<std::string>& GetWarnings() const { return warnings_; }

  // --- the loader's scripts ---
  // Frame 1: stops the main timeline and sets the loader variables to their start values.
  std::unique_ptr<DoActionTag> BuildInitActions() const;
  // Frame 2: reads the target's size and sends the main timeline to "loaderdone" when the
  // target is complete already; otherwise, its size known or not, the loader plays on to its
  // progress frame.
  std::unique_ptr<DoActionTag> BuildLoadedCheckActions() const;
  // Frame 3, run once per pass of the loader's frames 3 and 4: each starts the script with
  // its constant pool, which the later parts of the script share.
  void AddSimpleProgressActions(DoActionTag& actions);
  void AddSmartProgressActions(DoActionTag& actions);
  void AddProgressTextActions(DoActionTag& actions);
  void AddLoadMessageActions(DoActionTag& actions);
  void AddImportActions(DoActionTag& actions);
  void AddEmbeddedImportActions(DoActionTag& actions);
  // The frame 3 script as the loader carries it: the progress script for the project's
  // mode, then the load message and import scripts.
  std::unique_ptr<DoActionTag> BuildProgressActions();

  // --- the target ---
  // The scripts that start loading an external target into "ptgt". False (and nothing
  // added) when the target's address is longer than the one action that carries it can hold.
  bool AddLoadMovieActions(DoActionTag& actions) const;
  bool AddMovieClipLoaderActions(DoActionTag& actions) const;
  // The movie-clip loader's target at "loaderdone": shown and heard from there on.
  std::unique_ptr<DoActionTag> BuildHandOverActions() const;
  // The address under which the built movie finds an external target.
  WideString GetTargetUrl() const;

  // Settings the scripts depend on; Build sets them from the project, tests may set them
  // directly before calling the script builders.
  void SetProject(PreloaderData* project) { project_ = project; }
  void SetFinalOutputPath(const WideString& path) { finalOutputPath_ = path; }
  // Whether the loader holds a display whose clip script writes "anm" (the loader then
  // waits for it to end).
  void SetAnmDisplay(bool on) { anmDisplay_ = on; }

  // The main timeline's variable that the frame where a merged target starts sets to true:
  // the loader's frames met after it are met again through the target's own gotos.
  static constexpr const wchar_t* kMergedTargetStarted = L"ldrdone";
  // Whether the movie carries its target merged after the loader's frames (a merging build
  // outside previews), and how many frames come before the target's: frame 1 and the removal
  // effect's exit frames.
  bool HasMergedFrames() const;
  int32_t GetMergedFrameDelta() const;

  uint16_t GetLoaderSpriteId() const { return loaderSpriteId_; }
  uint16_t GetBackgroundDepth() const { return backgroundDepth_; }
  uint16_t GetSkipButtonId() const { return skipButtonId_; }
  int32_t GetFirstMergedFrame() const { return firstMergedFrame_; }

 private:
  // A relative path as the build opens it: from the working folder (the path helpers take
  // it from the program's own folder).
  static WideString FromWorkingFolder(const WideString& path);
  // Whether a path the project names is an address for the player (it holds "://") rather than
  // a file of this machine.
  static bool IsWebAddress(const WideString& path);
  // Every address the movie loads, a file's or a web address, as one encoding writes it: the
  // bytes of its UTF-8 form outside letters, digits and "-._~/" percent-encoded; with
  // keepReserved (a web address) printable ASCII stays as it is, spaces still encoded.
  static WideString EncodedAddress(const WideString& text, bool keepReserved);
  // Where the movie looks for a file the build does not find: a relative path as it stands, an
  // absolute one (another machine's) by its name alone.
  static WideString MissingFileAddress(const WideString& path);
  // A path as a warning names it, in quotes, a long one shortened around an ellipsis.
  static std::string Quoted(const WideString& path);
  bool IsExternalTarget() const;
  // The files of this machine the project names (the target, the background image, every
  // import's file, the display's library movie, the skip button movie) and the project
  // document, each with the words a refusal names it by.
  std::vector<std::pair<std::string, WideString>> NamedFiles() const;
  // Fails the build when the output, under any name (links, hard links, ".." or another mount of
  // the same folder), is one of those files.
  bool RefuseOutputOverNamedFile(const WideString& outputPath, const std::string& named);
  void AddMeasuredTargetPool(ActionConstantPool& pool) const;
  void AddTargetRead(DoActionTag& actions, const wchar_t* variable, const wchar_t* name, bool method) const;
  // Frame 2 only: returns the label past the rest of the script, which its Jump waits for.
  ScriptLabel AddSmallTargetCheck(DoActionTag& actions) const;
  // The progress frame's test whether the target's size is known; goes to `unknown` if not.
  void AddSizeKnownTest(DoActionTag& actions, ScriptLabel& unknown) const;
  // The test that the whole target is in; goes to `notYet` if not.
  void AddWholeTargetTest(ScriptWriter& s, ScriptLabel& notYet) const;

  // A merging build reads its target once, before anything is written: the header read gives
  // the movie's version, and the tags read give the movie's first tags (FileAttributes,
  // Metadata) and are merged at its end. A target that does not read is reported by the merge.
  void LoadMergedTarget();
  // A warning when the merged movie's version is above the merged target's (targetVersion,
  // 0 when no target was read): the target's scripts then run as the higher version runs them.
  void WarnOfRaisedTargetVersion(int targetVersion);
  // The project's version (PreloaderData::GetSwfVersion), from the loaded target's header when
  // there is one.
  int GetProjectVersion() const;
  bool WriteMovie(SwfFileWriter& writer);
  void AddBackground(SwfFileWriter& writer);
  void CollectMessageFonts();
  // Messages whose font this machine lacks are built with the system font, with a warning;
  // the names they had are given back when the build ends.
  void SubstituteMissingFonts();
  void RestoreMissingFonts();
  void DefineLoadMessageSprites(SwfFileWriter& writer);
  void DefineProgressMessages(SwfFileWriter& writer);
  void DefineImports(SwfFileWriter& writer);
  bool DefineImportBitmap(SwfFileWriter& writer, ImportItem& item, std::string& why);
  void DefineImportShape(SwfFileWriter& writer, ImportItem& item);
  void PlaceImports(DefineSpriteTag& loader, uint16_t& loaderDepth);
  // Frame 1's part for the imports: their states, and the embedded images hidden.
  void AddInitImportActions(DoActionTag& actions) const;
  // The address a run-time import loads.
  WideString GetImportUrl(const ImportItem& item, bool delayed) const;
  void DefineSkipButton(SwfFileWriter& writer);
  void DefineLoaderSprite(SwfFileWriter& writer);
  // The display's definitions and its wrapper, placed in the loader's frame 3.
  void PlaceDisplay(SwfFileWriter& writer, DefineSpriteTag& loader, uint16_t& loaderDepth);
  void PlaceSkipButton(DefineSpriteTag& loader, uint16_t& loaderDepth);
  // The messages' sprites in the loader's frame 3, named by their list positions.
  void PlaceLoadMessages(DefineSpriteTag& loader, uint16_t& loaderDepth);
  void PlaceProgressMessages(DefineSpriteTag& loader, uint16_t& loaderDepth);
  bool AddTargetFrames(SwfFileWriter& writer);
  bool AddRemovalEffect(SwfFileWriter& writer, uint16_t loaderDepth);
  bool MergeTargetMovie(SwfFileWriter& writer);
  // The movie's first tags: FileAttributes (a merged target's, with its flags) for a movie of
  // version 8 or one whose merged target has it, then a merged target's Metadata.
  void AddFileAttributes(SwfFileWriter& writer);
  bool Fail(const std::string& reason);
  // Refuses, before anything is written, a project whose parts need more character ids than a
  // movie holds.
  bool CheckCharacterIdCount();
  // The next character id, or 0 when the ids ran out, which refuses the build naming `where`.
  uint16_t NextCharacterId(const std::string& where);
  bool RanOutOfCharacterIds(const std::string& where);
  void WarnOfPartsLeftOut();
  // After a build with an external target: a warning when the movie will not find its target
  // where it looks for it (the address written, from the movie's own folder), or when the
  // target does not exist.
  void WarnOfTargetNotFound();
  // After a build: a warning for each import loaded from a file that the movie will not find
  // where it looks for it (beside itself, by the address written).
  void WarnOfImportsNotFound();

  uint32_t writtenSize_ = 0;
  uint16_t* characterIds_ = nullptr;  // the last character id handed out
  uint16_t* depths_ = nullptr;        // the last depth used on the main timeline
  const WideString* outputPath_ = nullptr;
  WideString finalOutputPath_;
  WideString chosenOutputPath_;
  std::function<void(const std::string& step)> stepObserver_;
  void Step(const char* name) const {
    if (stepObserver_) stepObserver_(name);
  }
  WideString projectPath_;
  PreloaderData* project_ = nullptr;
  int32_t firstMergedFrame_ = 0;
  uint16_t displaySpriteId_ = 0;
  uint16_t loaderSpriteId_ = 0;
  uint16_t skipButtonId_ = 0;
  uint16_t backgroundDepth_ = 0;
  uint16_t placeholderSpriteId_ = 0;
  ActionConstantPool* constantPool_ = nullptr;  // the pool of the frame 3 script
  std::unique_ptr<FontCollection> fonts_;       // the fonts of the message texts, during a build
  std::unique_ptr<SwfReader> target_;           // the merged target, during a merging build
  bool targetLoaded_ = false;                   // whether it was read
  int targetReadErrno_ = 0;                     // the system's error when it was not
  bool anmDisplay_ = false;
  std::string error_;
  std::vector<std::string> warnings_;
  std::vector<std::pair<TextMessage*, WideString>> substitutedFonts_;  // and the names they had
};
