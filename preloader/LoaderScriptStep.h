// The build's step for the loader's scripts and the scripts that start an external target.
//
// The loader clip ("ldr") has five frames: frame 1 stops the main timeline and sets the
// loader's variables, frame 2 waits until the target's size is known, frames 3 and 4 measure
// loading on every pass and frame 5 takes the main timeline on through the removal effect's
// frames to "loaderdone". Frames 1 and 3 carry the messages' and the imports' parts, which their
// steps write into the script.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/WideString.h"
#include "preloader/BuildContext.h"

class ActionConstantPool;
class DoActionTag;
class ImportStep;
class MessageStep;
class PreloaderData;
class ScriptLabel;
class ScriptWriter;

class LoaderScriptStep {
 public:
  // The main timeline's variable that the frame where a merged target starts, or where an
  // external one is handed over, sets to true: the loader's frames met after it are met again
  // through the target's own gotos, and neither load nor show the display again.
  static constexpr const wchar_t* kMergedTargetStarted = L"ldrdone";
  // The main timeline's variable that frame 1 sets to true as it starts loading an external
  // target: a return to that frame does not load it again.
  static constexpr const wchar_t* kLoadStarted = L"ldrin";
  // Whether the project's target is loaded from outside into the clip "ptgt" rather than merged.
  static bool IsExternalTarget(const PreloaderData& project);

  // The scripts of the project's loader in a movie of the context's version that is put at
  // `finalOutputPath`, from whose folder its target's address is counted.
  LoaderScriptStep(const PreloaderData& project, const BuildContext& build, const WideString& finalOutputPath,
                   const MessageStep& messages, ImportStep& imports);

  // Whether the loader holds a display whose clip script writes "anm" (the loader then waits
  // for it to end).
  void SetAnmDisplay(bool on) { anmDisplay_ = on; }
  // Whether a target loaded at run time is held on its first frame from its arrival until the
  // handover, which plays it on: a target whose first frame leaves it playing. One that stops
  // itself there, or whose first frame the build could not read or stops it only on some ways
  // through its scripts, is never stopped or played by the loader.
  void SetTargetHeld(bool on) { targetHeld_ = on; }

  // Frame 1: stops the main timeline and sets the loader variables to their start values.
  std::unique_ptr<DoActionTag> BuildInitActions() const;
  // Frame 2: reads the target's size and sends the main timeline to "loaderdone" when the
  // target is complete already; otherwise, its size known or not, the loader plays on to its
  // progress frame.
  std::unique_ptr<DoActionTag> BuildLoadedCheckActions() const;
  // Frame 3, run once per pass of the loader's frames 3 and 4: each starts the script with
  // its constant pool, which the later parts of the script share, and returns it.
  ActionConstantPool& AddSimpleProgressActions(DoActionTag& actions) const;
  ActionConstantPool& AddSmartProgressActions(DoActionTag& actions) const;
  // The frame 3 script as the loader carries it: the progress script for the project's
  // mode, then the load message and import scripts.
  std::unique_ptr<DoActionTag> BuildProgressActions();

