// The generator: turns one project into the preloader movie.
//
// The movie's first frame holds the loader clip ("ldr"), whose five frames stop the main
// timeline, wait until the target's size is known, measure loading on every pass of its
// frames 3 and 4 and finally play the main timeline on. The frames after it remove the
// loader ("loaderdone") and start the target: loaded from outside into the clip "ptgt"
// (with a movie-clip loader, or with loadMovie), or merged into the movie itself.
//
// The builder checks the project, reads a merged target, writes the movie's frames, the
// background, the display and the skip button, and merges the target; the messages, the imports
// and the loader's scripts are steps of their own (MessageStep, ImportStep, LoaderScriptStep)
// that it hands the build's context and report.
//
// A builder serves one build. Build returns false with a reason (GetError) whenever the
// movie could not be written completely; the file at the output path is then as it was.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/WideString.h"
#include "preloader/BuildReport.h"

class DefineSpriteTag;
class ImportStep;
class LoaderScriptStep;
class MessageStep;
class PreloaderData;
class SwfFileWriter;
class SwfReader;
class TargetStartScan;

class PreloaderBuilder {
 public:
  PreloaderBuilder();
  ~PreloaderBuilder();
  PreloaderBuilder(const PreloaderBuilder&) = delete;
  PreloaderBuilder& operator=(const PreloaderBuilder&) = delete;

  // Writes the preloader movie of the project to the path (an existing file is replaced
  // only with `replace`). The project's preview flags choose the mode.
  [[nodiscard]] bool Build(const WideString& outputPath, PreloaderData& project, bool replace);
  // Every value of the project that keeps a movie from being built, each in a sentence that
  // names it as the project file holds it: a stage size or a frame rate outside its range, a
  // position no movie can place, a font size no font is measured at, and a number of a message,
  // an import or the shown display outside what its field takes (a file may hold one). Build
  // refuses with them all; the window says them before it asks for a file name. Empty when
  // there is none.
  static std::vector<std::string> RefusedValues(const PreloaderData& project);
  // The file the user chose, when Build writes a temporary file that then replaces it: the
  // messages name this file instead of the temporary one. Empty: the path given to Build.
  void SetChosenOutputPath(const WideString& path) { chosenOutputPath_ = path; }
  // Called as Build starts each of its steps, with the step's name for a person ("Writing the
  // messages"), so that a window can say what is going on.
  void SetStepObserver(std::function<void(const std::string& step)> observer) { stepObserver_ = std::move(observer); }
  // Called within the long steps (reading, inflating and merging the target, compressing the
  // movie) with how far the step has got, in bytes: `done` of `total`. At most a few times a
  // second, and once more at the step's end, so that a window shows that a long build moves.
  void SetProgressObserver(std::function<void(uint64_t done, uint64_t total)> observer) {
    progressObserver_ = std::move(observer);
  }
  // The clock that spaces the progress out (steady_clock's unless a test gives another).
  void SetClockForTesting(std::function<std::chrono::steady_clock::time_point()> clock) { clock_ = std::move(clock); }
  // The project document the project was read from (empty: none). Like every file the project
  // names, it is never the output: a build that would replace it is refused.
  void SetProjectPath(const WideString& path) { projectPath_ = path; }
  // Whether the project may be built to the path: false, with the reason in GetError, for an
  // output that Build refuses whatever the project holds otherwise (one of the files the
  // project names, under any name, or in a folder that is not there or may not be written to).
  // Build asks this before anything else; a window asks it as soon as the output is chosen,
  // before it asks about replacing a file there.
  [[nodiscard]] bool CheckOutput(const WideString& outputPath, PreloaderData& project);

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
  const std::string& GetError() const { return report_.GetError(); }
  // After a failed build: what is wrong in a few words, for a box's heading; empty when the
  // failure has no heading of its own.
  const std::string& GetErrorHeading() const { return report_.GetErrorHeading(); }
  // After a build: what the movie leaves out of the project or takes as it found it, a
  // sentence each (empty when nothing).
  const std::vector<std::string>& GetWarnings() const { return report_.GetWarnings(); }

  // The project GetMovieVersion and WritesCompressed answer for; Build sets it.
  void SetProject(PreloaderData* project) { project_ = project; }

  uint16_t GetLoaderSpriteId() const { return loaderSpriteId_; }
  uint16_t GetBackgroundDepth() const { return backgroundDepth_; }
  uint16_t GetSkipButtonId() const { return skipButtonId_; }
  int32_t GetFirstMergedFrame() const { return firstMergedFrame_; }

 private:
  // The steps of one build, made once its character ids are counted.
  struct Steps {
    MessageStep& messages;
    ImportStep& imports;
    LoaderScriptStep& scripts;
  };

  bool IsExternalTarget() const;
  // The target as every message of the build names it, as imports are named: its path as the
  // project holds it and the Document page shows it (a web address as written), in quotes.
  // Where the address the built movie loads it by matters, the message gives that as well.
  std::string TargetName() const;
  // The files of this machine the project names (the target, the background image, every
  // import's file, the display's library movie, the skip button movie) and the project
  // document, each with the words a refusal names it by.
  std::vector<std::pair<std::string, WideString>> NamedFiles() const;
  // Fails the build when the output, under any name (links, hard links, ".." or another mount of
  // the same folder), is one of those files, or is where the movie, when it plays, looks for its
  // target or a run-time import (a movie that would load itself).
  bool RefuseOutputOverNamedFile(const WideString& outputPath, const std::string& named);

