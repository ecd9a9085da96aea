/*
 * Control is a handle to one Qt widget of a Window. It holds a QPointer to the widget and a weak
 * pointer to the window, so each call first checks Alive and returns false, 0 or an empty value
 * once either of them is gone. Create makes a widget of the requested Kind in the window or in a
 * pane, places it in window coordinates and gets its handle back through Window::Hook and
 * ControlFor, while Wrap makes a handle for a widget that already exists and guesses its kind from
 * its class. Most methods decide by the widget's actual Qt class through qobject_cast rather than
 * by kind_. The file also has text checks done through a validator, icons and swatches on buttons,
 * and tab order by position on screen.
 */
#include "host/ui/Control.h"

#include <algorithm>
#include <vector>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QValidator>

#include <algorithm>

#include "host/ui/PaletteIcon.h"
#include "host/ui/Widgets.h"
#include "host/ui/Window.h"

namespace host::ui {

// widget becomes null by itself when Qt deletes the widget. tabValue is the value last set on a
// tab bar, which may lie outside its tabs; value is kept for widgets without a state of their own,
// such as progress bars and panes.
struct Control::Data {
  QPointer<QWidget> widget;
  std::weak_ptr<Window> window;
  int tabValue = 0;
  int value = 0;
};

namespace {

// The order matters: radio buttons, check boxes and tool buttons are all QAbstractButton, so they
// are tested before the general button; any widget not listed is a pane.
Control::Kind KindOf(QWidget* w) {
  if (qobject_cast<QRadioButton*>(w)) return Control::kRadio;
  if (qobject_cast<QCheckBox*>(w)) return Control::kCheck;
  if (qobject_cast<QToolButton*>(w)) return Control::kBevel;
  if (qobject_cast<QAbstractButton*>(w)) return Control::kPush;
  if (qobject_cast<QComboBox*>(w)) return Control::kPopup;
  if (qobject_cast<QLabel*>(w)) return Control::kStatic;
  if (qobject_cast<QLineEdit*>(w)) return Control::kEdit;
  if (qobject_cast<QPlainTextEdit*>(w)) return Control::kEdit;  // a field of several lines
  if (qobject_cast<QTabBar*>(w)) return Control::kTab;
  return Control::kPane;
}

// Accepts every edit that shortens or keeps the length of the text (deleting, replacing a
// selection by a typed character the key filter let through); a longer text must pass the
// check. So pasted or dropped text obeys the same rules as typed text. Qt asks after the
// change, so the text before it is followed here.
class CheckValidator : public QValidator {
 public:
  // Parented to the edit, so it is deleted with it. before_ starts as the current text and then
  // follows every text change.
  CheckValidator(QLineEdit* edit, std::function<bool(const std::wstring&)> check)
      : QValidator(edit), before_(edit->text()), check_(std::move(check)) {
    QObject::connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { before_ = text; });
  }
  State validate(QString& text, int&) const override {
    // Example: with "abc" before, a typed "abcd" is longer and must pass the check; deleting back
    // to "ab", or replacing the selection "bc" by "x", is shorter and passes unchecked.
    if (text.size() <= before_.size()) return Acceptable;
    // Invalid makes Qt refuse the change, which leaves the field as it was.
    return check_(text.toStdWString()) ? Acceptable : Invalid;
  }

 private:
  QString before_;
  std::function<bool(const std::wstring&)> check_;
};

}  // namespace

Control::Control() : d_(std::make_unique<Data>()) {}
Control::~Control() = default;

// The widget is not checked; a null widget gives a handle that is never Alive.
std::shared_ptr<Control> Control::Wrap(QWidget* widget, std::weak_ptr<Window> window) {
  std::shared_ptr<Control> c(new Control);
  c->d_->widget = widget;
  c->d_->window = std::move(window);
  c->kind_ = KindOf(widget);
  return c;
}

