#include "host/ui/Window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QShortcutEvent>
#include <QTabBar>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

#include "host/ui/Application.h"
#include "host/ui/Control.h"
#include "host/ui/InputHold.h"
#include "host/ui/TypedFocus.h"
#include "host/ui/Widgets.h"

namespace host::ui {

void CountWatchdogEnd();

namespace {

// How often a modal loop checks that its window can be seen, how long the window may stay
// unseen before it is shown again, and how many times it is.
constexpr int kSeenCheckMs = 250;
constexpr int kUnseenLimitMs = 4000;
constexpr int kShowAgainTimes = 3;

}  // namespace

class Window::Filter : public QObject {
 public:
  explicit Filter(Window* window) : window_(window) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType()) return false;
    return window_->OnQtEvent(static_cast<QWidget*>(watched), event);
  }

 private:
  Window* window_;
};

struct Window::Data {
  QPointer<QWidget> root;
  std::unique_ptr<Filter> filter;
  std::map<QWidget*, std::shared_ptr<Control>> controls;
  std::vector<QEventLoop*> loops;
  QPointer<QWidget> parent;
  bool boundsPending = false;
  Rect lastBounds;
  // Keys and mouse events climb to parent widgets when a widget ignores them; each is
  // routed once, where it first arrives.
  const QEvent* lastRouted = nullptr;
  QEvent::Type lastType = QEvent::None;
  QPointer<QWidget> lastWidget;
  bool AlreadyRouted(QWidget* w, QEvent* e) {
    if (e == lastRouted && e->type() == lastType && lastWidget && w != lastWidget && w->isAncestorOf(lastWidget)) {
      return true;
    }
    lastRouted = e;
    lastType = e->type();
    lastWidget = w;
    return false;
  }
};

