#include "ui/EditTextField.h"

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

// Numbered texts: the heading and detail of a field whose text is no number.
constexpr int kNoNumberHeading = 10030, kNoNumberText = 10031, kNoWholeNumberText = 10032;

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }

bool IsSeparator(char32_t c) { return c == '.' || c == char32_t(host::locale::UserDecimalSeparator()); }

// What a person may type as a decimal separator: the point, the comma and the user's own. All
// of them reach the text, so a separator the field cannot read is refused with the whole text
// in view instead of being dropped.
bool IsSeparatorKey(char32_t c) { return c == ',' || IsSeparator(c); }

bool IsRealMode(int mode) { return mode == EditTextField::kSignedReal || mode == EditTextField::kReal; }

bool IsExponentMark(char32_t c) { return c == 'e' || c == 'E'; }

// The rule of a mode for one character after `before` (0 at the start), without the
// first-digit condition. A real number may have an exponent ("1e-3", "2,5E+4"), whose sign
// follows its letter in either real mode.
bool ModeAllows(int mode, char32_t c, char32_t before) {
  switch (mode) {
    case EditTextField::kLetters: return host::ui::IsLetterCharacter(c);
    case EditTextField::kSignedInteger: return IsDigit(c) || c == '-' || IsSeparatorKey(c);
    case EditTextField::kSignedReal:
      return IsDigit(c) || c == '-' || IsSeparatorKey(c) || IsExponentMark(c) || (c == '+' && IsExponentMark(before));
    case EditTextField::kReal:
      return IsDigit(c) || IsSeparatorKey(c) || IsExponentMark(c) || ((c == '-' || c == '+') && IsExponentMark(before));
    case EditTextField::kInteger: return IsDigit(c) || IsSeparatorKey(c);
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

bool EditTextField::ReadNumber(int mode, const std::wstring& text, double* value) {
  if (!IsNumberMode(mode)) return false;
  const locale_t classic = host::locale::ClassicLocale();
  size_t begin = 0, end = text.size();
  while (begin < end && iswspace_l(wint_t(text[begin]), classic)) ++begin;
  while (end > begin && iswspace_l(wint_t(text[end - 1]), classic)) --end;
  std::string number;  // the C-locale form
  size_t i = begin;
  if (i < end && text[i] == L'-' && (mode == kSignedInteger || mode == kSignedReal)) number += text[i++];
  bool digits = false, separator = false;
  for (; i < end; ++i) {
    const char32_t c = char32_t(text[i]);
    if (IsDigit(c)) {
      number += char(c);
      digits = true;
    } else if (IsSeparator(c) && IsRealMode(mode) && !separator) {
      number += '.';
      separator = true;
    } else if (IsExponentMark(c) && IsRealMode(mode) && digits) {
      break;
    } else {
      return false;
    }
  }
  if (begin == end) {
    if (value != nullptr) *value = 0;
    return true;
  }
  if (!digits) return false;
  if (i < end) {
    // The exponent: its letter, a sign, and digits.
    number += 'e';
    ++i;
    if (i < end && (text[i] == L'-' || text[i] == L'+')) number += char(text[i++]);
    if (i == end) return false;
    for (; i < end; ++i) {
      if (!IsDigit(char32_t(text[i]))) return false;
      number += char(text[i]);
    }
  }
  double parsed = 0;
  ParseReal(Utf8ToWide(number).c_str(), parsed);
  // Past the largest number, it would be taken as an infinity.
  if (!std::isfinite(parsed)) return false;
  if (value != nullptr) *value = parsed;
  return true;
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

bool EditTextField::CheckNumber() {
  if (ReadsAsNumber()) return true;
  const std::wstring text = GetTextString();
  const std::wstring separator(1, host::locale::UserDecimalSeparator());
  const std::wstring separators =
      separator == L"." ? L"\u201C.\u201D" : L"\u201C" + separator + L"\u201D or \u201C.\u201D";
  const WindowRef window = Live() ? control_->GetWindow() : nullptr;
  if (IsRealMode(mode_)) {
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
  if ((callback_ != nullptr || notifyWindow_ != nullptr) && !CheckNumber()) return false;
  if (Live()) control_->MarkTextCommitted();
  if (callback_ != nullptr) {
    callback_(this, userValue_);
  } else if (notifyWindow_ != nullptr) {
    notifyWindow_->OnControlChange(nullptr, GetControlRef());
  }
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
  const std::wstring text = Live() ? control_->Text().substr(0, 255) : std::wstring();
  int value = 0;
  return ParseDecimalInt(text.c_str(), value);
}

double EditTextField::GetReal() const {
  const std::wstring text = Live() ? control_->Text().substr(0, 255) : std::wstring();
  double value = 0;
  if (ReadNumber(kSignedReal, text, &value)) return value;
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