std::shared_ptr<Control> Control::Create(Window& window, Kind kind, Rect bounds, const std::wstring& title,
                                         Control* pane) {
  if (!window.Alive()) return nullptr;
  QWidget* root = window.Widget();
  // A missing or dead pane puts the widget straight into the window.
  QWidget* parent = pane != nullptr && pane->Alive() ? pane->Widget() : root;
  const QString text = QString::fromStdWString(title);
  QWidget* w = nullptr;
  switch (kind) {
    case kPush: w = new QPushButton(text, parent); break;
    case kBevel: {
      auto* b = new NonTogglingToolButton(parent);
      b->setText(text);
      b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      w = b;
      break;
    }
    case kCheck: w = new QCheckBox(text, parent); break;
    case kRadio: {
      auto* r = new NonTogglingRadioButton(text, parent);
      r->setAutoExclusive(false);
      w = r;
      break;
    }
    case kPopup: w = new QComboBox(parent); break;
    case kStatic: {
      auto* label = new QLabel(text, parent);
      label->setWordWrap(true);  // a static text made in code runs on over several lines
      w = label;
      break;
    }
    case kEdit: w = new QLineEdit(text, parent); break;
    case kTab: w = new QTabBar(parent); break;
    case kPane:
    case kUnknown: w = new QWidget(parent); break;
  }
  // bounds are in window coordinates and are mapped into the parent's. Example: a pane at (20, 30)
  // in the window and bounds at (25, 40) place the widget at (5, 10) in the pane.
  const QPoint at = parent->mapFrom(root, QPoint(bounds.left, bounds.top));
  w->setGeometry(at.x(), at.y(), bounds.Width(), bounds.Height());
  w->show();
  // The window registers the widget and hands out its handle; kind_ is then set to the requested
  // kind, since KindOf would tell a kUnknown plain widget as a pane. Null when the window gives no
  // handle.
  window.Hook(w);
  std::shared_ptr<Control> c = window.ControlFor(w);
  if (c) c->kind_ = kind;
  return c;
}

bool Control::Alive() const {
  if (!d_->widget) return false;
  std::shared_ptr<Window> w = d_->window.lock();
  return w && w->Alive();
}

Window* Control::GetWindow() const {
  std::shared_ptr<Window> w = d_->window.lock();
  return w ? w.get() : nullptr;
}

QWidget* Control::Widget() const { return Alive() ? d_->widget.data() : nullptr; }

// 0 for a handle that is not Alive.
uint32_t Control::Signature() const { return Alive() ? SignatureOf(d_->widget) : 0; }
int Control::Id() const { return Alive() ? d_->widget->property(kIdProperty).toInt() : 0; }

bool Control::SetId(uint32_t signature, int id) {
  if (!Alive()) return false;
  d_->widget->setProperty(kSignatureProperty, SignatureText(signature));
  d_->widget->setProperty(kIdProperty, id);
  return true;
}

// Buttons give 1 or 0; popups give the 1-based item, 0 when none is selected. A tab bar gives its
// current tab while the stored value is a valid tab number, else the stored value when nonzero:
// after SetValue(7) on three tabs, Value is 7.
int Control::Value() const {
  if (!Alive()) return 0;
  QWidget* w = d_->widget;
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->isChecked() ? 1 : 0;
  if (auto* p = qobject_cast<QComboBox*>(w)) return p->currentIndex() + 1;
  if (auto* t = qobject_cast<QTabBar*>(w)) {
    if (d_->tabValue >= 1 && d_->tabValue <= t->count()) return t->currentIndex() + 1;
    return d_->tabValue != 0 ? d_->tabValue : t->currentIndex() + 1;
  }
  return d_->value;
}

bool Control::SetValue(int value) {
  if (!Alive()) return false;
  QWidget* w = d_->widget;
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    // A push button becomes checkable first, so the value it is given sticks.
    if (!b->isCheckable()) b->setCheckable(true);
    b->setChecked(value != 0);
  } else if (auto* p = qobject_cast<QComboBox*>(w)) {
    // A value outside 1 to count clears the selection.
    p->setCurrentIndex(value >= 1 && value <= p->count() ? value - 1 : -1);
  } else if (auto* t = qobject_cast<QTabBar*>(w)) {
    d_->tabValue = value;
    // Blocks the tab bar's signals, so setting its tab from code sends no change notifications.
    const QSignalBlocker quiet(t);
    if (value >= 1 && value <= t->count()) t->setCurrentIndex(value - 1);
  } else if (auto* bar = qobject_cast<QProgressBar*>(w)) {
    d_->value = value;
    // The larger of minimum_ and maximum_ is used as the top, so a reversed range still works.
    // Example: range 0 to 100 and value 150 show a full bar while Value returns 150.
    const int high = std::max(minimum_, maximum_);
    if (bar->minimum() != minimum_ || bar->maximum() != high) bar->setRange(minimum_, high);
    bar->setValue(std::clamp(value, minimum_, high));
  } else {
    d_->value = value;
  }
  return true;
}