namespace {

Qt::WindowFlags FlagsFor(Window::Class c) {
  switch (c) {
    case Window::kMovableModal: return Qt::Dialog;
    case Window::kSheet: return Qt::Dialog;
    case Window::kFloating: return Qt::Tool;
    case Window::kUtility: return Qt::Tool | Qt::WindowStaysOnTopHint;
    case Window::kDocument: break;
  }
  return Qt::Window;
}

Window::Class ClassFromName(const QString& name) {
  if (name == QLatin1String("movableModal")) return Window::kMovableModal;
  if (name == QLatin1String("sheet")) return Window::kSheet;
  if (name == QLatin1String("floating")) return Window::kFloating;
  if (name == QLatin1String("utility")) return Window::kUtility;
  return Window::kDocument;
}

// Shows the page of the tab chosen by a key and puts the focus on the page's first control,
// the control Tab would reach from the tabs (the tabs keep it when the page has none).
void ShowPageByKey(QTabBar* tabs, int index) {
  tabs->setCurrentIndex(index);
  for (QWidget* w = tabs->nextInFocusChain(); w != tabs; w = w->nextInFocusChain()) {
    if (w->window() == tabs->window() && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
        w->focusProxy() == nullptr && tabs->parentWidget()->isAncestorOf(w) && !tabs->isAncestorOf(w)) {
      // The first control after the tabs that belongs to a page shown beside them.
      if (w->mapTo(tabs->window(), QPoint()).y() > tabs->mapTo(tabs->window(), QPoint()).y()) {
        w->setFocus(Qt::TabFocusReason);
        return;
      }
    }
  }
  tabs->setFocus(Qt::TabFocusReason);
}

void Collect(QWidget* w, std::vector<QWidget*>& out) {
  for (QObject* o : w->children()) {
    if (!o->isWidgetType()) continue;
    QWidget* c = static_cast<QWidget*>(o);
    if (c->isWindow()) continue;
    out.push_back(c);
    Collect(c, out);
  }
}

std::map<QWidget*, std::weak_ptr<Window>>& Registry() {
  static auto* registry = new std::map<QWidget*, std::weak_ptr<Window>>;
  return *registry;
}

// A label's letter moves the focus to the control the label names and presses nothing: for a
// group of radio buttons, to the group's chosen button (the first one when none is), so that
// choosing stays the user's next key. False when the widget is no label that names a control.
bool FocusLabelBuddy(QWidget* w) {
  auto* label = qobject_cast<QLabel*>(w);
  QWidget* buddy = label != nullptr ? label->buddy() : nullptr;
  if (buddy == nullptr) return false;
  QWidget* target = buddy;
  if (qobject_cast<QRadioButton*>(buddy) != nullptr) {
    // The group runs along the focus chain up to the control another label names.
    QWidget* parent = buddy->parentWidget();
    QList<QWidget*> named;
    for (QLabel* l : parent->findChildren<QLabel*>()) named.append(l->buddy());
    for (QWidget* b = buddy; b == buddy || (!named.contains(b) && parent->isAncestorOf(b)); b = b->nextInFocusChain()) {
      auto* radio = qobject_cast<QRadioButton*>(b);
      if (radio != nullptr && radio->isChecked() && radio->isEnabled() && radio->isVisible()) {
        target = radio;
        break;
      }
      if (b->nextInFocusChain() == buddy) break;
    }
  }
  if (target->isEnabled()) target->setFocus(Qt::ShortcutFocusReason);
  return true;
}

// Whether an undo or redo key pressed in a text field is the program's: true unless the field
// holds typed text that was not committed; false for other keys and widgets.
bool ProgramTakesUndoKey(QWidget* w, const QKeyEvent* k) {
  const bool undoKey = k->matches(QKeySequence::Undo) || k->matches(QKeySequence::Redo) ||
                       (k->key() == Qt::Key_Y && k->modifiers() == Qt::ControlModifier);
  if (!undoKey) return false;
  if (auto* line = qobject_cast<QLineEdit*>(w)) return !line->isModified();
  if (auto* text = qobject_cast<QPlainTextEdit*>(w)) return !text->document()->isModified();
  return false;
}

// Whether text was typed into the field since its text was last set or committed; the mark is
// cleared, so that the typing is reported once.
bool TakeTypedMark(QWidget* w) {
  bool typed = false;
  if (auto* line = qobject_cast<QLineEdit*>(w)) {
    typed = line->isModified();
    line->setModified(false);
  } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
    typed = text->document()->isModified();
    text->document()->setModified(false);
  }
  return typed;
}

bool HasTypedMark(const QWidget* w) {
  if (const auto* line = qobject_cast<const QLineEdit*>(w)) return line->isModified();
  if (const auto* text = qobject_cast<const QPlainTextEdit*>(w)) return text->document()->isModified();
  return false;
}

}  // namespace

std::shared_ptr<Window> Window::FromWidget(QWidget* widget) {
  if (widget == nullptr) return nullptr;
  auto it = Registry().find(widget->window());
  return it == Registry().end() ? nullptr : it->second.lock();
}

std::shared_ptr<Window> Window::Create(Class windowClass, bool closeBox, bool resizable, Rect content, Window* parent) {
  if (!EnsureApplication()) return nullptr;
  QWidget* parentWidget = parent != nullptr ? parent->Widget() : nullptr;
  Qt::WindowFlags flags = FlagsFor(windowClass) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (closeBox) flags |= Qt::WindowCloseButtonHint;
  auto* root = new QWidget(parentWidget, flags);
  root->setGeometry(content.left, content.top, content.Width(), content.Height());
  if (!resizable) root->setFixedSize(content.Width(), content.Height());
  std::shared_ptr<Window> w(new Window);
  w->Init(root, windowClass);
  if (parent != nullptr) w->d_->parent = parent->Widget();
  return w;
}

std::shared_ptr<Window> Window::Adopt(QWidget* root) {
  if (root == nullptr || !EnsureApplication()) return nullptr;
  const Class c = ClassFromName(root->property("windowClass").toString());
  const QRect g = root->geometry();
  root->setParent(nullptr, FlagsFor(c));
  root->setGeometry(g);
  std::shared_ptr<Window> w(new Window);
  w->Init(root, c);
  return w;
}

