// Shared by the application's tests: a scratch home of their own (configuration, runtime and
// cache folders), the widget layer without a display, and alerts answered and recorded.
#pragma once

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "host/ui/Alert.h"
#include "host/ui/FileChooser.h"
#include "host/ui/Window.h"
#include "tests/support/Scratch.h"
#include "ui/MessageFormat.h"

namespace apptest {

struct ShownAlert {
  host::ui::AlertIcon icon;
  std::wstring heading, detail;
  // Whether it was shown over a window that was shown then.
  bool overShownWindow = false;
};

struct ShownChooser {
  host::ui::ChooserKind kind;
  std::wstring defaultName;
  std::wstring folder;
  std::wstring title;
  // Whether the chooser asked to replace the file answered: a save chooser does for a file
  // that exists, unless its caller refuses that path anyway.
  bool askedToReplace = false;
};

// Points XDG_CONFIG_HOME, XDG_RUNTIME_DIR and XDG_CACHE_HOME at folders of a new scratch
// folder and answers every alert with its default button, recording it (or with the
// answers queued by AnswerAlerts), and every file chooser with the next queued path
// (cancelled when none is queued). Undone at the end.
class AppScratch {
 public:
  AppScratch();
  ~AppScratch();
  AppScratch(const AppScratch&) = delete;
  AppScratch& operator=(const AppScratch&) = delete;

  const std::string& Root() const { return root_; }
  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  std::string PreferencesFile() const { return root_ + "/config/Plenwick/Plenwick.xml"; }
  const std::vector<ShownAlert>& Alerts() const { return alerts_; }
  void ClearAlerts() { alerts_.clear(); }
  // The buttons the next alerts press (1 default, 2 cancel, 3 other), in order.
  void AnswerAlerts(std::deque<int> buttons) { buttons_ = std::move(buttons); }
  // The paths the next file choosers return, in order; an empty path cancels.
  void AnswerChoosers(std::deque<std::wstring> paths) { paths_ = std::move(paths); }
  const std::vector<ShownChooser>& Choosers() const { return choosers_; }

 private:
  testutil::ScratchFolder folder_;
  std::string root_;
  std::vector<std::pair<std::string, std::string>> saved_;
  std::vector<ShownAlert> alerts_;
  std::deque<int> buttons_;
  std::deque<std::wstring> paths_;
  std::vector<ShownChooser> choosers_;
};

// A movie of one empty frame with the stage (pixels) and rate, and the background colour
// (0xRRGGBB) when one is given.
void WriteMovie(const std::string& path, int width, int height, float fps,
                std::optional<uint32_t> background = std::nullopt);

// A large movie of one frame (version 8, 550 x 400 pixels, 12 fps) whose data tags hold
// `megabytes` of bytes that do not compress, uncompressed: the target of a build that takes a
// while (its compression above all).
void WriteLargeMovie(const std::string& path, int megabytes);

// The four characters of a signature or command, for messages.
inline std::string SignatureText(uint32_t code) {
  return {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
}
// The widget of the window's control {signature, id}; null when none.
QWidget* WidgetOf(host::ui::Window* window, uint32_t signature, int id);
// Runs `fn` from the event loop once `delayMs` have passed. A start-up processes pending events
// before its loop runs, and on a loaded machine a timer can fire there, before the main window
// exists: `fn` waits until an event loop (the program's or a modal one) is running.
inline void WhenLooping(std::function<void()> fn) {
  if (QThread::currentThread()->loopLevel() > 0) {
    fn();
    return;
  }
  QTimer::singleShot(20, [fn = std::move(fn)]() mutable { WhenLooping(std::move(fn)); });
}
// A Quit ends the program's loop, and Qt then keeps a note that the program ends: every loop
// started after it, a dialog's too, returns at once. A test whose window quit clears the note
// for the tests after it, as the application's own loop does on its way in and out.
inline void ForgetProgramEnd() {
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}
inline void Soon(std::function<void()> fn, int delayMs = 0) {
  QTimer::singleShot(delayMs, [fn = std::move(fn)]() mutable { WhenLooping(std::move(fn)); });
}
// The numbered text of the bundle.
std::wstring Numbered(int number);
// The text a numbered message shows with its arguments.
std::wstring Filled(int number, std::initializer_list<ui::MessageArg> args);

// Makes a folder that this process can't write into for as long as it lives. The superuser
// writes past permissions, so for it the folder becomes a read-only bind mount of itself in a
// mount namespace of the calling thread's own; anyone else gets it without write permission.
// `Made()` is false, with `Why()`, where neither can be had.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(std::string folder);
  ~ReadOnlyFolder();
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
  bool Made() const { return made_; }
  const std::string& Why() const { return why_; }

 private:
  std::string folder_;
  bool made_ = false;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace apptest
