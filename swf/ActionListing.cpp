/*
 * Renders action records as lines of a text listing, each line owning a clone of its action.
 * ListAction first looks for a name in the simple-action table, then checks the codes whose lines
 * carry no fields. Otherwise it switches on Kind and casts to the concrete class to print that
 * class's fields. An action it cannot render gives nullptr. All text is formatted through FormatV
 * in the C locale, so numbers print the same whatever locale the program runs in.
 */
#include "swf/ActionListing.h"

#include <locale.h>
#include <clocale>
#include <cstdarg>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/TextConversions.h"
#include "swf/ActionBranch.h"
#include "swf/ActionCodes.h"
#include "swf/ActionConstantPool.h"
#include "swf/ActionGeneric.h"
#include "swf/ActionPush.h"
#include "swf/OperandActions.h"
#include "swf/SimpleActions.h"
#include "swf/SwfString.h"

namespace {

// Wide printf in the C locale into a buffer that grows until the text fits.
// Gives up (empty text) past a size no listing line reaches.
WideString FormatV(const wchar_t* format, va_list args) {
  // The locale is created once and shared; uselocale switches only the calling thread, and the
  // previous locale is restored below.
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  locale_t previous = uselocale(cLocale);
  WideString result;
  // The buffer doubles from 256 to 2^24 wide characters, because vswprintf returns a negative
  // value when the text does not fit and, unlike vsnprintf, gives no needed length.
  for (size_t size = 256; size <= (size_t{1} << 24); size *= 2) {
    std::vector<wchar_t> buffer(size);
    va_list copy;
    // Each attempt consumes a va_list, so every try works on a fresh copy and the caller's list
    // stays usable.
    va_copy(copy, args);
    const int n = std::vswprintf(buffer.data(), size, format, copy);
    va_end(copy);
    if (n >= 0) {
      // The count n excludes the terminating null.
      result.assign(buffer.data(), static_cast<size_t>(n));
      break;
    }
  }
  uselocale(previous);
  return result;
}

WideString Format(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  WideString text = FormatV(format, args);
  va_end(args);
  return text;
}

WideString PushValueText(const PushValue& v) {
  switch (v.type) {
    case PushValue::kString: return L"\"" + v.text + L"\"";
    case PushValue::kFloat: return FormatFixedDecimals(v.Float(), 4);
    case PushValue::kDouble: return FormatFixedDecimals(v.number, 4);
    case PushValue::kNull: return L"NULL";
    case PushValue::kUndefined: return L"UNDEF";
    // Registers and pool entries show the raw number in bits, not the register's content or the
    // pool text.
    case PushValue::kRegister: return Format(L"reg: %d", static_cast<int>(v.bits));
    case PushValue::kBoolean: return v.bits ? L"True" : L"False";
    case PushValue::kInteger: return Format(L"%d", v.Integer());
    case PushValue::kConstant8:
    case PushValue::kConstant16: return Format(L"dict: %d", static_cast<int>(v.bits));
    // An unknown type shows its type number, for example "?: 12".
    default: return Format(L"?: %d", static_cast<int>(v.type));
  }
}

WideString FunctionText(const WideString& name, const std::vector<WideString>& parameters) {
  // Name f with parameters a and b gives "f(a, b)", and an empty name with no parameters gives
  // "Anonymous()".
  WideString text = name.empty() ? WideString(L"Anonymous") : name;
  text += L"(";
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (i) text += L", ";
    text += parameters[i];
  }
  text += L")";
  return text;
}

// Name and parameters of a DefineFunction kept as bytes; false when the
// payload does not hold them.
bool DecodeFunction(const std::vector<uint8_t>& p, WideString& name, std::vector<WideString>& parameters) {
  size_t pos = 0;
  auto text = [&](WideString& out) {
    size_t end = pos;
    while (end < p.size() && p[end] != 0) ++end;
    // A string without its terminator means the payload does not hold the field.
    if (end >= p.size()) return false;
    // Texts are decoded with the default text version, whatever movie they came from.
    out = DecodeSwfString(std::string_view(reinterpret_cast<const char*>(p.data() + pos), end - pos),
                          kActionDefaultTextVersion);
    pos = end + 1;
    return true;
  };
  if (!text(name) || pos + 2 > p.size()) return false;
  // The count is a little-endian u16, so bytes 0x02 0x00 give 2 parameters; the bytes after the
  // parameters are not examined.
  const size_t count = p[pos] | (p[pos + 1] << 8);
  pos += 2;
  for (size_t i = 0; i < count; ++i) {
    WideString parameter;
    if (!text(parameter)) return false;
    parameters.push_back(std::move(parameter));
  }
  return true;
}

// The pool's texts, numbered from 1: "1: a, 2: b".
WideString PoolText(const ActionConstantPool& pool) {
  WideString list;
  for (size_t i = 0; i < pool.Strings().size(); ++i) {
    if (i) list += L", ";
    // Each entry is shown one higher than its index, so index 0 appears as "1: ".
    list += Format(L"%d: ", static_cast<int>(i + 1));
    list += pool.Strings()[i];
  }
  return list;
}

