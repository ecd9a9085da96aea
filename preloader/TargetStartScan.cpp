#include "preloader/TargetStartScan.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "swf/ActionCodes.h"
#include "swf/ActionPush.h"
#include "swf/ActionWalk.h"
#include "swf/DefineSpriteTag.h"
#include "swf/DisplayListTags.h"
#include "swf/DoActionTag.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/SwfTagCodes.h"

namespace {

// Throw (version 7), which the program writes nowhere else.
constexpr uint8_t kActionThrowCode = 0x2A;
// StartSound2 (version 9), which the program writes nowhere.
constexpr int kStartSound2 = 89;

// A way's state is one of six: the target's timeline playing or stopped, times the clip that
// timeline actions address (the target, another clip, or one the scan can't tell). A set of them
// is a byte, one bit each.
enum Addressed : int { kOwn = 0, kOther = 1, kUnknown = 2 };
// What a path that reads a new Sound names: no clip.
constexpr int kSound = 3;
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

// The longest path the scan follows.
constexpr size_t kLongestPath = 1024;

// The clip a path names from a script's own clip at `depth` (0 the target, 1 a clip placed on
// it, 2 one placed on that): the target (kOwn), another clip below it (kOther), or one the scan
// can't tell (a level, a root that is not the target, a clip above the target's, or a name
// beside it). `asTarget` holds the names of a root (TargetStartScan::RootName) that name the
// target. Slash paths ("../clip", "/") and dot paths ("_parent.clip") alike; "" is the script's
// own clip.
int ClipOf(std::string_view path, int depth, uint8_t asTarget) {
  // A path longer than any a movie names a clip by is not followed.
  if (path.size() > kLongestPath) return kUnknown;
  std::string lower(path);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.find(':') != std::string::npos) return kUnknown;
  int at = depth;
  const auto step = [&](std::string_view name) {
    if (name.empty() || name == "this") return true;
    if (name == ".." || name == "_parent") {
      --at;
      return true;
    }
    if (name == "_root" || name == "_level0") {
      at = 0;
      return (asTarget & (name == "_root" ? TargetStartScan::kRootName : TargetStartScan::kLevelZero)) != 0;
    }
    // A value kept in _global may be any clip.
    if (name == "_global" || name.starts_with("_level") || at < 0) return false;
    ++at;
    return true;
  };
  if (lower.starts_with("/")) {
    at = 0;
    if ((asTarget & TargetStartScan::kSlashRoot) == 0) return kUnknown;
  }
  size_t from = 0;
  while (from <= lower.size()) {
    size_t slash = lower.find('/', from);
    if (slash == std::string::npos) slash = lower.size();
    const std::string_view segment = std::string_view(lower).substr(from, slash - from);
    if (segment == "..") {
      step(segment);
    } else {
      size_t dotFrom = 0;
      while (dotFrom <= segment.size()) {
        size_t dot = segment.find('.', dotFrom);
        if (dot == std::string_view::npos) dot = segment.size();
        if (!step(segment.substr(dotFrom, dot - dotFrom))) return kUnknown;
        dotFrom = dot + 1;
      }
    }
    from = slash + 1;
  }
  if (at == 0) return kOwn;
  return at > 0 ? kOther : kUnknown;
}

// Whether a text names a clip above the script's own, or one kept in _global, which may be any.
bool NamesAbove(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("_parent") != std::string::npos || lower.find("_root") != std::string::npos ||
         lower.find("_level") != std::string::npos || lower.find("_global") != std::string::npos ||
         lower.starts_with("/") || lower.starts_with("..");
}

// How many steps up a text may take as a path: its "_parent" and ".." (more for "...").
int StepsUp(std::string_view text) {
  constexpr std::string_view kParent = "_parent";
  int steps = 0;
  for (size_t i = 0; i + 1 < text.size() && steps < TargetStartScan::kDeepestClip; ++i) {
    if (text[i] == '.' && text[i + 1] == '.') {
      ++steps;
    } else if (text[i] == '_' && text.size() - i >= kParent.size()) {
      bool same = true;
      for (size_t k = 1; k < kParent.size() && same; ++k)
        same = std::tolower(static_cast<unsigned char>(text[i + k])) == kParent[k];
      steps += same ? 1 : 0;
    }
  }
  return steps;
}

bool NamesOneOf(std::string_view text, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    if (text.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(text[i])) == std::tolower(static_cast<unsigned char>(name[i]));
    if (same) return true;
  }
  return false;
}

// The root (TargetStartScan::RootName) a path read by its names starts from, last name first:
// `_root`, "/" or `_level0` as its first name; 0 for any other.
uint8_t RootOf(const std::vector<std::string_view>& names) {
  if (names.empty()) return 0;
  const std::string_view first = names.back();
  if (first.starts_with("/")) return TargetStartScan::kSlashRoot;
  const std::string_view name = first.substr(0, first.find_first_of("./:"));
  if (NamesOneOf(name, {"_root"})) return TargetStartScan::kRootName;
  return NamesOneOf(name, {"_level0"}) ? TargetStartScan::kLevelZero : 0;
}

// Whether a clip read by the path, from a script's own clip at `depth` (0 the target), may be
// one of the clips a built movie places at its root to load a target at run time: the clip the
// target is loaded into, which is the target's own root there; the loader ("ldr"); the holder's
// name ("ptgt"); and the unnamed watcher, which a player names "instance" and a number. A root
// that is not the target (`asTarget`: the root names, TargetStartScan::RootName, that are), or a
// path that climbs above the target's root, names the built movie's root, and a name read there
// names its clip. The target's own clips lie inside the clip that holds it: `_level0.menu` names
// nothing of the built movie, `_level0.ldr.bar` a clip inside the loader, not one the built
// movie's frames place or remove. A variable's name (`a:b`) names no clip.
bool MayBeBuiltMoviesClip(std::string_view path, int depth, uint8_t asTarget) {
  if (path.size() > kLongestPath) return true;
  std::string lower(path);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.find(':') != std::string::npos) return false;
  // Clips below the target's root counted from 0; -1 the built movie's root; kBuilt one of its clips.
  constexpr int kBuilt = -2;
  constexpr int kNowhere = -3;
  int at = depth;
  const auto root = [&](uint8_t name) { at = (asTarget & name) != 0 ? 0 : -1; };
  const auto step = [&](std::string_view name) {
    if (at == kNowhere || name.empty() || name == "this") return;
    if (name == ".." || name == "_parent") {
      at = at > 0 ? at - 1 : at == 0 ? -1 : kNowhere;
    } else if (name == "_root") {
      root(TargetStartScan::kRootName);
    } else if (name == "_level0") {
      root(TargetStartScan::kLevelZero);
    } else if (name.starts_with("_level")) {
      at = kNowhere;
    } else if (at == -1) {
      const bool instance = name.size() > 8 && name.starts_with("instance") &&
                            name.find_first_not_of("0123456789", 8) == std::string_view::npos;
      at = name == "ldr" || name == "ptgt" || instance ? kBuilt : kNowhere;
    } else {
      at = at >= 0 ? at + 1 : kNowhere;
    }
  };
  if (lower.starts_with("/")) root(TargetStartScan::kSlashRoot);
  size_t from = 0;
  while (from <= lower.size()) {
    size_t slash = lower.find('/', from);
    if (slash == std::string::npos) slash = lower.size();
    const std::string_view segment = std::string_view(lower).substr(from, slash - from);
    size_t dotFrom = 0;
    while (segment != ".." && dotFrom <= segment.size()) {
      size_t dot = segment.find('.', dotFrom);
      if (dot == std::string_view::npos) dot = segment.size();
      step(segment.substr(dotFrom, dot - dotFrom));
      dotFrom = dot + 1;
    }
    if (segment == "..") step(segment);
    from = slash + 1;
  }
  return at == 0 || at == kBuilt;
}

