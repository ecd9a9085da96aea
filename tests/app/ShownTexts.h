// What a person sees of a window's texts and controls once its layout has run: the labels,
// buttons and check boxes whose text is cut or wraps out of sight at the window's font, and
// the controls that stick out of their pane or lie over one another.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QWidget>
#include <string>
#include <vector>

namespace apptest {

// Runs the window's layouts (as showing it would), without showing it.
inline void RunLayouts(QWidget* root) {
  root->ensurePolished();
  for (QWidget* w : root->findChildren<QWidget*>()) w->ensurePolished();
  for (QLayout* l : root->findChildren<QLayout*>()) l->activate();
  if (root->layout() != nullptr) root->layout()->activate();
}

// The text as drawn: "&&" is an ampersand, a single "&" marks the mnemonic and takes no room.
inline QString DrawnText(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

inline std::string Describe(const QWidget* w, const QString& text, const QSize& needed, const QSize& room) {
  return (w->objectName() + " \"" + text + "\" needs " + QString::number(needed.width()) + "x" +
          QString::number(needed.height()) + ", has " + QString::number(room.width()) + "x" +
          QString::number(room.height()))
      .toStdString();
}

// The room a button's text gets inside the button, as the style lays the button out.
inline QRect ButtonTextRoom(const QAbstractButton* button) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  option.icon = button->icon();
  option.iconSize = button->iconSize();
  QRect room;
  if (qobject_cast<const QCheckBox*>(button) != nullptr) {
    room = button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
  } else if (qobject_cast<const QRadioButton*>(button) != nullptr) {
    room = button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button);
  } else {
    room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
  }
  // The icon shares the room with the text.
  if (!button->icon().isNull() && !button->text().isEmpty()) room.setLeft(room.left() + button->iconSize().width() + 4);
  return room;
}

// Every shown label, button and check box under `root` whose whole text does not fit in it.
inline std::vector<std::string> CutTexts(QWidget* root) {
  RunLayouts(root);
  std::vector<std::string> cut;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root) && w != root) continue;
    const QFontMetrics fm(w->font());
    if (auto* label = qobject_cast<QLabel*>(w)) {
      const QString text = label->text();
      if (text.isEmpty() || label->textFormat() == Qt::RichText ||
          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        continue;
      const int margin = label->margin();
      const QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
      if (label->wordWrap()) {
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height())
          cut.push_back(Describe(label, text, QSize(label->width(), needed), label->size()));
        continue;
      }
      // A label that names a field draws its letter underlined, without the ampersand.
      const QString drawn = label->buddy() != nullptr ? DrawnText(text) : text;
      const QSize needed = fm.size(0, drawn);
      if (needed.width() > room.width() || needed.height() > room.height())
        cut.push_back(Describe(label, drawn, needed, room.size()));
    } else if (auto* tool = qobject_cast<QToolButton*>(w)) {
      if (tool->text().isEmpty() || (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()))
        continue;
      // A tool button's size hint is its content and margins, nothing more.
      const QSize needed = tool->sizeHint();
      if (needed.width() > tool->width() || needed.height() > tool->height())
        cut.push_back(Describe(tool, tool->text(), needed, tool->size()));
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      if (button->text().isEmpty()) continue;
      const QString text = DrawnText(button->text());
      const QRect room = ButtonTextRoom(button);
      const QSize needed = fm.size(0, text);
      if (needed.width() > room.width() || needed.height() > room.height())
        cut.push_back(Describe(button, text, needed, room.size()));
    }
  }
  return cut;
}

// Lines such as the cut texts, one to a line, for a failure's message.
inline std::string Listed(const std::vector<std::string>& cut) {
  std::string all;
  for (const std::string& line : cut) all += "\n  " + line;
  return all;
}

// Every shown control under `root` that sticks out of the widget holding it, or lies over a
// shown sibling (a pane's children among themselves; a group box's frame holds its controls).
inline std::vector<std::string> MisplacedControls(QWidget* root) {
  RunLayouts(root);
  std::vector<std::string> found;
  const auto name = [](const QWidget* w) {
    if (!w->objectName().isEmpty()) return w->objectName().toStdString();
    const QString signature = w->property("signature").toString();
    return std::string(w->metaObject()->className()) + " '" + signature.toStdString() + "'";
  };
  // Panes and group boxes hold controls; the parts of a list, a field or a menu button are
  // their own business.
  std::vector<QWidget*> parents{root};
  for (QWidget* w : root->findChildren<QWidget*>()) {
    const QByteArray kind = w->metaObject()->className();
    if (w->isVisibleTo(root) && !w->isWindow() && (kind == "QWidget" || kind == "QGroupBox") &&
        !w->objectName().startsWith(QLatin1String("qt_")))
      parents.push_back(w);
  }
  for (QWidget* parent : parents) {
    std::vector<QWidget*> shown;
    for (QObject* o : parent->children()) {
      auto* child = qobject_cast<QWidget*>(o);
      if (child == nullptr || child->isWindow() || !child->isVisibleTo(root)) continue;
      if (child->objectName().startsWith(QLatin1String("qt_"))) continue;
      shown.push_back(child);
      if (!parent->contentsRect().contains(child->geometry()))
        found.push_back(name(child) + " sticks out of " + name(parent));
    }
    for (size_t i = 0; i < shown.size(); ++i)
      for (size_t j = i + 1; j < shown.size(); ++j)
        if (shown[i]->geometry().intersects(shown[j]->geometry()))
          found.push_back(name(shown[i]) + " lies over " + name(shown[j]));
  }
  return found;
}

}  // namespace apptest
