/*
 * Loads Qt Designer forms from the opened interface folder and wraps them as windows or menu bars.
 * LoadForm checks the name, then reads "<folder>/<name>.ui" through a loader that builds the
 * program's own radio and tool buttons. It then applies the "tabs" and "keepsRoomWhenHidden"
 * properties to the loaded widgets. Errors go into the folder object's mutable error_, so the
 * const creators can still report them through LastError.
 */
#include "host/ui/Interface.h"

#include <QAction>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QTabBar>
#include <QUiLoader>

#include <sys/stat.h>

#include "host/ui/Application.h"
#include "host/ui/Menu.h"
#include "host/ui/Widgets.h"
#include "host/ui/Window.h"

namespace host::ui {
namespace {

class Loader : public QUiLoader {
 public:
  // Only these three class names are built here, and each gets the form's object name set by hand;
  // every other class goes to the base loader. Radio buttons are made non-auto-exclusive, so
  // checking one does not uncheck its siblings.
  QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
    QWidget* w = nullptr;
    if (className == QLatin1String("QRadioButton")) {
      auto* r = new NonTogglingRadioButton(parent);
      r->setAutoExclusive(false);
      w = r;
    } else if (className == QLatin1String("QToolButton")) {
      w = new NonTogglingToolButton(parent);
    } else if (className == QLatin1String("QTabBar")) {
      w = new QTabBar(parent);
    } else {
      return QUiLoader::createWidget(className, parent, name);
    }
    w->setObjectName(name);
    return w;
  }
};

// Rejects a name containing a slash, such as "../x" or "a/b", and a bare "." or "..", so the file
// opened is always a direct child of the folder.
bool SafeName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

QWidget* LoadForm(const std::string& folder, const std::string& name, std::string& error) {
  if (!SafeName(name)) {
    error = "bad interface name";
    return nullptr;
  }
  if (!EnsureApplication()) {
    error = "no application";
    return nullptr;
  }
  QFile file(QString::fromStdString(folder + "/" + name + ".ui"));
  if (!file.open(QIODevice::ReadOnly)) {
    error = "can't open " + file.fileName().toStdString() + ": " + file.errorString().toStdString();
    return nullptr;
  }
  Loader loader;
  QWidget* root = loader.load(&file, nullptr);
  if (root == nullptr) {
    error = loader.errorString().toStdString();
    return nullptr;
  }
  // Each QTabBar gets one tab per string in its "tabs" property, in list order; a bar without the
  // property gets none.
  for (QTabBar* t : root->findChildren<QTabBar*>()) {
    for (const QString& label : t->property("tabs").toStringList()) t->addTab(label);
  }
  // Pages that share one place keep their room while another is shown, so the window's
  // minimum size holds every page and does not change with the page shown.
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->property("keepsRoomWhenHidden").toBool()) continue;
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
  }
  return root;
}

}  // namespace

// Only the existence of a directory is checked. An empty path fails before stat is called, and a
// failed Open leaves any folder opened earlier in place.
bool InterfaceFolder::Open(const std::string& folder) {
  struct stat st {};
  if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error_ = "no interface folder " + folder;
    return false;
  }
  folder_ = folder;
  return true;
}

std::shared_ptr<Window> InterfaceFolder::CreateWindow(const std::string& name) const {
  if (!IsOpen()) return nullptr;
  QWidget* root = LoadForm(folder_, name, error_);
  if (root == nullptr) return nullptr;
  return Window::Adopt(root);
}

std::shared_ptr<MenuBar> InterfaceFolder::CreateMenuBar(const std::string& name) const {
  if (!IsOpen()) return nullptr;
  QWidget* root = LoadForm(folder_, name, error_);
  if (root == nullptr) return nullptr;
  QMenuBar* bar = root->findChild<QMenuBar*>();
  if (bar == nullptr) {
    error_ = "no menu bar in " + name;
    delete root;
    return nullptr;
  }
  // The bar is taken out of the form, and the form's direct-child actions are moved onto it,
  // before the form is deleted; otherwise deleting root would destroy the bar and its items.
  bar->setParent(nullptr);
  // The form owns the items' actions: they go with the bar.
  for (QAction* a : root->findChildren<QAction*>(Qt::FindDirectChildrenOnly)) a->setParent(bar);
  delete root;
  return std::make_shared<MenuBar>(bar);
}

}  // namespace host::ui
