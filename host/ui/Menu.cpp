/*
 * Wraps Qt menus and a menu bar so that choosing an item becomes a command event. Each action
 * carries its command as a four-character "command" property, or as a numeric "commandCode".
 * HookAction connects an action's trigger to SendCommand, which delivers to the active window,
 * else to the window the bar was last attached to, else to the application target. AttachTo
 * records that window, and MenuCommandForKey and the ShareMenuKey functions read it to find the
 * bar's shortcuts. Menu and MenuBar hold guarded pointers, so their calls check Alive before
 * touching the widget.
 */
#include "host/ui/Menu.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>

#include "host/ui/Application.h"
#include "host/ui/Event.h"
#include "host/ui/Widgets.h"
#include "host/ui/Window.h"

namespace host::ui {
namespace {

// Weak, so the record does not keep a closed window alive; it is empty until AttachTo succeeds.
std::weak_ptr<Window> g_menuBarWindow;

// Packs the four Latin-1 characters with the first in the top byte: "ABCD" gives 0x41424344. Any
// other length falls back to commandCode, which is 0 when unset.
uint32_t CommandOf(const QAction* a) {
  const QByteArray b = a->property("command").toString().toLatin1();
  if (b.size() != 4) return a->property("commandCode").toUInt();
  return (uint32_t(uint8_t(b[0])) << 24) | (uint32_t(uint8_t(b[1])) << 16) | (uint32_t(uint8_t(b[2])) << 8) |
         uint32_t(uint8_t(b[3]));
}

int MenuIdOf(const QMenu* m) { return m != nullptr ? m->property("menuId").toInt() : 0; }

// Routes a chosen item as a command event (once per action).
void HookAction(QAction* a, QMenu* menu) {
  // The property marks an action already connected, so hooking the same action again adds no
  // second connection and one trigger sends one command.
  if (a->property("plenwickHooked").toBool()) return;
  a->setProperty("plenwickHooked", true);
  QPointer<QMenu> owner = menu;
  QObject::connect(a, &QAction::triggered, a, [a, owner] {
    // The item number is one-based and counts separators: an action third in its menu is item 3
    // even when the first entry is a separator. It is 0 once the menu is gone.
    const int item = owner ? int(owner->actions().indexOf(a)) + 1 : 0;
    SendCommand(CommandOf(a), MenuIdOf(owner), item);
  });
}

// Recurses into submenus, so each item reports the id of the menu that directly holds it.
void HookMenu(QMenu* menu) {
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    if (a->menu() != nullptr)
      HookMenu(a->menu());
    else
      HookAction(a, menu);
  }
}

}  // namespace

// The active window is preferred; the menu bar's window covers the case where no window of the
// program is active.
int SendCommand(uint32_t command, int menuId, int menuItem) {
  Event e;
  e.eventClass = kClassCommand;
  e.kind = kCommandProcess;
  e.command = command;
  e.menuId = menuId;
  e.menuItem = menuItem;
  std::shared_ptr<Window> w = Window::FromWidget(QApplication::activeWindow());
  if (!w || !w->Alive()) w = g_menuBarWindow.lock();
  if (w && w->Alive()) return w->SendFrom(nullptr, e);
  return ApplicationTarget().Send(e);
}

struct Menu::Data {
  QPointer<QMenu> menu;
};

Menu::Menu() : d_(std::make_unique<Data>()) {}
Menu::~Menu() = default;

std::shared_ptr<Menu> Menu::Create(int id, const std::wstring& title) {
  if (!EnsureApplication()) return nullptr;
  auto* m = new QMenu(QString::fromStdWString(title));
  m->setProperty("menuId", id);
  return Wrap(m);
}

std::shared_ptr<Menu> Menu::Wrap(QMenu* menu) {
  if (menu == nullptr) return nullptr;
  // Each call makes a new wrapper, so several Menu objects can guard one QMenu, and destroying a
  // wrapper leaves the QMenu alone.
  std::shared_ptr<Menu> m(new Menu);
  m->d_->menu = menu;
  return m;
}

bool Menu::Alive() const { return !d_->menu.isNull(); }
QMenu* Menu::Widget() const { return d_->menu; }
int Menu::Id() const { return MenuIdOf(d_->menu); }
std::wstring Menu::Title() const { return Alive() ? d_->menu->title().toStdWString() : std::wstring(); }
int Menu::CountItems() const { return Alive() ? int(d_->menu->actions().size()) : 0; }

