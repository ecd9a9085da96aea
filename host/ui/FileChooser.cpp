#include "host/ui/FileChooser.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QTimer>

#include <memory>

#include "host/ui/Application.h"
#include "host/ui/InputHold.h"
#include "host/ui/Window.h"

namespace host::ui {

void CountWatchdogEnd();

namespace {

FileChooserResponder g_chooserResponder;

// Lists folders always and files as the caller's filter decides.
class ChooserProxy : public QSortFilterProxyModel {
 public:
  ChooserProxy(const ChooserSpec& spec, const int& index) : spec_(spec), index_(index) {}
  void Refilter() { invalidateFilter(); }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    auto* fs = qobject_cast<QFileSystemModel*>(sourceModel());
    if (fs == nullptr || !spec_.accept) return true;
    const QModelIndex item = fs->index(row, 0, parent);
    if (fs->isDir(item)) return true;
    return spec_.accept(fs->filePath(item).toStdWString(), fs->fileName(item).toStdWString(), index_);
  }

 private:
  const ChooserSpec& spec_;
  const int& index_;
};

// Makes a question's buttons act as their keys are pressed (Alt+Y, or Y alone). A button's key
// otherwise shows it pressed for a tenth of a second before it acts, and a key pressed
// meanwhile goes to the question still open: an Escape meant to stop what a Yes starts would
// answer No instead.
class AnswersAtOnce : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Shortcut) {
      auto* button = qobject_cast<QAbstractButton*>(object);
      if (button == nullptr || static_cast<QShortcutEvent*>(event)->isAmbiguous() || !button->isEnabled()) return false;
      button->click();
      return true;
    }
    auto* box = qobject_cast<QMessageBox*>(object);
    if (box == nullptr || event->type() != QEvent::KeyPress) return false;
    const auto* k = static_cast<QKeyEvent*>(event);
    if ((k->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) != 0 || k->key() == 0)
      return false;
    for (QAbstractButton* button : box->buttons()) {
      const QKeySequence shortcut = button->shortcut();
      if (shortcut.isEmpty() || shortcut[0].key() != k->key() || !button->isEnabled()) continue;
      button->click();
      return true;
    }
    return false;
  }
};

// Asks about replacing a file itself, so that a Yes takes effect the moment it is given, and
// asks nothing about a file that its caller refuses as the chosen path anyway: the question
// would come before the refusal, and a Yes would replace nothing.
class Chooser : public QFileDialog {
 public:
  Chooser(Window* parent, const ChooserSpec& spec)
      : QFileDialog(parent != nullptr ? parent->Widget() : nullptr), parent_(parent), spec_(spec) {}

 protected:
  // A name chosen (and a question about it answered) is the user's go-ahead: the keys pressed
  // from then on are the program's, wherever the window manager moves the focus meanwhile.
  void done(int result) override {
    if (result == Accepted && parent_ != nullptr) InputHold::KeepKeysFor(*parent_);
    QFileDialog::done(result);
  }

  void accept() override {
    const QStringList files = selectedFiles();
    const QFileInfo chosen(files.isEmpty() ? QString() : files.first());
    const bool saving = acceptMode() == AcceptSave && !files.isEmpty() && !chosen.isDir();
    const bool refused = saving && spec_.refuses && spec_.refuses(files.first().toStdWString());
    if (!saving || refused || testOption(DontConfirmOverwrite) || !chosen.exists()) {
      AcceptAsChosen();
      return;
    }
    // Asked in a window of its own while the chooser waits: its answer is handled as it is
    // given, with no event loop of its own left to run.
    auto* question =
        new QMessageBox(QMessageBox::Warning, windowTitle(),
                        QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(chosen.fileName()),
                        QMessageBox::Yes | QMessageBox::No, this);
    question->setDefaultButton(QMessageBox::No);
    question->setAttribute(Qt::WA_DeleteOnClose);
    auto* atOnce = new AnswersAtOnce(question);
    question->installEventFilter(atOnce);
    for (QAbstractButton* button : question->buttons()) button->installEventFilter(atOnce);
    auto replace = std::make_shared<bool>(false);
    QObject::connect(question, &QMessageBox::buttonClicked, this, [question, replace](QAbstractButton* button) {
      *replace = question->standardButton(button) == QMessageBox::Yes;
    });
    QObject::connect(question, &QDialog::finished, this, [this, replace] {
      if (*replace) AcceptAsChosen();
    });
    question->open();
  }

 private:
  // Closes the chooser on the name chosen, asking nothing more.
  void AcceptAsChosen() {
    const bool asks = !testOption(DontConfirmOverwrite);
    setOption(DontConfirmOverwrite, true);
    QFileDialog::accept();
    setOption(DontConfirmOverwrite, !asks);
  }

  Window* parent_;
  const ChooserSpec& spec_;
};