std::wstring Control::Text() const {
  if (!Alive()) return {};
  QWidget* w = d_->widget;
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text().toStdWString();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdWString();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdWString();
  if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText().toStdWString();
  // A popup's text is that of its current item.
  if (auto* p = qobject_cast<QComboBox*>(w)) return p->currentText().toStdWString();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title().toStdWString();
  return {};
}

bool Control::SetText(const std::wstring& text) {
  if (!Alive()) return false;
  QWidget* w = d_->widget;
  const QString t = QString::fromStdWString(text);
  // Popups, tab bars and panes have no settable text here, so they fall through to false.
  if (auto* b = qobject_cast<QAbstractButton*>(w))
    b->setText(t);
  else if (auto* l = qobject_cast<QLabel*>(w))
    l->setText(t);
  else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(t);
    // A text longer than the field shows its start, as it reads (a long exact value its first
    // digits), not the end where Qt leaves the cursor.
    e->setCursorPosition(0);
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
    m->setPlainText(t);
    // Text set by code is marked as unmodified, the same way MarkTextCommitted marks it.
    m->document()->setModified(false);
  } else if (auto* g = qobject_cast<QGroupBox*>(w))
    g->setTitle(t);
  else
    return false;
  return true;
}

bool Control::SetBuddy(Control& field) {
  // Only a label takes a buddy; its mnemonic then moves the focus to the field.
  auto* label = Alive() ? qobject_cast<QLabel*>(d_->widget) : nullptr;
  if (label == nullptr || !field.Alive()) return false;
  label->setBuddy(field.d_->widget);
  return true;
}

Rect Control::Bounds() const {
  if (!Alive()) return {};
  QWidget* w = d_->widget;
  QWidget* root = GetWindow()->Widget();
  const QPoint p = w->mapTo(root, QPoint(0, 0));
  // In window coordinates, with right and bottom one past the last pixel (left plus width).
  return Rect{p.x(), p.y(), p.x() + w->width(), p.y() + w->height()};
}

void Control::MarkTextCommitted() {
  if (!Alive()) return;
  // Clearing the modified flags lets later user edits be told apart from text that has been
  // committed.
  if (auto* line = qobject_cast<QLineEdit*>(d_->widget)) line->setModified(false);
  if (auto* text = qobject_cast<QPlainTextEdit*>(d_->widget)) text->document()->setModified(false);
}

int Control::PreferredWidth() const {
  if (!Alive()) return 0;
  // Polishing first applies the style and font, so the size hint matches what will be drawn.
  d_->widget->ensurePolished();
  return d_->widget->sizeHint().width();
}

int Control::PreferredHeight() const {
  if (!Alive()) return 0;
  d_->widget->ensurePolished();
  return d_->widget->sizeHint().height();
}

bool Control::Move(int x, int y) {
  if (!Alive()) return false;
  QWidget* w = d_->widget;
  QWidget* parent = w->parentWidget();
  // x and y are in window coordinates and are mapped into the parent's.
  const QPoint p = parent != nullptr ? parent->mapFrom(GetWindow()->Widget(), QPoint(x, y)) : QPoint(x, y);
  w->move(p);
  return true;
}

bool Control::Resize(int width, int height) {
  if (!Alive() || width < 0 || height < 0) return false;
  d_->widget->resize(width, height);
  return true;
}

bool Control::FitToControls(int margin) {
  if (!Alive()) return false;
  QWidget* pane = d_->widget;
  QRect used;
  for (QObject* o : pane->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    // Hidden children and separate windows are left out of the union.
    if (child != nullptr && !child->isWindow() && !child->isHidden()) used |= child->geometry();
  }
  // QRect's right() is the last pixel, hence the +1. Example: one child at (10, 10) sized 50 x 20
  // and margin 8 give 68 x 38. Without children the size is 0 x 0, margin included.
  const QSize room = used.isNull() ? QSize(0, 0) : QSize(used.right() + 1 + margin, used.bottom() + 1 + margin);
  pane->setMinimumSize(room);
  pane->updateGeometry();
  return true;
}

