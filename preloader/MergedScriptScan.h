// What a merged target's scripts use that the merge cannot move with the target.
//
// Merging moves the target's frames past the loader's and its depths past the loader's
// objects, and moves the frame numbers written into its GotoFrame and WaitForFrame actions
// with them. A frame number a script computes (a GotoFrame2 given a number, gotoAndPlay and
// gotoAndStop called on a clip), the frame properties a script reads (_currentframe,
// _totalframes, _framesloaded) and the depth methods (getDepth, swapDepths, getInstanceAtDepth,
// getNextHighestDepth) see the merged movie's numbers, not the target's. The scan finds them in
// every script of the target's tags, as written, without running or decoding them: frame
// scripts, sprites' frame scripts, init scripts, clip events and button actions.
//
// The scan reads the scripts' bytes and nothing else. It walks their action records with the
// walk the reading of action lists uses (ActionWalk), so both meet the same records: each
// action is looked at within its declared length, and a record cut short by the end of the
// bytes (which no player runs) ends the scan. Any bytes give a bounded scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SwfTag;

class MergedScriptScan {
 public:
  // Scans the scripts of the tags, as a movie of the version writes them.
  void Scan(const std::vector<std::unique_ptr<SwfTag>>& tags, uint8_t version);
  // Scans one action list: its bytes from the first action to the End that closes it.
  void ScanActions(const uint8_t* bytes, size_t size);

  // What was found, each a phrase naming it, in a fixed order: the computed frame numbers,
  // then the frame properties, then the depth methods. Empty when nothing.
  std::vector<std::string> Findings() const;
  // What the findings come to: gotos to frame numbers the scripts compute, frame numbers they
  // read, depths they use.
  bool ComputesGotos() const { return computedGoto_ || gotoMethod_; }
  bool ReadsFrameNumbers() const;
  bool UsesDepths() const;
  // Whether a script names _level0 (alone or as a path's start), which merged is the target's
  // own timeline and, loaded at run time, the built movie's.
  bool NamesLevelZero() const { return levelZero_; }

 private:
  void ScanTag(SwfTag& tag, uint8_t version, int nesting);
  // A text pushed or pooled: notes the names it holds.
  void NoteText(const std::string& text);

  bool computedGoto_ = false;  // a GotoFrame2 given a number, not a label
  bool gotoMethod_ = false;    // gotoAndPlay or gotoAndStop, called on a clip
  bool frameProperty_[3] = {false, false, false};
  bool depthMethod_[4] = {false, false, false, false};
  bool levelZero_ = false;
};
