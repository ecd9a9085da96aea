/*
 * Makes and tears down the program's QApplication and provides the services around its event loop.
 * EnsureApplication builds the application lazily from the words given to SetToolkitArguments,
 * installs the accessible controls and connects MainLoopQueue's wake descriptor to a notifier, so
 * work handed over by other threads is drained on the main thread. Termination signals go through
 * a self-pipe: the handler only writes a byte, and a notifier on the read end calls the stored
 * function on the event loop. File-level state holds the watchdog limit and count, the busy-cursor
 * flag and the colour responder, while Timer keeps its QTimer and settings in a heap State.
 */
#include "host/ui/Application.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "host/MainLoopQueue.h"
#include "host/ui/Accessibility.h"
#include "host/ui/InputHold.h"

namespace host::ui {
namespace {

// 0 means no watchdog; RunAlert reads it through ModalLoopWatchdogMs.
int g_watchdogMs = 0;
int g_watchdogEnded = 0;
// Whether this file has pushed the wait cursor; it pushes at most one level.
bool g_watch = false;
ColorResponder g_colorResponder;
// The self-pipe: [0] is read by the notifier, [1] is written by the handler; both stay -1 until
// WatchTerminationSignals makes them.
int g_signalPipe[2] = {-1, -1};
std::function<void()> g_onSignal;

// Runs in signal context, so it does nothing but a write(); errno is saved and restored so the
// interrupted code sees its own value. The write end is non-blocking, so a full pipe drops the
// byte instead of stalling the handler.
void OnTerminationSignal(int) {
  const int saved = errno;
  const char byte = 1;
  (void)!::write(g_signalPipe[1], &byte, 1);
  errno = saved;
}

// A function-local static exists from its first use, so SetToolkitArguments works however early it
// is called.
std::vector<std::string>& ToolkitArguments() {
  static std::vector<std::string> words;
  return words;
}

}  // namespace

// Examples: "--style" gives name "style" and 2; "-style=fusion" matches no flag or option and then
// starts with "style=" with more after it, so 1; "-", "--" and any word not starting with '-' give
// 0. The value options are checked before the joined forms.
int ToolkitOptionWords(const std::string& word) {
  // What QApplication and its platforms (xcb among them) take away from the command line.
  static constexpr const char* kFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "testability"};
  static constexpr const char* kWithValue[] = {"style",         "stylesheet",   "platform", "platformpluginpath",
                                               "platformtheme", "plugin",       "session",  "display",
                                               "name",          "visual",       "geometry", "qwindowgeometry",
                                               "title",         "qwindowtitle", "icon",     "qwindowicon"};
  // Written with the value after '='.
  static constexpr const char* kJoined[] = {"style=", "stylesheet=", "qmljsdebugger="};
  if (word.size() < 2 || word[0] != '-') return 0;
  const std::string name = word.substr(word[1] == '-' ? 2 : 1);
  for (const char* flag : kFlags)
    if (name == flag) return 1;
  for (const char* option : kWithValue)
    if (name == option) return 2;
  for (const char* joined : kJoined)
    if (name.size() > std::strlen(joined) && name.compare(0, std::strlen(joined), joined) == 0) return 1;
  return 0;
}

void SetToolkitArguments(std::vector<std::string> words) { ToolkitArguments() = std::move(words); }

bool EnsureApplication() {
  if (QApplication::instance() != nullptr) return true;
  // The application reads its words for as long as it lives.
  static std::vector<std::string> words;
  static std::vector<char*> argv;
  // The first word stands for the program's name, as argv[0] does.
  words = {"Plenwick"};
  words.insert(words.end(), ToolkitArguments().begin(), ToolkitArguments().end());
  argv.clear();
  for (std::string& w : words) argv.push_back(w.data());
  // argv ends with a null pointer, as a C argument vector does.
  argv.push_back(nullptr);
  static int argc = 0;
  argc = static_cast<int>(words.size());
  // Qt takes this attribute into account only when it is set before the application object is
  // made.
  QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  auto* app = new QApplication(argc, argv.data());
  // The program ends when its Quit command says so, never because a window closed.
  QApplication::setQuitOnLastWindowClosed(false);
  // Making the application can switch the C locale to the environment's; only the numeric part is
  // put back here.
  std::setlocale(LC_NUMERIC, "C");
  InstallAccessibleControls();
  // Work that other threads hand to the main thread runs when the event loop sees the
  // queue's descriptor become readable.
  const int wake = host::MainLoopQueue::Instance().WakeFd();
  if (wake >= 0) {
    // Parented to the application, so the notifier is deleted with it.
    auto* notifier = new QSocketNotifier(wake, QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, [] { host::MainLoopQueue::Instance().Drain(); });
  }
  return QApplication::instance() != nullptr;
}

void EndApplication() {
  QCoreApplication* app = QApplication::instance();
  if (app == nullptr) return;
  // Deleting one object may post the deletion of others.
  for (int round = 0; round < 8; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  delete app;
}

void RunEventLoop() {
  if (QApplication::instance() == nullptr) return;
  QApplication::exec();
}

void QuitEventLoop() {
  // Every running loop ends, modal ones included. The windows are left as they are: QApplication's
  // own quit would first ask each top-level window to close, and one that declines (a palette
  // that only hides) would cancel the quit, while the others were already taken down under
  // their owners.
  if (QApplication::instance() != nullptr) QCoreApplication::exit(0);
}

bool WatchTerminationSignals(std::function<void()> onSignal) {
  if (!EnsureApplication()) return false;
  g_onSignal = std::move(onSignal);
  // After the first successful call only the function is replaced; the pipe, notifier and handlers
  // are kept.
  if (g_signalPipe[0] >= 0) return true;
  // O_NONBLOCK lets the reader below loop until the pipe is empty and keeps the handler's write
  // from blocking. If this fails, the new function has already been stored but nothing calls it.
  if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char bytes[16];
    // Drains every byte, so several signals that came before the loop got round to the pipe lead
    // to a single call.
    while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    if (g_onSignal) g_onSignal();
  });
  struct sigaction action = {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART makes system calls that the signal interrupts resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
  return true;
}