void Window::Init(QWidget* root, Class windowClass) {
  d_ = std::make_unique<Data>();
  class_ = windowClass;
  d_->root = root;
  Registry()[root] = weak_from_this();
  QObject::connect(root, &QObject::destroyed, [root] { Registry().erase(root); });
  d_->filter = std::make_unique<Filter>(this);
  root->setAttribute(Qt::WA_DeleteOnClose, false);
  Hook(root);
  std::vector<QWidget*> all;
  Collect(root, all);
  for (QWidget* c : all) Hook(c);
  d_->lastBounds = ContentBounds();
}

Window::~Window() {
  for (QEventLoop* loop : d_->loops) loop->exit();
  if (d_->root) {
    d_->root->removeEventFilter(d_->filter.get());
    d_->root->hide();
    d_->root->deleteLater();
  }
}

bool Window::Alive() const { return !disposed_ && d_->root; }
QWidget* Window::Widget() const { return d_->root; }

void Window::Hook(QWidget* w) {
  if (w->property("plenwickHooked").toBool()) return;
  w->setProperty("plenwickHooked", true);
  w->installEventFilter(d_->filter.get());
  w->setMouseTracking(true);
  QObject* ctx = d_->filter.get();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    QObject::connect(b, &QAbstractButton::clicked, ctx, [this, w] { SendControlHit(w); });
  } else if (auto* p = qobject_cast<QComboBox*>(w)) {
    QObject::connect(p, &QComboBox::activated, ctx, [this, w] { SendControlHit(w); });
  } else if (auto* t = qobject_cast<QTabBar*>(w)) {
    // A click, the arrow keys and the mouse wheel all change the current tab; each change
    // the user makes is a hit (the program's own changes are made with the signal blocked).
    QObject::connect(t, &QTabBar::currentChanged, ctx, [this, w](int index) {
      if (index < 0) return;
      ControlFor(w)->SetValue(index + 1);
      SendControlHit(w);
    });
    // Ctrl+Tab and Ctrl+PgDn show the next page, Ctrl+Shift+Tab and Ctrl+PgUp the one before,
    // wherever the focus is in the window; both ends lead round to the other.
    const auto pageKeys = [t](QList<QKeySequence> keys, int step) {
      auto* shortcut = new QShortcut(t);
      shortcut->setKeys(keys);
      shortcut->setContext(Qt::WindowShortcut);
      const auto turn = [t, step] {
        if (t->count() > 0) ShowPageByKey(t, (t->currentIndex() + step + t->count()) % t->count());
      };
      // An X server reports Ctrl+Shift+Tab in several spellings at once, each one of these keys:
      // the match is then "ambiguous" between keys of this one shortcut, and still means it.
      QObject::connect(shortcut, &QShortcut::activated, t, turn);
      QObject::connect(shortcut, &QShortcut::activatedAmbiguously, t, turn);
    };
    pageKeys({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}, 1);
    pageKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
              QKeySequence(Qt::CTRL | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
             -1);
  }
}

void Window::ReportTypedText(QWidget* widget) {
  auto it = d_->controls.find(widget);
  if (it == d_->controls.end()) return;
  std::shared_ptr<Window> self = shared_from_this();
  Event e;
  e.eventClass = kClassControl;
  e.kind = kControlTypedFocusLost;
  e.control = it->second.get();
  SendFrom(widget, e);
}

bool Window::CommitTypedText() {
  if (!Alive()) return false;
  std::shared_ptr<Window> self = shared_from_this();
  // What each report does may add or remove controls: the typed fields are listed first.
  std::vector<QPointer<QWidget>> typed;
  for (const auto& [widget, control] : d_->controls)
    if (HasTypedMark(widget)) typed.emplace_back(widget);
  bool any = false;
  for (const QPointer<QWidget>& widget : typed) {
    if (widget.isNull() || !Alive() || !TakeTypedMark(widget)) continue;
    ReportTypedText(widget);
    any = true;
  }
  return any;
}