// The methods of a clip that play or stop its timeline.
bool IsTimelineMethod(std::string_view name) {
  return NamesOneOf(name, {"stop", "play", "gotoAndStop", "gotoAndPlay", "nextFrame", "prevFrame"});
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

// The states of the target's timeline in a set of ways' states: bit 0 playing, bit 1 stopped.
uint8_t TimelineStates(uint8_t states) {
  return static_cast<uint8_t>((states & kAllPlaying ? 1 : 0) | (states & kAllStopped ? 2 : 0));
}

// Each state with the target's timeline playing (or stopped), whatever clip is addressed.
uint8_t SetTargetPlaying(uint8_t states, bool playing) {
  uint8_t out = 0;
  for (int a = kOwn; a <= kUnknown; ++a) {
    if (states & (Bit(true, a) | Bit(false, a))) out |= Bit(playing, a);
  }
  return out;
}

// The actions of a fixed stack effect: how many values each takes from the stack and leaves on
// it. The others' effect depends on values (a call's count of arguments), or ScriptVariables
// reads them itself.
struct StackEffect {
  uint8_t code;
  uint8_t pops;
  uint8_t pushes;
};
constexpr StackEffect kFixedStackEffects[] = {
    {0x04, 0, 0}, {0x05, 0, 0}, {0x06, 0, 0}, {0x07, 0, 0}, {0x08, 0, 0}, {0x09, 0, 0}, {0x0A, 2, 1}, {0x0B, 2, 1},
    {0x0C, 2, 1}, {0x0D, 2, 1}, {0x0E, 2, 1}, {0x0F, 2, 1}, {0x10, 2, 1}, {0x11, 2, 1}, {0x12, 1, 1}, {0x13, 2, 1},
    {0x14, 1, 1}, {0x15, 3, 1}, {0x17, 1, 0}, {0x18, 1, 1}, {0x1C, 1, 1}, {0x20, 1, 0}, {0x21, 2, 1}, {0x22, 2, 1},
    {0x23, 3, 0}, {0x24, 3, 0}, {0x25, 1, 0}, {0x26, 1, 0}, {0x28, 0, 0}, {0x29, 2, 1}, {0x2A, 1, 0}, {0x2B, 2, 1},
    {0x30, 1, 1}, {0x31, 1, 1}, {0x32, 1, 1}, {0x33, 1, 1}, {0x34, 0, 1}, {0x35, 3, 1}, {0x36, 1, 1}, {0x37, 1, 1},
    {0x3A, 2, 1}, {0x3B, 1, 1}, {0x3E, 1, 0}, {0x3F, 2, 1}, {0x44, 1, 1}, {0x45, 1, 1}, {0x47, 2, 1}, {0x48, 2, 1},
    {0x49, 2, 1}, {0x4A, 1, 1}, {0x4B, 1, 1}, {0x4E, 2, 1}, {0x50, 1, 1}, {0x51, 1, 1}, {0x54, 2, 1}, {0x60, 2, 1},
    {0x61, 2, 1}, {0x62, 2, 1}, {0x63, 2, 1}, {0x64, 2, 1}, {0x65, 2, 1}, {0x66, 2, 1}, {0x67, 2, 1}, {0x68, 2, 1},
    {0x69, 2, 0}, {0x81, 0, 0}, {0x83, 0, 0}, {0x87, 0, 0}, {0x8A, 0, 0}, {0x8B, 0, 0}, {0x8C, 0, 0}, {0x8D, 1, 0},
    {0x8F, 0, 0}, {0x94, 1, 0}, {0x99, 0, 0}, {0x9A, 2, 0}, {0x9D, 1, 0}, {0x9E, 1, 0}, {0x9F, 1, 0}};

// The names a script gives values to as variables (`var p = _parent;`, `p = 2;`, `var p;`,
// `this.p = 2;`, a function's parameters), each with whether every value the script gives it is a
// new Sound. The records are read in order, with the values each leaves on the stack: a text, a
// number, a new Sound, or another; where a count of values can't be read, the values before are
// forgotten (read as others).
// Names compared ignoring case, as views of the script's bytes: a name given many times is kept once.
struct NameLess {
  bool operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
  }
};
using Variables = std::map<std::string_view, bool, NameLess>;

// The text of an action record that starts at `from`, up to its terminating zero or the record's
// end; `from` is left past the zero.
std::string_view RecordText(const uint8_t*& from, const uint8_t* end) {
  const uint8_t* start = from;
  while (from < end && *from != 0) ++from;
  const std::string_view text(reinterpret_cast<const char*>(start), static_cast<size_t>(from - start));
  if (from < end) ++from;
  return text;
}

