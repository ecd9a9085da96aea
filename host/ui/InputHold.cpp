#include "host/ui/InputHold.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

#include "host/ui/Application.h"
#include "host/ui/Menu.h"
#include "host/ui/Widgets.h"
#include "host/ui/Window.h"

namespace host::ui {

namespace {

// Whether the event is the user's input to a window: a key, a click, a wheel turn, a drop.
bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease: return true;
    default: return false;
  }
}

// A key pressed, as a hold's owner gets it.
Event HeldKey(const QKeyEvent* k) {
  Event key;
  key.eventClass = kClassKeyboard;
  key.kind = k->isAutoRepeat() ? kKeyRepeat : kKeyDown;
  key.character = KeyCharacter(k);
  key.modifiers = Modifiers(k->modifiers());
  key.command = MenuCommandForKey(k->keyCombination().toCombined());
  return key;
}

// From the user's go-ahead until the hold that follows it is made (KeepKeysFor): no window
// takes input, and the keys pressed are kept for that hold. Between the two the windows the
// user answered close, and a key pressed then would reach one of them, or a window they
// blocked, and be lost.
class KeyKeeper : public QObject {
 public:
  std::vector<Event> keys;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (!IsInput(event->type())) return false;
    if (event->type() == QEvent::ShortcutOverride) event->accept();
    if (event->type() == QEvent::KeyPress) keys.push_back(HeldKey(static_cast<QKeyEvent*>(event)));
    return true;
  }
};

// The keeper in force, if any.
std::unique_ptr<KeyKeeper>& Keeper() {
  static std::unique_ptr<KeyKeeper> keeper;
  return keeper;
}

// Ends the keeping; the keys it kept are handed back.
std::vector<Event> EndKeeping() {
  std::unique_ptr<KeyKeeper> keeper = std::move(Keeper());
  if (!keeper) return {};
  if (qApp != nullptr) qApp->removeEventFilter(keeper.get());
  return std::move(keeper->keys);
}

// The window that keeps the keyboard until the event loop runs again (KeepKeysFor).
QPointer<QWindow>& KeptFor() {
  static QPointer<QWindow> window;
  return window;
}

// The X server sends a key to the window that has the focus as it is pressed; the program
// reads it later, once it is done with what it was doing. By then that window may be gone (a
// chooser closed on the user's answer), and the toolkit drops a key for a window it no longer
// has. While keys are kept or held, such a key is given to a window of the program that is
// shown, where the keeper or the hold takes it.
class LostKeys : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || (!Keeper() && !InputHold::InForce())) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const uint8_t kind = event->response_type & 0x7F;
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    QWindow* shown = KeptFor();
    for (QWindow* window : QGuiApplication::allWindows()) {
      if (window->handle() == nullptr) continue;
      if (window->winId() == key->event) return false;  // a window the toolkit still has
      if (shown == nullptr && window->isVisible() && window->isTopLevel()) shown = window;
    }
    if (shown != nullptr) {
      key->event = static_cast<xcb_window_t>(shown->winId());
      key->child = XCB_NONE;
    }
    return false;
  }
};

// Gives the keys of windows gone to a window shown, from the first time keys are kept or held.
void FindLostKeys() {
  static QPointer<QCoreApplication> installedIn;
  if (installedIn == qApp || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  installedIn = qApp;
  auto* filter = new LostKeys;
  qApp->installNativeEventFilter(filter);
  QObject::connect(qApp, &QObject::destroyed, [filter] { delete filter; });
}

}  // namespace

