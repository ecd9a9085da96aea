#include "host/ui/InputHold.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <vector>

#include "host/ui/Application.h"
#include "host/ui/Menu.h"
#include "host/ui/Widgets.h"
#include "host/ui/Window.h"

namespace host::ui {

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
    switch (event->type()) {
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
      case QEvent::TabletRelease: break;
      default: return false;
    }
    if (LetsThrough(TopLevelOf(object))) return false;
    if (event->type() == QEvent::ShortcutOverride) {
      // Taken as the focused control's own key: no shortcut of the held window fires, and the
      // key press that follows comes here.
      event->accept();
      return true;
    }
    if (event->type() == QEvent::KeyPress && onKey_) {
      auto* k = static_cast<QKeyEvent*>(event);
      Event key;
      key.eventClass = kClassKeyboard;
      key.kind = k->isAutoRepeat() ? kKeyRepeat : kKeyDown;
      key.character = KeyCharacter(k);
      key.modifiers = Modifiers(k->modifiers());
      key.command = MenuCommandForKey(k->keyCombination().toCombined());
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

// The window that keeps the keyboard until the event loop runs again (KeepKeysFor).
QPointer<QWindow>& KeptFor() {
  static QPointer<QWindow> window;
  return window;
}

}  // namespace

InputHold::InputHold(std::function<void(Event& key)> onKey) {
  if (!EnsureApplication()) return;
  filter_ = std::make_unique<Filter>(std::move(onKey));
  qApp->installEventFilter(filter_.get());
  Holds().push_back(filter_.get());
  filter_->GrabKeyboard();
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
  if (!window.Alive() || !window.Widget()->isVisible()) return;
  QWindow* handle = window.Widget()->window()->windowHandle();
  if (handle == nullptr || !handle->setKeyboardGrabEnabled(true)) return;
  KeptFor() = handle;
  // Given back once the event loop runs again; a hold made before then has taken the keyboard
  // over and gives it back itself.
  QTimer::singleShot(0, qApp, [] {
    QPointer<QWindow> kept = KeptFor();
    KeptFor() = nullptr;
    if (kept && !InForce()) kept->setKeyboardGrabEnabled(false);
  });
}

}  // namespace host::ui
