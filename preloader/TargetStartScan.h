// What a target's first frame does to the target's own timeline: whether, once the frame's
// scripts have run, the target plays on, stands stopped, or either, depending on the way its
// scripts take. The same reading of the frame, and of the clips placed in it, tells which sounds
// the frame starts.
//
// A target loaded at run time is held on its first frame until the handover and played on from
// there, unless its first frame stops it: then it stays where its own script put it. The loader's
// scripts cannot tell their own stop from the target's, so the build looks at the target's first
// frame beforehand. It counts the target as playing on only when it has read every script that
// runs on that frame; what it cannot read or follow counts as either.
//
// The scripts that run on that frame and may stop the target: the main timeline's frame actions,
// in order; the init actions of the frame; and, in the clips placed on the frame, in the clips
// placed on their first frames and so on down, the clip actions that run there (load,
// initialize, construct and enterFrame) and the first frame of each placed sprite, wherever they
// address a clip above their own (`_parent`, `_root`, `..`, `/`). A path is resolved from the
// clip its script runs in: a grandchild's `_parent._parent` is the target. The order in which a
// player runs the scripts of different clips is not relied on: a stop of one counts as a stop
// only when no other script can play the target.
//
// The scan follows every way through a script (Jump, If, WaitForFrame, the blocks of a Try)
// without running it, and keeps, for each way, whether the target plays and which clip the
// script's timeline actions address (SetTarget): the target, another clip, or one it can't
// tell. Stop, the gotos that stop (GotoFrame, GoToLabel, NextFrame, PreviousFrame, a GotoFrame2
// without its play flag) and Play change the addressed timeline's state, as do the timeline
// methods (stop, play, gotoAndStop, gotoAndPlay, nextFrame, prevFrame) called on a clip read by
// its path (`this.stop()`, `_parent.stop()`, `_root.gotoAndStop(2)`). A prevFrame in a script
// that runs on the first frame only and moves no timeline off its frame (no goto, no nextFrame)
// leaves the timeline as it is, as a player does on a first frame; where another script of the
// frame may move one, either. One in a script that runs on every frame (a clip's enterFrame)
// runs again once the timeline has moved on, and stops it as the other gotos do.
// `_root` is the target only where the build says the target's root is locked to it; elsewhere
// it is a clip the scan can't tell. The body of a function is not run where it is defined. What
// the scan can't follow (a call of another frame's actions, a path computed at run time, a
// variable, member or method named by a computed text, a timeline method called on a value
// other than a clip read by its path (one kept in a register, a function's result, a variable
// or parameter of the script, unless only a new Sound is given to it, or a value kept in
// `_global`), a timeline method called in a `with` block or called as a function (a stop
// action there stops the script's own timeline, as outside), a branch into the middle of a
// record, a path of a clip nested deeper than kDeepestClip that may climb as far as that) counts
// as either, as do calls, in any script of the frame that reaches the target, where a script of
// the frame defines a function which plays or stops a timeline (any clip's, in its body, where
// `this` is whatever it is called on), reads a timeline method as a value
// (`MovieClip.prototype.stop`) or gives an event of a root a handler (`_root.onEnterFrame = ...`,
// which the player calls): the calls are not followed, within a script or across them. The
// records are walked with the one walk over action records (ActionWalk): any bytes give a
// bounded scan. A sprite is read once for each depth it is placed at (those beyond kDeepestClip
// read as one), and a script once for each depth its paths can tell apart, so that sprites
// placed within each other many times over, or within themselves, cost no more than the nesting
// bound times their size; and the whole scan walks no more than kWorkPerByte times the bytes of
// the frame's scripts, past which it stops and its end counts as either. A walk keeps of each
// record its offset and the ways that reach it, reading the rest again from the script's bytes:
// a long script is scanned in about its own memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class SwfTag;

class TargetStartScan {
 public:
  enum class End {
    kPlaysOn,  // playing on every way through its scripts (or it has none)
    kStops,    // stopped on every way
    kDepends,  // playing on some ways and stopped on others, or by what the scan can't follow
  };

  // The deepest clip the scan tells apart: a clip placed on the target's first frame is 1 deep,
  // one placed on that clip's first frame 2. Deeper clips are read as one depth beyond it, where
  // a path that may climb kDeepestClip clips or more makes the end either.
  static constexpr int kDeepestClip = 32;

  // The names of a root a path may start from: `_root`, "/" (the same root, in slash paths) and
  // `_level0`.
  enum RootName : uint8_t { kRootName = 1, kSlashRoot = 2, kLevelZero = 4 };
  // `rootIsTarget`: the target's `_root` and "/" are the target itself, as they are where the
  // target plays alone or in a clip whose root is locked. `alsoTarget`: more of the root names
  // (RootName) taken as the target, which tells whether a stop through them is the one the
  // frame's end hangs on. `_level0` is the target only where it plays alone or is merged.
  // `sharing`: a scan of the same frame's tags (which must stay as they are) whose walks of the
  // clips' scripts this one takes up where their paths name the same clips, so that scans taking
  // other roots as the target cost little more than one.
  explicit TargetStartScan(bool rootIsTarget, uint8_t alsoTarget = 0, const TargetStartScan* sharing = nullptr);

