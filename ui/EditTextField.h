// An edit field: text, integers and reals in and out, keystrokes filtered by an input mode,
// and a commit when the user presses Return, Enter or Tab, told to a callback or to the
// window's OnControlChange (no control, this field). A field whose text is still the one the
// program put into it commits nothing: leaving it, or pressing Return in it, stores no value.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Signal.h"
#include "platform/WideString.h"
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
  // the point, the comma and the user's separator in, however many, and a sign and an exponent
  // too, so that what it cannot take (a fraction or an exponent in a whole number, a negative
  // number where the mode has no sign, a comma under a locale whose separator is the point,
  // "1.234,5") is refused at the commit with the text in view and the reason, never read with a
  // character dropped.
  bool IsNumberField() const { return IsNumberMode(mode_); }
  static bool IsNumberMode(int mode) { return mode >= kSignedInteger && mode <= kReal; }
  // How a text reads as a number of a mode.
  enum NumberReading {
    kNumberReads,     // a number the mode takes
    kNoNumber,        // no number of the mode: letters, two separators, a fraction in a whole number
    kNegativeNumber,  // a number below zero where the mode has no sign
    kNumberTooLarge,  // past the largest number the mode holds (a whole number past int32, a real past
                      // the largest double)
    kNumberTooSmall,  // a real so near zero that it would be held as 0 ("1e-400")
  };
  // How the text reads as a number of the mode, read whole however long: white space around it,
  // a '-', digits, and in the real modes at most one separator ('.' or the user's) with a digit
  // on one side of it and an exponent after them ("1e-3", "2,5E+4"). An empty text reads as 0.
  // The value, whenever the text is a number (one refused for its sign or size too), into `value`.
  static NumberReading ReadNumberText(int mode, const std::wstring& text, double* value = nullptr);
  // Whether the text reads as a number the mode takes.
  static bool ReadNumber(int mode, const std::wstring& text, double* value = nullptr) {
    return ReadNumberText(mode, text, value) == kNumberReads;
  }
  // Whether the field's text reads as a number of its mode; any text does in the other modes.
  bool ReadsAsNumber() const;
  // A number formatted in the C locale as the fields show it: its point replaced by the user's
  // decimal separator.
  static WideString LocalNumberText(const WideString& cLocaleText);
  // When the field's text, edited by the person, does not read as a number of its mode: an error
  // box that says why (no number, with the separators the field takes; a negative number; a
  // number too large or too near zero), the field focused with its text selected, and false. The
  // text the program showed is never refused.
  bool CheckNumber();

  // Whether the person has edited the text since the program last showed one (SetText and the
  // setters that call it) or a commit took it: a text typed back to what was shown is no edit.
  bool Edited() const;

  // The whole text, however long.
  size_t GetTextLength() const;
  // Copies at most capacity - 1 characters and a terminating zero; returns the characters
  // copied (0 and an empty buffer when the text can't be read).
  size_t GetText(wchar_t* buffer, size_t capacity) const;
  // The whole text read as a number (an int held to its range, a text that reads as no number
  // as far as its leading digits do).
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

  // The text the program showed last, or the one last committed.
  WideString shown_;
  // Cleared when the field goes: a commit that ends with the field's window does not touch it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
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
