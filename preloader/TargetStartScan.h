// What a target's first frame does to the target's own timeline: whether, once the frame's
// scripts have run, the target plays on, stands stopped, or either, depending on the way its
// scripts take.
//
// A target loaded at run time is held on its first frame until the handover and played on from
// there, unless its first frame stops it: then it stays where its own script put it. The loader's
// scripts cannot tell their own stop from the target's, so the build looks at the target's first
// frame beforehand.
//
// The scan follows every way through the frame's scripts (Jump, If, WaitForFrame, the blocks of a
// Try) without running them, and keeps, for each way, whether the timeline plays and which clip
// the script's timeline actions address (SetTarget): the timeline's own, another clip, or a clip
// it can't tell. Stop, the gotos that stop (GotoFrame, GoToLabel, NextFrame, PreviousFrame, a
// GotoFrame2 without its play flag) and Play change the timeline's state; the body of a function
// is not run where it is defined. What the scan can't follow (a call of another frame's actions,
// stop or play called on this or the root as a method, a branch into the middle of a record)
// counts as either, as do calls in a frame that defines a function which plays or stops a
// timeline (the calls are not followed). The records are walked with the one walk over action records (ActionWalk):
// any bytes give a bounded scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class SwfTag;

class TargetStartScan {
 public:
  enum class End {
    kPlaysOn,  // playing on every way through its scripts (or it has none)
    kStops,    // stopped on every way
    kDepends,  // playing on some ways and stopped on others, or by what the scan can't follow
  };

  // The main timeline's first frame among the tags of a movie of the version: its DoAction
  // tags, in order, up to the first ShowFrame.
  void ScanFirstFrame(const std::vector<std::unique_ptr<SwfTag>>& tags, uint8_t version);
  // One action list, its bytes from the first action to the End that closes it, run after the
  // lists scanned before.
  void ScanActions(const uint8_t* bytes, size_t size);

  End Result() const;

 private:
  // The states the timeline may be in between lists: bit 0 playing, bit 1 stopped.
  uint8_t playStates_ = 1;
  // Whether a function defined in the frame plays or stops a timeline, and whether the frame
  // calls anything.
  bool timelineFunction_ = false;
  bool called_ = false;
};