class InputHold::Filter : public QObject {
 public:
  explicit Filter(std::function<void(Event&)> onKey) : onKey_(std::move(onKey)) {
    // The keys stay the hold's until a window it lets through has the focus.
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
      const QWidget* top = TopLevelOf(window);
      if (top != nullptr && LetsThrough(top)) ReleaseKeyboard();
    });
  }
  ~Filter() override { ReleaseKeyboard(); }
  Filter(const Filter&) = delete;
  Filter& operator=(const Filter&) = delete;

  void LetThrough(QWidget* root) { through_.emplace_back(root); }

  // Hands the keys pressed before the hold was made to its owner, as the event loop runs
  // next, in the order they were pressed, as long as the hold lasts.
  void HandOver(std::vector<Event> keys) {
    if (keys.empty()) return;
    QTimer::singleShot(0, this, [this, keys = std::move(keys)]() mutable {
      const QPointer<Filter> alive(this);
      for (Event& key : keys) {
        if (!alive) return;
        // The owner may end the hold (and this filter) while it handles the key.
        const std::function<void(Event&)> onKey = onKey_;
        if (onKey) onKey(key);
      }
    });
  }

  // Takes the keyboard for a window of the program that is shown (the active one, else a
  // document window), so that its keys reach the program wherever the focus is.
  void GrabKeyboard() {
    QWidget* on = QApplication::activeWindow();
    if (on == nullptr || !on->isVisible()) {
      on = nullptr;
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top->windowType() == Qt::Popup || top->windowType() == Qt::ToolTip) continue;
        if (on == nullptr || (top->windowType() == Qt::Window && on->windowType() != Qt::Window)) on = top;
      }
    }
    QWindow* handle = on != nullptr ? on->windowHandle() : nullptr;
    if (handle != nullptr && handle->setKeyboardGrabEnabled(true)) grabbed_ = handle;
  }

  bool LetsThrough(const QWidget* top) const {
    // A window the let-through window opened (a message, a pop-up list) counts as its.
    for (const QWidget* w = top; w != nullptr; w = w->parentWidget()) {
      for (const QPointer<QWidget>& root : through_)
        if (root == w) return true;
    }
    return false;
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (!IsInput(event->type())) return false;
    if (LetsThrough(TopLevelOf(object))) return false;
    if (event->type() == QEvent::ShortcutOverride) {
      // Taken as the focused control's own key: no shortcut of the held window fires, and the
      // key press that follows comes here.
      event->accept();
      return true;
    }
    if (event->type() == QEvent::KeyPress && onKey_) {
      Event key = HeldKey(static_cast<QKeyEvent*>(event));
      // The owner may end the hold (and this filter) while it handles the key.
      const std::function<void(Event&)> onKey = onKey_;
      onKey(key);
    }
    return true;
  }

 private:
  void ReleaseKeyboard() {
    if (grabbed_) grabbed_->setKeyboardGrabEnabled(false);
    grabbed_ = nullptr;
  }

  // The top-level widget an event goes to: the widget's window, or the widget of a window of
  // the system (null for a window that is no widget's).
  static const QWidget* TopLevelOf(QObject* object) {
    if (object == nullptr) return nullptr;
    if (object->isWidgetType()) return static_cast<QWidget*>(object)->window();
    if (auto* window = qobject_cast<QWindow*>(object)) {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window) return top;
    }
    return nullptr;
  }

  std::function<void(Event&)> onKey_;
  std::vector<QPointer<QWidget>> through_;
  QPointer<QWindow> grabbed_;
};

namespace {

// The holds in force.
std::vector<QObject*>& Holds() {
  static std::vector<QObject*> holds;
  return holds;
}

}  // namespace

InputHold::InputHold(std::function<void(Event& key)> onKey) {
  if (!EnsureApplication()) return;
  FindLostKeys();
  filter_ = std::make_unique<Filter>(std::move(onKey));
  qApp->installEventFilter(filter_.get());
  Holds().push_back(filter_.get());
  filter_->GrabKeyboard();
  filter_->HandOver(EndKeeping());
}

InputHold::~InputHold() {
  if (!filter_) return;
  std::erase(Holds(), filter_.get());
  if (qApp != nullptr) qApp->removeEventFilter(filter_.get());
}

void InputHold::LetThrough(Window& window) {
  if (filter_ && window.Alive()) filter_->LetThrough(window.Widget());
}

bool InputHold::LetsThrough(const Window& window) {
  if (Holds().empty() || !window.Alive()) return false;
  return std::all_of(Holds().begin(), Holds().end(), [&window](QObject* hold) {
    return static_cast<const Filter*>(hold)->LetsThrough(window.Widget());
  });
}

bool InputHold::InForce() { return !Holds().empty(); }

void InputHold::KeepKeysFor(Window& window) {
  if (!EnsureApplication() || !window.Alive() || !window.Widget()->isVisible()) return;
  FindLostKeys();
  if (!Keeper()) {
    Keeper() = std::make_unique<KeyKeeper>();
    qApp->installEventFilter(Keeper().get());
  }
  QWindow* handle = window.Widget()->window()->windowHandle();
  if (handle != nullptr && handle->setKeyboardGrabEnabled(true)) KeptFor() = handle;
  // Given back once the event loop runs again; a hold made before then has taken the keys and
  // the keyboard over, and gives the keyboard back itself. Without one, the keys kept are
  // dropped: they were meant for what the go-ahead started.
  QTimer::singleShot(0, qApp, [] {
    EndKeeping();
    QPointer<QWindow> kept = KeptFor();
    KeptFor() = nullptr;
    if (kept && !InForce()) kept->setKeyboardGrabEnabled(false);
  });
}

}  // namespace host::ui
