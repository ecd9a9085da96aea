// A private X server (Xvfb) with a window manager (openbox), on which a test runs a program as a
// person does: the program starts in a home of its own, keys and clicks reach it through
// xdotool, and the test waits (always for a bounded time) for its windows and its end.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/WaitUntil.h"

namespace testsupport {

class XSession {
 public:
  // Starts the server with one screen of that size ("WIDTHxHEIGHTxDEPTH") and the window
  // manager; Ready() says whether both came up.
  explicit XSession(const std::string& screen = "1280x1024x24");
  // Ends every program still running, the window manager and the server.
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // Whether Xvfb, openbox and xdotool are installed (tests skip without them).
  static bool ToolsInstalled();

  bool Ready() const { return ready_; }
  const std::string& Why() const { return why_; }
  // ":N".
  const std::string& Display() const { return display_; }
  // The private home of the programs this session starts: HOME, XDG_CONFIG_HOME (config),
  // XDG_DATA_HOME (data), XDG_CACHE_HOME (cache), XDG_RUNTIME_DIR (run).
  const std::string& Home() const { return home_; }
  std::string Path(const std::string& name) const { return home_ + "/" + name; }
  // Writes Plenwick's settings in the private home: no update server is asked, and the
  // preloaders palette stays closed unless `palette`.
  void WriteQuietSettings(bool palette = false) const;

  // Starts the program with the arguments on the display in the private home, with the test's
  // environment plus `environment` (an offscreen platform is taken away); its pid, -1 when it
  // could not be started. Its output goes to Path("<name>.log").
  pid_t Start(const std::vector<std::string>& argv,
              const std::vector<std::pair<std::string, std::string>>& environment = {});
  // The exit status of a started program (128 + signal when a signal ended it), or -1 when it
  // has not ended within the time.
  int WaitForExit(pid_t pid, double seconds);
  // Whether the program still runs (it is reaped when it ended).
  bool Running(pid_t pid);

  // Runs xdotool with the arguments on the display: true when it succeeded; its output,
  // trimmed, in `out`.
  bool Tool(const std::vector<std::string>& args, std::string* out = nullptr);
  // The id of a visible window whose name matches the regular expression (as xdotool reads
  // it) once one exists within the time; empty otherwise.
  std::string WaitForWindow(const std::string& name, double seconds);
  // Whether no visible window of that name is left within the time.
  bool WaitUntilNoWindow(const std::string& name, double seconds);
  // The id of the window that has the focus, and a window's name: empty where there is none.
  std::string ActiveWindow();
  std::string WindowName(const std::string& window);
  // Records the window's titles from now on as the window sets them: a watcher (xprop) that the
  // server tells of every change writes down each title the window takes, so a title shown only
  // between two looks is recorded too. Waits (bounded) until the watcher has recorded the title
  // the window has as it starts; false when it could not be started or recorded none.
  bool WatchTitles(const std::string& window);
  // The titles recorded so far, in the order the window took them, from the one it had as the
  // watch started; a title set again unchanged is recorded once.
  std::vector<std::string> WatchedTitles(const std::string& window) const;
  // The windows the window manager keeps, from the bottom to the top (its
  // _NET_CLIENT_LIST_STACKING, read with xprop), as xdotool names them; empty when it can't be
  // read.
  std::vector<std::string> StackingOrder();
  // Whether `upper` is stacked above `lower` (both among the windows the manager keeps).
  bool Above(const std::string& upper, const std::string& lower);
  // Activates the window (the window manager gives it the focus) and waits until it has it.
  bool Focus(const std::string& window);
  // Types keys ("ctrl+q", "Return", ...) into the focused window, one after the other, the
  // milliseconds apart. False also when the window went while the keys were typed (a quit).
  bool Keys(const std::vector<std::string>& keys, int delayMs = 60);
  // Types text into the focused window.
  bool Type(const std::string& text);
  // The screen as the server holds it now: 0xRRGGBB pixels row by row, from the frame buffer
  // the server keeps in a file of the session; empty (width 0) when it can't be read.
  struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  };
  Image Capture() const;
  // The screen into a PNG file: true when written.
  bool Screenshot(const std::string& png);

  // Repeats `done` every 50 ms until it is true or the time is up; its last answer.
  template <typename F>
  static bool WaitUntil(F done, double seconds);

 private:
  static bool Sleep50();
  // Runs a program of the X tools on the display: true when it succeeded; its output, trimmed,
  // in `out`.
  bool Run(std::vector<std::string> argv, std::string* out);

  bool ready_ = false;
  std::string why_;
  std::string display_;
  std::string home_;
  pid_t server_ = -1;
  pid_t manager_ = -1;
  std::vector<pid_t> programs_;
};

template <typename F>
bool XSession::WaitUntil(F done, double seconds) {
  return testutil::WaitUntil(done, std::chrono::milliseconds(static_cast<long>(seconds * 1000)),
                             std::chrono::milliseconds(50));
}

}  // namespace testsupport