  // A merging build reads its target once, before anything is written: the header read gives
  // the movie's version, and the tags read give the movie's first tags (FileAttributes,
  // Metadata) and are merged at its end. False, failing the build before anything is written,
  // for a target that does not read or is an ActionScript 3 movie.
  bool ReadMergedTarget();
  bool FailTargetUnread(int code, int systemError);
  bool FailActionScript3Target();
  // The checks made before the long work (reading the target, writing the movie), each failing
  // the build with what to change. The target: named, and a merged one a file that is there,
  // may be read and is not empty (told without opening it, so that the merge's read is its one
  // read).
  bool CheckTarget();
  // The messages' texts at the movie's version (Latin-1 below version 6), said as what to mend:
  // the target first where the version is 5 for want of it.
  bool CheckMessageTexts();
  // The removal effect's frames, which must leave room for the others in a movie's frame count.
  bool CheckRemovalEffectLength();
  // Whether a target loaded at run time is held on its first frame until the handover: the
  // build reads the target's first frame, which must leave it playing. A target that cannot be
  // read, or whose first frame stops it only on some ways through its scripts, is not held,
  // with a warning.
  bool IsTargetHeld();
  // A warning when the first frame of a target loaded at run time, as scanned, has a script that
  // may run on every frame and both swaps the depths of the built movie's clips and plays its
  // timeline. `name` is the target as warnings name it.
  void WarnOfTakenHandover(const std::string& name, const TargetStartScan& firstFrame);
  // A target whose script walks over the built movie's clips and unloads or removes what it
  // reaches may take its own clip away.
  void WarnOfClipsWalkedAway(const std::string& name, const TargetStartScan& firstFrame);
  // A warning when a held target's first frame, as scanned, starts an event sound and the
  // main timeline's stream sound together: behind the loader they sound apart by more than a
  // listener hears as together. `name` is the target as warnings name it.
  void WarnOfSoundsApart(const std::string& name, const TargetStartScan& firstFrame);
  // A warning when the merged movie's version is above the merged target's (targetVersion,
  // 0 when no target was read): the target's scripts then run as the higher version runs them.
  void WarnOfRaisedTargetVersion(int targetVersion);
  // The project's version (PreloaderData::GetSwfVersion), from the loaded target's header when
  // there is one.
  int GetProjectVersion() const;
  bool WriteMovie(SwfFileWriter& writer, const Steps& steps);
  void AddBackground(SwfFileWriter& writer);
  void DefineSkipButton(SwfFileWriter& writer);
  // The loader clip: its scripts, and in its frame 3 the imports, the display, the skip button
  // and the messages.
  void DefineLoaderSprite(SwfFileWriter& writer, const Steps& steps);
  // The display's definitions and its wrapper, placed in the loader's frame 3.
  void PlaceDisplay(SwfFileWriter& writer, DefineSpriteTag& loader, uint16_t& loaderDepth);
  void PlaceSkipButton(DefineSpriteTag& loader, uint16_t& loaderDepth);
  bool AddTargetFrames(SwfFileWriter& writer, const LoaderScriptStep& scripts);
  void AddRemovalEffect(SwfFileWriter& writer, uint16_t loaderDepth);
  bool MergeTargetMovie(SwfFileWriter& writer);
  // The movie's first tags: FileAttributes (a merged target's, with its flags) for a movie of
  // version 8 or one whose merged target has it, then a merged target's Metadata.
  void AddFileAttributes(SwfFileWriter& writer);
  bool Fail(const std::string& reason) { return report_.Fail(reason); }
  bool Fail(const std::string& heading, const std::string& reason) { return report_.Fail(heading, reason); }
  // Fails the build on a write that failed with the system's error: of the output beside the
  // chosen file, or (`temporary`) of the file `written` in the temporary folder (or of that
  // folder itself, a path that ends with '/', when no file could be made there). The reason
  // names the chosen file and the folder, says a full disk and a folder that may not be written
  // to as such and what to do; the chosen file is never half written, and an earlier file of
  // its name is said to be kept only where there is one.
  bool FailWriting(const WideString& written, bool temporary, int error);
  // Refuses, before anything is written, a project whose parts need more character ids than a
  // movie holds.
  bool CheckCharacterIdCount();
  // The next character id, or 0 when the ids ran out, which refuses the build naming `where`.
  uint16_t NextCharacterId(const std::string& where) { return report_.NextCharacterId(*characterIds_, where); }
  void WarnOfPartsLeftOut();
  // After a build with an external target: a warning when the movie will not find its target
  // where it looks for it (the address written, from the movie's own folder), or when the
  // target does not exist.
  void WarnOfTargetNotFound(const LoaderScriptStep& scripts);

  uint32_t writtenSize_ = 0;
  uint16_t* characterIds_ = nullptr;  // the last character id handed out
  uint16_t* depths_ = nullptr;        // the last depth used on the main timeline
  const WideString* outputPath_ = nullptr;
  WideString finalOutputPath_;
  WideString chosenOutputPath_;
  std::function<void(const std::string& step)> stepObserver_;
  void Step(const char* name) {
    if (stepObserver_) stepObserver_(name);
    progressToldAt_ = {};
  }
  // Tells the progress observer how far the current step has got, a bounded number of times.
  void Progress(uint64_t done, uint64_t total);
  std::function<void(uint64_t done, uint64_t total)> progressObserver_;
  std::chrono::steady_clock::time_point progressToldAt_{};
  std::function<std::chrono::steady_clock::time_point()> clock_;
  WideString projectPath_;
  PreloaderData* project_ = nullptr;
  int32_t firstMergedFrame_ = 0;
  uint16_t displaySpriteId_ = 0;
  uint16_t loaderSpriteId_ = 0;
  uint16_t skipButtonId_ = 0;
  uint16_t backgroundDepth_ = 0;
  std::unique_ptr<SwfReader> target_;  // the merged target, during a merging build
  bool targetLoaded_ = false;          // whether it was read
  bool anmDisplay_ = false;            // whether the display writes "anm"
  BuildReport report_;
};
