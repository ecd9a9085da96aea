/*
 * Walks every script in a target's tags and sets flags for what they use, without running them.
 * Scan visits frame scripts, init scripts, clip events and button actions, and descends into
 * sprites' children. ScanActions reads each action list's records and passes every pooled or
 * pushed text to NoteText, which matches names as whole names or as the ends of paths. It also
 * keeps the last value of a Push for the action that follows, so that a GotoFrame2 or GetProperty
 * can be judged by what was pushed just before it. The flags only ever turn on, across all calls;
 * Findings and the query methods read them afterwards.
 */
#include "preloader/MergedScriptScan.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <string_view>

#include "swf/ActionCodes.h"
#include "swf/ActionPush.h"
#include "swf/ActionWalk.h"
#include "swf/ButtonTags.h"
#include "swf/DefineSpriteTag.h"
#include "swf/DoActionTag.h"
#include "swf/PlaceObject2Tag.h"

namespace {

// The order here matches frameProperty_, kFramePropertyIndexes and the order in Findings.
constexpr std::string_view kFrameProperties[] = {"_currentframe", "_totalframes", "_framesloaded"};
// Their indexes as GetProperty takes them.
constexpr int kFramePropertyIndexes[] = {4, 5, 12};
// Matches depthMethod_ by index.
constexpr std::string_view kDepthMethods[] = {"getDepth", "swapDepths", "getInstanceAtDepth", "getNextHighestDepth"};
constexpr std::string_view kGotoMethods[] = {"gotoAndPlay", "gotoAndStop"};

// Sprites hold no sprites; a deeper nesting is not followed.
constexpr int kMaxNesting = 2;

// Whether the text is "_level0" or a path that starts there ("_level0.clip", "_level0:x"), in
// any case.
bool StartsWithLevelZero(const std::string& text) {
  // Written in lower case, so lowering only the text's characters gives a case-blind match.
  constexpr std::string_view kLevelZero = "_level0";
  if (text.size() < kLevelZero.size()) return false;
  for (size_t i = 0; i < kLevelZero.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != kLevelZero[i]) return false;
  }
  // "_LEVEL0.clip" matches; "_level01" does not, because the character after the name must be a
  // path separator.
  return text.size() == kLevelZero.size() || text[kLevelZero.size()] == '.' || text[kLevelZero.size()] == ':' ||
         text[kLevelZero.size()] == '/';
}

// Whether the text is the name, or a path ending in it, without regard to the case of A to Z.
bool NamesOrEndsWith(const std::string& text, std::string_view name) {
  if (text.size() < name.size()) return false;
  const size_t at = text.size() - name.size();
  // The name must be the whole text or follow a separator: "this.getDepth" matches, "mygetDepth"
  // does not.
  if (at > 0 && text[at - 1] != '.' && text[at - 1] != ':' && text[at - 1] != '/') return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != std::tolower(static_cast<unsigned char>(name[i])))
      return false;
  }
  return true;
}

// Whether a text a goto is given stands for a frame number rather than a label: digits, with
// blanks around them.
bool IsNumberText(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  while (i < text.size() && text[i] == ' ') ++i;
  // " 12 " gives true; "", "  " and "1a" give false.
  return digits > 0 && i == text.size();
}

// Little-endian, as action bytes store numbers.
uint32_t U32(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

// The last value of a Push, as far as a goto or a property read after it cares.
struct LastValue {
  enum Kind { kNone, kLabel, kNumber, kOther } kind = kNone;
  double number = 0;
};

LastValue OfText(const std::string& text) {
  if (!IsNumberText(text)) return {LastValue::kLabel, 0};
  // Keeping at most 18 characters holds the value below 10^18, within long long's range.
  return {LastValue::kNumber, static_cast<double>(std::stoll(text.substr(0, 18)))};
}

}  // namespace

void MergedScriptScan::Scan(const std::vector<std::unique_ptr<SwfTag>>& tags, uint8_t version) {
  // Each top-level tag starts at nesting 0, so a sprite's children are scanned at 1.
  for (const auto& tag : tags) ScanTag(*tag, version, 0);
}

void MergedScriptScan::ScanTag(SwfTag& tag, uint8_t version, int nesting) {
  const auto scan = [this](const SwfBytes& bytes) { ScanActions(bytes.data(), bytes.size()); };
  if (auto* list = dynamic_cast<DoActionTag*>(&tag)) {
    scan(list->ActionBytes(version));
  } else if (auto* init = dynamic_cast<DoInitActionTag*>(&tag)) {
    scan(init->ActionBytes(version));
  } else if (auto* sprite = dynamic_cast<DefineSpriteTag*>(&tag)) {
    // A sprite met at nesting 2 or deeper is skipped along with its children.
    if (nesting >= kMaxNesting) return;
    for (const auto& child : sprite->Children()) ScanTag(*child, version, nesting + 1);
  } else if (auto* place = dynamic_cast<PlaceObject2Tag*>(&tag)) {
    for (const auto& record : place->ClipActions()) {
      // A clip event record without actions is skipped.
      if (record->actions) scan(record->actions->ActionBytes(version));
    }
  } else if (auto* button = dynamic_cast<DefineButtonTag*>(&tag)) {
    for (const auto& list : button->actions) {
      if (list) scan(list->ActionBytes(version));
    }
  }
}