bool Control::FitHeightToText() {
  auto* label = Alive() ? qobject_cast<QLabel*>(d_->widget.data()) : nullptr;
  if (label == nullptr || !label->wordWrap()) return false;
  // The first call stores the label's original minimum height, so later fits never set it lower
  // than that but may shrink back from an earlier, taller fit.
  if (!label->property("madeMinimumHeight").isValid()) label->setProperty("madeMinimumHeight", label->minimumHeight());
  const int made = label->property("madeMinimumHeight").toInt();
  // Before a layout has given the label a width, its size hint's width is used instead.
  const int width = label->width() > 0 ? label->width() : label->sizeHint().width();
  label->setMinimumHeight(std::max(made, label->heightForWidth(width)));
  label->updateGeometry();
  return true;
}

bool Control::IsVisible() const { return Alive() && !d_->widget->isHidden(); }

bool Control::SetVisible(bool visible) {
  if (!Alive()) return false;
  d_->widget->setVisible(visible);
  return true;
}

// Reads the widget's own disabled flag, not isEnabled, so a control inside a disabled pane still
// reports itself as enabled.
bool Control::IsEnabled() const { return Alive() && !d_->widget->testAttribute(Qt::WA_Disabled); }

bool Control::SetEnabled(bool enabled) {
  if (!Alive()) return false;
  d_->widget->setEnabled(enabled);
  return true;
}

bool Control::EmbedIn(Control& pane) {
  if (!Alive() || !pane.Alive() || &pane == this) return false;
  const Rect r = Bounds();
  // Qt hides a widget whose parent changes, so the position in the window and the visibility are
  // read beforehand and put back afterwards.
  const bool shown = !d_->widget->isHidden();
  d_->widget->setParent(pane.Widget());
  Move(r.left, r.top);
  d_->widget->setVisible(shown);
  return true;
}

std::shared_ptr<Control> Control::Container() const {
  if (!Alive()) return nullptr;
  Window* window = GetWindow();
  QWidget* parent = d_->widget->parentWidget();
  // Null for a control that sits directly in the window.
  if (window == nullptr || parent == nullptr || parent == window->Widget()) return nullptr;
  return window->ControlFor(parent);
}

bool Control::SetSmallFont() {
  if (!Alive()) return false;
  QFont f = d_->widget->font();
  f.setPointSize(10);
  d_->widget->setFont(f);
  return true;
}

bool Control::SetTextFont(const std::wstring& family, int pixelSize, bool bold, bool italic) {
  if (!Alive() || pixelSize < 1) return false;
  QFont f(QString::fromStdWString(family));
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  f.setItalic(italic);
  d_->widget->setFont(f);
  return true;
}

bool Control::Redraw() {
  if (!Alive()) return false;
  d_->widget->update();
  return true;
}

void Control::Dispose() {
  // Works even after the window is gone. The widget is hidden at once and deleted later on the
  // event loop; the handle is no longer Alive afterwards.
  if (!d_->widget) return;
  d_->widget->hide();
  d_->widget->deleteLater();
  d_->widget = nullptr;
}

int Control::ItemCount() const {
  auto* p = Alive() ? qobject_cast<QComboBox*>(d_->widget) : nullptr;
  return p != nullptr ? p->count() : 0;
}

bool Control::AppendItem(const std::wstring& text) {
  auto* p = Alive() ? qobject_cast<QComboBox*>(d_->widget) : nullptr;
  if (p == nullptr) return false;
  p->addItem(QString::fromStdWString(text));
  return true;
}

bool Control::RemoveAllItems() {
  auto* p = Alive() ? qobject_cast<QComboBox*>(d_->widget) : nullptr;
  if (p == nullptr) return false;
  p->clear();
  return true;
}

std::wstring Control::ItemText(int index) const {
  auto* p = Alive() ? qobject_cast<QComboBox*>(d_->widget) : nullptr;
  // An index out of range gives an empty text.
  if (p == nullptr || index < 0 || index >= p->count()) return {};
  return p->itemText(index).toStdWString();
}

int Control::TabCount() const {
  auto* t = Alive() ? qobject_cast<QTabBar*>(d_->widget) : nullptr;
  return t != nullptr ? t->count() : 0;
}

bool Control::AddTab(const std::wstring& label) {
  auto* t = Alive() ? qobject_cast<QTabBar*>(d_->widget) : nullptr;
  if (t == nullptr) return false;
  t->addTab(QString::fromStdWString(label));
  return true;
}

