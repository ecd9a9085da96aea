#include "preloader/TargetStartScan.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "swf/ActionCodes.h"
#include "swf/ActionPush.h"
#include "swf/ActionWalk.h"
#include "swf/DoActionTag.h"
#include "swf/SwfBitWriter.h"
#include "swf/SwfTagCodes.h"

namespace {

// Throw (version 7), which the program writes nowhere else.
constexpr uint8_t kActionThrowCode = 0x2A;

// A way's state is one of six: the timeline playing or stopped, times the clip that timeline
// actions address (the timeline's own, another, or one the scan can't tell). A set of them is a
// byte, one bit each.
enum Addressed : int { kOwn = 0, kOther = 1, kUnknown = 2 };
constexpr uint8_t Bit(bool playing, int addressed) {
  return static_cast<uint8_t>(1u << ((playing ? 0 : 3) + addressed));
}
constexpr uint8_t kAllPlaying = 0x07;
constexpr uint8_t kAllStopped = 0x38;

// Each state of the set after a timeline action that plays or stops the clip addressed.
uint8_t SetPlaying(uint8_t states, bool playing) {
  uint8_t out = 0;
  for (int playingBit = 0; playingBit < 2; ++playingBit) {
    const bool was = playingBit == 0;
    for (int a = kOwn; a <= kUnknown; ++a) {
      if ((states & Bit(was, a)) == 0) continue;
      if (a == kOwn) out |= Bit(playing, a);
      if (a == kOther) out |= Bit(was, a);
      if (a == kUnknown) out |= Bit(was, a) | Bit(playing, a);
    }
  }
  return out;
}

// Each state with timeline actions addressing `addressed` from here on.
uint8_t Address(uint8_t states, int addressed) {
  uint8_t out = 0;
  if (states & kAllPlaying) out |= Bit(true, addressed);
  if (states & kAllStopped) out |= Bit(false, addressed);
  return out;
}

// Each state, the timeline playing or stopped.
uint8_t Either(uint8_t states) {
  uint8_t out = states;
  for (int a = kOwn; a <= kUnknown; ++a) {
    if (states & (Bit(true, a) | Bit(false, a))) out |= Bit(true, a) | Bit(false, a);
  }
  return out;
}

// The clip a SetTarget's path addresses: its own timeline (the empty path), a clip below it, or
// one the scan can't tell (a path from the root or a level, or up from the timeline, whose clip
// depends on where the movie is loaded).
int AddressedBy(const std::string& path) {
  if (path.empty()) return kOwn;
  std::string lower(path);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view start : {"/", "_root", "_level", "_parent", "this", ".."}) {
    if (lower.starts_with(start)) return kUnknown;
  }
  return kOther;
}

bool NamesOneOf(const std::string& text, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    if (text.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(text[i])) == std::tolower(static_cast<unsigned char>(name[i]));
    if (same) return true;
  }
  return false;
}

// The actions that play or stop a timeline.
bool IsTimelineAction(uint8_t code) {
  switch (code) {
    case kActionStop:
    case kActionPlay:
    case kActionGotoFrame:
    case kActionGoToLabel:
    case kActionNextFrame:
    case kActionPreviousFrame:
    case kActionGotoFrame2: return true;
    default: return false;
  }
}

uint16_t U16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

namespace target_start_scan {

// The bytes of an action list as a movie of the version writes it, without a tag header.
std::vector<uint8_t> ListBytes(DoActionTag& list, uint8_t version) {
  SwfBitWriter writer(version);
  list.WriteActions(writer, false);
  return writer.GetBytes();
}

}  // namespace target_start_scan

}  // namespace

void TargetStartScan::ScanFirstFrame(const std::vector<std::unique_ptr<SwfTag>>& tags, uint8_t version) {
  for (const auto& tag : tags) {
    if (tag->TagCode() == kSwfTagShowFrame) break;
    if (tag->TagCode() != kSwfTagDoAction) continue;
    if (auto* list = dynamic_cast<DoActionTag*>(tag.get())) {
      const std::vector<uint8_t> bytes = target_start_scan::ListBytes(*list, version);
      ScanActions(bytes.data(), bytes.size());
    }
  }
}

