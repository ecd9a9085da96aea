/*
 * Reads a small SVG drawing into memory and wraps it in an icon engine. Each time the icon is
 * painted or asked for a pixmap, the engine copies the drawing, swaps the three light-theme
 * colours and plain white for the current palette's colours, and renders it with Qt's SVG image
 * reader at the requested size. Nothing is cached, so a palette change shows at the next paint.
 */
#include "host/ui/PaletteIcon.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <utility>

namespace host::ui {
namespace {

constexpr qint64 kMaxDrawingBytes = 64 * 1024;

// Replaces each colour attribute value `from` ("#3c3c3c" in quotes) by `to`.
void Recolour(QByteArray& svg, const char* from, const QColor& to) {
  // The quotes stop "#fff" from matching inside "#ffffff", which is why full white is replaced
  // separately below.
  const QByteArray quoted = QByteArray("\"") + from + "\"";
  svg.replace(quoted, QByteArray("\"") + to.name(QColor::HexRgb).toLatin1() + "\"");
}

class PaletteIconEngine : public QIconEngine {
 public:
  explicit PaletteIconEngine(QByteArray svg) : svg_(std::move(svg)) {}

  QIconEngine* clone() const override { return new PaletteIconEngine(svg_); }
  QString key() const override { return QStringLiteral("PlenwickPaletteIcon"); }
  bool isNull() override { return svg_.isEmpty(); }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    return QPixmap::fromImage(Render(size, mode));
  }

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    // A 16x16 icon at scale 2 renders 32x32 pixels and is marked with ratio 2, so it paints as
    // 16x16 logical pixels.
    QPixmap pixmap = this->pixmap(size * scale, mode, state);
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal scale = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
  }

 private:
  QImage Render(const QSize& size, QIcon::Mode mode) const {
    if (size.isEmpty()) return {};
    const QPalette palette = QGuiApplication::palette();
    // Normal, Active and Selected modes all take the Active colour group.
    const QPalette::ColorGroup group = mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
    QByteArray svg = svg_;
    Recolour(svg, kIconInk, palette.color(group, QPalette::ButtonText));
    Recolour(svg, kIconAccent, palette.color(group, QPalette::Highlight));
    Recolour(svg, kIconPaper, palette.color(group, QPalette::Base));
    Recolour(svg, "#ffffff", palette.color(group, QPalette::Base));
    QBuffer buffer(&svg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "svg");
    reader.setScaledSize(size);
    return reader.read();
  }

  QByteArray svg_;
};

}  // namespace

QIcon PaletteIcon(const QString& svgPath) {
  QFile file(svgPath);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxDrawingBytes) return {};
  // Reading one byte past the limit catches a file that grew after the size check.
  QByteArray svg = file.read(kMaxDrawingBytes + 1);
  if (svg.isEmpty() || svg.size() > kMaxDrawingBytes) return {};
  return QIcon(new PaletteIconEngine(std::move(svg)));
}

}  // namespace host::ui