bool Control::Selection(int& start, int& end) const {
  // A multi-line field reports the selection from its cursor; with no selection, start and end are
  // both the cursor's position.
  if (auto* m = Alive() ? qobject_cast<QPlainTextEdit*>(d_->widget) : nullptr) {
    const QTextCursor cursor = m->textCursor();
    start = cursor.selectionStart();
    end = cursor.selectionEnd();
    return true;
  }
  auto* e = Alive() ? qobject_cast<QLineEdit*>(d_->widget) : nullptr;
  if (e == nullptr) return false;
  if (e->hasSelectedText()) {
    start = e->selectionStart();
    end = e->selectionEnd();
  } else {
    // A line with no selection reports the cursor position as both ends.
    start = end = e->cursorPosition();
  }
  return true;
}

bool Control::SetSelection(int start, int end) {
  auto* e = Alive() ? qobject_cast<QLineEdit*>(d_->widget) : nullptr;
  // Only line edits; a reversed or negative range is refused.
  if (e == nullptr || start < 0 || end < start) return false;
  if (end == start) {
    e->deselect();
    e->setCursorPosition(start);
  } else {
    e->setSelection(start, end - start);
  }
  return true;
}

bool Control::SetTextCheck(std::function<bool(const std::wstring&)> check) {
  auto* e = Alive() ? qobject_cast<QLineEdit*>(d_->widget) : nullptr;
  if (e == nullptr) return false;
  const QValidator* old = e->validator();
  // An empty function removes the check. The old validator is deleted only after the new one has
  // been set.
  e->setValidator(check ? new CheckValidator(e, std::move(check)) : nullptr);
  delete old;
  return true;
}

bool Control::SetMaxLength(int length) {
  auto* e = Alive() ? qobject_cast<QLineEdit*>(d_->widget) : nullptr;
  if (e == nullptr || length < 0) return false;
  e->setMaxLength(length);
  return true;
}

bool Control::SetIconImage(const std::string& imageBytes) {
  auto* b = Alive() ? qobject_cast<QAbstractButton*>(d_->widget) : nullptr;
  if (b == nullptr) return false;
  QPixmap pixmap;
  // The image format is taken from the bytes; on failure the button keeps its current icon.
  if (!pixmap.loadFromData(reinterpret_cast<const uchar*>(imageBytes.data()), uint(imageBytes.size()))) return false;
  b->setIcon(QIcon(pixmap));
  // The icon is drawn no larger than the button.
  b->setIconSize(pixmap.size().boundedTo(b->size()));
  return true;
}

bool Control::SetThemeIcon(const std::string& themeName, const std::string& file) {
  auto* b = Alive() ? qobject_cast<QAbstractButton*>(d_->widget) : nullptr;
  if (b == nullptr) return false;
  const QString path = QString::fromStdString(file);
  // The program's own drawings take the theme's colours.
  const bool drawing = path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
  // A missing path or one that is not a file gives a null fallback; SVG drawings go through
  // PaletteIcon. fromTheme falls back to it when the theme has no icon of that name.
  const QIcon fallback = path.isEmpty() || !QFileInfo(path).isFile() ? QIcon()
                         : drawing                                   ? PaletteIcon(path)
                                                                     : QIcon(path);
  const QIcon icon = themeName.empty() ? fallback : QIcon::fromTheme(QString::fromStdString(themeName), fallback);
  // A file no image reader takes gives an icon that draws nothing.
  if (icon.isNull() || icon.pixmap(QSize(16, 16)).isNull()) return false;
  b->setIcon(icon);
  // As large as the button holds with a margin, between the small and the tool-bar size.
  const int side = std::clamp(std::min(b->width(), b->height()) - 8, 16, 24);
  b->setIconSize(QSize(side, side));
  if (auto* tool = qobject_cast<QToolButton*>(b)) {
    // The label stays the button's name for tool tips and assistive tools.
    QString name = tool->text();
    // Drops each '&' that is not followed by another: "&Open" becomes "Open", and "&&" becomes
    // "&".
    name.remove(QRegularExpression("&(?!&)"));
    // A tool tip or name set earlier is kept; only empty ones are filled.
    if (tool->toolTip().isEmpty()) tool->setToolTip(name);
    if (tool->accessibleName().isEmpty()) tool->setAccessibleName(name);
    tool->setToolButtonStyle(Qt::ToolButtonIconOnly);
  }
  return true;
}

bool Control::SetToolTip(const std::wstring& text) {
  if (!Alive()) return false;
  d_->widget->setToolTip(QString::fromStdWString(text));
  return true;
}