Variables ScriptVariables(const uint8_t* bytes, size_t size) {
  struct Value {
    std::string_view text;
    bool isText = false;
    int64_t count = -1;  // a whole number from 0 up, else -1
    bool sound = false;
  };
  Variables variables;
  const auto name = [&variables](std::string_view text, bool sound) {
    const auto [at, first] = variables.try_emplace(text, sound);
    if (!first) at->second = at->second && sound;
  };
  std::vector<Value> stack;
  const auto pop = [&stack]() {
    if (stack.empty()) return Value{};
    Value top = stack.back();
    stack.pop_back();
    return top;
  };
  // Takes `count` values; false, forgetting the stack, for a count it can't read.
  const auto popCount = [&](const Value& count, int64_t per) {
    if (count.count < 0 || count.count > static_cast<int64_t>(stack.size()) / per) {
      stack.clear();
      return false;
    }
    stack.resize(stack.size() - static_cast<size_t>(count.count * per));
    return true;
  };
  std::vector<std::string_view> pool;
  ActionWalk walk(bytes, 0, size);
  ActionRecordSpan record;
  while (walk.Next(record)) {
    const uint8_t* at = bytes + record.payload;
    const uint8_t* const end = at + record.length;
    const auto text = [end](const uint8_t*& from) { return RecordText(from, end); };
    switch (record.code) {
      case kActionConstantPool:
        pool.clear();
        if (record.length >= 2) {
          const size_t count = U16(at);
          at += 2;
          for (size_t i = 0; i < count && at < end; ++i) pool.push_back(text(at));
        }
        break;
      case kActionPush:
        while (at < end) {
          const uint8_t type = *at++;
          Value value;
          if (type == PushValue::kString) {
            value.text = text(at);
            value.isText = true;
            stack.push_back(value);
            continue;
          }
          if (type > PushValue::kConstant16 || kPushFixedValueBytes[type] > static_cast<size_t>(end - at)) break;
          if (type == PushValue::kConstant8 || type == PushValue::kConstant16) {
            const size_t index = type == PushValue::kConstant8 ? at[0] : U16(at);
            value.isText = index < pool.size();
            if (value.isText) value.text = pool[index];
          } else if (type == PushValue::kInteger) {
            const auto n = static_cast<int32_t>(U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16);
            value.count = n >= 0 ? n : -1;
          } else if (type == PushValue::kDouble || type == PushValue::kFloat) {
            // A double's high word comes first.
            double n = 0;
            if (type == PushValue::kDouble) {
              const uint64_t bits = static_cast<uint64_t>(U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16) << 32 |
                                    (U16(at + 4) | static_cast<uint32_t>(U16(at + 6)) << 16);
              std::memcpy(&n, &bits, sizeof n);
            } else {
              const uint32_t bits = U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16;
              float f = 0;
              std::memcpy(&f, &bits, sizeof f);
              n = f;
            }
            value.count = n >= 0 && n <= 65535 && n == static_cast<double>(static_cast<int64_t>(n))
                              ? static_cast<int64_t>(n)
                              : -1;
          }
          stack.push_back(value);
          at += kPushFixedValueBytes[type];
        }
        break;
      case kActionDefineLocal:
      case kActionSetVariable: {
        const Value value = pop();
        const Value variable = pop();
        if (variable.isText) name(variable.text, value.sound);
        break;
      }
      case kActionSetMember: {
        // A member of a timeline is one of its variables: any member of that name may be one.
        const Value value = pop();
        const Value member = pop();
        pop();
        if (member.isText) name(member.text, value.sound);
        break;
      }
      case kActionDefineLocal2: {
        const Value variable = pop();
        // Declared without a value: whatever the script gives it tells.
        if (variable.isText) name(variable.text, true);
        break;
      }
      case kActionNewObject: {
        const Value constructor = pop();
        if (!popCount(pop(), 1)) break;
        Value made;
        made.sound = constructor.isText && NamesOneOf(constructor.text, {"Sound"});
        stack.push_back(made);
        break;
      }
      case kActionCallFunction:
      case kActionCallMethod:
      case kActionNewMethod:
        pop();
        if (record.code != kActionCallFunction) pop();
        if (popCount(pop(), 1)) stack.emplace_back();
        break;
      case kActionInitArray:
      case kActionInitObject:
        if (popCount(pop(), record.code == kActionInitArray ? 1 : 2)) stack.emplace_back();
        break;
      case kActionPushDuplicate: stack.push_back(stack.empty() ? Value{} : stack.back()); break;
      case kActionStackSwap:
        if (stack.size() >= 2) std::swap(stack[stack.size() - 1], stack[stack.size() - 2]);
        break;
      case kActionDefineFunction:
      case kActionDefineFunction2: {
        // Its parameters are its variables (DefineFunction2's kept in registers aside); its body
        // starts on a stack of its own.
        stack.clear();
        text(at);
        if (end - at < 2) break;
        const size_t count = U16(at);
        at += 2;
        if (record.code == kActionDefineFunction2) at = end - at >= 3 ? at + 3 : end;
        for (size_t i = 0; i < count && end - at >= 2; ++i) {
          const bool byRegister = record.code == kActionDefineFunction2 && *at++ != 0;
          const std::string_view parameter = text(at);
          if (!byRegister) name(parameter, false);
        }
        break;
      }
      default: {
        const auto* effect = std::lower_bound(std::begin(kFixedStackEffects), std::end(kFixedStackEffects), record.code,
                                              [](const StackEffect& e, uint8_t code) { return e.code < code; });
        if (effect == std::end(kFixedStackEffects) || effect->code != record.code) {
          stack.clear();
          break;
        }
        for (int k = 0; k < effect->pops; ++k) pop();
        for (int k = 0; k < effect->pushes; ++k) stack.emplace_back();
        break;
      }
    }
  }
  return variables;
}

// The records of a script, each kept as the offset of its code byte and read again from the
// script's bytes when asked for: four bytes a record, whatever it holds.
class RecordOffsets {
 public:
  explicit RecordOffsets(const uint8_t* bytes) : bytes_(bytes) {}
  void reserve(size_t count) { starts_.reserve(count); }
  void push_back(const ActionRecordSpan& record) { starts_.push_back(static_cast<uint32_t>(record.at)); }
  size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }
  ActionRecordSpan operator[](size_t k) const {
    const size_t at = starts_[k];
    const uint8_t code = bytes_[at];
    if (code < kActionFirstWithLength) return {code, at, at + 1, 0};
    return {code, at, at + 3, U16(bytes_ + at + 1)};
  }
  ActionRecordSpan back() const { return (*this)[starts_.size() - 1]; }
  // The index of the first record that starts at or after `offset`.
  size_t IndexFrom(size_t offset) const {
    return static_cast<size_t>(std::lower_bound(starts_.begin(), starts_.end(), offset) - starts_.begin());
  }

 private:
  const uint8_t* bytes_;
  std::vector<uint32_t> starts_;
};

// The last text each record pushed (through the constant pool of the list in force there), empty
// for others, read from the record when asked for: a view of the bytes, so that a pool entry
// pushed by many records is never copied. Of the records only those that set a pool are kept, of
// the pools the one last read, and of the texts those last read, in room the scan keeps from walk
// to walk (a path is read again at each way that reaches its records).
class PushedTexts {
 public:
  using Kept = std::vector<std::pair<uint64_t, std::string_view>>;
  // `kept` holds texts read by record and walk; `walk` tells this walk's own.
  PushedTexts(const uint8_t* bytes, const RecordOffsets& records, Kept& kept, uint32_t walk)
      : bytes_(bytes), records_(records), kept_(kept), walk_(uint64_t{walk} << 32) {
    const size_t room = std::bit_ceil(std::clamp<size_t>(records.size(), 1, kMostKept));
    if (kept_.size() < room) kept_.assign(room, {0, {}});
  }
  // Record `k` sets the constant pool, for the records after it.
  void SetsPool(size_t k) { pools_.push_back(static_cast<uint32_t>(k)); }
  std::string_view operator[](size_t k) const {
    auto& [read, text] = kept_[k & (kept_.size() - 1)];
    if (read != (walk_ | k)) {
      read = walk_ | k;
      text = Read(k);
    }
    return text;
  }

 private:
  static constexpr size_t kMostKept = size_t{1} << 16;

  std::string_view Read(size_t k) const {
    const ActionRecordSpan record = records_[k];
    const uint8_t* at = bytes_ + record.payload;
    const uint8_t* const end = at + record.length;
    if (record.code == kActionSetTarget) return RecordText(at, end);
    if (record.code != kActionPush) return {};
    std::string_view last;
    while (at < end) {
      const uint8_t type = *at++;
      if (type == PushValue::kString) {
        last = RecordText(at, end);
        continue;
      }
      if (type > PushValue::kConstant16 || kPushFixedValueBytes[type] > static_cast<size_t>(end - at)) break;
      last = {};
      if (type == PushValue::kConstant8 || type == PushValue::kConstant16)
        last = PoolText(k, type == PushValue::kConstant8 ? at[0] : U16(at));
      at += kPushFixedValueBytes[type];
    }
    return last;
  }

  // Entry `index` of the pool in force at record `k`.
  std::string_view PoolText(size_t k, size_t index) const {
    const auto after = std::lower_bound(pools_.begin(), pools_.end(), k);
    if (after == pools_.begin()) return {};
    const size_t pool = *(after - 1);
    if (pool != poolRead_) {
      poolRead_ = pool;
      poolTexts_.clear();
      const ActionRecordSpan record = records_[pool];
      const uint8_t* at = bytes_ + record.payload;
      const uint8_t* const end = at + record.length;
      const size_t count = U16(at);
      at += 2;
      for (size_t i = 0; i < count && at < end; ++i) poolTexts_.push_back(RecordText(at, end));
    }
    return index < poolTexts_.size() ? poolTexts_[index] : std::string_view{};
  }

  const uint8_t* bytes_;
  const RecordOffsets& records_;
  Kept& kept_;
  uint64_t walk_;
  std::vector<uint32_t> pools_;
  mutable size_t poolRead_ = SIZE_MAX;
  mutable std::vector<std::string_view> poolTexts_;
};

