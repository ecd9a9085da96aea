#include "ui/EditTextField.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "host/Locale.h"
#include "host/ui/Control.h"
#include "host/ui/TypedFocus.h"
#include "platform/TextConversions.h"
#include "platform/WideTextBuffer.h"
#include "ui/MessageBox.h"

namespace {

// Numbered texts: the heading and detail of a field whose text is no number, and those of a
// number the field cannot take.
constexpr int kNoNumberHeading = 10030, kNoNumberText = 10031, kNoWholeNumberText = 10032;
constexpr int kNegativeNumberText = 10036, kNumberTooLargeText = 10037, kNumberTooSmallText = 10038;

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }

bool IsSeparator(char32_t c) { return c == '.' || c == char32_t(host::locale::UserDecimalSeparator()); }

// What a person may type as a decimal separator: the point, the comma and the user's own. All
// of them reach the text, so a separator the field cannot read is refused with the whole text
// in view instead of being dropped.
bool IsSeparatorKey(char32_t c) { return c == ',' || IsSeparator(c); }

bool IsRealMode(int mode) { return mode == EditTextField::kSignedReal || mode == EditTextField::kReal; }

bool IsExponentMark(char32_t c) { return c == 'e' || c == 'E'; }

// The rule of a mode for one character after `before` (0 at the start), without the
// first-digit condition. Every number mode lets in what a number may be written with, a sign
// and an exponent ("1e-3", "2,5E+4") too, whose sign follows its letter; what the mode cannot
// take of them is refused with the whole text in view at the commit, never dropped unseen.
bool ModeAllows(int mode, char32_t c, char32_t before) {
  switch (mode) {
    case EditTextField::kLetters: return host::ui::IsLetterCharacter(c);
    case EditTextField::kSignedInteger:
    case EditTextField::kInteger:
    case EditTextField::kSignedReal:
    case EditTextField::kReal:
      return IsDigit(c) || c == '-' || IsSeparatorKey(c) || IsExponentMark(c) || (c == '+' && IsExponentMark(before));
    case EditTextField::kIdentifier: return host::ui::IsLetterCharacter(c) || IsDigit(c) || c == '_';
    default: return true;
  }
}

// Whether a whole text obeys the mode: what pasting or dropping may put into the field.
bool TextObeysMode(int mode, const std::wstring& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t c = char32_t(text[i]);
    if (!ModeAllows(mode, c, i > 0 ? char32_t(text[i - 1]) : 0)) return false;
    if (mode == EditTextField::kIdentifier && i == 0 && IsDigit(c)) return false;
  }
  return true;
}

}  // namespace

EditTextField::NumberReading EditTextField::ReadNumberText(int mode, const std::wstring& text, double* value) {
  if (!IsNumberMode(mode)) return kNoNumber;
  const locale_t classic = host::locale::ClassicLocale();
  size_t begin = 0, end = text.size();
  while (begin < end && iswspace_l(wint_t(text[begin]), classic)) ++begin;
  while (end > begin && iswspace_l(wint_t(text[end - 1]), classic)) --end;
  if (begin == end) {
    if (value != nullptr) *value = 0;
    return kNumberReads;
  }
  const bool real = IsRealMode(mode);
  std::string number;  // the C-locale form
  size_t i = begin;
  const bool negative = text[i] == L'-';
  if (negative) number += char(text[i++]);
  bool digits = false, separator = false, nonZero = false;
  for (; i < end; ++i) {
    const char32_t c = char32_t(text[i]);
    if (IsDigit(c)) {
      number += char(c);
      digits = true;
      nonZero = nonZero || c != '0';
    } else if (IsSeparator(c) && real && !separator) {
      number += '.';
      separator = true;
    } else if (IsExponentMark(c) && real && digits) {
      break;
    } else {
      return kNoNumber;
    }
  }
  if (!digits) return kNoNumber;
  if (i < end) {
    // The exponent: its letter, a sign, and digits.
    number += 'e';
    ++i;
    if (i < end && (text[i] == L'-' || text[i] == L'+')) number += char(text[i++]);
    if (i == end) return kNoNumber;
    for (; i < end; ++i) {
      if (!IsDigit(char32_t(text[i]))) return kNoNumber;
      number += char(text[i]);
    }
  }
  // The whole text is read, however many digits it has.
  double parsed = 0;
  ParseReal(Utf8ToWide(number).c_str(), parsed);
  if (value != nullptr) *value = parsed;
  if (!std::isfinite(parsed)) return kNumberTooLarge;
  if (!real && (parsed > 2147483647.0 || parsed < -2147483648.0)) return kNumberTooLarge;
  if (parsed == 0 && nonZero) return kNumberTooSmall;
  if (negative && nonZero && mode != kSignedInteger && mode != kSignedReal) return kNegativeNumber;
  // "-0" where the mode has no sign is 0.
  if (negative && !nonZero && value != nullptr) *value = 0;
  return kNumberReads;
}