// The pushed values, comma-separated.
WideString PushText(const ActionPush& push) {
  WideString list;
  const std::vector<PushValue> values = push.Values();
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) list += L", ";
    list += PushValueText(values[i]);
  }
  return list;
}

std::unique_ptr<ActionListingLine> Line(const ActionRecord& action, WideString text) {
  auto line = std::make_unique<ActionListingLine>();
  line->text = std::move(text);
  // The line holds its own copy, so it outlives the listed record.
  line->action = action.Clone();
  return line;
}

}  // namespace

std::unique_ptr<ActionListingLine> FormatListingLine(std::unique_ptr<ActionRecord> copy, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  auto line = std::make_unique<ActionListingLine>();
  line->text = FormatV(format, args);
  va_end(args);
  // The caller's clone becomes the line's action without another copy.
  line->action = std::move(copy);
  return line;
}

std::unique_ptr<ActionListingLine> ListAction(const ActionRecord& action) {
  const uint8_t code = action.ActionCode();
  // A non-null name marks an action without fields; each char of the name is widened on its own.
  if (const char* name = SimpleActionName(code)) {
    WideString text = L"\t";
    for (const char* c = name; *c; ++c) text += static_cast<wchar_t>(*c);
    return Line(action, std::move(text));
  }
  // Lines without fields depend on the code alone.
  switch (code) {
    case kActionWaitForFrame2: return Line(action, L"\tWaitForFrame2");
    case kActionWith: return Line(action, L"\tWith");
    case kActionJump: return Line(action, L"\tBranch");
    case kActionGetUrl2: return Line(action, L"\tGetURL2");
    case kActionIf: return Line(action, L"\tBranchIfTrue");
    case kActionGotoFrame2: return Line(action, L"\tGotoFrame2");
    default: break;
  }
  // The others need the fields of their class: an action read from a movie and
  // kept as bytes is not that class (DefineFunction is always kept as bytes).
  switch (action.Kind()) {
    case ActionKind::GotoFrame: {
      const auto& a = static_cast<const ActionGotoFrame&>(action);
      return FormatListingLine(a.Clone(), L"\tGotoFrame %d", static_cast<int>(a.frame));
    }
    case ActionKind::GetUrl: {
      const auto& a = static_cast<const ActionGetUrl&>(action);
      // No URL gives the bare name, a URL without a target gives one quoted operand, and both give
      // two.
      if (a.url.empty()) return FormatListingLine(a.Clone(), L"\tGetURL");
      if (a.target.empty()) return FormatListingLine(a.Clone(), L"\tGetURL \"%ls\"", a.url.c_str());
      return FormatListingLine(a.Clone(), L"\tGetURL \"%ls\" \"%ls\"", a.url.c_str(), a.target.c_str());
    }
    case ActionKind::StoreRegister: {
      const auto& a = static_cast<const ActionStoreRegister&>(action);
      return FormatListingLine(a.Clone(), L"\tStoreRegister %d", static_cast<int>(a.registerNumber));
    }
    case ActionKind::ConstantPool: {
      const auto& a = static_cast<const ActionConstantPool&>(action);
      return FormatListingLine(a.Clone(), L"\tConstantPool %ls", PoolText(a).c_str());
    }
    case ActionKind::WaitForFrame: {
      const auto& a = static_cast<const ActionWaitForFrame&>(action);
      return FormatListingLine(a.Clone(), L"\tWaitForFrame %d", static_cast<int>(a.frame));
    }
    case ActionKind::SetTarget: {
      const auto& a = static_cast<const ActionSetTarget&>(action);
      return FormatListingLine(a.Clone(), L"\tSetTarget \"%ls\"", a.target.c_str());
    }
    case ActionKind::GoToLabel: {
      const auto& a = static_cast<const ActionGoToLabel&>(action);
      if (a.label.empty()) return FormatListingLine(a.Clone(), L"\tGotoLabel");
      return FormatListingLine(a.Clone(), L"\tGotoLabel \"%ls\"", a.label.c_str());
    }
    case ActionKind::Push: {
      const auto& a = static_cast<const ActionPush&>(action);
      return FormatListingLine(a.Clone(), L"\tPush %ls", PushText(a).c_str());
    }
    case ActionKind::DefineFunction: {
      const auto& a = static_cast<const ActionDefineFunction&>(action);
      return Line(action, L"\tDefineFunction " + FunctionText(a.name, a.parameters));
    }
    case ActionKind::Generic: {
      // A generic record is listed only when it is a DefineFunction whose name and parameters
      // decode; anything else gives nullptr, as does any Kind not handled here.
      if (code != kActionDefineFunction) return nullptr;
      const auto& a = static_cast<const ActionGeneric&>(action);
      WideString name;
      std::vector<WideString> parameters;
      if (!DecodeFunction(a.Payload(), name, parameters)) return nullptr;
      return Line(action, L"\tDefineFunction " + FunctionText(name, parameters));
    }
    default: return nullptr;
  }
}
