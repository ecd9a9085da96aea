// The pages' alignment icons under a dark theme: drawn in the palette's colours, each of the six
// its own picture, and each standing out from the button it is on.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/Signatures.h"
#include "tests/app/MainWindowTestSupport.h"

namespace {

double Luminance(const QColor& c) {
  // Each sRGB channel in 0 to 1 is made linear: small values are divided by 12.92, the rest go
  // through the 2.4 power curve, before the weights for red, green and blue are applied.
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The highest contrast ratio (1 to 21) of the icon's drawn pixels, laid over the background.
double StrongestContrast(const QImage& icon, const QColor& background) {
  // The result starts at 1, the lowest ratio, so an icon with no pixel at least half opaque
  // reports 1 and fails the 4.5 check.
  const double back = Luminance(background);
  double best = 1.0;
  for (int y = 0; y < icon.height(); ++y) {
    for (int x = 0; x < icon.width(); ++x) {
      const QColor p = icon.pixelColor(x, y);
      // Faint pixels, such as anti-aliased edges, are skipped so that they cannot decide the
      // result.
      if (p.alphaF() < 0.5) continue;
      const double a = p.alphaF();
      // The pixel is blended over the background by its alpha, so a half-opaque pixel counts as
      // the colour a person would see.
      const QColor over = QColor::fromRgbF(float(p.redF() * a + background.redF() * (1 - a)),
                                           float(p.greenF() * a + background.greenF() * (1 - a)),
                                           float(p.blueF() * a + background.blueF() * (1 - a)));
      const double l = Luminance(over);
      // The ratio is the lighter luminance plus 0.05 over the darker plus 0.05: white on black
      // gives 1.05 / 0.05 = 21, and equal colours give 1.
      best = std::max(best, (std::max(l, back) + 0.05) / (std::min(l, back) + 0.05));
    }
  }
  return best;
}

// Active and Inactive get the same colours. Disabled gets only four roles, with a grey button
// text. The 0xee text on the 0x35 button gives about 0.855 against 0.036 luminance, a ratio near
// 10.6.
QPalette DarkPalette() {
  QPalette p;
  const QColor window(0x35, 0x35, 0x35), base(0x2a, 0x2a, 0x2a), text(0xee, 0xee, 0xee);
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(g, QPalette::Window, window);
    p.setColor(g, QPalette::WindowText, text);
    p.setColor(g, QPalette::Button, window);
    p.setColor(g, QPalette::ButtonText, text);
    p.setColor(g, QPalette::Base, base);
    p.setColor(g, QPalette::Text, text);
    p.setColor(g, QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(g, QPalette::HighlightedText, Qt::white);
  }
  p.setColor(QPalette::Disabled, QPalette::Window, window);
  p.setColor(QPalette::Disabled, QPalette::Button, window);
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
  p.setColor(QPalette::Disabled, QPalette::Base, base);
  return p;
}

class ThemeIcons : public apptest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    // The palette is saved before it is replaced. The window is made only after the dark palette
    // is set, so its widgets start under that palette.
    saved_ = QApplication::palette();
    QApplication::setPalette(DarkPalette());
    MakeWindow();
  }
  void TearDown() override {
    MainWindowFixture::TearDown();
    // The saved palette is put back after the fixture's own teardown, so later tests do not run
    // dark.
    QApplication::setPalette(saved_);
  }
  QPalette saved_;
};

TEST_F(ThemeIcons, AlignmentIconsTakeTheDarkPalettesColours) {
  struct Page {
    int pane;
    uint32_t signatures[6];
  };
  const Page pages[] = {
      {1001,
       {display_page::kDisplayAlignLeft, display_page::kDisplayAlignCenter, display_page::kDisplayAlignRight,
        display_page::kDisplayAlignTop, display_page::kDisplayAlignMiddle, display_page::kDisplayAlignBottom}},
      {1002,
       {progress_page::kProgressLeft, progress_page::kProgressCenter, progress_page::kProgressRight,
        progress_page::kProgressTop, progress_page::kProgressMiddle, progress_page::kProgressBottom}},
      {1003,
       {message_page::kMessageAlignHal, message_page::kMessageAlignHac, message_page::kMessageAlignHar,
        message_page::kMessageAlignVat, message_page::kMessageAlignVac, message_page::kMessageAlignVab}},
      {1004,
       {imports_page::kImportsLeft, imports_page::kImportsCenter, imports_page::kImportsRight,
        imports_page::kImportsTop, imports_page::kImportsMiddle, imports_page::kImportsBottom}},
  };
  // The Active Button colour here is the 0x35 grey set by DarkPalette.
  const QColor button = QApplication::palette().color(QPalette::Active, QPalette::Button);
  for (const Page& page : pages) {
    QImage icons[6];
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(apptest::SignatureText(page.signatures[i]) + " " + std::to_string(page.pane));
      auto* b =
          qobject_cast<QAbstractButton*>(apptest::WidgetOf(window_->GetWindowRef(), page.signatures[i], page.pane));
      ASSERT_NE(b, nullptr);
      ASSERT_FALSE(b->icon().isNull());
      // Each icon is drawn at 24 by 24 and converted to ARGB32, so every pixel has alpha and all
      // six images share one format for the comparisons below.
      icons[i] = b->icon().pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
      ASSERT_FALSE(icons[i].isNull());
      // Lines a person can see on the button: at least the contrast asked of text.
      EXPECT_GE(StrongestContrast(icons[i], button), 4.5);
      // Each icon is checked against every earlier one, which gives 15 pairs for a page of six.
      for (int j = 0; j < i; ++j) EXPECT_NE(icons[i], icons[j]) << "the same picture as button " << j;
    }
  }
}

}  // namespace
