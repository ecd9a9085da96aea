/*
 * Two dialogs: one asks whether to replace an existing file, the other shows a notice with a
 * don't-show-again box. Each entry point first calls the responder set through
 * SetReplaceItemResponder or SetNoticeResponder. It builds a dialog only when none is set, so a
 * responder answers in the user's place. ReplaceItemDialog makes its controls in code and lays
 * them out to fit their texts. NoticeDialog comes from the main interface file and writes the
 * caller's show flag on OK.
 */
#include "ui/ToolkitDialogs.h"

#include <algorithm>

#include "platform/Paths.h"
#include "ui/MessageFormat.h"
#include "ui/NibReference.h"

namespace {

// Packs four characters big-endian, the first into the highest byte; the literal's trailing NUL is
// not used.
constexpr uint32_t Code(const char (&c)[5]) {
  return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
         uint32_t(uint8_t(c[3]));
}

constexpr uint32_t kOk = Code("ok  "), kCancel = Code("not!"), kDont = Code("bDnt"), kStop = Code("bStp"),
                   kAll = Code("cAll"), kMessage = Code("sMsg"), kDontShow = Code("cDwm");

// Empty until set, and an empty std::function tests false, so the dialogs run.
ReplaceItemResponder g_replaceResponder;
NoticeResponder g_noticeResponder;

}  // namespace

void SetReplaceItemResponder(ReplaceItemResponder responder) { g_replaceResponder = std::move(responder); }
void SetNoticeResponder(NoticeResponder responder) { g_noticeResponder = std::move(responder); }

int ReplaceItemDialog::RunAsSheet(WindowRef parent) {
  // -1 when the sheet can't be made, the same value AskReplaceExistingFile gives for a missing
  // file.
  if (!CreateNew(100, 100, 390, 131, kSheet, parent)) return -1;
  return RunModal();
}

bool ReplaceItemDialog::OnInitDialog() {
  // The whole path is shown however long it is.
  std::wstring text;
  const ui::MessageArg args[] = {std::wstring(GetFileName(path_)), std::wstring(GetParentFolderPath(path_, false))};
  // The result is not checked; the format's two %ls match the two text arguments.
  ui::FormatMessage(L"The item \"%ls\" in %ls already exists. Replace it?", args, text);
  message_.Create(*this, int(kMessage), UiRect{20, 20, 370, 59}, text);
  // Mode 1 adds the apply-to-all box and Stop; other modes have only Don't Replace and Replace.
  if (mode_ == 1) {
    applyToAll_.Create(*this, int(kAll), UiRect{20, 95, 104, 109}, L"Apply To All");
    dontReplace_.Create(*this, int(kDont), UiRect{123, 94, 222, 111}, L"Don't Replace");
    stop_.Create(*this, int(kStop), UiRect{245, 94, 293, 111}, L"Stop");
  } else {
    dontReplace_.Create(*this, int(kDont), UiRect{194, 94, 293, 111}, L"Don't Replace");
  }
  replace_.Create(*this, int(kOk), UiRect{307, 94, 370, 111}, L"Replace");
  // Each control is at least as large as its whole text needs in its font: the buttons keep
  // to the right edge, the check box to the left, and the window widens when they would meet.
  constexpr int kMargin = 20, kGap = 12, kTop = 94;
  const auto fit = [](DialogControl& c) {
    if (c.IsEmpty()) return;
    c.Resize(std::max(c.GetWidth(), c.GetPreferredWidth()), std::max(c.GetHeight(), c.GetPreferredHeight()));
  };
  DialogControl* const buttons[] = {&replace_, &stop_, &dontReplace_};  // right to left
  // needed is the left margin plus each control's width and a gap. With the mode 1 sizes (63, 48,
  // 99 and 84) it is 20 + 75 + 60 + 111 + 96 = 362. Adding the right margin gives 382, so the
  // width stays 390.
  int needed = kMargin, bottom = 0;
  for (DialogControl* b : buttons) {
    fit(*b);
    if (!b->IsEmpty()) needed += b->GetWidth() + kGap;
  }
  fit(applyToAll_);
  if (!applyToAll_.IsEmpty()) needed += applyToAll_.GetWidth() + kGap;
  int width = 0, height = 0;
  GetSize(&width, &height);
  width = std::max(width, needed + kMargin);
  // Buttons are placed right to left from the right margin, all at the same top.
  int x = width - kMargin;
  for (DialogControl* b : buttons) {
    if (b->IsEmpty()) continue;
    x -= b->GetWidth();
    b->Move(x, kTop);
    x -= kGap;
    bottom = std::max(bottom, kTop + b->GetHeight());
  }
  if (!applyToAll_.IsEmpty()) {
    // The check box is centred on the tallest button.
    applyToAll_.Move(kMargin, kTop + (bottom - kTop - applyToAll_.GetHeight()) / 2);
    bottom = std::max(bottom, applyToAll_.GetY() + applyToAll_.GetHeight());
  }
  message_.SetWidth(width - 2 * kMargin);
  // The window only grows, never shrinks.
  SetSize(width, std::max(height, bottom + kMargin));
  return true;
}

bool ReplaceItemDialog::OnCommand(uint32_t command, UiEvent&) {
  // The box counts only when present and checked; Stop ignores it, and the other results add 1 for
  // it.
  const int all = !applyToAll_.IsEmpty() && applyToAll_.IsChecked() ? 1 : 0;
  if (command == kStop) return EndDialog(kStopReplacing);
  if (command == kOk) return EndDialog(kReplaceItem + all);
  if (command == kDont) return EndDialog(kDontReplace + all);
  return false;
}

bool NoticeDialog::OnInitDialog() {
  dontShowAgain_.Attach(kDontShow, GetWindowRef(), GetDialogNumber());
  return true;
}

bool NoticeDialog::OnCommand(uint32_t command, UiEvent&) {
  if (command == kOk) {
    // Only OK writes the flag: 0 when the box is checked, else 1; Cancel leaves it.
    if (showFlag_ != nullptr) *showFlag_ = dontShowAgain_.IsChecked() ? 0 : 1;
    return EndDialog(int(kOk));
  }
  if (command == kCancel) return EndDialog(int(kCancel));
  return false;
}

bool RunNoticeDialog(const WideString& name, WindowRef parent, uint8_t* showFlag) {
  // A flag already 0 suppresses the notice; the function gives true on every path.
  if (showFlag != nullptr && *showFlag == 0) return true;
  if (g_noticeResponder) {
    bool dontShow = false;
    // The flag changes only when the responder answers with the OK code.
    if (g_noticeResponder(name, dontShow) == kOk && showFlag != nullptr) *showFlag = dontShow ? 0 : 1;
    return true;
  }
  NoticeDialog dialog(showFlag);
  dialog.DoModal(GetMainNib(), name, parent, 60);
  return true;
}

int AskReplaceExistingFile(const WideString& path, WindowRef parent, int mode) {
  // A path that doesn't exist asks nothing and gives -1.
  if (!PathExists(path)) return -1;
  if (g_replaceResponder) return g_replaceResponder(path, mode);
  ReplaceItemDialog dialog(path, mode);
  return dialog.RunAsSheet(parent);
}