bool Control::SetAccessibleName(const std::wstring& name) {
  if (!Alive()) return false;
  d_->widget->setAccessibleName(QString::fromStdWString(name));
  return true;
}

bool Control::SetAccessibleDescription(const std::wstring& description) {
  if (!Alive()) return false;
  d_->widget->setAccessibleDescription(QString::fromStdWString(description));
  return true;
}

std::wstring Control::ToolTip() const { return Alive() ? d_->widget->toolTip().toStdWString() : std::wstring(); }

bool Control::ClearIcon() {
  auto* b = Alive() ? qobject_cast<QAbstractButton*>(d_->widget) : nullptr;
  if (b == nullptr) return false;
  b->setIcon(QIcon());
  return true;
}

bool Control::HasIcon() const {
  auto* b = Alive() ? qobject_cast<QAbstractButton*>(d_->widget) : nullptr;
  return b != nullptr && !b->icon().isNull();
}

bool Control::SetSwatch(uint32_t color) {
  auto* b = Alive() ? qobject_cast<QAbstractButton*>(d_->widget) : nullptr;
  if (b == nullptr) return false;
  // The swatch is 8 pixels smaller than the button each way, but at least 1 x 1; the colour uses
  // the same 0x00BBGGRR order as PickColor.
  const QSize size(std::max(1, b->width() - 8), std::max(1, b->height() - 8));
  QPixmap pixmap(size);
  pixmap.fill(QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)));
  b->setIcon(QIcon(pixmap));
  b->setIconSize(size);
  return true;
}

bool IsLetterCharacter(char32_t c) {
  // Below 0x80 only the Latin letters count; above the last Unicode code point nothing does.
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (c > 0x10FFFF) return false;
  return QChar::isLetter(char32_t(c));
}

namespace {

// The children of the widget in reading order: rows from the top (a child whose middle lies
// within the height of a row's first child, or that holds that child's middle, is in its row),
// each row from the left.
std::vector<QWidget*> ChildrenAsRead(QWidget* parent) {
  std::vector<QWidget*> children;
  for (QObject* o : parent->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w != nullptr && !w->isWindow()) children.push_back(w);
  }
  // Sorting by top, then left, puts each row's first child ahead of the rest of its row. Example:
  // A at 0 to 19 and B at 5 to 14 share a row, since B's middle 10 lies within A, while C at 25
  // starts a new one.
  std::stable_sort(children.begin(), children.end(), [](QWidget* a, QWidget* b) {
    return a->geometry().top() != b->geometry().top() ? a->geometry().top() < b->geometry().top()
                                                      : a->geometry().left() < b->geometry().left();
  });
  std::vector<QWidget*> ordered;
  for (size_t first = 0; first < children.size();) {
    const QRect lead = children[first]->geometry();
    size_t end = first + 1;
    while (end < children.size()) {
      const QRect g = children[end]->geometry();
      // The test runs both ways, so a tall child beside a short first child still joins its row.
      const bool sameRow = (g.center().y() >= lead.top() && g.center().y() <= lead.bottom()) ||
                           (lead.center().y() >= g.top() && lead.center().y() <= g.bottom());
      if (!sameRow) break;
      ++end;
    }
    std::vector<QWidget*> row(children.begin() + long(first), children.begin() + long(end));
    std::stable_sort(row.begin(), row.end(),
                     [](QWidget* a, QWidget* b) { return a->geometry().left() < b->geometry().left(); });
    ordered.insert(ordered.end(), row.begin(), row.end());
    first = end;
  }
  return ordered;
}

void FocusableAsRead(QWidget* parent, std::vector<QWidget*>& out) {
  for (QWidget* w : ChildrenAsRead(parent)) {
    // Depth first: a widget, then its own children, before its next sibling. Hidden widgets are
    // included, and a widget with a focus proxy is skipped while its children are still walked.
    if ((w->focusPolicy() & Qt::TabFocus) && w->focusProxy() == nullptr) out.push_back(w);
    FocusableAsRead(w, out);
  }
}

}  // namespace

bool Control::OrderFocusByPlace() {
  if (!Alive()) return false;
  std::vector<QWidget*> order;
  FocusableAsRead(d_->widget, order);
  // Each widget is chained to the next; fewer than two focusable widgets leave the order
  // unchanged.
  for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  return true;
}

bool Control::Focus() {
  if (!Alive()) return false;
  d_->widget->setFocus(Qt::OtherFocusReason);
  return true;
}

}  // namespace host::ui
