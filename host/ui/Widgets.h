// Qt pieces shared by the widget layer's own files (not for the toolkit above it).
#pragma once

#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

#include <cstdint>

#include "host/ui/Event.h"

namespace host::ui {

// Buttons whose click does not change their checked state: the owner decides.
class NonTogglingRadioButton : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  void nextCheckState() override {}
};

class NonTogglingToolButton : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  void nextCheckState() override {}
};

// The dynamic properties that name a control: its signature as four Latin-1 characters
// and its id.
inline constexpr char kSignatureProperty[] = "signature";
inline constexpr char kIdProperty[] = "controlId";

inline uint32_t SignatureOf(const QWidget* w) {
  const QVariant v = w->property(kSignatureProperty);
  if (!v.isValid()) return 0;
  const QByteArray b = v.toString().toLatin1();
  if (b.size() != 4) return 0;
  return (uint32_t(uint8_t(b[0])) << 24) | (uint32_t(uint8_t(b[1])) << 16) | (uint32_t(uint8_t(b[2])) << 8) |
         uint32_t(uint8_t(b[3]));
}

inline QString SignatureText(uint32_t s) {
  const char b[4] = {char(s >> 24), char(s >> 16), char(s >> 8), char(s)};
  return QString::fromLatin1(b, 4);
}

// The modifier bits of the keys held.
inline uint32_t Modifiers(Qt::KeyboardModifiers m) {
  uint32_t bits = 0;
  if (m & Qt::ControlModifier) bits |= kCmdKey;
  if (m & Qt::ShiftModifier) bits |= kShiftKey;
  if (m & Qt::AltModifier) bits |= kOptionKey;
  if (m & Qt::MetaModifier) bits |= kControlKey;
  return bits;
}

// The character a key types, with the codes of the editing keys; 0 for keys that type
// nothing (and for shortcuts made with Ctrl).
inline char32_t KeyCharacter(const QKeyEvent* k) {
  switch (k->key()) {
    case Qt::Key_Return: return 13;
    case Qt::Key_Enter: return 3;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Delete: return 127;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Left: return 28;
    case Qt::Key_Right: return 29;
    case Qt::Key_Up: return 30;
    case Qt::Key_Down: return 31;
    case Qt::Key_Home: return 1;
    case Qt::Key_End: return 4;
    default: break;
  }
  if (k->modifiers() & Qt::ControlModifier) return 0;
  const QList<uint> text = k->text().toUcs4();
  if (text.isEmpty() || text[0] < 32) return 0;
  return char32_t(text[0]);
}

}  // namespace host::ui
