#include "preloader/ShowTiming.h"

void ShowTiming::SetStartType(StartType type) { ChangeValue(startType_, static_cast<int32_t>(type)); }
void ShowTiming::SetEndType(EndType type) { ChangeValue(endType_, static_cast<int32_t>(type)); }

bool ShowTiming::SetStartTime(int32_t ms) {
  return ChangeValueInRange(startTime_, ms, GetStartTimeMin(), GetStartTimeMax());
}

bool ShowTiming::SetEndTime(int32_t ms) { return ChangeValueInRange(endTime_, ms, GetEndTimeMin(), GetEndTimeMax()); }

bool ShowTiming::SetStartPercent(int32_t percent) {
  return ChangeValueInRange(startPercent_, percent, GetStartPercentMin(), GetStartPercentMax());
}

bool ShowTiming::SetEndPercent(int32_t percent) {
  return ChangeValueInRange(endPercent_, percent, GetEndPercentMin(), GetEndPercentMax());
}

void ShowTiming::WriteTimingAttributes(XmlWriter& w) const {
  using namespace projectxml;
  Word(w, L"start_type", startType_, kStartTypeWords);
  Int(w, L"start_time", startTime_);
  Int(w, L"start_percent", startPercent_);
  Word(w, L"end_type", endType_, kEndTypeWords);
  Int(w, L"end_time", endTime_);
  Int(w, L"end_percent", endPercent_);
}