  // The first frame among the tags of a movie of the version, up to the first ShowFrame: its
  // DoAction tags in order, its DoInitAction tags, the clip actions of its placements and the
  // first frames of the sprites it places, and theirs in turn. A sprite is the first one the
  // frame defines by its id.
  void ScanFirstFrame(const std::vector<std::unique_ptr<SwfTag>>& tags, uint8_t version);
  // Told as ScanFirstFrame goes, with the bytes of the frame's scripts (its own and those of the
  // sprites it defines) read so far of all it holds, so that a long scan tells that it moves:
  // after each timeline and each script it reads, within a long script as its walk goes, and at
  // its end with `done` equal to `total` (not at all for a frame without scripts). `done` never
  // falls.
  void SetProgress(std::function<void(uint64_t done, uint64_t total)> progress) { progress_ = std::move(progress); }
  // Whether ScanFirstFrame reads the tags of the code on the main timeline: what it does not read
  // need not be loaded (a frame whose other tags are left out scans alike).
  static bool Reads(int code);
  // What ScanFirstFrame found of sounds: whether the frame starts an event sound (a StartSound
  // of the main timeline's first frame, or of the first frame of a sprite placed there, at any
  // depth), and whether it starts the main timeline's stream sound (a block of it in the frame).
  // A target held on its first frame runs that frame on its arrival: the event sounds it starts
  // play from then on, while the main timeline's stream sound goes with the timeline, from the
  // handover. A sprite's own stream sound goes with the sprite's timeline, which the hold leaves
  // playing.
  bool StartsEventSound() const { return eventSound_; }
  bool StartsStreamSound() const { return streamSound_; }
  // One action list of the main timeline's frame, its bytes from the first action to the End
  // that closes it, run after the lists scanned before.
  void ScanActions(const uint8_t* bytes, size_t size);

  End Result() const;
  // Whether a script of the frame that may run on every frame (a clip's enterFrame event, or a
  // function's body, which a handler such as onEnterFrame runs) both swaps the depth of a clip
  // that may be one of the built movie's own and plays the timeline of a root that is not the
  // target (`_level0.play()`, `gotoAndPlay`). The built movie's clips, loaded at run time, are
  // the loader, its unnamed watcher and the clip the target is loaded into: named through a root
  // that is not the target (`_level0.ldr.swapDepths(_level0.ptgt)`, `_root.instance2` where
  // `_root` is not the target), by the target's own root (`this` on its first frame, `_root`
  // where it is the target) or a path climbing above it (`_parent.ldr` there), or by a name made
  // up as the movie plays or kept in a variable, which may be any. The target's own clips lie in
  // the clip it is loaded into (`_level0.menu` names none of the built movie's). Loaded at run
  // time, such a script moves the built movie's clips and plays its timeline on through the
  // frames that take the loader away, with the target's clip. A swap or a play alone, the two
  // once, or a swap of the target's own clips leave the target shown.
  bool TakesHandover() const { return takesHandover_; }
  // The roots (RootName) whose events a script of the frame gives a handler
  // (`_level0.onEnterFrame = function () { ... }`), which the player calls on that root: on the
  // built movie's own timeline where the root is not the target.
  uint8_t HandedRoots() const { return handedRoots_; }
  // The roots (RootName) not taken as the target whose clips a script of the frame walks over
  // (`for (k in _level0)`) where it unloads or removes a clip that it reaches by no path it reads
  // (`_level0[k].unloadMovie()`, `removeMovieClip`). Loaded at run time, the target's own clip is
  // one of the built movie's clips that such a walk reaches.
  uint8_t WalksAwayThrough() const { return walksAway_; }
  // Whether a script of the frame may move a timeline off the frame it stands on: a goto, a
  // nextFrame, a call of another frame's actions or a method called by a computed name.
  bool MovesFrame() const { return movesFrame_; }
  // Whether the scan stopped short of the frame's end, its work past its bound: its end is then
  // either. A scan of a frame's scripts walks them at most kWorkPerByte times over (at least
  // kLeastWork bytes of records), however its clips nest and its paths climb.
  bool TooMuch() const { return tooMuch_; }
  static constexpr uint64_t kWorkPerByte = 32;
  static constexpr uint64_t kLeastWork = uint64_t{64} << 20;