void Window::SendControlHit(QWidget* widget) {
  if (!Alive()) return;
  std::shared_ptr<Control> c = ControlFor(widget);
  Event e;
  e.eventClass = kClassControl;
  e.kind = kControlHit;
  e.control = c.get();
  SendFrom(widget, e);
}

int Window::SendFrom(QWidget* from, Event& event) {
  std::shared_ptr<Window> self = shared_from_this();
  for (QWidget* p = from; p != nullptr && p != d_->root; p = p->parentWidget()) {
    auto it = d_->controls.find(p);
    if (it == d_->controls.end()) continue;
    std::shared_ptr<Control> c = it->second;
    if (!c->target_.HasHandlers()) continue;
    const int status = c->target_.Send(event);
    if (status != kEventNotHandled) return status;
  }
  if (!disposed_) {
    const int status = target_.Send(event);
    if (status != kEventNotHandled) return status;
  }
  return ApplicationTarget().Send(event);
}

bool Window::OnQtEvent(QWidget* w, QEvent* event) {
  if (disposed_ || !d_->root) return false;
  QWidget* root = d_->root;
  switch (event->type()) {
    case QEvent::Close: {
      if (w != root) return false;
      event->ignore();
      Event e;
      e.eventClass = kClassWindow;
      e.kind = kWindowClose;
      if (SendFrom(nullptr, e) == kEventNotHandled) Dispose();  // the standard behaviour
      return true;
    }
    case QEvent::Move:
    case QEvent::Resize:
      if (w == root && !d_->boundsPending) {
        d_->boundsPending = true;
        std::weak_ptr<Window> weak = weak_from_this();
        QTimer::singleShot(0, d_->filter.get(), [weak] {
          if (auto self = weak.lock()) self->FlushBoundsChange();
        });
      }
      return false;
    case QEvent::Paint:
      if (w == root) {
        Event e;
        e.eventClass = kClassWindow;
        e.kind = kWindowDrawContent;
        SendFrom(nullptr, e);
      }
      return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(event);
      // Qt hands an ignored click on to the parent as a new event: route it only where it
      // first arrived, the deepest widget under the mouse.
      if (QWidget* child = w->childAt(m->position().toPoint());
          child != nullptr && !child->testAttribute(Qt::WA_TransparentForMouseEvents) && child->isEnabled()) {
        return false;
      }
      Event e;
      e.eventClass = kClassMouse;
      e.kind = event->type() == QEvent::MouseButtonPress     ? kMouseDown
               : event->type() == QEvent::MouseButtonRelease ? kMouseUp
                                                             : kMouseMoved;
      const QPoint p = w->mapTo(root, m->position().toPoint());
      e.x = p.x();
      e.y = p.y();
      e.modifiers = Modifiers(m->modifiers());
      e.button = m->button() == Qt::RightButton                                 ? 2
                 : m->button() == Qt::LeftButton || m->button() == Qt::NoButton ? 1
                                                                                : 3;
      std::shared_ptr<Window> self = shared_from_this();
      if (SendFrom(nullptr, e) != kEventNotHandled) return true;
      if (event->type() == QEvent::MouseButtonRelease && qobject_cast<QLineEdit*>(w) != nullptr &&
          m->button() == Qt::LeftButton) {
        SendControlHit(w);
      }
      return false;
    }
    case QEvent::Shortcut: {
      // A page's letter shows the page as the page keys do.
      if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        const QKeySequence key = static_cast<QShortcutEvent*>(event)->key();
        for (int i = 0; i < tabs->count(); ++i) {
          if (tabs->isTabEnabled(i) && QKeySequence::mnemonic(tabs->tabText(i)) == key) {
            ShowPageByKey(tabs, i);
            return true;
          }
        }
        return false;
      }
      return FocusLabelBuddy(w);
    }
    case QEvent::ShortcutOverride: {
      // Undo and redo keys go to the field only while it holds text of its own that was not
      // committed; otherwise they are the program's (the Edit menu's) undo and redo.
      return ProgramTakesUndoKey(w, static_cast<QKeyEvent*>(event));
    }
    case QEvent::FocusOut: {
      // A field left for another control of the window (a click, a shortcut, a page of the
      // window shown, which hides the field and moves the focus on as Tab would) with text
      // typed into it reports so once, so that the text is stored like a committed one; what
      // it holds is then the program's. A focus that goes to another window (a message box, a
      // menu) is no leaving. Tab itself commits before the focus moves, so its focus change
      // finds nothing typed.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
      if (TakeTypedMark(w)) ReportTypedText(w);
      return false;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      if (d_->AlreadyRouted(w, event)) return false;
      auto* k = static_cast<QKeyEvent*>(event);
      Event e;
      e.eventClass = kClassKeyboard;
      e.kind = event->type() == QEvent::KeyRelease ? kKeyUp : k->isAutoRepeat() ? kKeyRepeat : kKeyDown;
      e.character = KeyCharacter(k);
      e.keyCode = (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) ? kTabKeyCode : 0;
      e.modifiers = Modifiers(k->modifiers());
      std::shared_ptr<Window> self = shared_from_this();
      if (SendFrom(w, e) != kEventNotHandled) return true;
      // Tab moves the focus whatever the field accepts.
      if (event->type() == QEvent::KeyPress && e.character != 0 && e.keyCode != kTabKeyCode && !disposed_) {
        auto it = d_->controls.find(w);
        if (it != d_->controls.end() && !it->second->FilterKey(e.character)) return true;
      }
      return false;
    }
    default: return false;
  }
}

