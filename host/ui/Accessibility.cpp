#include "host/ui/Accessibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLineEdit>

#include "host/ui/Widgets.h"

namespace host::ui {
namespace {

// The text without its mnemonic marks: "&&" stays as one '&', a single '&' goes.
QString WithoutMnemonic(const QString& text) {
  QString plain;
  plain.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    plain += text[i];
  }
  return plain;
}

// A button whose owner sets its checked state: one choice of a group. Checkable, it is told
// as a radio button with its state; not checkable (a tool bar's command), as a push button.
class ChoiceButtonAccessible : public QAccessibleWidget {
 public:
  explicit ChoiceButtonAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

  QAccessible::Role role() const override {
    return Button()->isCheckable() ? QAccessible::RadioButton : QAccessible::Button;
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (Button()->isCheckable()) {
      s.checkable = true;
      s.checked = Button()->isChecked();
    }
    if (Button()->isDown()) s.pressed = true;
    return s;
  }

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name: {
        QString name = widget()->accessibleName();
        if (name.isEmpty()) name = WithoutMnemonic(Button()->text());
        if (name.isEmpty()) name = QAccessibleWidget::text(t);  // the label that names it
        return name;
      }
      case QAccessible::Accelerator: {
        const QKeySequence key = QKeySequence::mnemonic(Button()->text());
        if (!key.isEmpty()) return key.toString(QKeySequence::NativeText);
        break;
      }
      default: break;
    }
    return QAccessibleWidget::text(t);
  }

  QStringList actionNames() const override {
    QStringList names;
    if (widget()->isEnabled()) names << (Button()->isCheckable() ? toggleAction() : pressAction());
    return names + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (!widget()->isEnabled()) return;
    if (action == pressAction() || action == toggleAction()) {
      // A click, as the mouse gives it: the owner decides what it checks.
      Button()->click();
      return;
    }
    QAccessibleWidget::doAction(action);
  }

  QStringList keyBindingsForAction(const QString& action) const override {
    if (action == pressAction() || action == toggleAction()) {
      const QKeySequence key = QKeySequence::mnemonic(Button()->text());
      if (!key.isEmpty()) return {key.toString(QKeySequence::NativeText)};
    }
    return {};
  }

 private:
  QAbstractButton* Button() const { return static_cast<QAbstractButton*>(widget()); }
};

// A pop-up menu named by its label (or its own accessible name), its chosen item its value.
class PopupAccessible : public QAccessibleWidget {
 public:
  explicit PopupAccessible(QComboBox* popup) : QAccessibleWidget(popup, QAccessible::ComboBox) {}

  QString text(QAccessible::Text t) const override {
    switch (t) {
      // The widget's accessible name, else the text of the label whose buddy it is.
      case QAccessible::Name: return QAccessibleWidget::text(t);
      case QAccessible::Value:
        return Popup()->isEditable() && Popup()->lineEdit() != nullptr ? Popup()->lineEdit()->text()
                                                                       : Popup()->currentText();
      case QAccessible::Accelerator: return QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
      default: return QAccessibleWidget::text(t);
    }
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.hasPopup = true;
    s.expanded = Popup()->view() != nullptr && Popup()->view()->isVisible();
    s.collapsed = !s.expanded;
    s.editable = Popup()->isEditable();
    return s;
  }

  // The list of items, which shows while the menu is open.
  int childCount() const override { return Popup()->view() != nullptr ? 1 : 0; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 && Popup()->view() != nullptr ? QAccessible::queryAccessibleInterface(Popup()->view()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child != nullptr && Popup()->view() != nullptr && child->object() == Popup()->view() ? 0 : -1;
  }

  QStringList actionNames() const override {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (action == showMenuAction() || action == pressAction()) {
      if (Popup()->view() != nullptr && Popup()->view()->isVisible())
        Popup()->hidePopup();
      else
        Popup()->showPopup();
      return;
    }
    QAccessibleWidget::doAction(action);
  }

  QStringList keyBindingsForAction(const QString& action) const override {
    if (action == showMenuAction() || action == pressAction()) return {text(QAccessible::Accelerator)};
    return {};
  }

 private:
  QComboBox* Popup() const { return static_cast<QComboBox*>(widget()); }
};

// Qt Quick draws a web view's page in a window of its own that is never shown: no person
// sees it, so no assistive tool is told of it. The program shows no Qt Quick window of its own.
bool IsOffscreenWindow(const QObject* object) {
  return object != nullptr && object->isWindowType() && object->inherits("QQuickWindow");
}

// The program and its windows, without the windows drawn off the screen.
class ProgramAccessible : public QAccessibleApplication {
 public:
  int childCount() const override { return static_cast<int>(Windows().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QAccessibleInterface*> windows = Windows();
    return index >= 0 && index < windows.size() ? windows[index] : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return static_cast<int>(Windows().indexOf(const_cast<QAccessibleInterface*>(child)));
  }

 private:
  QList<QAccessibleInterface*> Windows() const {
    QList<QAccessibleInterface*> windows;
    for (int i = 0; i < QAccessibleApplication::childCount(); ++i) {
      QAccessibleInterface* window = QAccessibleApplication::child(i);
      if (window != nullptr && !IsOffscreenWindow(window->object())) windows.append(window);
    }
    return windows;
  }
};

// A window of the widget layer is a plain widget, which Qt tells as a mere pane ("filler"):
// it is told as a frame, or as a dialog when it is one.
QAccessible::Role WindowRole(const QWidget* window) {
  const Qt::WindowType type = window->windowType();
  return type == Qt::Dialog || type == Qt::Sheet ? QAccessible::Dialog : QAccessible::Window;
}

// Asked with the name of each class of the object, the most derived first.
QAccessibleInterface* DescribeControl(const QString& className, QObject* object) {
  if (className == QLatin1String("QApplication")) {
    if (object == QCoreApplication::instance()) return new ProgramAccessible;
  } else if (className == QLatin1String("QWidget")) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget != nullptr && widget->isWindow()) return new QAccessibleWidget(widget, WindowRole(widget));
  } else if (className == QLatin1String("QRadioButton")) {
    if (auto* radio = dynamic_cast<NonTogglingRadioButton*>(object)) return new ChoiceButtonAccessible(radio);
  } else if (className == QLatin1String("QToolButton")) {
    if (auto* tool = dynamic_cast<NonTogglingToolButton*>(object)) return new ChoiceButtonAccessible(tool);
  } else if (className == QLatin1String("QComboBox")) {
    if (auto* popup = qobject_cast<QComboBox*>(object)) return new PopupAccessible(popup);
  }
  return nullptr;
}

}  // namespace

void InstallAccessibleControls() {
  // Qt asks the factories installed last first, so these come before its own.
  QAccessible::installFactory(DescribeControl);
}

}  // namespace host::ui
