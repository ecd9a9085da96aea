/*
 * Holds a part's start and end conditions, each a time in milliseconds or a percentage loaded,
 * with range-checked setters and project XML attributes, and writes the script tests built from
 * them. OpenTimingPart writes a test on the numbered state variable and the condition and returns
 * the label its branch skips to, which the caller must Land after the part's actions.
 * RecordRealStart stores the value that an end of the other kind is counted from. Both scripts
 * read prcnt and, for times, stm.
 */
#include "preloader/ShowTiming.h"

#include <string>

#include "preloader/ScriptWriter.h"

namespace {

using V = ScriptValue;

namespace show_timing {

// E.g. Numbered(L"seg", 3) gives L"seg3"; the number tells apart parts sharing one set of names.
WideString Numbered(const wchar_t* name, int i) { return name + std::to_wstring(i); }

}  // namespace show_timing

// Milliseconds since the loader started.
void PushElapsed(ScriptWriter& s) {
  // GetTime is pushed first so Subtract leaves GetTime minus stm.
  s.Add<ActionGetTime>().Push({V::Ref(L"stm")}).Add<ActionGetVariable>().Add<ActionSubtract>();
}

}  // namespace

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

void ShowTiming::ReadTimingNumbers(const projectxml::Attributes& a) {
  a.Int("start_time", startTime_);
  a.Int("end_time", endTime_);
  a.Int("start_percent", startPercent_);
  a.Int("end_percent", endPercent_);
}

bool ShowTiming::StartsAtOnce() const {
  return (startType_ == kStartTime && startTime_ == 0) || (startType_ == kStartPercent && startPercent_ == 0);
}

bool ShowTiming::EndsInTheOtherKind() const {
  // A start by time with an end by percentage, or the reverse; such an end is counted from the
  // value recorded when the part started.
  return (startType_ == kStartTime && endType_ == kEndPercent) || (startType_ == kStartPercent && endType_ == kEndTime);
}

ScriptLabel ShowTiming::OpenTimingPart(ScriptWriter& s, const TimingNames& names, int i, bool end,
                                       bool immediate) const {
  ScriptWriter::Label pastPart, inState;
  s.Push({V::Ref(show_timing::Numbered(names.state, i))}).Add<ActionGetVariable>();
  // The start test passes while the state is 0, the end test while it is 1.
  s.Push({end ? V::Int(1) : V::Dbl(0)}).Add<ActionEquals2>();
  if (!immediate) {
    // Not in the state: false stays on the stack. Else the condition replaces it: the start's
    // value (or, counted from the start, the end's) below the percentage loaded or the time
    // passed.
    s.Add<ActionPushDuplicate>().Add<ActionNot>().If(inState).Add<ActionPop>();
    const bool percent = end ? endType_ == kEndPercent : startType_ == kStartPercent;
    const bool fromRealStart = end && EndsInTheOtherKind();
    if (percent) {
      // E.g. start 20 and end 30 of the same kind push 0.5 for the end test, compared against
      // prcnt.
      const int32_t value = fromRealStart ? endPercent_ : startPercent_ + (end ? endPercent_ : 0);
      s.Push({V::Dbl(value / 100.0), V::Ref(L"prcnt")}).Add<ActionGetVariable>();
    } else {
      // Times add the same way: start 1000 and end 2000 give an end test at 3000 ms elapsed.
      const int32_t value = fromRealStart ? endTime_ : startTime_ + (end ? endTime_ : 0);
      s.Push({V::Int(value)});
      PushElapsed(s);
    }
    // The measure becomes prcnt or elapsed time minus start_i, so only what passed since the part
    // started counts.
    if (fromRealStart)
      s.Push({V::Ref(show_timing::Numbered(names.start, i))}).Add<ActionGetVariable>().Add<ActionSubtract>();
    // Less2 leaves value < measure, true once the threshold is passed.
    s.Add<ActionLess2>();
    s.Land(inState);
  }
  // Not with If skips the part whenever the result on the stack is false.
  s.Add<ActionNot>().If(pastPart);
  return pastPart;
}

void ShowTiming::RecordRealStart(ScriptWriter& s, const TimingNames& names, int i) const {
  // Only an end of the other kind needs the recorded start.
  if (!EndsInTheOtherKind()) return;
  s.Push({V::Ref(show_timing::Numbered(names.start, i))});
  if (endType_ == kEndTime)
    PushElapsed(s);
  else
    s.Push({V::Ref(L"prcnt")}).Add<ActionGetVariable>();
  s.Add<ActionSetVariable>();
}