bool Menu::AppendItem(uint32_t command, const std::wstring& text, uint32_t modifiers, char32_t key) {
  if (!Alive()) return false;
  QAction* a = d_->menu->addAction(QString::fromStdWString(text));
  // Both forms are stored: CommandOf reads the text first, and the number covers the case where
  // that text does not come out as four characters.
  a->setProperty("command", SignatureText(command));
  a->setProperty("commandCode", command);
  if (key != 0) {
    int combo = 0;
    // A modifiers value of 8 suppresses Control, and 1, 2 and 4 add Shift, Alt and Meta. For key
    // 's', modifiers 1 gives Ctrl+Shift+S, and modifiers 8 gives plain S.
    if (!(modifiers & 8)) combo |= int(Qt::CTRL);
    if (modifiers & 1) combo |= int(Qt::SHIFT);
    if (modifiers & 2) combo |= int(Qt::ALT);
    if (modifiers & 4) combo |= int(Qt::META);
    const QString k = QString::fromUcs4(&key, 1).toUpper();
    a->setShortcut(QKeySequence(k.isEmpty() ? 0 : combo | int(k.at(0).unicode())));
  }
  HookAction(a, d_->menu);
  return true;
}

bool Menu::AppendSeparator() {
  if (!Alive()) return false;
  d_->menu->addSeparator();
  return true;
}

bool Menu::DeleteItem(int index) {
  if (!Alive() || index < 0 || index >= CountItems()) return false;
  QAction* a = d_->menu->actions().at(index);
  d_->menu->removeAction(a);
  // Only an action the menu owns is deleted; an action owned by something else is just removed
  // from the menu.
  if (a->parent() == d_->menu) delete a;
  return true;
}

int Menu::IndexOfCommand(uint32_t command) const {
  if (!Alive()) return -1;
  const QList<QAction*> actions = d_->menu->actions();
  for (int i = 0; i < int(actions.size()); ++i) {
    if (!actions[i]->isSeparator() && CommandOf(actions[i]) == command) return i;
  }
  return -1;
}

uint32_t Menu::CommandAt(int index) const {
  if (!Alive() || index < 0 || index >= CountItems()) return 0;
  return CommandOf(d_->menu->actions().at(index));
}

std::wstring Menu::ItemText(int index) const {
  if (!Alive() || index < 0 || index >= CountItems()) return {};
  return d_->menu->actions().at(index)->text().toStdWString();
}

bool Menu::IsSeparator(int index) const {
  return Alive() && index >= 0 && index < CountItems() && d_->menu->actions().at(index)->isSeparator();
}

bool Menu::IsItemEnabled(int index) const {
  return Alive() && index >= 0 && index < CountItems() && d_->menu->actions().at(index)->isEnabled();
}

bool Menu::EnableItem(int index, bool enable) {
  if (!Alive() || index < 0 || index >= CountItems()) return false;
  d_->menu->actions().at(index)->setEnabled(enable);
  return true;
}

bool Menu::SetItemText(int index, const std::wstring& text) {
  if (!Alive() || index < 0 || index >= CountItems()) return false;
  d_->menu->actions().at(index)->setText(QString::fromStdWString(text));
  return true;
}

bool Menu::SetSubmenu(int index, Menu& submenu) {
  if (!Alive() || !submenu.Alive() || index < 0 || index >= CountItems() || &submenu == this) return false;
  QAction* a = d_->menu->actions().at(index);
  QMenu* sub = submenu.d_->menu;
  // Passing the menu's own window flags keeps it a pop-up under its new parent, and the parent
  // menu then owns it.
  sub->setParent(d_->menu, sub->windowFlags());
  a->setMenu(sub);
  return true;
}

std::shared_ptr<Menu> Menu::Submenu(int index) const {
  if (!Alive() || index < 0 || index >= CountItems()) return nullptr;
  return Wrap(d_->menu->actions().at(index)->menu());
}

bool Menu::Trigger(int index) {
  if (!Alive() || index < 0 || index >= CountItems()) return false;
  QAction* a = d_->menu->actions().at(index);
  if (a->isSeparator() || !a->isEnabled()) return false;
  a->trigger();
  return true;
}

namespace {

// Keeps a menu bar as wide as its window.
class BarWidthFilter : public QObject {
 public:
  // Parented to the window, so the filter is deleted along with it; the bar pointer is guarded in
  // case the bar is destroyed first.
  BarWidthFilter(QMenuBar* bar, QWidget* window) : QObject(window), bar_(bar) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only resizes of the bar's current parent count, so a bar moved to another window stops
    // following this one.
    if (event->type() == QEvent::Resize && bar_ && watched == bar_->parentWidget())
      bar_->resize(static_cast<QWidget*>(watched)->width(), bar_->height());
    return false;
  }

 private:
  QPointer<QMenuBar> bar_;
};

}  // namespace

// Compares the whole key combination with the shortcuts of the attached window's enabled actions
// and returns the first match's command. A key that belongs only to a disabled item gives 0.
uint32_t MenuCommandForKey(int combinedKey) {
  std::shared_ptr<Window> owner = g_menuBarWindow.lock();
  if (!owner || !owner->Alive() || combinedKey == 0) return 0;
  const QKeySequence key(combinedKey);
  for (QAction* a : owner->Widget()->findChildren<QAction*>()) {
    if (a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut() == key) return CommandOf(a);
  }
  return 0;
}

