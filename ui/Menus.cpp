/*
 * Keeps one installed host menu bar for the process, loaded from interface files, and wraps host
 * menus for editing their items. InstallMenuBar stores the bar before trimming it.
 * MenuBar::GetMenu and ShowMenuBarInWindow read the same stored bar, so they find nothing before a
 * successful install.
 */
#include "ui/Menus.h"

#include "host/ui/Menu.h"
#include "host/ui/Window.h"
#include "ui/NibReference.h"

namespace {

std::shared_ptr<host::ui::MenuBar>& InstalledBar() {
  // Allocated once and never deleted, so its destructor never runs.
  static auto* bar = new std::shared_ptr<host::ui::MenuBar>;
  return *bar;
}

// Deletes the item with the command and the item just before it (its separator).
void RemoveWithItemBefore(const MenuRef& menu, uint32_t command) {
  if (!menu) return;
  int index = menu->IndexOfCommand(command);
  if (index < 0) return;
  // The earlier item is deleted first, which moves the command's item down one, so its index is
  // looked up again: at 5 it becomes 4. An item at index 0 is deleted alone.
  if (index > 0) menu->DeleteItem(index - 1);
  index = menu->IndexOfCommand(command);
  if (index >= 0) menu->DeleteItem(index);
}

constexpr uint32_t kQuit = host::ui::FourCC("quit");
constexpr uint32_t kPrefs = host::ui::FourCC("pref");

}  // namespace

bool InstallMenuBar(const NibReference& nib, const WideString& name, bool hasApplicationMenu) {
  std::shared_ptr<host::ui::MenuBar> bar = nib.CreateMenuBar(name);
  if (!bar) return false;
  // Replaces any bar installed before, even when the trimming below finds no menus.
  InstalledBar() = bar;
  if (hasApplicationMenu) {
    MenuRef file = bar->GetMenu(1000);
    MenuRef edit = bar->GetMenu(1001);
    if (edit) {
      const int pref = edit->IndexOfCommand(kPrefs);
      if (pref >= 0) edit->EnableItem(pref, true);
    }
    RemoveWithItemBefore(file, kQuit);
    RemoveWithItemBefore(edit, kPrefs);
  }
  return true;
}

bool InstallMenuBarFromNib() { return InstallMenuBar(GetMainNib(), L"IDR_MENU", false); }

bool ShowMenuBarInWindow(WindowRef window) {
  return InstalledBar() && window != nullptr && InstalledBar()->AttachTo(*window);
}

MenuRef MenuBar::GetMenu(int menuId) const { return InstalledBar() ? InstalledBar()->GetMenu(menuId) : nullptr; }

void Menu::Attach(MenuRef menu) {
  if (!menu) return;
  menu_ = std::move(menu);
  // At most 255 characters of the host title are kept.
  title_ = WideString(menu_->Title().substr(0, 255));
  valid_ = true;
}

bool Menu::Create(int menuId, const WideString& title) {
  MenuRef made = host::ui::Menu::Create(menuId, title.substr(0, 255));
  if (!made) return false;
  Attach(made);
  return true;
}

int Menu::CountItems() const { return menu_ ? menu_->CountItems() : 0; }

bool Menu::AppendItem(uint32_t command, const WideString& text, uint32_t modifiers, wchar_t commandKey, bool) {
  // The last argument is not used; the key is widened to char32_t.
  return menu_ && menu_->AppendItem(command, text, modifiers, char32_t(commandKey));
}

bool Menu::AppendSeparator() { return menu_ && menu_->AppendSeparator(); }

bool Menu::DeleteItem(int indexOrCommand, bool byIndex) {
  if (!menu_) return false;
  // By command, the first item with it is deleted.
  const int index = byIndex ? indexOrCommand : menu_->IndexOfCommand(uint32_t(indexOrCommand));
  return index >= 0 && menu_->DeleteItem(index);
}

bool Menu::EnableItem(int indexOrCommand, bool byIndex, bool enable) {
  // Without a menu this still reports true.
  if (!menu_) return true;
  if (byIndex) {
    // The caller's index is 1-based and the host's 0-based.
    menu_->EnableItem(indexOrCommand - 1, enable);
    return true;
  }
  for (int i = 0; i < menu_->CountItems(); ++i) {
    // Separators are skipped, and every item with the command is changed.
    if (!menu_->IsSeparator(i) && menu_->CommandAt(i) == uint32_t(indexOrCommand)) menu_->EnableItem(i, enable);
  }
  return true;
}

bool Menu::SetItemText(uint32_t command, const WideString& text) {
  if (!menu_) return false;
  bool found = false;
  for (int i = 0; i < menu_->CountItems(); ++i) {
    if (menu_->IsSeparator(i) || menu_->CommandAt(i) != command) continue;
    // True when any matching item took the text.
    found = menu_->SetItemText(i, text) || found;
  }
  return found;
}

bool Menu::RemoveAllItems() {
  if (!menu_) return true;
  while (menu_->CountItems() > 0) {
    // A failed deletion stops the loop instead of repeating forever; the result is true
    // regardless.
    if (!menu_->DeleteItem(0)) break;
  }
  return true;
}