 private:
  // The states of the target's timeline after a script, from each state it may find on entry
  // (bit 0 playing, bit 1 stopped).
  struct Outcome {
    uint8_t fromPlaying = 0;
    uint8_t fromStopped = 0;
    bool timelineFunction = false;  // it defines a function that plays or stops a timeline
    bool called = false;            // it calls a function or method
    bool addressesAbove = false;    // it names a clip above its own
    bool movesFrame = false;        // it may move a timeline off the frame it stands on
    bool standingPrev = false;      // a prevFrame of the target, or of one it can't tell, on frame 1
    uint8_t handedRoots = 0;        // the roots (RootName) whose events it gives a handler
    // The roots (RootName) through which it swaps the depth of a clip that may be one of the
    // built movie's own (the loader, its watcher, the clip the target is loaded into), where the
    // root is not the target (`swapped`) and where it is (`swappedAsTarget`: the target's own
    // root is the clip it is loaded into), with kNoRoot for such a swap through no root (`this`
    // on the target's root, `_parent` above it, a clip named as the movie plays); and the roots
    // whose own timeline it plays: anywhere in it, and in the bodies of its functions.
    static constexpr uint8_t kNoRoot = 8;
    struct Roots {
      uint8_t swapped = 0;
      uint8_t swappedAsTarget = 0;
      uint8_t played = 0;
    };
    Roots anywhere;
    Roots inBody;
    // The roots whose clips it walks over (`for (k in _level0)`), and whether it unloads or
    // removes a clip it reaches by no path it reads.
    uint8_t walked = 0;
    bool takesAway = false;
    // The most steps up (`_parent`, `..`) any one of its paths takes, at most kDeepestClip: its
    // paths name the same clips from any depth beyond it.
    int stepsUp = 0;
    // The paths its timeline actions and methods are told through, as read: from two depths at
    // which each names the same clip, the script does the same.
    std::vector<std::string> paths;
    // The paths of the clips whose depths it swaps, and the most steps up one of them takes: from
    // two depths at which each is one of the built movie's clips or is not, alike.
    std::vector<std::string> swapPaths;
    int swapStepsUp = 0;
  };
  // A script that runs in the clip `depth` clips below the target (0: on the target's own
  // timeline, frame and init actions). `everyFrame`: it runs on every frame (a clip's enterFrame),
  // again once the timelines have moved on from their first frame.
  Outcome Walk(const uint8_t* bytes, size_t size, int depth, uint8_t fromPlaying, uint8_t fromStopped,
               bool everyFrame) const;
  // A script of another clip, or an init action, whose order among the frame's scripts is not
  // relied on; a depth beyond kDeepestClip is one the scan does not follow. Gives what its walk
  // found.
  // `everyFrame`: the script runs on every frame (a clip's enterFrame).
  Outcome ScanUnordered(const uint8_t* bytes, size_t size, int depth, bool everyFrame = false);
  // What such a script's walk tells of the target.
  void TakeUnordered(const Outcome& outcome, int depth, bool everyFrame);
  // Whether a script's walk swaps the built movie's clips and plays its timeline on every frame.
  void TakeHandoverRoots(const Outcome& outcome, bool everyFrame);
  // Whether a script's walk walks over a root's clips and takes what it reaches away.
  void TakeWalkedRoots(const Outcome& outcome);
  // Counts `units` of work, bytes of records walked, and tells how far the walk has got; false
  // past the scan's bound, which cuts it short.
  bool Spend(uint64_t units) const;

  // The walks of the clips' scripts, shared by the scans of one frame.
  struct Readings;
  std::shared_ptr<Readings> readings_;

  std::function<void(uint64_t done, uint64_t total)> progress_;
  // Told within a walk, every kWalkTellEvery units, with about how far it has got in its script's
  // bytes.
  std::function<void(uint64_t walked)> walking_;
  static constexpr uint64_t kWalkTellEvery = uint64_t{1} << 20;
  // The work spent so far and the most the scan may spend; the work at the start of the walk
  // under way, at the last telling, and how many times the walk goes through its records.
  mutable uint64_t spent_ = 0;
  uint64_t mostWork_ = UINT64_MAX;
  mutable uint64_t walkStart_ = 0;
  mutable uint64_t walkToldAt_ = 0;
  mutable uint64_t walkPasses_ = 1;
  mutable bool tooMuch_ = false;
  // The texts of records the walks read last, each with its record and walk (walks numbered from
  // 1), and the walks so far.
  mutable std::vector<std::pair<uint64_t, std::string_view>> textsRead_;
  mutable uint32_t walks_ = 0;
  uint8_t asTarget_;
  // The main timeline's frame actions so far, from either state on entry.
  uint8_t mainFromPlaying_ = 1;
  uint8_t mainFromStopped_ = 2;
  // Whether a function defined in the frame actions plays or stops a timeline, and whether they
  // call anything.
  bool timelineFunction_ = false;
  bool called_ = false;
  // Whether a script of the frame may move a timeline off its frame, and whether one calls prevFrame
  // on the target (or on a clip it can't tell) read as leaving it on frame 1.
  bool movesFrame_ = false;
  bool standingPrev_ = false;
  // Whether a script that may run on every frame swaps the built movie's clips and plays its
  // timeline (TakesHandover).
  bool takesHandover_ = false;
  uint8_t handedRoots_ = 0;
  // The roots whose clips a script walks over, taking them away (WalksAwayThrough).
  uint8_t walksAway_ = 0;
  // The unordered scripts: whether one may stop the target, whether one may play it, whether
  // one stops it on every way.
  bool otherMayStop_ = false;
  bool otherMayPlay_ = false;
  bool otherStops_ = false;
  bool eventSound_ = false;
  bool streamSound_ = false;
};