// Only the first action with this command and a shortcut is shared. The new shortcut sends the
// command directly, with menu and item 0, rather than triggering the action, so it fires even
// while that item is disabled.
bool ShareMenuKey(Window& window, uint32_t command) {
  std::shared_ptr<Window> owner = g_menuBarWindow.lock();
  if (!owner || !owner->Alive() || !window.Alive()) return false;
  for (QAction* a : owner->Widget()->findChildren<QAction*>()) {
    if (CommandOf(a) != command || a->shortcut().isEmpty()) continue;
    auto* key = new QShortcut(a->shortcut(), window.Widget(), nullptr, nullptr, Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, key, [command] { SendCommand(command, 0, 0); });
    return true;
  }
  return false;
}

// Skips submenu entries and application-wide shortcuts. Each shared key triggers the real action
// only while it exists and is enabled, so a hooked item reports its menu and item as a click
// would.
bool ShareMenuKeys(Window& window) {
  std::shared_ptr<Window> owner = g_menuBarWindow.lock();
  if (!owner || !owner->Alive() || !window.Alive()) return false;
  bool shared = false;
  for (QAction* a : owner->Widget()->findChildren<QAction*>()) {
    if (a->shortcut().isEmpty() || a->menu() != nullptr || a->shortcutContext() == Qt::ApplicationShortcut) continue;
    auto* key = new QShortcut(a->shortcut(), window.Widget(), nullptr, nullptr, Qt::WindowShortcut);
    QPointer<QAction> item = a;
    QObject::connect(key, &QShortcut::activated, key, [item] {
      if (item && item->isEnabled()) item->trigger();
    });
    shared = true;
  }
  return shared;
}

struct MenuBar::Data {
  QPointer<QMenuBar> bar;
};

// Hooks only the menus reachable from the bar's own actions; HookMenu takes in their submenus.
MenuBar::MenuBar(QMenuBar* bar) : d_(std::make_unique<Data>()) {
  d_->bar = bar;
  if (bar == nullptr) return;
  for (QAction* a : bar->actions()) {
    QMenu* menu = a->menu();
    if (menu == nullptr) continue;
    HookMenu(menu);
    // Opening a menu leaves the field being typed in: its text is taken first, so that the
    // menu's items (the name Undo gives its step) and the command chosen see it.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [] {
      if (std::shared_ptr<Window> w = g_menuBarWindow.lock(); w && w->Alive()) w->CommitTypedText();
    });
  }
}

MenuBar::~MenuBar() = default;
bool MenuBar::Alive() const { return !d_->bar.isNull(); }
QMenuBar* MenuBar::Widget() const { return d_->bar; }

// Searches every QMenu below the bar, submenus included, and returns the first with the id. A menu
// without "menuId" reads as 0, so GetMenu(0) can match it.
std::shared_ptr<Menu> MenuBar::GetMenu(int id) const {
  if (!Alive()) return nullptr;
  for (QMenu* m : d_->bar->findChildren<QMenu*>()) {
    if (MenuIdOf(m) == id) return Menu::Wrap(m);
  }
  return nullptr;
}

bool MenuBar::AttachTo(Window& window) {
  if (!Alive() || !window.Alive()) return false;
  QWidget* root = window.Widget();
  QMenuBar* bar = d_->bar;
  // Attaching again to the same parent only refreshes the geometry and the record; the layout
  // entry, the content shift and the F10 shortcut are added only when the parent changes.
  const bool already = bar->parentWidget() == root;
  bar->setParent(root);
  const int height = bar->sizeHint().height();
  bar->setGeometry(0, 0, root->width(), height);
  if (!already) {
    if (QLayout* layout = root->layout()) {
      layout->setMenuBar(bar);
    } else {
      // The window's content moves down below the bar, and the window grows by as much, so
      // the bar covers none of it.
      for (QObject* o : root->children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (child == nullptr || child == bar || child->isWindow()) continue;
        child->move(child->x(), child->y() + height);
      }
      // Example: a fixed 400×300 window with a 24-pixel bar becomes fixed at 400×324, and each of
      // its child widgets moves down 24 pixels.
      const bool fixed = root->minimumSize() == root->maximumSize();
      if (root->minimumHeight() > 0) root->setMinimumHeight(root->minimumHeight() + height);
      if (fixed)
        root->setFixedSize(root->width(), root->height() + height);
      else
        root->resize(root->width(), root->height() + height);
      // The bar keeps the window's width.
      root->installEventFilter(new BarWidthFilter(bar, root));
    }
    // F10 opens the first menu, from anywhere in the window.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), bar, nullptr, nullptr, Qt::WindowShortcut);
    QObject::connect(f10, &QShortcut::activated, bar, [bar] {
      for (QAction* a : bar->actions()) {
        if (a->menu() != nullptr && a->isVisible() && a->isEnabled()) {
          bar->setActiveAction(a);
          return;
        }
      }
    });
  }
  bar->show();
  // Set last and only on success, so commands and shared keys follow the window the bar was most
  // recently attached to.
  g_menuBarWindow = window.weak_from_this();
  return true;
}

}  // namespace host::ui
