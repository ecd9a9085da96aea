#include "host/ui/FileChooser.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QWindow>

#include <cstdlib>
#include <map>
#include <memory>

#include <xcb/xcb.h>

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

// Keeps a question from the keys pressed before the person could read it: every key pressed
// before the question has been shown and had the focus for a moment (kSettleMs) is dropped, the
// keys of an earlier window that the program reads only now too, and so is the auto-repeat of
// a key held down from then, until it is let go. The moment starts again when the question gets the focus back; once
// the question is answered or closed it keeps nothing. On X, the moment's end goes through the
// server as an event of its own to the question's window: a key the server had before it was
// pressed in the moment, however late the program reads either, and is dropped as it is read.
class QuestionGate : public QObject, public QAbstractNativeEventFilter {
 public:
  static constexpr int kSettleMs = 400;

  explicit QuestionGate(QWidget* question) : QObject(question), question_(question) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    QObject::connect(&settle_, &QTimer::timeout, this, [this] { Settled(); });
    // The off-screen platform gives the interface without a connection.
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 != nullptr && x11->connection() != nullptr) {
      connection_ = x11->connection();
      static const char kName[] = "_PLENWICK_QUESTION_SETTLED";
      xcb_intern_atom_reply_t* reply =
          xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof kName - 1, kName), nullptr);
      if (reply != nullptr) {
        settledAtom_ = reply->atom;
        std::free(reply);
        qApp->installNativeEventFilter(this);
      } else {
        connection_ = nullptr;
      }
    }
    question->installEventFilter(this);
    qApp->installEventFilter(this);
    Listen(false);
  }
  ~QuestionGate() override {
    if (connection_ != nullptr) qApp->removeNativeEventFilter(this);
  }
  QuestionGate(const QuestionGate&) = delete;
  QuestionGate& operator=(const QuestionGate&) = delete;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || over_) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7F) {
      case XCB_CLIENT_MESSAGE: {
        const auto* settled = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (settled->type != settledAtom_) return false;
        if (settled->data.data32[0] == round_ && sent_) Listen(true);
        return true;
      }
      case XCB_KEY_PRESS: {
        const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
        if (const auto held = held_.find(press->detail); held != held_.end()) {
          // The server repeats a held key as a release and a press of one moment (or as a press
          // alone, to a client that asks so): either is the key still held down.
          if (!held->second.released || held->second.releasedAt == press->time) {
            held->second.released = false;
            return true;
          }
          held_.erase(held);
        }
        if (ready_) return false;
        held_[press->detail] = Held{};
        return true;
      }
      case XCB_KEY_RELEASE: {
        // Not yet known to be the key let go: a press of the same moment may follow.
        const auto* release = reinterpret_cast<const xcb_key_release_event_t*>(event);
        const auto held = held_.find(release->detail);
        if (held == held_.end()) return false;
        held->second = Held{true, release->time};
        return true;
      }
      default: return false;
    }
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (over_) return false;
    if (object == question_) {
      if (event->type() == QEvent::WindowActivate) Activated();
      if (event->type() == QEvent::WindowDeactivate) Deactivated();
      // Answered or closed: the keys from now on are for what follows.
      if (event->type() == QEvent::Hide) over_ = true;
    }
    switch (event->type()) {
      case QEvent::ShortcutOverride:
        if (ready_ && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) return false;
        event->accept();
        return true;
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!ready_) Hold(*key);
        return !ready_ || key->isAutoRepeat();
      }
      case QEvent::Shortcut: return !ready_;
      default: return false;
    }
  }

 private:
  void Activated() {
    Deactivated();
    settle_.start();
  }
  void Deactivated() {
    Listen(false);
    ++round_;
    settle_.stop();
    sent_ = false;
  }
  // A key the program read from the server before the question was there (a busy program reads
  // keys in batches) comes only now: it is held from then on as a key pressed in the moment, so
  // that its auto-repeat is dropped until it is let go.
  void Hold(const QKeyEvent& key) {
    const auto code = static_cast<xcb_keycode_t>(key.nativeScanCode());
    if (code == 0) return;
    if (key.type() == QEvent::KeyPress) {
      held_[code].released = false;
    } else if (const auto held = held_.find(code); held != held_.end()) {
      held->second = Held{true, static_cast<xcb_timestamp_t>(key.timestamp())};
    }
  }
  // The moment has passed: on X the question takes keys from the server's next one on.
  void Settled() {
    if (connection_ == nullptr || question_->windowHandle() == nullptr) {
      Listen(true);
      return;
    }
    xcb_client_message_event_t settled{};
    settled.response_type = XCB_CLIENT_MESSAGE;
    settled.format = 32;
    settled.window = static_cast<xcb_window_t>(question_->windowHandle()->winId());
    settled.type = settledAtom_;
    settled.data.data32[0] = round_;
    sent_ = true;
    xcb_send_event(connection_, 0, settled.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&settled));
    xcb_flush(connection_);
  }

  // Whether the question takes keys. Its buttons show it: they are disabled while it does not,
  // and its default button has the focus once it does.
  void Listen(bool ready) {
    ready_ = ready;
    for (QAbstractButton* button : question_->findChildren<QAbstractButton*>()) button->setEnabled(ready);
    auto* box = qobject_cast<QMessageBox*>(question_);
    if (ready && box != nullptr && box->defaultButton() != nullptr) box->defaultButton()->setFocus();
  }

  QWidget* question_;
  QTimer settle_;
  xcb_connection_t* connection_ = nullptr;
  xcb_atom_t settledAtom_ = XCB_NONE;
  uint32_t round_ = 0;
  bool sent_ = false;  // the moment's end, on its way through the server
  bool ready_ = false;
  bool over_ = false;
  // The keys pressed before the question took keys, until they are let go: a press after a
  // release of another moment.
  struct Held {
    bool released = false;
    xcb_timestamp_t releasedAt = 0;
  };
  std::map<xcb_keycode_t, Held> held_;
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
    TrimTypedName();
    RequireSuffix();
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
    new QuestionGate(question);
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

  // A name to save under is taken without the blanks typed before or after it (no file is named
  // "x.swf "), in the name field too, so that the name the chooser closes on is the one shown.
  void TrimTypedName() {
    if (acceptMode() != AcceptSave) return;
    auto* nameEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (nameEdit == nullptr) return;
    const QString trimmed = nameEdit->text().trimmed();
    if (trimmed != nameEdit->text()) Rename(*nameEdit, trimmed);
  }

  // A typed name whose extension is not the suffix gets it added, in the name field too, so
  // that the name the chooser closes on is the one shown.
  void RequireSuffix() {
    if (!spec_.suffixRequired || spec_.defaultSuffix.empty() || acceptMode() != AcceptSave) return;
    auto* nameEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (nameEdit == nullptr) return;
    const QString typed = nameEdit->text().trimmed();
    const QString suffix = QString::fromStdWString(spec_.defaultSuffix);
    const QFileInfo name(typed);
    if (typed.isEmpty() || typed.endsWith(QLatin1Char('/')) || name.suffix().isEmpty() ||
        name.suffix().compare(suffix, Qt::CaseInsensitive) == 0)
      return;
    const QFileInfo inFolder(directory(), typed);
    if (inFolder.isDir()) return;
    Rename(*nameEdit, typed + QLatin1Char('.') + suffix);
  }

  // Puts a name in the name field that the chooser then closes on. The chooser takes the files
  // picked in its list over the name typed, and while the field lacks the focus (a file clicked,
  // then the button) it keeps a pick and adds the file the new name matches to it: the pick is
  // let go first, so that the name shown is the one chosen, and no file named otherwise is
  // asked about or written over.
  void Rename(QLineEdit& nameEdit, const QString& name) {
    if (auto* list = findChild<QAbstractItemView*>(QStringLiteral("listView"));
        list != nullptr && list->selectionModel() != nullptr)
      list->selectionModel()->clearSelection();
    nameEdit.setText(name);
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