// The clip events that run while the frame a clip is placed on plays: load, enterFrame,
// initialize and construct.
constexpr uint32_t kFirstFrameClipEvents = 0x00000001 | 0x00000002 | 0x00000200 | 0x00040000;
// The one of them that runs on every frame.
constexpr uint32_t kEnterFrameEvent = 0x00000002;

}  // namespace

struct TargetStartScan::Readings {
  // A clip's script: its bytes' length, the steps up and the paths of its walk, and the walk from
  // each way its paths name clips.
  struct Script {
    size_t size = 0;
    int stepsUp = 0;
    std::vector<std::string> paths;
    std::vector<std::string> swapPaths;
    std::map<std::string, Outcome> outcomes;
  };
  std::map<const DoActionTag*, Script> scripts;
};

TargetStartScan::TargetStartScan(bool rootIsTarget, uint8_t alsoTarget, const TargetStartScan* sharing)
    : readings_(sharing != nullptr ? sharing->readings_ : std::make_shared<Readings>()),
      tooMuch_(sharing != nullptr && sharing->tooMuch_),
      asTarget_(static_cast<uint8_t>((rootIsTarget ? kRootName | kSlashRoot : 0) | alsoTarget)) {}

bool TargetStartScan::Spend(uint64_t units) const {
  spent_ += units;
  if (spent_ > mostWork_) tooMuch_ = true;
  if (walking_ && spent_ - walkToldAt_ >= kWalkTellEvery) {
    walkToldAt_ = spent_;
    walking_((spent_ - walkStart_) / walkPasses_);
  }
  return !tooMuch_;
}

void TargetStartScan::ScanFirstFrame(const std::vector<std::unique_ptr<SwfTag>>& tags, uint8_t version) {
  // The sprites of the frame, each id by its first definition as a player keeps it: a sprite
  // placed on the frame, or on a placed sprite's first frame, may be defined anywhere in it.
  std::map<uint16_t, DefineSpriteTag*> sprites;
  for (const auto& tag : tags) {
    if (tag->TagCode() == kSwfTagShowFrame) break;
    if (tag->TagCode() != kSwfTagDefineSprite) continue;
    if (auto* sprite = dynamic_cast<DefineSpriteTag*>(tag.get())) sprites.emplace(sprite->GetCharacterId(), sprite);
  }
  // A depth past the deepest told apart stands for every such depth.
  constexpr int kBeyond = kDeepestClip + 1;
  using Depths = std::bitset<kBeyond + 1>;
  // The depths each sprite was read at; for each script of a clip read, its steps up and the
  // depths it was read at, where from any depth past its steps up its paths name what they name
  // from one past them.
  std::map<uint16_t, Depths> spriteDepthsRead;
  // For each script of a clip read: the depths it was read at, and for each reading, the clip each
  // of its paths names from that depth (and whether the depth is beyond the deepest told apart):
  // a depth from which its paths name what they named from another reads the same.
  struct ListRead {
    Depths depths;
    std::set<std::string> named;
  };
  const auto namedFrom = [this](const Readings::Script& walked, int depth) {
    std::string named(1, depth > kDeepestClip ? '+' : '-');
    for (const std::string& path : walked.paths)
      named.push_back(static_cast<char>('0' + ClipOf(path, depth, asTarget_)));
    for (const std::string& path : walked.swapPaths)
      named.push_back(MayBeBuiltMoviesClip(path, depth, asTarget_) ? 'b' : 'n');
    return named;
  };
  std::map<const DoActionTag*, ListRead> listsRead;
  // The bytes of the frame's scripts, and of those read so far (each script counted once).
  uint64_t total = 0;
  uint64_t done = 0;
  {
    const auto count = [&](const std::vector<std::unique_ptr<SwfTag>>& frame, bool main) {
      for (const auto& tag : frame) {
        const int code = tag->TagCode();
        if (code == kSwfTagShowFrame) break;
        if (auto* list = code == kSwfTagDoAction ? dynamic_cast<DoActionTag*>(tag.get()) : nullptr) {
          total += list->ActionBytes(version).size();
        } else if (auto* init =
                       code == kSwfTagDoInitAction && main ? dynamic_cast<DoInitActionTag*>(tag.get()) : nullptr) {
          total += init->ActionBytes(version).size();
        } else if (auto* place2 = dynamic_cast<PlaceObject2Tag*>(tag.get())) {
          for (const auto& record : place2->ClipActions()) {
            if ((record->eventFlags & kFirstFrameClipEvents) != 0 && record->actions)
              total += record->actions->ActionBytes(version).size();
          }
        }
      }
    };
    count(tags, true);
    for (const auto& [id, sprite] : sprites) count(sprite->Children(), false);
  }
  // The scan's work is bounded by those bytes.
  mostWork_ = std::max(kLeastWork, kWorkPerByte * total);
  // Within a walk of a script not counted yet (of `walking` bytes), short of its end.
  uint64_t walking = 0;
  walking_ = [&](uint64_t walked) {
    if (walking > 0 && progress_) progress_(std::min(done + std::min(walked, walking - 1), total - 1), total);
  };
  // Within the scan, short of the total: only its end tells that it is done.
  const auto told = [&](uint64_t more) {
    done = std::min(done + more, total - 1);
    if (progress_ && total > 0) progress_(done, total);
  };
  // A script is walked once for each way its paths name clips, by this scan or an earlier one of
  // the same frame (its walk hangs on nothing else).
  const auto scanClipList = [&](DoActionTag& list, int depth, bool everyFrame) {
    const auto [known, first] = listsRead.try_emplace(&list);
    ListRead& read = known->second;
    const auto script = readings_->scripts.find(&list);
    if (script != readings_->scripts.end()) {
      Readings::Script& walked = script->second;
      const int as = std::min(depth, walked.stepsUp + 1);
      if (read.depths.test(as)) return;
      read.depths.set(as);
      const std::string named = namedFrom(walked, depth);
      if (!read.named.insert(named).second) return;
      if (const auto outcome = walked.outcomes.find(named); outcome != walked.outcomes.end()) {
        TakeUnordered(outcome->second, depth, everyFrame);
        told(first ? walked.size : 0);
        return;
      }
    }
    const SwfBytes bytes = list.ActionBytes(version);
    walking = first ? bytes.size() : 0;
    Outcome outcome = ScanUnordered(bytes.data(), bytes.size(), depth, everyFrame);
    walking = 0;
    Readings::Script& walked = readings_->scripts[&list];
    if (script == readings_->scripts.end()) {
      walked.size = bytes.size();
      walked.stepsUp = std::max(outcome.stepsUp, outcome.swapStepsUp);
      walked.paths = std::move(outcome.paths);
      walked.swapPaths = std::move(outcome.swapPaths);
      read.depths.set(std::min(depth, walked.stepsUp + 1));
    }
    const std::string named = namedFrom(walked, depth);
    read.named.insert(named);
    outcome.paths.clear();
    outcome.swapPaths.clear();
    walked.outcomes.emplace(named, std::move(outcome));
    told(first ? bytes.size() : 0);
  };
  // The timelines whose first frame is still to read, each with its depth (0 the target's own,
  // whose frame actions run in order): its frame actions, the sounds it starts, and the clip
  // actions of each clip placed there, whose sprite's first frame is read in turn, once for each
  // depth.
  std::vector<std::pair<const std::vector<std::unique_ptr<SwfTag>>*, int>> timelines = {{&tags, 0}};
  while (!timelines.empty() && !tooMuch_) {
    const auto [frame, depth] = timelines.back();
    timelines.pop_back();
    const int clipDepth = std::min(depth + 1, kBeyond);
    for (const auto& tag : *frame) {
      const int code = tag->TagCode();
      if (code == kSwfTagShowFrame || tooMuch_) break;
      if (code == kSwfTagStartSound || code == kStartSound2) {
        eventSound_ = true;
      } else if (code == kSwfTagSoundStreamBlock) {
        // A sprite's own stream goes with the sprite's timeline, not the target's.
        streamSound_ |= depth == 0;
      } else if (code == kSwfTagDoAction) {
        auto* list = dynamic_cast<DoActionTag*>(tag.get());
        if (list == nullptr) continue;
        if (depth > 0) {
          scanClipList(*list, depth, false);
          continue;
        }
        const SwfBytes bytes = list->ActionBytes(version);
        walking = bytes.size();
        ScanActions(bytes.data(), bytes.size());
        walking = 0;
        told(bytes.size());
      } else if (code == kSwfTagDoInitAction && depth == 0) {
        if (auto* init = dynamic_cast<DoInitActionTag*>(tag.get())) {
          const SwfBytes bytes = init->ActionBytes(version);
          walking = bytes.size();
          ScanUnordered(bytes.data(), bytes.size(), 0);
          walking = 0;
          told(bytes.size());
        }
      } else if (code == kSwfTagPlaceObject || code == kSwfTagPlaceObject2 || code == kSwfTagPlaceObject3) {
        auto* place = dynamic_cast<PlaceObjectTag*>(tag.get());
        if (place == nullptr) continue;
        auto* place2 = dynamic_cast<PlaceObject2Tag*>(place);
        if (place2 != nullptr) {
          for (const auto& record : place2->ClipActions()) {
            if ((record->eventFlags & kFirstFrameClipEvents) != 0 && record->actions)
              scanClipList(*record->actions, clipDepth, (record->eventFlags & kEnterFrameEvent) != 0);
          }
        }
        if (place2 != nullptr && !place2->hasCharacter) continue;
        // The placed sprite's first frame, read once at a depth however often it is placed there.
        const auto sprite = sprites.find(place->characterId);
        if (sprite == sprites.end()) continue;
        Depths& depthsRead = spriteDepthsRead[sprite->first];
        if (depthsRead.test(clipDepth)) continue;
        depthsRead.set(clipDepth);
        timelines.emplace_back(&sprite->second->Children(), clipDepth);
      }
    }
    told(0);
  }
  walking_ = {};
  if (progress_ && total > 0) progress_(total, total);
}