// The popup shows the label; the pattern after it lists everything, the proxy decides.
QString PopupEntry(const std::wstring& label) { return QString::fromStdWString(label) + QStringLiteral(" (*)"); }

}  // namespace

void SetFileChooserResponder(FileChooserResponder responder) { g_chooserResponder = std::move(responder); }

namespace {

// Which entry of the type popup is chosen: the popup's own position (the dialog names the
// entry without its pattern, and labels need not differ); -1 for none of them.
int ChosenEntry(const QFileDialog& dialog, int count) {
  const auto* popup = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  const int at = popup != nullptr ? popup->currentIndex() : -1;
  return at >= 0 && at < count ? at : -1;
}

// Sets the dialog up for the request; `index` follows the type popup.
void Configure(QFileDialog& dialog, const ChooserSpec& spec, int& index) {
  dialog.setObjectName(kFileChooserName);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  if (!spec.title.empty()) dialog.setWindowTitle(QString::fromStdWString(spec.title));
  if (!spec.actionLabel.empty()) dialog.setLabelText(QFileDialog::Accept, QString::fromStdWString(spec.actionLabel));
  if (!spec.cancelLabel.empty()) dialog.setLabelText(QFileDialog::Reject, QString::fromStdWString(spec.cancelLabel));
  if (!spec.message.empty()) dialog.setLabelText(QFileDialog::LookIn, QString::fromStdWString(spec.message));
  if (!spec.folder.empty()) dialog.setDirectory(QString::fromStdWString(spec.folder));
  switch (spec.kind) {
    case ChooserKind::kSave:
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
      break;
    case ChooserKind::kOpenFile:
    case ChooserKind::kChooseFile:
      dialog.setFileMode(spec.allowMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
      break;
    case ChooserKind::kChooseFolder:
      dialog.setFileMode(QFileDialog::Directory);
      dialog.setOption(QFileDialog::ShowDirsOnly, true);
      break;
  }
  index = spec.filterIndex;
  QStringList entries;
  for (const std::wstring& label : spec.filterLabels) entries << PopupEntry(label);
  const bool typed = spec.kind == ChooserKind::kSave || spec.kind == ChooserKind::kOpenFile;
  if (typed && !entries.isEmpty()) {
    dialog.setNameFilters(entries);
    if (index >= 0 && index < entries.size()) dialog.selectNameFilter(entries[index]);
  }
  if (spec.kind != ChooserKind::kChooseFolder) dialog.setProxyModel(new ChooserProxy(spec, index));
  if (!spec.defaultSuffix.empty()) dialog.setDefaultSuffix(QString::fromStdWString(spec.defaultSuffix));
  if (!spec.defaultName.empty()) dialog.selectFile(QString::fromStdWString(spec.defaultName));
  const int count = int(entries.size());
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &spec, &index, count] {
    index = ChosenEntry(dialog, count);
    if (spec.onFilterChanged) {
      QLineEdit* nameEdit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      std::wstring name = nameEdit != nullptr ? nameEdit->text().toStdWString() : std::wstring();
      spec.onFilterChanged(index, name);
      if (spec.kind == ChooserKind::kSave && nameEdit != nullptr) nameEdit->setText(QString::fromStdWString(name));
    }
    if (auto* p = dynamic_cast<ChooserProxy*>(dialog.proxyModel())) p->Refilter();
  });
}

}  // namespace

bool SaveFileChooserImage(const ChooserSpec& spec, const std::string& path) {
  if (!EnsureApplication()) return false;
  int index = 0;  // outlives the dialog, whose proxy reads it
  QFileDialog dialog;
  Configure(dialog, spec, index);
  dialog.resize(640, 420);
  dialog.show();
  // The folder is listed in the background; give it a moment to appear.
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 500) ProcessPendingEvents();
  const bool saved = dialog.grab().save(QString::fromStdString(path), "PNG");
  dialog.hide();
  return saved;
}

ChooserResult RunFileChooser(const ChooserSpec& spec, Window* parent) {
  if (g_chooserResponder) return g_chooserResponder(spec, parent);
  ChooserResult result;
  result.filterIndex = spec.filterIndex;
  if (!EnsureApplication()) return result;
  int index = 0;  // outlives the dialog, whose proxy reads it
  Chooser dialog(parent, spec);
  Configure(dialog, spec, index);
  QTimer watchdog;
  if (ModalLoopWatchdogMs() > 0) {
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &dialog, [&dialog] {
      CountWatchdogEnd();
      dialog.reject();
    });
    watchdog.start(ModalLoopWatchdogMs());
  }
  dialog.setWindowModality(Qt::ApplicationModal);
  if (dialog.exec() != QDialog::Accepted) return result;
  result.filterIndex = index;
  for (const QString& path : dialog.selectedFiles()) result.paths.push_back(path.toStdWString());
  result.chosen = !result.paths.empty();
  return result;
}

}  // namespace host::ui