void Window::FlushBoundsChange() {
  if (!d_->boundsPending) return;
  d_->boundsPending = false;
  if (!Alive()) return;
  const Rect now = ContentBounds();
  const Rect before = d_->lastBounds;
  if (now == before) return;
  d_->lastBounds = now;
  std::shared_ptr<Window> self = shared_from_this();
  Event e;
  e.eventClass = kClassWindow;
  e.previousBounds = before;
  e.currentBounds = now;
  if (now.Width() != before.Width() || now.Height() != before.Height()) {
    e.kind = kWindowBoundsChanging;
    SendFrom(nullptr, e);
    e.currentBounds = now;
  }
  e.kind = kWindowBoundsChanged;
  SendFrom(nullptr, e);
}

void Window::Dispose() {
  if (disposed_) return;
  disposed_ = true;
  target_.Clear();
  for (auto& [widget, control] : d_->controls) control->target_.Clear();
  if (d_->root) {
    d_->root->removeEventFilter(d_->filter.get());
    d_->root->hide();
    d_->root->deleteLater();
  }
}

void Window::SetParent(Window* parent) { d_->parent = parent != nullptr ? parent->Widget() : nullptr; }

bool Window::Show(bool show) {
  if (!Alive()) return false;
  d_->root->setVisible(show);
  return true;
}

bool Window::IsVisible() const { return Alive() && d_->root->isVisible(); }

bool Window::Activate(bool activate) {
  if (!Alive()) return false;
  if (activate) d_->root->activateWindow();
  return true;
}

bool Window::BringToFront() {
  if (!Alive()) return false;
  d_->root->raise();
  return true;
}

bool Window::ShowAsSheet() {
  if (!Alive()) return false;
  QWidget* root = d_->root;
  if (d_->parent) {
    if (root->parentWidget() != d_->parent) root->setParent(d_->parent, root->windowFlags());
    root->setWindowModality(Qt::WindowModal);
    const QRect pg = d_->parent->geometry();
    root->setGeometry(QRect(QPoint(pg.x() + (pg.width() - root->width()) / 2, pg.y()), root->size()));
  }
  root->show();
  return true;
}