bool TargetStartScan::Reads(int code) {
  switch (code) {
    case kSwfTagEnd:
    case kSwfTagShowFrame:
    case kSwfTagDoAction:
    case kSwfTagDoInitAction:
    case kSwfTagPlaceObject:
    case kSwfTagPlaceObject2:
    case kSwfTagPlaceObject3:
    case kSwfTagDefineSprite:
    case kSwfTagStartSound:
    case kStartSound2:
    case kSwfTagSoundStreamBlock: return true;
    default: return false;
  }
}

void TargetStartScan::ScanActions(const uint8_t* bytes, size_t size) {
  const Outcome outcome = Walk(bytes, size, 0, mainFromPlaying_, mainFromStopped_, false);
  mainFromPlaying_ = outcome.fromPlaying;
  mainFromStopped_ = outcome.fromStopped;
  timelineFunction_ |= outcome.timelineFunction;
  called_ |= outcome.called;
  movesFrame_ |= outcome.movesFrame;
  standingPrev_ |= outcome.standingPrev;
  handedRoots_ |= outcome.handedRoots;
  TakeHandoverRoots(outcome, false);
  TakeWalkedRoots(outcome);
}

TargetStartScan::Outcome TargetStartScan::ScanUnordered(const uint8_t* bytes, size_t size, int depth, bool everyFrame) {
  Outcome outcome = Walk(bytes, size, depth, 1, 2, everyFrame);
  TakeUnordered(outcome, depth, everyFrame);
  return outcome;
}

void TargetStartScan::TakeWalkedRoots(const Outcome& outcome) {
  if (outcome.takesAway) walksAway_ |= static_cast<uint8_t>(outcome.walked & ~asTarget_);
}

void TargetStartScan::TakeHandoverRoots(const Outcome& outcome, bool everyFrame) {
  const Outcome::Roots& roots = everyFrame ? outcome.anywhere : outcome.inBody;
  const uint8_t notTarget = static_cast<uint8_t>(~asTarget_);
  const bool swapsBuilt = (roots.swapped & notTarget) != 0 || (roots.swappedAsTarget & asTarget_) != 0;
  takesHandover_ |= swapsBuilt && (roots.played & notTarget) != 0;
}

void TargetStartScan::TakeUnordered(const Outcome& outcome, int depth, bool everyFrame) {
  // A function that plays or stops a timeline, or a timeline method kept under another name, may
  // be called from any other script of the frame that reaches the target: the calls are not
  // followed across scripts either.
  timelineFunction_ |= outcome.timelineFunction;
  handedRoots_ |= outcome.handedRoots;
  TakeHandoverRoots(outcome, everyFrame);
  TakeWalkedRoots(outcome);
  // A clip's script that names nothing above its clip leaves the target alone.
  if (depth > 0 && !outcome.addressesAbove) return;
  called_ |= outcome.called;
  // From deeper than the scan follows, a script that may climb that far may reach it: nearer ones
  // name from there what they name from any depth beyond their steps up.
  if ((depth > kDeepestClip && outcome.stepsUp >= kDeepestClip) || (outcome.timelineFunction && outcome.called)) {
    otherMayStop_ = otherMayPlay_ = true;
    return;
  }
  movesFrame_ |= outcome.movesFrame;
  standingPrev_ |= outcome.standingPrev;
  otherMayStop_ |= (outcome.fromPlaying & 2) != 0;
  otherMayPlay_ |= (outcome.fromStopped & 1) != 0;
  otherStops_ |= outcome.fromPlaying == 2 && outcome.fromStopped == 2;
}

