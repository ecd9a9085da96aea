#include "app/BuildProgressDialog.h"

#include <algorithm>
#include <utility>

#include "app/DocumentPage.h"
#include "app/Signatures.h"
#include "host/ui/Control.h"
#include "host/ui/Menu.h"
#include "host/ui/Window.h"
#include "platform/WideTextBuffer.h"
#include "ui/MessageFormat.h"
#include "ui/NibReference.h"

namespace {

// The id the window's controls carry.
constexpr int kControlId = 70;
// Numbered texts.
constexpr int kTitleText = 170, kTitleWithStepText = 171, kBytesText = 172, kCancellingText = 173, kStartingText = 174,
              kStepProgressText = 175;

WideString Numbered(int number, std::initializer_list<ui::MessageArg> args) {
  WideTextBuffer text;
  if (!text.LoadLocalizedString(number) || text.GetText() == nullptr) return {};
  std::wstring out;
  const std::vector<ui::MessageArg> list(args);
  return ui::FormatMessage(text.GetText(), list, out) ? out : std::wstring(text.GetText());
}

}  // namespace

BuildProgressDialog::BuildProgressDialog(BuildProcess& build, WideString name)
    : build_(build), name_(std::move(name)) {}

BuildProcess::State BuildProgressDialog::Run(WindowRef parent) {
  state_ = BuildProcess::State::kRunning;
  DoModal(GetMainNib(), L"IDD_BUILD_PROGRESS", parent, 0);
  timer_.reset();
  return state_;
}

bool BuildProgressDialog::OnInitDialog() {
  // Quit's key reaches the program here too; the quit stops the build first. A modal window
  // shadows the menu's key, so it has one of its own; a window the hold lets through is not
  // modal, and the menu's key, which works in every window, reaches the program from it.
  if (WindowRef window = GetWindowRef()) {
    if (hold_ != nullptr)
      hold_->LetThrough(*window);
    else
      host::ui::ShareMenuKey(*window, commands::kQuit);
  }
  ShowProgress();
  timer_ = std::make_unique<host::ui::Timer>([this] { Poll(); });
  timer_->Start(kPollMs, kPollMs);
  return true;
}

void BuildProgressDialog::Poll() {
  state_ = build_.Poll();
  if (state_ == BuildProcess::State::kRunning) {
    ShowProgress();
    return;
  }
  timer_->Stop();
  ending_ = true;
  EndDialog(static_cast<int>(state_));
}

void BuildProgressDialog::ShowProgress() {
  const WideString step = Utf8ToWide(build_.GetStep());
  if (build_.IsCancelling()) {
    SetTitle(Numbered(kTitleWithStepText, {std::wstring(name_), std::wstring(Numbered(kCancellingText, {}))}));
  } else {
    SetTitle(step.empty() ? Numbered(kTitleText, {std::wstring(name_)})
                          : Numbered(kTitleWithStepText, {std::wstring(name_), std::wstring(step)}));
  }
  WindowRef window = GetWindowRef();
  if (window == nullptr) return;
  window->WidenForTitle();
  if (auto line = window->FindControl(build_progress::kStep, kControlId)) {
    // A long step says how far it has got ("Inflating the target movie… 12.5 MB of 440 MB").
    uint64_t done = 0, total = 0;
    const bool moving = build_.GetStepProgress(done, total) && total > 0;
    const WideString text =
        build_.IsCancelling() ? Numbered(kCancellingText, {})
        : step.empty()        ? Numbered(kStartingText, {})
        : moving ? Numbered(kStepProgressText, {std::wstring(step), std::wstring(DocumentPage::FormatByteSize(done)),
                                                std::wstring(DocumentPage::FormatByteSize(total))})
                 : step + L"\u2026";
    if (line->Text() != text) line->SetText(text);
  }
  if (auto bar = window->FindControl(build_progress::kBar, kControlId)) {
    // The step's fraction wherever the builder tells one; busy where it does not.
    constexpr int kBarSteps = 1000;
    uint64_t done = 0, total = 0;
    const bool fraction = !build_.IsCancelling() && build_.GetStepProgress(done, total) && total > 0;
    const double part = fraction ? static_cast<double>(std::min(done, total)) / static_cast<double>(total) : 0.0;
    bar->SetMaximum(fraction ? kBarSteps : 0);
    bar->SetValue(static_cast<int>(part * kBarSteps));
  }
  if (auto bytes = window->FindControl(build_progress::kBytes, kControlId)) {
    const WideString text =
        Numbered(kBytesText, {std::wstring(DocumentPage::FormatByteSize(build_.GetBytesRead())),
                              std::wstring(DocumentPage::FormatByteSize(build_.GetBytesWritten()))});
    if (bytes->Text() != text) bytes->SetText(text);
  }
}

bool BuildProgressDialog::OnCommand(uint32_t command, UiEvent& event) {
  (void)event;
  if (command != build_progress::kCancel) return false;
  Cancel();
  return true;
}

void BuildProgressDialog::Cancel() {
  build_.Cancel();
  WindowRef window = GetWindowRef();
  if (window == nullptr) return;
  if (auto button = window->FindControl(build_progress::kCancel, kControlId)) button->SetEnabled(false);
  ShowProgress();
}

bool BuildProgressDialog::OnClose() {
  // The window goes when the build has ended; closing it before asks the build to stop.
  if (ending_) return DialogWindow::OnClose();
  UiEvent event;
  return OnCommand(build_progress::kCancel, event);
}
