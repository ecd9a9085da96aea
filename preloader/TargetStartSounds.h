// The sounds a target's first frame starts, read from its tags: an event sound (a StartSound of
// the main timeline's first frame, or of the first frame of a sprite placed there, at any depth)
// and the main timeline's stream sound (a block of it in the first frame).
//
// A target loaded at run time and held on its first frame runs that frame on its arrival: the
// event sounds it starts play from then on, while the main timeline's stream sound goes with the
// timeline, from the handover. The two then sound as far apart as the arrival and the handover.
// A sprite's own stream sound goes with the sprite's timeline, which the hold leaves playing.
#pragma once

#include <memory>
#include <vector>

class SwfTag;

struct TargetStartSounds {
  bool eventSound = false;   // an event sound starts on the first frame
  bool streamSound = false;  // the main timeline's stream sound starts on the first frame

  // The first frame among a movie's tags, up to its first ShowFrame. A sprite placed many times,
  // or placed inside itself, is read once.
  static TargetStartSounds OfFirstFrame(const std::vector<std::unique_ptr<SwfTag>>& tags);
};