bool EditTextField::ReadsAsNumber() const {
  return !IsNumberField() || ReadNumber(mode_, Live() ? control_->Text() : std::wstring());
}

WideString EditTextField::LocalNumberText(const WideString& cLocaleText) {
  WideString text = cLocaleText;
  const wchar_t separator = host::locale::UserDecimalSeparator();
  for (wchar_t& c : text) {
    if (c == L'.') c = separator;
  }
  return text;
}

bool EditTextField::Edited() const { return GetTextString() != shown_; }

bool EditTextField::CheckNumber() {
  if (!IsNumberField() || !Edited()) return true;
  const std::wstring text = GetTextString();
  const NumberReading reading = ReadNumberText(mode_, text);
  if (reading == kNumberReads) return true;
  const WindowRef window = Live() ? control_->GetWindow() : nullptr;
  if (reading == kNegativeNumber) {
    ui::ShowErrorBoxById(window, ui::kRefusedHeading, kNegativeNumberText, {text});
  } else if (reading == kNumberTooLarge) {
    ui::ShowErrorBoxById(window, ui::kRefusedHeading, kNumberTooLargeText, {text});
  } else if (reading == kNumberTooSmall) {
    ui::ShowErrorBoxById(window, ui::kRefusedHeading, kNumberTooSmallText, {text});
  } else if (IsRealMode(mode_)) {
    const std::wstring separator(1, host::locale::UserDecimalSeparator());
    const std::wstring separators =
        separator == L"." ? L"\u201C.\u201D" : L"\u201C" + separator + L"\u201D or \u201C.\u201D";
    ui::ShowErrorBoxById(window, kNoNumberHeading, kNoNumberText, {text, separators});
  } else {
    ui::ShowErrorBoxById(window, kNoNumberHeading, kNoWholeNumberText, {text});
  }
  if (Live()) {
    control_->Focus();
    control_->SetSelection(0, int(control_->Text().size()));
  }
  return false;
}

EditTextField::~EditTextField() {
  *alive_ = false;
  if (Live()) {
    if (previousSaved_) control_->SetKeyFilter(previousFilter_);
    if (rawKeyHandler_ != 0) control_->Target().RemoveHandler(rawKeyHandler_);
    control_->SetTextCheck(nullptr);
  }
}

bool EditTextField::Create(DialogWindow& window, int number, const UiRect& bounds, const WideString& text) {
  if (!DialogControl::Create(window, number, bounds, text)) return false;
  if (!MakeControl(window, host::ui::Control::kEdit, bounds, text)) return false;
  OnAttach();
  return Register(window, number);
}

bool EditTextField::OnAttach() {
  if (!Live()) return true;
  control_->SetRefCon(this);
  if (!previousSaved_) {
    previousFilter_ = control_->KeyFilter();
    previousSaved_ = true;
  }
  control_->SetKeyFilter([this](char32_t c) { return FilterKey(c); });
  SetInputMode(mode_);
  shown_ = GetTextString();
  return true;
}

void EditTextField::SetInputMode(int mode) {
  mode_ = mode;
  if (!Live()) return;
  if (mode >= kLetters && mode <= kIdentifier) {
    control_->SetTextCheck([mode](const std::wstring& text) { return TextObeysMode(mode, text); });
  } else {
    control_->SetTextCheck(nullptr);
  }
}

void EditTextField::SetCommitCallback(CommitCallback callback, uint32_t userValue) {
  callback_ = callback;
  userValue_ = userValue;
  InstallRawKeyHandler();
}

void EditTextField::SetCommitNotifiesWindow(DialogWindow* window) {
  notifyWindow_ = window;
  callback_ = nullptr;
  InstallRawKeyHandler();
}

void EditTextField::InstallRawKeyHandler() {
  if (rawKeyHandler_ != 0 || !Live()) return;
  // Tab commits, and so does leaving the field by any other way with text typed into it; Tab
  // moves on once the field's text is taken, and a text that is no number keeps the focus.
  rawKeyHandler_ = control_->Target().InstallHandler(
      {{host::ui::kClassKeyboard, host::ui::kKeyDown}, {host::ui::kClassControl, host::ui::kControlTypedFocusLost}},
      [this](host::ui::Event& e) {
        if (e.eventClass == host::ui::kClassControl) {
          Commit();
          return 0;
        }
        if (e.keyCode == host::ui::kTabKeyCode && !Commit()) return 1;
        return host::ui::kEventNotHandled;
      });
}