void TargetStartScan::ScanActions(const uint8_t* bytes, size_t size) {
  std::vector<ActionRecordSpan> records;
  // The last text each record pushed (through the list's constant pool), empty for others.
  std::vector<std::string> pushed;
  {
    std::vector<std::string> pool;
    ActionWalk walk(bytes, 0, size);
    ActionRecordSpan record;
    while (walk.Next(record)) {
      records.push_back(record);
      pushed.emplace_back();
      const uint8_t* at = bytes + record.payload;
      const uint8_t* const end = at + record.length;
      const auto text = [end](const uint8_t*& from) {
        const uint8_t* start = from;
        while (from < end && *from != 0) ++from;
        std::string s(reinterpret_cast<const char*>(start), static_cast<size_t>(from - start));
        if (from < end) ++from;
        return s;
      };
      if (record.code == kActionConstantPool && record.length >= 2) {
        pool.clear();
        const size_t count = U16(at);
        at += 2;
        for (size_t i = 0; i < count && at < end; ++i) pool.push_back(text(at));
      } else if (record.code == kActionPush) {
        while (at < end) {
          const uint8_t type = *at++;
          if (type == PushValue::kString) {
            pushed.back() = text(at);
            continue;
          }
          if (type > PushValue::kConstant16 || kPushFixedValueBytes[type] > static_cast<size_t>(end - at)) break;
          pushed.back().clear();
          if (type == PushValue::kConstant8 || type == PushValue::kConstant16) {
            const size_t index = type == PushValue::kConstant8 ? at[0] : U16(at);
            if (index < pool.size()) pushed.back() = pool[index];
          }
          at += kPushFixedValueBytes[type];
        }
      } else if (record.code == kActionSetTarget) {
        pushed.back() = text(at);
      }
    }
  }

  // A function that plays or stops a timeline, defined in the frame, may be called there: the
  // calls are not followed, so either state may follow them.
  for (size_t i = 0; i < records.size(); ++i) {
    const ActionRecordSpan& r = records[i];
    if ((r.code == kActionDefineFunction || r.code == kActionDefineFunction2) && r.length >= 2) {
      const size_t bodyEnd = r.End() + U16(bytes + r.payload + r.length - 2);
      for (size_t k = i + 1; k < records.size() && records[k].at < bodyEnd; ++k)
        timelineFunction_ |= IsTimelineAction(records[k].code);
    }
    called_ |= r.code == kActionCallFunction || r.code == kActionCallMethod || r.code == kActionNewObject ||
               r.code == kActionNewMethod;
  }

  // The states on entering each record; the ways out of the list gather in `out`.
  const uint8_t entry =
      static_cast<uint8_t>((playStates_ & 1 ? Bit(true, kOwn) : 0) | (playStates_ & 2 ? Bit(false, kOwn) : 0));
  std::vector<uint8_t> in(records.size(), 0);
  std::vector<size_t> work;
  uint8_t out = 0;
  const auto flow = [&](size_t index, uint8_t states) {
    if (index >= records.size()) {
      out |= states;
      return;
    }
    if ((in[index] | states) == in[index]) return;
    in[index] |= states;
    work.push_back(index);
  };
  // The record that starts at `offset`: the list's end when it lies at or past it (a player
  // leaves the list there), none (records.size() + 1) inside a record.
  const auto recordAt = [&](int64_t offset) -> size_t {
    if (offset < 0) return records.size() + 1;
    if (static_cast<uint64_t>(offset) >= size || records.empty() ||
        static_cast<uint64_t>(offset) >= records.back().End())
      return records.size();
    const auto it = std::lower_bound(records.begin(), records.end(), static_cast<size_t>(offset),
                                     [](const ActionRecordSpan& r, size_t at) { return r.at < at; });
    if (it == records.end() || it->at != static_cast<size_t>(offset)) return records.size() + 1;
    return static_cast<size_t>(it - records.begin());
  };
  const auto flowTo = [&](int64_t offset, uint8_t states) {
    const size_t index = recordAt(offset);
    if (index > records.size())
      out |= Either(states);
    else
      flow(index, states);
  };

  flow(0, entry);
  while (!work.empty()) {
    const size_t i = work.back();
    work.pop_back();
    const ActionRecordSpan& r = records[i];
    const uint8_t* const body = bytes + r.payload;
    const uint8_t states = in[i];
    const int64_t next = static_cast<int64_t>(r.End());
    switch (r.code) {
      case kActionEnd:
      case kActionReturn:
      case kActionThrowCode: out |= states; break;
      case kActionStop: flow(i + 1, SetPlaying(states, false)); break;
      case kActionPlay: flow(i + 1, SetPlaying(states, true)); break;
      case kActionGotoFrame:
      case kActionGoToLabel:
      case kActionNextFrame:
      case kActionPreviousFrame: flow(i + 1, SetPlaying(states, false)); break;
      case kActionGotoFrame2: flow(i + 1, SetPlaying(states, r.length >= 1 && (body[0] & 0x01) != 0)); break;
      case kActionSetTarget: flow(i + 1, Address(states, AddressedBy(pushed[i]))); break;
      case kActionSetTarget2: flow(i + 1, Address(states, kUnknown)); break;
      case kActionCall: flow(i + 1, Either(states)); break;
      case kActionCallMethod: {
        // this.stop(), _root.gotoAndPlay(2): the method's name pushed last, after the clip read
        // by its name.
        const bool timelineMethod =
            i >= 3 &&
            NamesOneOf(pushed[i - 1], {"stop", "play", "gotoAndStop", "gotoAndPlay", "nextFrame", "prevFrame"}) &&
            records[i - 2].code == kActionGetVariable && NamesOneOf(pushed[i - 3], {"this", "_root", "_level0"});
        flow(i + 1, timelineMethod ? Either(states) : states);
        break;
      }
      case kActionJump:
        if (r.length >= 2) flowTo(next + static_cast<int16_t>(U16(body)), states);
        break;
      case kActionIf:
        flow(i + 1, states);
        if (r.length >= 2) flowTo(next + static_cast<int16_t>(U16(body)), states);
        break;
      case kActionWaitForFrame:
      case kActionWaitForFrame2: {
        // A frame not loaded yet skips the given number of actions.
        flow(i + 1, states);
        const size_t skip =
            r.code == kActionWaitForFrame ? (r.length >= 3 ? body[2] : 0) : (r.length >= 1 ? body[0] : 0);
        flow(i + 1 + skip, states);
        break;
      }
      case kActionDefineFunction:
      case kActionDefineFunction2:
        // The body, the bytes its last field counts, runs when the function is called.
        if (r.length >= 2)
          flowTo(next + U16(body + r.length - 2), states);
        else
          out |= Either(states);
        break;
      case kActionTry:
        // The try block, then the catch block and the finally block, each of which a throw may reach.
        flow(i + 1, states);
        if (r.length >= 7) {
          flowTo(next + U16(body + 1), states);
          flowTo(next + U16(body + 1) + U16(body + 3), states);
        }
        break;
      default: flow(i + 1, states); break;
    }
  }
  playStates_ = static_cast<uint8_t>((out & kAllPlaying ? 1 : 0) | (out & kAllStopped ? 2 : 0));
}

TargetStartScan::End TargetStartScan::Result() const {
  if (timelineFunction_ && called_) return End::kDepends;
  if (playStates_ == 1) return End::kPlaysOn;
  if (playStates_ == 2) return End::kStops;
  return End::kDepends;
}
