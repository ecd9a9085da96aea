// An edit field: text, integers and reals in and out, keystrokes filtered by an input mode,
// and a commit when the user presses Return, Enter or Tab, told to a callback or to the
// window's OnControlChange (no control, this field).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Signal.h"
#include "ui/DialogControl.h"

class EditTextField : public DialogControl {
 public:
  // Input modes: the characters a user may type.
  enum InputMode : int {
    kAnything = 0,
    kLetters = 2,
    kSignedInteger = 3,  // digits and '-'
    kInteger = 4,        // digits
    kSignedReal = 5,     // digits, '-', a decimal separator and an exponent
    kReal = 6,           // digits, a decimal separator and an exponent
    kIdentifier = 7,     // letters, digits and '_', not starting with a digit
  };
  using CommitCallback = void (*)(EditTextField* field, uint32_t userValue);

  EditTextField() = default;
  ~EditTextField() override;

  bool Create(DialogWindow& window, int number, const UiRect& bounds, const WideString& text) override;
  bool OnAttach() override;
  int DefaultHeight() const override { return 16; }

  void SetInputMode(int mode);
  int GetInputMode() const { return mode_; }
  void SetPassCommitKeys(bool pass) { passCommitKeys_ = pass; }
  void SetCommitCallback(CommitCallback callback, uint32_t userValue);
  void SetCommitNotifiesWindow(DialogWindow* window);

  bool Clear(bool redraw) { return SetText(WideString(), redraw); }
  bool SetText(const WideString& text, bool redraw);
  // A length-prefixed byte string (Mac Roman).
  bool SetPascalText(const unsigned char* text, bool redraw);
  bool SetInt(int value, bool redraw);
  bool SetFormatted(bool redraw, const wchar_t* format, ...);
  // "%W.Pf" from the non-zero parts: width and precision "%6.2f", width only "%6.f",
  // precision only "%.2f", neither "%f"; shown with the user's decimal separator.
  bool SetReal(double value, int width, int precision, bool redraw);

  // Number fields (the integer and real modes) read the user's decimal separator and the
  // point alike: "1,5" and "1.5" both read 1.5 under a German locale. Every field of them lets
  // the point, the comma and the user's separator in, however many, so that what it cannot
  // read (a fraction in a whole number, a comma under a locale whose separator is the point,
  // "1.234,5") is refused at the commit with the text in view, never read with a character
  // dropped.
  bool IsNumberField() const { return IsNumberMode(mode_); }
  static bool IsNumberMode(int mode) { return mode >= kSignedInteger && mode <= kReal; }
  // Whether the text reads as a number of the mode: white space around it, a '-' where the
  // mode is signed, digits, and in the real modes at most one separator ('.' or the user's)
  // with a digit on one side of it and an exponent after them ("1e-3", "2,5E+4"), the value
  // short of an infinity. An empty text reads as 0. The value, when readable, into `value`.
  static bool ReadNumber(int mode, const std::wstring& text, double* value = nullptr);
  // Whether the field's text reads as a number of its mode; any text does in the other modes.
  bool ReadsAsNumber() const;
  // A number formatted in the C locale as the fields show it: its point replaced by the user's
  // decimal separator.
  static WideString LocalNumberText(const WideString& cLocaleText);
  // When the field's text does not read as a number of its mode: an error box that says so and
  // names the separators the field takes, the field focused with its text selected, and false.
  bool CheckNumber();

  // The whole text, however long.
  size_t GetTextLength() const;
  // Copies at most capacity - 1 characters and a terminating zero; returns the characters
  // copied (0 and an empty buffer when the text can't be read).
  size_t GetText(wchar_t* buffer, size_t capacity) const;
  int GetInt() const;
  double GetReal() const;
  // A new buffer the caller frees with delete[]; its length into `length` when given.
  wchar_t* GetTextAlloc(size_t* length) const;
  WideString GetTextString() const;

  // Never emitted by the field itself; its users share it.
  Signal<int>& Changed() { return changed_; }
  // Whether the mode lets the character in, given the field's text and selection.
  bool AcceptsCharacter(char32_t c) const;

 private:
  bool FilterKey(char32_t c);
  // Tells the commit to the callback or window; false (and nothing told) when the text does not
  // read as a number of the field's mode.
  bool Commit();
  void InstallRawKeyHandler();

  std::function<bool(char32_t)> previousFilter_;
  bool previousSaved_ = false;
  int rawKeyHandler_ = 0;
  DialogWindow* notifyWindow_ = nullptr;
  Signal<int> changed_;
  CommitCallback callback_ = nullptr;
  uint32_t userValue_ = 0;
  int mode_ = 0;
  bool passCommitKeys_ = false;
};