void MergedScriptScan::NoteText(const std::string& text) {
  // None of the names is longer than 64 characters, so a longer text is not checked at all, even a
  // path ending in one.
  if (text.empty() || text.size() > 64) return;
  for (size_t i = 0; i < std::size(kFrameProperties); ++i)
    frameProperty_[i] |= NamesOrEndsWith(text, kFrameProperties[i]);
  for (size_t i = 0; i < std::size(kDepthMethods); ++i) depthMethod_[i] |= NamesOrEndsWith(text, kDepthMethods[i]);
  for (std::string_view name : kGotoMethods) gotoMethod_ |= NamesOrEndsWith(text, name);
  levelZero_ |= StartsWithLevelZero(text);
}

void MergedScriptScan::ScanActions(const uint8_t* bytes, size_t size) {
  // Pool indexes refer to the most recent ConstantPool in this list only.
  std::vector<std::string> pool;
  LastValue before;  // the last value of the action before, when it was a Push
  ActionWalk walk(bytes, 0, size);
  ActionRecordSpan action;
  while (walk.Next(action)) {
    const uint8_t code = action.code;
    const uint8_t* const body = bytes + action.payload;
    const size_t length = action.length;
    const uint8_t* const end = body + length;
    // Reads up to a zero byte and steps past it; a text with no terminator ends at the record's
    // end.
    const auto text = [end](const uint8_t*& at) {
      const uint8_t* from = at;
      while (at < end && *at != 0) ++at;
      std::string s(reinterpret_cast<const char*>(from), static_cast<size_t>(at - from));
      if (at < end) ++at;
      return s;
    };
    // Stays kNone for any action other than a Push, which clears `before` at the end of the loop.
    LastValue last;
    switch (code) {
      case kActionConstantPool: {
        pool.clear();
        if (length < 2) break;
        // A 16-bit little-endian count; the loop below stops early when the bytes run out.
        const size_t count = size_t{body[0]} | size_t{body[1]} << 8;
        const uint8_t* at = body + 2;
        for (size_t i = 0; i < count && at < end; ++i) {
          pool.push_back(text(at));
          NoteText(pool.back());
        }
        break;
      }
      case kActionPush: {
        // The values as reading the Push takes them: up to an unknown type or a value cut
        // short, a text cut short included.
        const uint8_t* at = body;
        while (at < end) {
          const uint8_t type = *at++;
          // Texts are handled first because their length is not fixed.
          if (type == PushValue::kString) {
            const std::string s = text(at);
            NoteText(s);
            last = OfText(s);
            continue;
          }
          // Beyond the known types or past the record's end, the rest of this Push cannot be read,
          // so its last value becomes unknown.
          if (type > PushValue::kConstant16 || kPushFixedValueBytes[type] > static_cast<size_t>(end - at)) {
            last = {LastValue::kOther, 0};
            break;
          }
          switch (type) {
            case PushValue::kFloat: last = {LastValue::kNumber, std::bit_cast<float>(U32(at))}; break;
            case PushValue::kDouble: {
              // The high half first.
              const uint64_t bits = uint64_t{U32(at)} << 32 | U32(at + 4);
              last = {LastValue::kNumber, std::bit_cast<double>(bits)};
              break;
            }
            case PushValue::kInteger:
              last = {LastValue::kNumber, static_cast<double>(static_cast<int32_t>(U32(at)))};
              break;
            case PushValue::kConstant8:
            case PushValue::kConstant16: {
              const size_t index = type == PushValue::kConstant8 ? at[0] : size_t{at[0]} | size_t{at[1]} << 8;
              // An index outside the current pool gives an unknown value rather than a label.
              last = index < pool.size() ? OfText(pool[index]) : LastValue{LastValue::kOther, 0};
              break;
            }
            default: last = {LastValue::kOther, 0}; break;  // null, undefined, a register, a boolean
          }
          // A string never reaches here; every other type has a fixed size.
          at += kPushFixedValueBytes[type];
        }
        break;
      }
      case kActionGotoFrame2:  // a label names its frame wherever the frames stand
        // A goto preceded by a number, by an unknown value or by no Push at all counts as
        // computed.
        if (before.kind != LastValue::kLabel) computedGoto_ = true;
        break;
      case kActionGetProperty:
        for (size_t i = 0; i < std::size(kFramePropertyIndexes); ++i) {
          // For example, Push 12 followed by GetProperty marks _framesloaded. A pushed text "12"
          // counts the same way, since OfText reads it as a number.
          if (before.kind == LastValue::kNumber && before.number == kFramePropertyIndexes[i]) frameProperty_[i] = true;
        }
        break;
      default: break;
    }
    // A Push's value reaches only the next action.
    before = code == kActionPush ? last : LastValue{};
  }
}

bool MergedScriptScan::ReadsFrameNumbers() const {
  // True when any of the three frame properties was seen.
  return std::find(std::begin(frameProperty_), std::end(frameProperty_), true) != std::end(frameProperty_);
}

bool MergedScriptScan::UsesDepths() const {
  return std::find(std::begin(depthMethod_), std::end(depthMethod_), true) != std::end(depthMethod_);
}

std::vector<std::string> MergedScriptScan::Findings() const {
  std::vector<std::string> found;
  // Goto phrases come first, then the property names and the method names as they are written.
  if (computedGoto_) found.emplace_back("gotos to computed frame numbers");
  if (gotoMethod_) found.emplace_back("gotoAndPlay or gotoAndStop called on a clip");
  for (size_t i = 0; i < std::size(kFrameProperties); ++i) {
    if (frameProperty_[i]) found.emplace_back(kFrameProperties[i]);
  }
  for (size_t i = 0; i < std::size(kDepthMethods); ++i) {
    if (depthMethod_[i]) found.emplace_back(kDepthMethods[i]);
  }
  return found;
}
