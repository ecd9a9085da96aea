/*
 * Shows the widget layer's alerts as QMessageBox windows and reports which button ended them.
 * FillAlert puts the spec's icon, texts and buttons into a box. RunAlert runs that box in a nested
 * loop and maps the clicked button to 1, 2 or 3, while SaveAlertImage only draws it into a PNG. A
 * responder set by SetAlertResponder answers in place of the box, but the alert is still counted
 * and the cursor still switched. When ModalLoopWatchdogMs is above zero, a single-shot timer ends
 * an unanswered box and reports it through CountWatchdogEnd.
 */
#include "host/ui/Alert.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "host/ui/Application.h"
#include "host/ui/Window.h"

namespace host::ui {

// Defined in Application.cpp, where it adds one to the count that ModalLoopsEndedByWatchdog
// returns.
void CountWatchdogEnd();

namespace {

// Empty until a test sets one; while empty, RunAlert shows a real box.
AlertResponder g_alertResponder;
// Raised at the very start of RunAlert, before the responder or the application is tried, so
// alerts answered by tests and alerts that could not be shown count too.
int g_alertsRun = 0;

// kPlain, and any value not listed, gives no icon.
QMessageBox::Icon QtIcon(AlertIcon icon) {
  switch (icon) {
    case AlertIcon::kStop: return QMessageBox::Critical;
    case AlertIcon::kNote: return QMessageBox::Information;
    case AlertIcon::kCaution: return QMessageBox::Warning;
    case AlertIcon::kPlain: break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

void SetAlertResponder(AlertResponder responder) { g_alertResponder = std::move(responder); }

namespace {

// The buttons FillAlert added; cancel and other stay null when their texts are empty. RunAlert
// compares the clicked button against these to get its number.
struct AlertButtons {
  QPushButton* def = nullptr;
  QPushButton* cancel = nullptr;
  QPushButton* other = nullptr;
};

// Fills the box with the alert's icon, texts and buttons.
AlertButtons FillAlert(QMessageBox& box, const AlertSpec& spec) {
  // With a heading, the heading becomes the main text and the detail the informative text; without
  // one, the detail is the main text and nothing is bold.
  AlertButtons b;
  box.setIcon(QtIcon(spec.icon));
  box.setTextFormat(Qt::PlainText);
  if (!spec.heading.empty()) {
    box.setText(QString::fromStdWString(spec.heading));
    box.setInformativeText(QString::fromStdWString(spec.detail));
  } else {
    box.setText(QString::fromStdWString(spec.detail));
  }
  // The heading is bold; the detail is plain text (a path with '<' stays as it is).
  QFont bold = box.font();
  bold.setBold(true);
  if (!spec.heading.empty()) {
    // The label is found by QMessageBox's internal object name; when no child has that name, the
    // heading simply stays in the normal font.
    if (QWidget* label = box.findChild<QWidget*>(QStringLiteral("qt_msgbox_label"))) label->setFont(bold);
  }
  // An empty default text gives the standard Ok button; either way it gets the accept role and
  // becomes the Return key's button.
  b.def = spec.defaultText.empty() ? box.addButton(QMessageBox::Ok)
                                   : box.addButton(QString::fromStdWString(spec.defaultText), QMessageBox::AcceptRole);
  b.def->setObjectName(kAlertDefaultName);
  box.setDefaultButton(b.def);
  if (!spec.cancelText.empty()) {
    b.cancel = box.addButton(QString::fromStdWString(spec.cancelText), QMessageBox::RejectRole);
    b.cancel->setObjectName(kAlertCancelName);
    // Escape and closing the box press cancel when it exists, else the default button, as the
    // header's rule on closing requires.
    box.setEscapeButton(b.cancel);
  } else {
    box.setEscapeButton(b.def);
  }
  if (!spec.otherText.empty()) {
    b.other = box.addButton(QString::fromStdWString(spec.otherText), QMessageBox::DestructiveRole);
    b.other->setObjectName(kAlertOtherName);
  }
  return b;
}

}  // namespace

// The box is shown and pending events are processed so that its layout and size are done before
// grab() reads the pixels. False without an application or when the PNG can't be written.
bool SaveAlertImage(const AlertSpec& spec, const std::string& path) {
  if (!EnsureApplication()) return false;
  QMessageBox box;
  FillAlert(box, spec);
  box.show();
  ProcessPendingEvents();
  const bool saved = box.grab().save(QString::fromStdString(path), "PNG");
  box.hide();
  return saved;
}

namespace {

// An alert waits for the user, so it is never shown under the busy cursor: the arrow is shown
// while it is up, and the busy cursor comes back after it.
class ArrowWhileShown {
 public:
  // Set only when an override cursor is already in force, such as the busy watch; then one arrow
  // is pushed and the destructor pops exactly that one level, so the earlier cursor returns.
  ArrowWhileShown() : shown_(QApplication::instance() != nullptr && QApplication::overrideCursor() != nullptr) {
    if (shown_) QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
  }
  ~ArrowWhileShown() {
    if (shown_) QApplication::restoreOverrideCursor();
  }
  ArrowWhileShown(const ArrowWhileShown&) = delete;
  ArrowWhileShown& operator=(const ArrowWhileShown&) = delete;

 private:
  bool shown_;
};

}  // namespace

int AlertsRun() { return g_alertsRun; }

int RunAlert(const AlertSpec& spec, Window* parent) {
  ++g_alertsRun;
  // Made before the responder check, so the arrow covers every return path, the responder's
  // included.
  const ArrowWhileShown arrow;
  if (g_alertResponder) return g_alertResponder(spec, parent);
  if (!EnsureApplication()) return 0;
  QWidget* parentWidget = parent != nullptr ? parent->Widget() : nullptr;
  QMessageBox box(parentWidget);
  const AlertButtons buttons = FillAlert(box, spec);
  QPushButton* def = buttons.def;
  QPushButton* cancel = buttons.cancel;
  QPushButton* other = buttons.other;
  // With a parent, only that window is blocked; without one, every window is.
  box.setWindowModality(parentWidget != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  // Local to this call, so it is destroyed once exec returns and can never fire after the box is
  // gone.
  QTimer watchdog;
  if (ModalLoopWatchdogMs() > 0) {
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &box, [&box] {
      CountWatchdogEnd();
      // done(-1) ends exec without a clicked button, so a watchdog end is reported like closing
      // the box.
      box.done(-1);
    });
    watchdog.start(ModalLoopWatchdogMs());
  }
  box.exec();
  QAbstractButton* pressed = box.clickedButton();
  // No button clicked: cancel (2) when there is one, else default (1).
  if (pressed == nullptr) return cancel != nullptr ? 2 : 1;
  if (pressed == def) return 1;
  if (pressed == cancel) return 2;
  if (pressed == other) return 3;
  return 0;
}

}  // namespace host::ui