Rect Window::ContentBounds() const {
  if (!d_->root) return {};
  const QRect g = d_->root->geometry();
  return Rect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

bool Window::MoveTo(int x, int y) {
  if (!Alive()) return false;
  d_->root->setGeometry(QRect(QPoint(x, y), d_->root->size()));
  return true;
}

bool Window::Resize(int width, int height) {
  if (!Alive() || width < 0 || height < 0) return false;
  if (d_->root->minimumSize() == d_->root->maximumSize()) d_->root->setFixedSize(width, height);
  d_->root->resize(width, height);
  return true;
}

bool Window::CenterOnPrimaryScreen() {
  if (!Alive()) return false;
  QScreen* s = QGuiApplication::primaryScreen();
  if (s == nullptr) return false;
  const QRect a = s->availableGeometry();
  const QPoint at(a.x() + (a.width() - d_->root->width()) / 2, a.y() + (a.height() - d_->root->height()) / 3);
  d_->root->setGeometry(QRect(at, d_->root->size()));
  return true;
}

bool Window::PlaceOverParent() {
  if (!Alive()) return false;
  QWidget* root = d_->root;
  QWidget* parent = d_->parent ? d_->parent->window() : nullptr;
  if (parent != nullptr && !parent->isVisible()) parent = nullptr;
  QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return false;
  const QRect free = screen->availableGeometry();
  const QSize fitted = root->size().boundedTo(free.size());
  if (fitted != root->size()) {
    if (root->minimumSize() == root->maximumSize()) {
      root->setFixedSize(fitted);
    } else {
      root->setMinimumSize(root->minimumSize().boundedTo(fitted));
      root->resize(fitted);
    }
  }
  const QRect over = parent != nullptr ? parent->frameGeometry() : free;
  const int x = std::clamp(over.center().x() - fitted.width() / 2, free.left(), free.right() + 1 - fitted.width());
  const int y = std::clamp(over.center().y() - fitted.height() / 2, free.top(), free.bottom() + 1 - fitted.height());
  root->move(x, y);
  return true;
}

bool Window::MoveBeside(const Window& other) {
  if (!Alive() || !other.Alive()) return false;
  QWidget* root = d_->root;
  const QWidget* main = other.d_->root;
  // A window not shown yet has no frame: the window manager's border and title bar are
  // reckoned with these margins instead.
  constexpr int kBorder = 8, kTitleBar = 32;
  const auto frameOf = [](const QWidget* w) {
    const QRect frame = w->frameGeometry();
    return w->isVisible() && frame != w->geometry() ? frame
                                                    : w->geometry().adjusted(-kBorder, -kTitleBar, kBorder, kBorder);
  };
  const QRect content = root->geometry();
  const QRect frame = frameOf(root);
  const QRect theirs = frameOf(main);
  if (!frame.intersects(theirs)) return false;
  QScreen* screen = QGuiApplication::screenAt(main->geometry().center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return false;
  const QRect free = screen->availableGeometry();
  // The content's offset inside its frame.
  const int left = content.left() - frame.left(), top = content.top() - frame.top();
  const int width = frame.width(), height = frame.height();
  int x = theirs.right() + 1;
  if (x + width - 1 > free.right()) {
    x = theirs.left() - width;
    if (x < free.left()) return false;
  }
  const int y = std::clamp(frame.top(), free.top(), std::max(free.top(), free.bottom() + 1 - height));
  root->setGeometry(QRect(QPoint(x + left, y + top), content.size()));
  return true;
}

bool Window::SetTitle(const std::wstring& title) {
  if (!Alive()) return false;
  d_->root->setWindowTitle(QString::fromStdWString(title));
  return true;
}

bool Window::WidenForTitle() {
  if (!Alive()) return false;
  QWidget* root = d_->root;
  // Title bars draw their text bold, beside an icon and three buttons.
  constexpr int kFrameButtonsRoom = 140;
  QFont font = QApplication::font();
  font.setBold(true);
  int width = QFontMetrics(font).horizontalAdvance(root->windowTitle()) + kFrameButtonsRoom;
  if (const QScreen* screen = root->screen()) {
    const int frame = root->frameGeometry().width() - root->width();
    width = std::min(width, screen->availableGeometry().width() - frame);
  }
  if (root->width() >= width) return false;
  root->resize(width, root->height());
  return true;
}

std::wstring Window::Title() const { return d_->root ? d_->root->windowTitle().toStdWString() : std::wstring(); }

bool Window::SetModified(bool modified) {
  if (!Alive()) return false;
  d_->root->setWindowModified(modified);
  return true;
}

bool Window::IsModified() const { return d_->root && d_->root->isWindowModified(); }

void Window::ClearKeyboardFocus() {
  if (!Alive()) return;
  if (QWidget* f = d_->root->focusWidget()) f->clearFocus();
}

bool Window::SaveImage(const std::string& path) const {
  if (!d_->root || path.empty()) return false;
  const QImage image = d_->root->grab().toImage();
  const std::string temp = path + ".tmp-" + std::to_string(::getpid());
  if (!image.save(QString::fromStdString(temp), "PNG")) {
    std::remove(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

bool Window::ShowPicture(const uint8_t* argb, int width, int height, size_t rowBytes,
                         const std::vector<PictureText>& texts) {
  if (!Alive() || argb == nullptr || width <= 0 || height <= 0 || rowBytes < size_t(width) * 4) return false;
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = argb + size_t(y) * rowBytes;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x, row += 4) out[x] = qRgba(row[1], row[2], row[3], row[0]);
  }
  {
    QPainter painter(&image);
    for (const PictureText& line : texts) {
      painter.setPen(QColor(int(line.rgb >> 16) & 0xFF, int(line.rgb >> 8) & 0xFF, int(line.rgb) & 0xFF));
      QFont font = QApplication::font();
      font.setPointSize(line.pointSize);
      painter.setFont(font);
      painter.drawText(line.x, line.y, QString::fromStdWString(line.text));
    }
  }
  static constexpr char kPictureName[] = "plenwickPicture";
  auto* label = d_->root->findChild<QLabel*>(kPictureName, Qt::FindDirectChildrenOnly);
  if (label == nullptr) {
    label = new QLabel(d_->root);
    label->setObjectName(kPictureName);
    // The picture is the window's background: clicks on it are the window's.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  label->setPixmap(QPixmap::fromImage(image));
  label->setGeometry(0, 0, width, height);
  label->lower();
  label->show();
  return true;
}

bool Window::ShowBusyLine(const std::wstring& text) {
  if (!Alive()) return false;
  static constexpr char kBusyLineName[] = "plenwickBusyLine";
  QWidget* root = d_->root;
  auto* label = root->findChild<QLabel*>(kBusyLineName, Qt::FindDirectChildrenOnly);
  if (text.empty()) {
    if (label != nullptr) label->hide();
  } else {
    if (label == nullptr) {
      label = new QLabel(root);
      label->setObjectName(kBusyLineName);
      label->setAutoFillBackground(true);
      label->setContentsMargins(8, 2, 8, 2);
      label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    label->setText(QString::fromStdWString(text));
    const int height = label->sizeHint().height();
    label->setGeometry(0, root->height() - height, root->width(), height);
    label->raise();
    label->show();
  }
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  return true;
}

std::shared_ptr<Control> Window::FindControl(uint32_t signature, int id) {
  if (!Alive()) return nullptr;
  std::vector<QWidget*> all;
  Collect(d_->root, all);
  for (QWidget* w : all) {
    if (SignatureOf(w) == signature && w->property(kIdProperty).toInt() == id) return ControlFor(w);
  }
  return nullptr;
}

bool Window::ClickButton(uint32_t signature) {
  if (!Alive()) return false;
  std::vector<QWidget*> all;
  Collect(d_->root, all);
  for (QWidget* w : all) {
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (button == nullptr || SignatureOf(w) != signature || !button->isVisible() || !button->isEnabled()) continue;
    button->click();
    return true;
  }
  return false;
}

std::shared_ptr<Control> Window::ControlFor(QWidget* widget) {
  if (widget == nullptr) return nullptr;
  auto it = d_->controls.find(widget);
  if (it != d_->controls.end()) {
    if (it->second->Alive()) return it->second;
    d_->controls.erase(it);  // a widget deleted earlier at this address
  }
  std::shared_ptr<Control> c = Control::Wrap(widget, weak_from_this());
  d_->controls[widget] = c;
  QObject::connect(widget, &QObject::destroyed, d_->filter.get(), [this, widget] { d_->controls.erase(widget); });
  return c;
}

void Window::RunModalLoop() {
  if (!Alive()) return;
  std::shared_ptr<Window> self = shared_from_this();
  const QPointer<QWidget> root = d_->root;
  QEventLoop loop;
  QTimer watchdog;
  if (ModalLoopWatchdogMs() > 0) {
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &loop, [&loop] {
      CountWatchdogEnd();
      loop.exit(1);
    });
    watchdog.start(ModalLoopWatchdogMs());
  }
  // The window is made modal while it is hidden and shown once: Qt blocks the other windows
  // when a modal window is shown and lets them go when it is hidden, so a modal window that
  // is not shown again after a hide (a window manager that loses the map of a window hidden
  // and shown in one go) leaves the program blocked behind a window nobody sees.
  // A window an input hold lets through is not made modal: the hold keeps the others from the
  // user, from before this window is shown or has the focus (InputHold).
  const bool letThrough = InputHold::LetsThrough(*this);
  const bool makeModal = class_ != kSheet && !letThrough && root->windowModality() != Qt::ApplicationModal;
  if (makeModal) {
    const bool visible = root->isVisible();
    if (visible) root->hide();  // only a caller that showed the window first comes here
    root->setWindowModality(Qt::ApplicationModal);
  } else if (letThrough && class_ != kSheet && d_->parent && !root->isVisible() && root->parentWidget() == nullptr) {
    // Not modal, it belongs to its parent's window (the window manager keeps it in front of
    // that window, which a click would otherwise raise over it).
    QWidget* owner = d_->parent->window();
    if (owner != root && owner->isVisible()) root->setParent(owner, root->windowFlags());
  }
  if (!root->isVisible()) {
    root->show();
    root->raise();
    root->activateWindow();
  }
  d_->loops.push_back(&loop);
  ++loopDepth_;
  // Whatever ends the loop, the window gives up its modality hidden (the only way Qt unblocks
  // the other windows), and the loop's bookkeeping is undone.
  struct Restore {
    Window* window;
    QEventLoop* loop;
    QPointer<QWidget> root;
    bool madeModal;
    ~Restore() {
      --window->loopDepth_;
      std::erase(window->d_->loops, loop);
      if (!root || !madeModal) return;
      if (root->isVisible()) root->hide();
      root->setWindowModality(Qt::NonModal);
    }
  } const restore{this, &loop, root, makeModal};
  // The loop never waits on a window nobody can see: a window that the window manager has
  // not mapped for a while is shown again, a few times; a window hidden without ending its
  // loop, or never seen, ends the loop.
  QTimer seen;
  int unseenMs = 0, showings = 0;
  QObject::connect(&seen, &QTimer::timeout, &loop, [&] {
    QWindow* handle = root ? root->windowHandle() : nullptr;
    if (root && root->isVisible() && (handle == nullptr || handle->isExposed())) {
      unseenMs = 0;
      return;
    }
    unseenMs += kSeenCheckMs;
    if (unseenMs < kUnseenLimitMs) return;
    unseenMs = 0;
    if (!root || !root->isVisible() || ++showings > kShowAgainTimes) {
      loop.exit(1);
      return;
    }
    root->hide();
    root->show();
    root->raise();
    root->activateWindow();
  });
  seen.start(kSeenCheckMs);
  loop.exec();
}

void Window::QuitModalLoop() {
  if (!d_->loops.empty()) d_->loops.back()->exit(0);
}

}  // namespace host::ui