void ProcessEvents() {
  if (QApplication::instance() != nullptr) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void ProcessPendingEvents() {
  if (QApplication::instance() == nullptr) return;
  // Eight rounds of deferred deletions followed by event processing, then one last deletion pass;
  // it never waits for new events to arrive.
  for (int round = 0; round < 8; ++round) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool IsModalSessionRunning() {
  if (QApplication::instance() == nullptr) return false;
  // A loop level above 1 means a nested exec, such as a dialog's, is running inside another loop.
  return QApplication::activeModalWidget() != nullptr || QThread::currentThread()->loopLevel() > 1 ||
         InputHold::InForce();
}

// A negative value turns the watchdog off, the same as 0.
void SetModalLoopWatchdog(int milliseconds) { g_watchdogMs = milliseconds < 0 ? 0 : milliseconds; }
int ModalLoopWatchdogMs() { return g_watchdogMs; }
int ModalLoopsEndedByWatchdog() { return g_watchdogEnded; }
// Called by the modal loop of Window.
void CountWatchdogEnd() { ++g_watchdogEnded; }

bool SetWatchCursor() {
  if (!EnsureApplication()) return false;
  // Only the first call pushes the wait cursor, so the one pop in SetArrowCursor balances any
  // number of calls.
  if (!g_watch) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  g_watch = true;
  return true;
}

bool SetArrowCursor() {
  if (!EnsureApplication()) return false;
  // Pops only the level this file pushed; when no watch is shown, nothing is popped.
  if (g_watch) QApplication::restoreOverrideCursor();
  g_watch = false;
  return true;
}

bool IsWatchCursorShown() { return g_watch; }

// Kept on the heap so its address stays fixed for the timeout lambda, which captures it as a raw
// pointer.
struct Timer::State {
  std::function<void()> callback;
  QTimer timer;
  int intervalMs = 0;
  bool firstDone = false;
};

// The return value is ignored; without an application the timer still exists but nothing runs it.
Timer::Timer(std::function<void()> callback) : state_(std::make_unique<State>()) {
  EnsureApplication();
  state_->callback = std::move(callback);
  State* s = state_.get();
  QObject::connect(&s->timer, &QTimer::timeout, [s] {
    // The first timeout comes after the delay; from then on the timer repeats at the interval.
    // Example: Start(500, 100) calls at 500 ms, then every 100 ms.
    if (s->intervalMs > 0) {
      if (!s->firstDone) {
        s->firstDone = true;
        s->timer.setSingleShot(false);
        s->timer.start(s->intervalMs);
      }
    } else {
      // A one-shot timer is stopped before the callback, so a Start made inside the callback is
      // not undone.
      s->timer.stop();
    }
    // Called after the timer is rearmed, so the callback may Stop or restart it.
    if (s->callback) s->callback();
  });
}

Timer::~Timer() { state_->timer.stop(); }

bool Timer::Start(int delayMs, int intervalMs) {
  // Negative values are refused without touching a timer that is already running.
  if (delayMs < 0 || intervalMs < 0) return false;
  state_->intervalMs = intervalMs;
  state_->firstDone = false;
  state_->timer.setSingleShot(true);
  state_->timer.start(delayMs);
  return true;
}

void Timer::Stop() { state_->timer.stop(); }
bool Timer::IsRunning() const { return state_->timer.isActive(); }

void SetColorResponder(ColorResponder responder) { g_colorResponder = std::move(responder); }

bool PickColor(const std::wstring& prompt, uint32_t current, uint32_t& chosen) {
  if (g_colorResponder) return g_colorResponder(prompt, current, chosen);
  if (!EnsureApplication()) return false;
  // Unpacks 0x00BBGGRR: red is the low byte. Example: 0x0000FF80 gives red 0x80, green 0xFF, blue
  // 0.
  const QColor initial(int(current & 0xFF), int((current >> 8) & 0xFF), int((current >> 16) & 0xFF));
  const QColor c = QColorDialog::getColor(initial, nullptr, QString::fromStdWString(prompt));
  // Cancelling the dialog gives an invalid colour; `chosen` is then left unchanged.
  if (!c.isValid()) return false;
  chosen = uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
  return true;
}

bool EditFocusedText(TextEdit edit) {
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr) return false;
  // One generic lambda serves all four field types, which share the cut, copy, paste and selectAll
  // methods; it always returns true.
  auto apply = [edit](auto* field) {
    switch (edit) {
      case TextEdit::kCut: field->cut(); break;
      case TextEdit::kCopy: field->copy(); break;
      case TextEdit::kPaste: field->paste(); break;
      case TextEdit::kSelectAll: field->selectAll(); break;
    }
    return true;
  };
  if (auto* line = qobject_cast<QLineEdit*>(focus)) return apply(line);
  if (auto* text = qobject_cast<QPlainTextEdit*>(focus)) return apply(text);
  if (auto* rich = qobject_cast<QTextEdit*>(focus)) return apply(rich);
  // A popup counts only when it is editable, that is, when it has a line edit.
  if (auto* popup = qobject_cast<QComboBox*>(focus); popup != nullptr && popup->lineEdit() != nullptr)
    return apply(popup->lineEdit());
  return false;
}

}  // namespace host::ui