bool EditTextField::Commit() {
  if (!Edited()) {
    // The text as shown: nothing to store, whatever rounding of a value it shows.
    if (Live()) control_->MarkTextCommitted();
    return true;
  }
  if ((callback_ != nullptr || notifyWindow_ != nullptr) && !CheckNumber()) return false;
  if (Live()) control_->MarkTextCommitted();
  const std::weak_ptr<bool> alive = alive_;
  if (callback_ != nullptr) {
    callback_(this, userValue_);
  } else if (notifyWindow_ != nullptr) {
    notifyWindow_->OnControlChange(nullptr, GetControlRef());
  }
  // What the commit left in the field (the value stored, as the page shows it, or the text
  // typed) is the field's text as shown from now on.
  if (const std::shared_ptr<bool> still = alive.lock(); still && *still) shown_ = GetTextString();
  return true;
}

bool EditTextField::AcceptsCharacter(char32_t c) const {
  if (c == 28 || c == 29 || c == 8 || c == 127) return true;
  char32_t before = 0;
  int start = 0, end = 0;
  const bool placed = Live() && control_->Selection(start, end);
  if (placed && start > 0) {
    const std::wstring text = control_->Text();
    if (size_t(start) <= text.size()) before = char32_t(text[size_t(start) - 1]);
  }
  if (!ModeAllows(mode_, c, before)) return false;
  if (mode_ == kIdentifier && IsDigit(c)) return placed && start != 0;
  return true;
}

bool EditTextField::FilterKey(char32_t c) {
  if (c == 13 || c == 10 || c == 3) {
    Commit();
    if (!passCommitKeys_) return false;
  }
  return AcceptsCharacter(c);
}

bool EditTextField::SetText(const WideString& text, bool redraw) {
  if (!Live() || !control_->SetText(text)) return false;
  // What the field holds may differ from the text (a field of several lines keeps its own line
  // breaks): what it reads back is what counts as shown.
  shown_ = GetTextString();
  if (redraw) control_->Redraw();
  return true;
}

bool EditTextField::SetPascalText(const unsigned char* text, bool redraw) {
  if (text == nullptr) return false;
  return SetText(NarrowToWide(std::string_view(reinterpret_cast<const char*>(text + 1), text[0])), redraw);
}

bool EditTextField::SetInt(int value, bool redraw) { return SetFormatted(redraw, L"%d", value); }

bool EditTextField::SetFormatted(bool redraw, const wchar_t* format, ...) {
  WideTextBuffer text;
  va_list args;
  va_start(args, format);
  const bool ok = text.FormatV(format, args);
  va_end(args);
  return ok && SetText(WideString(text.GetText()), redraw);
}

bool EditTextField::SetReal(double value, int width, int precision, bool redraw) {
  WideTextBuffer format;
  if (width != 0 && precision != 0)
    format.Format(L"%%%d.%df", width, precision);
  else if (width != 0)
    format.Format(L"%%%d.f", width);
  else if (precision != 0)
    format.Format(L"%%.%df", precision);
  else
    format.Set(L"%f");
  WideTextBuffer text;
  if (!text.Format(format.GetText(), value) || text.GetText() == nullptr) return false;
  return SetText(LocalNumberText(WideString(text.GetText())), redraw);
}

size_t EditTextField::GetTextLength() const { return Live() ? control_->Text().size() : 0; }

size_t EditTextField::GetText(wchar_t* buffer, size_t capacity) const {
  if (buffer == nullptr || capacity == 0) return 0;
  buffer[0] = 0;
  if (!Live()) return 0;
  const std::wstring text = control_->Text();
  const size_t n = std::min(text.size(), capacity - 1);
  std::wmemcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return n;
}

int EditTextField::GetInt() const {
  const std::wstring text = GetTextString();
  double value = 0;
  if (ReadNumberText(kSignedInteger, text, &value) != kNoNumber)
    return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
  int parsed = 0;
  return ParseDecimalInt(text.c_str(), parsed);
}

double EditTextField::GetReal() const {
  const std::wstring text = GetTextString();
  double value = 0;
  if (ReadNumberText(kSignedReal, text, &value) != kNoNumber) return value;
  return ParseReal(text.c_str(), value);
}

wchar_t* EditTextField::GetTextAlloc(size_t* length) const {
  const std::wstring text = Live() ? control_->Text() : std::wstring();
  auto* buffer = new wchar_t[text.size() + 1];
  std::wmemcpy(buffer, text.data(), text.size());
  buffer[text.size()] = 0;
  if (length != nullptr) *length = text.size();
  return buffer;
}

WideString EditTextField::GetTextString() const { return Live() ? WideString(control_->Text()) : WideString(); }
