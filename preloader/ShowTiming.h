// When an import or a load message shows: it starts at a time or at a percentage of the target
// loaded, and stays until the target is done, for a time or up to a percentage.
#pragma once

#include <cstdint>

#include "platform/XmlWriter.h"
#include "preloader/ProjectTypes.h"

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

 protected:
  // The start and end attributes of the project file, start first.
  void WriteTimingAttributes(XmlWriter& w) const;

  int32_t startType_ = kStartTime;
  int32_t endType_ = kEndDone;
  int32_t startTime_ = 0;
  int32_t endTime_ = 1000;
  int32_t startPercent_ = 0;
  int32_t endPercent_ = 100;
};
