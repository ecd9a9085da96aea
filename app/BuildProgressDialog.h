// The window a build runs under, "IDD_BUILD_PROGRESS": which step the builder is in and how
// many bytes it has read and written, several times a second, and Cancel (the button, Escape or
// the close box), which stops the build; the Quit key works here too, and stops the build before
// the program ends. The project the build was started from takes no edits until the build has
// ended (the window is modal, or the caller's input hold lets only it through), while every
// window goes on painting. It closes itself once the builder has ended, however it ended.
#pragma once

#include <memory>

#include "app/BuildProcess.h"
#include "host/ui/Application.h"
#include "host/ui/InputHold.h"
#include "ui/DialogWindow.h"

class BuildProgressDialog : public DialogWindow {
 public:
  // `name` is the file built, as the window's title names it.
  BuildProgressDialog(BuildProcess& build, WideString name);

  // Shows the window until the build has ended; how it ended (kRunning only when the window
  // could not be shown or its loop was ended from outside, as a quit does).
  BuildProcess::State Run(WindowRef parent);

  // The hold that keeps the other windows from the user during the build: the window, once
  // made, takes its input through it, and is not made modal (InputHold).
  void SetInputHold(host::ui::InputHold* hold) { hold_ = hold; }
  // Stops the build, as Cancel does; also before the window is shown.
  void Cancel();

  bool OnInitDialog() override;
  bool OnCommand(uint32_t command, UiEvent& event) override;
  bool OnClose() override;

  // How often the builder is asked how it is doing (milliseconds).
  static constexpr int kPollMs = 100;

 private:
  void Poll();
  void ShowProgress();

  BuildProcess& build_;
  WideString name_;
  host::ui::InputHold* hold_ = nullptr;
  std::unique_ptr<host::ui::Timer> timer_;
  BuildProcess::State state_ = BuildProcess::State::kRunning;
  bool ending_ = false;
};