TargetStartScan::Outcome TargetStartScan::Walk(const uint8_t* bytes, size_t size, int depth, uint8_t fromPlaying,
                                               uint8_t fromStopped, bool everyFrame) const {
  Outcome outcome;
  // A walk the scan's bound of work cuts short, or a script too long to hold by its records'
  // offsets, may end either way.
  const auto cutShort = [&]() {
    outcome.fromPlaying = fromPlaying != 0 ? 3 : 0;
    outcome.fromStopped = fromStopped != 0 ? 3 : 0;
    outcome.addressesAbove = true;
    outcome.stepsUp = kDeepestClip;
    return outcome;
  };
  if (size > UINT32_MAX) {
    tooMuch_ = true;
    return cutShort();
  }
  walkStart_ = spent_;
  walkPasses_ = 1 + (fromPlaying != 0 ? 1 : 0) + (fromStopped != 0 ? 1 : 0);
  RecordOffsets records(bytes);
  size_t recordCount = 0;
  {
    ActionWalk counting(bytes, 0, size);
    for (ActionRecordSpan record; counting.Next(record);) ++recordCount;
    records.reserve(recordCount);
  }
  // Walks are numbered from 1: a text kept with 0 is none read.
  PushedTexts pushed(bytes, records, textsRead_, ++walks_);
  // The records that push an event's name ("onEnterFrame") first, right after reading a value:
  // where that value is a root, the script may give the event a handler.
  std::vector<size_t> eventNamed;
  // The records whose last value pushed is undefined, null or "": as a method's name, a call of
  // the value itself.
  std::vector<bool> pushedNoName;
  pushedNoName.reserve(recordCount);
  {
    std::vector<std::string_view> pool;
    ActionWalk walk(bytes, 0, size);
    ActionRecordSpan record;
    while (walk.Next(record)) {
      if (!Spend(record.End() - record.at)) return cutShort();
      records.push_back(record);
      pushedNoName.push_back(false);
      const uint8_t* at = bytes + record.payload;
      const uint8_t* const end = at + record.length;
      const auto text = [end](const uint8_t*& from) { return RecordText(from, end); };
      if (record.code == kActionConstantPool && record.length >= 2) {
        pushed.SetsPool(records.size() - 1);
        const size_t count = U16(at);
        at += 2;
        pool.clear();
        // Read once here, however many records push it.
        for (size_t i = 0; i < count && at < end; ++i) {
          pool.push_back(text(at));
          outcome.addressesAbove |= NamesAbove(pool.back());
        }
      } else if (record.code == kActionPush) {
        bool first = true;
        while (at < end) {
          const uint8_t type = *at++;
          pushedNoName.back() = type == PushValue::kUndefined || type == PushValue::kNull;
          const size_t k = records.size() - 1;
          std::string_view value;
          if (type == PushValue::kString) {
            value = text(at);
            pushedNoName.back() = value.empty();
            outcome.addressesAbove |= NamesAbove(value);
          } else {
            if (type > PushValue::kConstant16 || kPushFixedValueBytes[type] > static_cast<size_t>(end - at)) break;
            if (first && (type == PushValue::kConstant8 || type == PushValue::kConstant16)) {
              const size_t index = type == PushValue::kConstant8 ? at[0] : U16(at);
              if (index < pool.size()) value = pool[index];
            }
            at += kPushFixedValueBytes[type];
          }
          if (first && k >= 1 &&
              (records[k - 1].code == kActionGetVariable || records[k - 1].code == kActionGetMember) &&
              value.size() > 2 && NamesOneOf(value.substr(0, 2), {"on"}))
            eventNamed.push_back(k);
          first = false;
        }
      } else if (record.code == kActionSetTarget) {
        outcome.addressesAbove |= NamesAbove(text(at));
      }
    }
  }

  // The variables the script sets, read when a path starts with a name that may be one.
  std::optional<Variables> variables;
  // What a path's first name reads where the script sets a variable by that name: the variable's
  // value, which the scan does not follow, or, for a variable that only a new Sound is given, no
  // clip (kSound). -1 for a name the script sets no variable by.
  const auto variableRead = [&](std::string_view first, bool alone) -> int {
    if (first.empty() || first.size() > kLongestPath || first.find_first_of("./:") != std::string_view::npos) return -1;
    if (!variables) {
      Spend(size);
      variables = ScriptVariables(bytes, size);
    }
    const auto found = variables->find(first);
    if (found == variables->end()) return -1;
    return found->second && alone ? kSound : kUnknown;
  };
  // The names of the path the records up to `last` read, last name first; false where they read
  // no path, or one longer than the scan follows (`tooLong`).
  const auto pathRead = [&](size_t last, std::vector<std::string_view>& names, bool& tooLong) {
    size_t length = 0;
    size_t j = last;
    for (;;) {
      if (j < 1 || j >= records.size() || records[j - 1].code != kActionPush || pushed[j - 1].empty()) return false;
      names.push_back(pushed[j - 1]);
      length += pushed[j - 1].size() + 1;
      tooLong = length > kLongestPath;
      if (tooLong) return false;
      if (records[j].code == kActionGetVariable) return true;
      if (records[j].code != kActionGetMember || j < 2) return false;
      j -= 2;
    }
  };
  // The names read, as one path.
  const auto joined = [](const std::vector<std::string_view>& names) {
    std::string path(names.back());
    for (size_t k = names.size() - 1; k-- > 0;) path.append("/").append(names[k]);
    return path;
  };
  // The clip the value the records up to `last` leave on top of the stack reads: a variable
  // read by its path ("_parent", "this", "/clip"), then members read from it by name; a value
  // read from a variable the script sets is one the scan can't tell (or no clip, a new Sound);
  // -1 for any other value.
  const auto clipRead = [&](size_t last) -> int {
    std::vector<std::string_view> names;
    bool tooLong = false;
    if (!pathRead(last, names, tooLong)) return tooLong ? kUnknown : -1;
    if (const int variable = variableRead(names.back(), names.size() == 1); variable >= 0) return variable;
    return ClipOf(joined(names), depth, asTarget_);
  };

  // Whether record k reads a name pushed last before it as a text.
  const auto namedAt = [&](size_t k) { return k >= 1 && records[k - 1].code == kActionPush && !pushed[k - 1].empty(); };
  // Whether record k calls a timeline method: stop, play and the gotos, named last before it.
  const auto timelineMethodAt = [&](size_t k) {
    return records[k].code == kActionCallMethod && namedAt(k) && IsTimelineMethod(pushed[k - 1]);
  };
  // Whether record k calls a timeline method as a function (`stop()` as a call, not an action),
  // which the player looks up by its name in the script's scope: a `with` block's value first.
  const auto timelineCallAt = [&](size_t k) {
    return records[k].code == kActionCallFunction && namedAt(k) && IsTimelineMethod(pushed[k - 1]);
  };
  // Whether record k calls a method by a name the script computes, which may be any (not the value
  // itself, called without a name).
  const auto computedMethodAt = [&](size_t k) {
    return records[k].code == kActionCallMethod && !namedAt(k) &&
           !(k >= 1 && records[k - 1].code == kActionPush && pushedNoName[k - 1]);
  };

  // What the scan can't name. A variable or member read by a computed name (`eval("_par" +
  // "ent")`, `this["_pa" + "rent"]`), or a method so called, may be a clip above. A `with` block
  // reads names from its value first, so a timeline method called there, or called as a function
  // anywhere, may be any clip's (a timeline action there addresses the script's own timeline). A
  // timeline method read as a value, not a sound's (`MovieClip.prototype.halt =
  // MovieClip.prototype.stop`), may be run by a call of any name, as a function that plays or
  // stops a timeline may. A handler given to an event of a root (`_root.onEnterFrame =`) is called
  // by the player, on the root (its `this`), from whichever script defines it.
  // How many `with` blocks each record stands in (none held for a script without one).
  std::vector<int> withBlocks;
  for (size_t k = 0; k < records.size(); ++k) {
    const uint8_t code = records[k].code;
    if (code == kActionGetVariable || code == kActionGetMember) {
      if (!namedAt(k))
        outcome.addressesAbove = true;
      else if (IsTimelineMethod(pushed[k - 1]) && (code == kActionGetVariable || k < 2 || clipRead(k - 2) != kSound))
        outcome.timelineFunction = true;
    }
    outcome.addressesAbove |= computedMethodAt(k);
    if (code == kActionWith && records[k].length >= 2) {
      outcome.addressesAbove = true;
      const size_t blockEnd = records[k].End() + U16(bytes + records[k].payload);
      const size_t after = std::max(records.IndexFrom(blockEnd), k + 1);
      if (withBlocks.empty()) withBlocks.resize(records.size() + 1, 0);
      ++withBlocks[k + 1];
      --withBlocks[after];
    }
  }
  for (size_t k = 1; k < withBlocks.size(); ++k) withBlocks[k] += withBlocks[k - 1];
  // Without a record that may move a timeline off the frame it stands on (a goto, nextFrame, a
  // call of another frame's actions, a method called by a computed name), the target stands on
  // its first frame as the script runs, where prevFrame leaves it as it is.
  for (size_t k = 0; k < records.size() && !outcome.movesFrame; ++k) {
    const uint8_t code = records[k].code;
    outcome.movesFrame = code == kActionGotoFrame || code == kActionGoToLabel || code == kActionNextFrame ||
                         code == kActionGotoFrame2 || code == kActionCall || computedMethodAt(k) ||
                         ((timelineMethodAt(k) || timelineCallAt(k)) &&
                          NamesOneOf(pushed[k - 1], {"gotoAndStop", "gotoAndPlay", "nextFrame"}));
  }
  // A prevFrame leaves its timeline as it is only where it runs on the first frame and nothing
  // before it may have moved a timeline on. A script that runs on every frame runs it again once
  // the timeline has gone on to its next frame: there it goes back and stops, as on any frame.
  const bool prevFrameMoves = outcome.movesFrame || everyFrame;
  bool rootHandler = false;
  for (const size_t k : eventNamed) {
    std::vector<std::string_view> names;
    bool tooLong = false;
    // The root's own event, not one of a clip on it (a button's release runs on a click).
    if (!pathRead(k - 1, names, tooLong) || names.size() != 1) continue;
    std::string root(names.back());
    for (char& c : root) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    rootHandler |= root == "_root" || root.starts_with("_level") || root.starts_with("/");
    outcome.handedRoots |= root == "_root" ? kRootName : root == "_level0" ? kLevelZero : root == "/" ? kSlashRoot : 0;
  }
  outcome.called |= rootHandler;
  // The paths that timeline actions and methods are told through, the only ones whose clip hangs
  // on the script's depth, and the most steps up any one of them takes: a script that reads its
  // parent's properties many times climbs one clip, not as many.
  for (size_t k = 0; k < records.size(); ++k) {
    int steps = 0;
    if (records[k].code == kActionSetTarget) {
      steps = StepsUp(pushed[k]);
      outcome.paths.emplace_back(pushed[k]);
    } else if (records[k].code == kActionSetTarget2 || timelineMethodAt(k)) {
      std::vector<std::string_view> names;
      bool tooLong = false;
      const size_t back = records[k].code == kActionSetTarget2 ? 1 : 2;
      if (k >= back && pathRead(k - back, names, tooLong)) {
        for (const std::string_view name : names) steps += std::min(StepsUp(name), kDeepestClip);
        outcome.paths.push_back(joined(names));
      }
    }
    outcome.stepsUp = std::min(std::max(outcome.stepsUp, steps), kDeepestClip);
    // The clips whose depths it swaps, which may be the built movie's from one depth and not from
    // another.
    if (records[k].code == kActionCallMethod && namedAt(k) && NamesOneOf(pushed[k - 1], {"swapDepths"})) {
      std::vector<std::string_view> names;
      bool tooLong = false;
      if (k >= 2 && pathRead(k - 2, names, tooLong)) {
        int up = 0;
        for (const std::string_view name : names) up += std::min(StepsUp(name), kDeepestClip);
        outcome.swapStepsUp = std::min(std::max(outcome.swapStepsUp, up), kDeepestClip);
        outcome.swapPaths.push_back(joined(names));
      }
    }
  }

  // A function that plays or stops a timeline, defined in the script, may be called there or by
  // another script of the frame (by a call made where that script runs, not inside a function's
  // body, and not of a timeline method): the calls are not followed, so either state may follow
  // them. In a function's body a timeline method counts whichever clip it names, as `this` there
  // is whatever the function is called on; only a sound's stop is no timeline's.
  // The records that play or stop a timeline, in order.
  std::vector<uint32_t> timelineRecords;
  for (size_t k = 0; k < records.size(); ++k) {
    const int clip = timelineMethodAt(k) && k >= 2 ? clipRead(k - 2) : -1;
    const bool timeline = IsTimelineAction(records[k].code) || computedMethodAt(k) || timelineCallAt(k) ||
                          (timelineMethodAt(k) && clip != kSound);
    if (timeline) timelineRecords.push_back(static_cast<uint32_t>(k));
  }

  // The roots whose clips the script swaps the depths of (`_level0.ldr.swapDepths(...)`), and
  // those whose own timeline it plays (`_level0.play()`, `_root.gotoAndPlay(2)`), anywhere and in
  // a function's body (which a handler, such as onEnterFrame, may run on every frame).
  std::vector<int> inBody;
  for (size_t i = 0; i < records.size(); ++i) {
    const ActionRecordSpan r = records[i];
    if ((r.code != kActionDefineFunction && r.code != kActionDefineFunction2) || r.length < 2) continue;
    if (inBody.empty()) inBody.resize(records.size() + 1, 0);
    const size_t bodyEnd = r.End() + U16(bytes + r.payload + r.length - 2);
    const size_t after = std::max(records.IndexFrom(bodyEnd), i + 1);
    ++inBody[i + 1];
    --inBody[after];
    const auto first = std::lower_bound(timelineRecords.begin(), timelineRecords.end(), i + 1);
    outcome.timelineFunction |= first != timelineRecords.end() && *first < after;
  }
  for (size_t k = 1; k < inBody.size(); ++k) inBody[k] += inBody[k - 1];
  for (size_t k = 2; k < records.size(); ++k) {
    if (records[k].code != kActionCallMethod || !namedAt(k)) continue;
    const bool swaps = NamesOneOf(pushed[k - 1], {"swapDepths"});
    const bool plays = NamesOneOf(pushed[k - 1], {"play", "gotoAndPlay"});
    if (!swaps && !plays) continue;
    std::vector<std::string_view> names;
    bool tooLong = false;
    const bool read = pathRead(k - 2, names, tooLong);
    Outcome::Roots& roots = (!inBody.empty() && inBody[k] > 0) ? outcome.inBody : outcome.anywhere;
    if (swaps) {
      // A clip named as the movie plays, or kept in a variable, may be any; a path read by its
      // names may be one of the built movie's clips through a root only where that root is not
      // the target, or, as the target's own root, only where it is.
      if (!read || variableRead(names.back(), names.size() == 1) == kUnknown) {
        roots.swapped |= Outcome::kNoRoot;
      } else if (const uint8_t root = RootOf(names); root == 0) {
        if (MayBeBuiltMoviesClip(joined(names), depth, 0)) roots.swapped |= Outcome::kNoRoot;
      } else {
        constexpr uint8_t kAllRoots = kRootName | kSlashRoot | kLevelZero;
        if (MayBeBuiltMoviesClip(joined(names), depth, 0)) roots.swapped |= root;
        if (MayBeBuiltMoviesClip(joined(names), depth, kAllRoots)) roots.swappedAsTarget |= root;
      }
    }
    if (!read) continue;
    const std::string_view whole = names.back();
    const bool rootAlone = names.size() == 1 && (whole == "/" || whole.find_first_of("./:") == std::string_view::npos);
    if (plays && rootAlone) roots.played |= RootOf(names);
  }
  outcome.anywhere.swapped |= outcome.inBody.swapped;
  outcome.anywhere.swappedAsTarget |= outcome.inBody.swappedAsTarget;
  outcome.anywhere.played |= outcome.inBody.played;

  // The roots whose clips the script walks over (`for (k in _level0)`), and whether it unloads or
  // removes a clip that it reaches by no path it reads (`_level0[k].unloadMovie()`).
  for (size_t k = 1; k < records.size(); ++k) {
    const uint8_t code = records[k].code;
    std::vector<std::string_view> names;
    bool tooLong = false;
    if (code == kActionEnumerate && namedAt(k)) {
      names.push_back(pushed[k - 1]);
    } else if (code == kActionEnumerate2) {
      if (!pathRead(k - 1, names, tooLong)) names.clear();
    } else if (code == kActionCallMethod && k >= 2 && namedAt(k) &&
               NamesOneOf(pushed[k - 1], {"unloadMovie", "removeMovieClip"})) {
      const int clip = clipRead(k - 2);
      outcome.takesAway |= clip < 0 || clip == kUnknown;
    }
    if (names.size() != 1) continue;
    const std::string_view whole = names.back();
    if (whole == "/" || whole.find_first_of("./:") == std::string_view::npos) outcome.walked |= RootOf(names);
  }

  const uint8_t own = depth == 0 ? kOwn : kOther;
  const auto entry = [own](uint8_t timeline) {
    return static_cast<uint8_t>((timeline & 1 ? Bit(true, own) : 0) | (timeline & 2 ? Bit(false, own) : 0));
  };
  std::vector<uint8_t> in(records.size(), 0);
  std::vector<uint32_t> work;
  uint8_t out = 0;
  const auto flow = [&](size_t index, uint8_t states) {
    if (index >= records.size()) {
      out |= states;
      return;
    }
    if ((in[index] | states) == in[index]) return;
    in[index] |= states;
    work.push_back(static_cast<uint32_t>(index));
  };
  // The record that starts at `offset`: the list's end when it lies at or past it (a player
  // leaves the list there), none (records.size() + 1) inside a record.
  const auto recordAt = [&](int64_t offset) -> size_t {
    if (offset < 0) return records.size() + 1;
    if (static_cast<uint64_t>(offset) >= size || records.empty() ||
        static_cast<uint64_t>(offset) >= records.back().End())
      return records.size();
    const size_t index = records.IndexFrom(static_cast<size_t>(offset));
    if (index == records.size() || records[index].at != static_cast<size_t>(offset)) return records.size() + 1;
    return index;
  };
  const auto flowTo = [&](int64_t offset, uint8_t states) {
    const size_t index = recordAt(offset);
    if (index > records.size())
      out |= Either(states);
    else
      flow(index, states);
  };

  // The ways from one entry state to the ways out of the list.
  const auto walkFrom = [&](uint8_t timeline) -> uint8_t {
    std::fill(in.begin(), in.end(), 0);
    work.clear();
    out = 0;
    flow(0, entry(timeline));
    while (!work.empty()) {
      const size_t i = work.back();
      work.pop_back();
      const ActionRecordSpan r = records[i];
      if (!Spend(r.End() - r.at)) {
        out = kAllPlaying | kAllStopped;
        break;
      }
      const uint8_t* const body = bytes + r.payload;
      const uint8_t states = in[i];
      const int64_t next = static_cast<int64_t>(r.End());
      if ((!withBlocks.empty() && withBlocks[i] > 0 && timelineMethodAt(i)) || timelineCallAt(i)) {
        flow(i + 1, Either(states));
        continue;
      }
      switch (r.code) {
        case kActionEnd:
        case kActionReturn:
        case kActionThrowCode: out |= states; break;
        case kActionStop: flow(i + 1, SetPlaying(states, false)); break;
        case kActionPlay: flow(i + 1, SetPlaying(states, true)); break;
        case kActionGotoFrame:
        case kActionGoToLabel:
        case kActionNextFrame: flow(i + 1, SetPlaying(states, false)); break;
        case kActionPreviousFrame:
          if (prevFrameMoves) {
            flow(i + 1, SetPlaying(states, false));
          } else {
            outcome.standingPrev |=
                (states & (Bit(true, kOwn) | Bit(false, kOwn) | Bit(true, kUnknown) | Bit(false, kUnknown))) != 0;
            flow(i + 1, states);
          }
          break;
        case kActionGotoFrame2: flow(i + 1, SetPlaying(states, r.length >= 1 && (body[0] & 0x01) != 0)); break;
        case kActionSetTarget: flow(i + 1, Address(states, ClipOf(pushed[i], depth, asTarget_))); break;
        case kActionSetTarget2: {
          // tellTarget (_parent): the clip the path read names, else one the scan can't tell.
          const int clip = i >= 1 ? clipRead(i - 1) : -1;
          flow(i + 1, Address(states, clip < 0 || clip == kSound ? kUnknown : clip));
          break;
        }
        case kActionCall: flow(i + 1, Either(states)); break;
        case kActionCallMethod: {
          // this.stop(), _parent.gotoAndPlay(2): the method's name pushed last, after the clip.
          const bool stops = i >= 2 && records[i - 1].code == kActionPush &&
                             NamesOneOf(pushed[i - 1], {"stop", "gotoAndStop", "nextFrame", "prevFrame"});
          const bool plays =
              i >= 2 && records[i - 1].code == kActionPush && NamesOneOf(pushed[i - 1], {"play", "gotoAndPlay"});
          // Called on a value the scan can't read (a register, a function's result, a computed
          // path), or on one it can't tell, or by a computed name, either may follow.
          const int clip = stops || plays ? clipRead(i - 2) : computedMethodAt(i) ? kUnknown : kOther;
          if (stops && !prevFrameMoves && NamesOneOf(pushed[i - 1], {"prevFrame"})) {
            outcome.standingPrev |= clip != kOther && clip != kSound;
            flow(i + 1, states);
          } else if (clip == kOwn)
            flow(i + 1, SetTargetPlaying(states, plays));
          else if (clip == kUnknown || clip < 0)
            flow(i + 1, Either(states));
          else
            flow(i + 1, states);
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
    for (size_t i = 0; i < records.size(); ++i) {
      const uint8_t code = records[i].code;
      outcome.called |= in[i] != 0 && !timelineMethodAt(i) &&
                        (code == kActionCallFunction || code == kActionCallMethod || code == kActionNewObject ||
                         code == kActionNewMethod);
    }
    return TimelineStates(out);
  };
  outcome.fromPlaying = fromPlaying != 0 ? walkFrom(fromPlaying) : 0;
  outcome.fromStopped = fromStopped != 0 ? walkFrom(fromStopped) : 0;
  if (tooMuch_) return cutShort();
  return outcome;
}

TargetStartScan::End TargetStartScan::Result() const {
  // A prevFrame read as leaving the target on its first frame, where another script may have
  // moved it.
  if (tooMuch_ || (timelineFunction_ && called_) || (standingPrev_ && movesFrame_)) return End::kDepends;
  // Without another script that plays or stops the target, its frame actions tell.
  if (!otherMayStop_ && !otherMayPlay_) {
    if (mainFromPlaying_ == 1) return End::kPlaysOn;
    if (mainFromPlaying_ == 2) return End::kStops;
    return End::kDepends;
  }
  // Else in whichever order a player runs them.
  const bool mayStop = otherMayStop_ || (mainFromPlaying_ & 2) != 0;
  const bool mayPlay = otherMayPlay_ || (mainFromStopped_ & 1) != 0;
  const bool stops = otherStops_ || (mainFromPlaying_ == 2 && mainFromStopped_ == 2);
  if (!mayStop) return End::kPlaysOn;
  if (stops && !mayPlay) return End::kStops;
  return End::kDepends;
}