  // The scripts that start loading an external target into "ptgt", the first time frame 1 runs;
  // met again after the handover, they take the main timeline back to its last frame. False (and
  // nothing added) when the target's address is longer than the one action that carries it can
  // hold.
  bool AddLoadMovieActions(DoActionTag& actions) const;
  bool AddMovieClipLoaderActions(DoActionTag& actions) const;
  // The part of the watcher's enterFrame clip event (BuildLoaderFrameEvent) with loadMovie:
  // hides and (when it is held) stops the target once it has arrived, which brings display
  // settings of its own.
  std::unique_ptr<DoActionTag> BuildArrivalWatch() const;
  // Frame 5, where the loader ends and stops. A movie that loads its target at run time leaves
  // the main timeline stopped for the watcher's frame event (BuildLoaderFrameEvent) to step on;
  // any other plays it on.
  std::unique_ptr<DoActionTag> BuildEndActions() const;
  // The depths at which frame 1 places the loader, its watcher and the target's clip. The exit
  // frames move and remove the loader and the watcher by their depths.
  struct PlacedDepths {
    uint16_t loader = 0, watcher = 0, target = 0;
  };
  // The enterFrame clip event of the watcher, a clip of its own placed beside the loader with a
  // target loaded at run time, until "loaderdone": loadMovie's arrival watch, then, once the
  // loader has ended, or is no longer there as the loader (a target's script unloaded or
  // removed it), the main timeline on to the next of the frames that follow, one a frame,
  // through the removal effect's frames to "loaderdone". A target's script may stop the built
  // movie's own timeline (its `_root` without a locked root, `_level0`) or send it back as often
  // as it likes: each step goes to the frame the count has reached, whatever the timeline's
  // state, so the loader leaves and the target shows at the pace of the effect. Before each step
  // the loader and the watcher go back to their placed depths, wherever a target's script swapped
  // them to, so that the exit frames take them and never the target's clip.
  std::unique_ptr<DoActionTag> BuildLoaderFrameEvent(const PlacedDepths& depths) const;
  // The unload clip event of the watcher: taken away by a target's script before "loaderdone",
  // it takes the main timeline on to "loaderdone" at once, which hands over.
  std::unique_ptr<DoActionTag> BuildWatcherUnloadEvent() const;
  // An external target at "loaderdone", the first time it is met: seen from there on, and
  // played on when it is held.
  std::unique_ptr<DoActionTag> BuildHandOverActions() const;
  // The main timeline's last frame with an external target, which stops it: a target that a
  // script of its own sent there past "loaderdone" before it was handed over is handed over there.
  std::unique_ptr<DoActionTag> BuildLastFrameActions() const;
  // A merged target at its first frame: kMergedTargetStarted set, and kept out of enumerations
  // of the target's timeline.
  std::unique_ptr<DoActionTag> BuildMergedStartActions() const;
  // The address under which the built movie finds an external target.
  WideString GetTargetUrl() const;

 private:
  bool IsExternalTarget() const { return IsExternalTarget(project_); }
  // Whether the movie carries its target merged after the loader's frames (a merging build
  // outside previews), and how many frames come before the target's: frame 1 and the removal
  // effect's exit frames.
  bool HasMergedFrames() const;
  int32_t GetMergedFrameDelta() const;
  // Whether the movie loads its target at run time: an external target outside previews.
  bool LoadsAtRunTime() const;
  // The main timeline's last frame (1-based) in a movie that loads its target at run time: after
  // "loaderdone", the frame that stops it.
  int32_t GetLastFrame() const { return GetMergedFrameDelta() + 2; }
  // Frame 1 met again, the load started: once the target has been handed over, the main timeline
  // goes to its last frame.
  void AddBackToLastFrame(ScriptWriter& s) const;
  void AddArrivalWatch(ScriptWriter& s) const;
  // The handover (BuildHandOverActions), the first time it is met.
  void AddHandOver(ScriptWriter& s) const;
  static void AddBackToPlacedDepths(ScriptWriter& s, const PlacedDepths& depths);
  void AddMeasuredTargetPool(ActionConstantPool& pool) const;
  void AddTargetRead(DoActionTag& actions, const wchar_t* variable, const wchar_t* name, bool method) const;
  // Frame 2 only: returns the label past the rest of the script, which its Jump waits for.
  ScriptLabel AddSmallTargetCheck(DoActionTag& actions) const;
  // The progress frame's test whether the target's size is known; goes to `unknown` if not.
  void AddSizeKnownTest(DoActionTag& actions, ScriptLabel& unknown) const;
  // The test that the whole target is in; goes to `notYet` if not.
  void AddWholeTargetTest(ScriptWriter& s, ScriptLabel& notYet) const;

  const PreloaderData& project_;
  BuildContext build_;
  WideString finalOutputPath_;
  const MessageStep& messages_;
  ImportStep& imports_;
  bool anmDisplay_ = false;
  bool targetHeld_ = false;
};
