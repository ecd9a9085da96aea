// When an import or a load message shows: it starts at a time or at a percentage of the target
// loaded, and stays until the target is done, for a time or up to a percentage.
#pragma once

#include <cstdint>

#include "platform/XmlWriter.h"
#include "preloader/ProjectTypes.h"

class ScriptLabel;
class ScriptWriter;

// The loader's variables that follow a timed part (a load message, an import) from its prefixes:
// "<state><i>" goes from 0 (waiting) to 1 (shown) to 2 (done), and "<start><i>" keeps the moment a
// part that ends in the other measure really started.
struct TimingNames {
  const wchar_t* state;
  const wchar_t* start;
};

class ShowTiming {
 public:
  void SetStartType(StartType type);
  void SetEndType(EndType type);
  bool SetStartTime(int32_t ms);  // 0..360000
  bool SetEndTime(int32_t ms);
  bool SetStartPercent(int32_t percent);  // 0..100
  bool SetEndPercent(int32_t percent);

  static constexpr int32_t GetStartTimeMin() { return 0; }
  static constexpr int32_t GetStartTimeMax() { return 360000; }
  static constexpr int32_t GetEndTimeMin() { return 0; }
  static constexpr int32_t GetEndTimeMax() { return 360000; }
  static constexpr int32_t GetStartPercentMin() { return 0; }
  static constexpr int32_t GetStartPercentMax() { return 100; }
  static constexpr int32_t GetEndPercentMin() { return 0; }
  static constexpr int32_t GetEndPercentMax() { return 100; }

  int32_t GetStartType() const { return startType_; }
  int32_t GetEndType() const { return endType_; }
  int32_t GetStartTime() const { return startTime_; }
  int32_t GetEndTime() const { return endTime_; }
  int32_t GetStartPercent() const { return startPercent_; }
  int32_t GetEndPercent() const { return endPercent_; }

  // Starts at once: at time 0 or at 0 percent.
  bool StartsAtOnce() const;
  // Ends after a time or at a percentage (not when the target is done).
  bool HasEnd() const { return endType_ == kEndTime || endType_ == kEndPercent; }
  // Ends in the other measure than it starts (a time after a percentage, or a percentage after
  // a time): its end counts from the moment it really started, which its start keeps in
  // "<start><i>". Counted from the other measure's start value it could end before it started,
  // and then start and end in one pass, never seen.
  bool EndsInTheOtherKind() const;

  // The loader's test of part i's start (state 0) or end (state 1), at once for a start that
  // needs no condition. Returns the branch past the part's body, for the caller to land once it
  // has written the body.
  ScriptLabel OpenTimingPart(ScriptWriter& s, const TimingNames& names, int i, bool end, bool immediate) const;
  // After a start: keeps where a part that ends in the other measure started.
  void RecordRealStart(ScriptWriter& s, const TimingNames& names, int i) const;

 protected:
  // The start and end attributes of the project file, start first.
  void WriteTimingAttributes(XmlWriter& w) const;
  // The start and end times and percentages of the project file, kept as read, also outside
  // their ranges (the window names those and the build refuses them).
  void ReadTimingNumbers(const projectxml::Attributes& a);

  int32_t startType_ = kStartTime;
  int32_t endType_ = kEndDone;
  int32_t startTime_ = 0;
  int32_t endTime_ = 1000;
  int32_t startPercent_ = 0;
  int32_t endPercent_ = 100;
};
