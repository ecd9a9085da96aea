// The background image dialog driven through its controls while its modal loop runs: what it
// shows for a picture and for none, fitting to the stage, the quality field of the JPEG export,
// refused values that write nothing, and the Document page recording what OK stored as one
// undo step (and nothing for Cancel).
#include "app/BackgroundImageDialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <functional>
#include <string>

#include "app/Signatures.h"
#include "preloader/BackgroundImage.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/MainWindowTestSupport.h"
#include "ui/MessageBox.h"
#include "ui/NibReference.h"

namespace {

namespace fs = std::filesystem;
using Stage = BackgroundImageDialog::StageRect;

constexpr int kDialog = 2005;

void WritePicture(const std::string& path, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(200, 40, 40));
  ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

class BackgroundImageDialogTest : public apptest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    picture_ = scratch_.Path("picture.png");
    WritePicture(picture_, 40, 30);
  }

  // Runs the dialog on the image; `steps` run inside its modal loop. A dialog the steps leave
  // open is cancelled. Returns the dialog's result.
  int Run(BackgroundImage& image, Stage stage, const std::function<void()>& steps) {
    BackgroundImageDialog dialog(image, stage);
    dialog_ = &dialog;
    apptest::Soon([&] {
      steps();
      if (dialog.GetWindowRef() != nullptr) dialog.EndDialog(-2);
    });
    const int result = dialog.DoModal(GetMainNib(), L"IDD_BGIMAGE_SETTINGS", nullptr, kDialog);
    dialog_ = nullptr;
    return result;
  }
  QWidget* W(uint32_t signature) {
    QWidget* w = dialog_ != nullptr ? apptest::WidgetOf(dialog_->GetWindowRef(), signature, kDialog) : nullptr;
    EXPECT_NE(w, nullptr) << apptest::SignatureText(signature);
    return w;
  }
  void Click(uint32_t signature) {
    auto* button = qobject_cast<QAbstractButton*>(W(signature));
    ASSERT_NE(button, nullptr) << apptest::SignatureText(signature);
    // Near the left edge: a check box or radio button takes clicks on its box and label only.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
  }
  void SetField(uint32_t signature, const char* text) {
    auto* field = qobject_cast<QLineEdit*>(W(signature));
    ASSERT_NE(field, nullptr) << apptest::SignatureText(signature);
    field->setFocus();
    field->selectAll();
    if (text[0] == 0)
      QTest::keyClick(field, Qt::Key_Backspace);
    else
      QTest::keyClicks(field, QString::fromUtf8(text));
  }
  std::string Text(uint32_t signature) {
    QWidget* w = W(signature);
    if (auto* field = qobject_cast<QLineEdit*>(w)) return field->text().toStdString();
    return w != nullptr ? w->property("text").toString().toStdString() : std::string();
  }
  bool Enabled(uint32_t signature) {
    QWidget* w = W(signature);
    return w != nullptr && w->isEnabled();
  }
  bool Hidden(uint32_t signature) {
    QWidget* w = W(signature);
    return w == nullptr || w->isHidden();
  }
  std::wstring WPicture() const { return Utf8ToWide(picture_); }

  std::string picture_;
  BackgroundImageDialog* dialog_ = nullptr;
};

// A project whose picture is not on this machine (written on another one): the stored path in
// view, marked as not found, the settings disabled, no message; OK keeps the path, so the
// picture is still the project's once the file is put back.
TEST_F(BackgroundImageDialogTest, AGonePictureShowsItsStoredPathMarkedAndOkKeepsIt) {
  BackgroundImage image;
  image.SetPath(WPath("gone.png"));
  const int result = Run(image, Stage{0, 0, 200, 300}, [&] {
    EXPECT_EQ(Utf8ToWide(Text(background_image_dialog::kImagePath)), WPath("gone.png"));
    EXPECT_EQ(Utf8ToWide(Text(background_image_dialog::kImageSize)), apptest::Numbered(10034));
    const uint32_t settings[] = {background_image_dialog::kExportType,
                                 background_image_dialog::kQuality,
                                 background_image_dialog::kTile,
                                 background_image_dialog::kScaleToFit,
                                 background_image_dialog::kAdjustBitmapShift,
                                 background_image_dialog::kImageWidth,
                                 background_image_dialog::kImageHeight,
                                 background_image_dialog::kImageX,
                                 background_image_dialog::kImageY};
    for (const auto& control : settings) EXPECT_FALSE(Enabled(control)) << apptest::SignatureText(control);
    Click(background_image_dialog::kOkButton);
  });
  EXPECT_EQ(result, static_cast<int>(ui::kResultOk));
  EXPECT_TRUE(scratch_.Alerts().empty());
  EXPECT_EQ(image.GetPath(), WPath("gone.png"));
}

// Fitting to the stage shows the stage's size in the disabled size fields, and OK stores it;
// turned off, the fields can be edited and keep the stage's size.
TEST_F(BackgroundImageDialogTest, ScaleToFitShowsTheStageSize) {
  BackgroundImage image;
  image.SetPath(WPicture());
  image.SetScaleToFit(true);
  const int result = Run(image, Stage{0, 0, 400, 550}, [&] {
    EXPECT_EQ(Text(background_image_dialog::kImagePath), picture_);
    EXPECT_EQ(Text(background_image_dialog::kImageSize), "40 x 30");
    EXPECT_EQ(Text(background_image_dialog::kImageWidth) + "x" + Text(background_image_dialog::kImageHeight),
              "550x400");
    EXPECT_FALSE(Enabled(background_image_dialog::kImageWidth));
    EXPECT_FALSE(Enabled(background_image_dialog::kImageHeight));
    EXPECT_TRUE(Enabled(background_image_dialog::kImageX));
    Click(background_image_dialog::kOkButton);
  });
  EXPECT_EQ(result, static_cast<int>(ui::kResultOk));
  EXPECT_EQ(image.GetWidth(), 550);
  EXPECT_EQ(image.GetHeight(), 400);

  Run(image, Stage{0, 0, 100, 120}, [&] {
    Click(background_image_dialog::kScaleToFit);
    EXPECT_TRUE(Enabled(background_image_dialog::kImageWidth));
    EXPECT_EQ(Text(background_image_dialog::kImageWidth) + "x" + Text(background_image_dialog::kImageHeight),
              "120x100");
    SetField(background_image_dialog::kImageWidth, "64");
    SetField(background_image_dialog::kImageX, "7");
    SetField(background_image_dialog::kImageY, "9");
    Click(background_image_dialog::kTile);
    Click(background_image_dialog::kAdjustBitmapShift);
    Click(background_image_dialog::kOkButton);
  });
  EXPECT_FALSE(image.GetScaleToFit());
  EXPECT_EQ(image.GetWidth(), 64);
  EXPECT_EQ(image.GetHeight(), 100);
  EXPECT_EQ(image.GetX(), 7);
  EXPECT_EQ(image.GetY(), 9);
  EXPECT_TRUE(image.GetTile());
  EXPECT_TRUE(image.GetAdjustBitmapShift());
}

// The quality belongs to the JPEG export: other exports hide it.
TEST_F(BackgroundImageDialogTest, OnlyTheJpegExportShowsTheQuality) {
  BackgroundImage image;
  image.SetPath(WPicture());
  Run(image, Stage{0, 0, 200, 300}, [&] {
    auto* popup = qobject_cast<QComboBox*>(W(background_image_dialog::kExportType));
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->count(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(popup->itemText(i).toStdWString(), apptest::Numbered(156 + i));
    EXPECT_FALSE(Hidden(background_image_dialog::kQualityCaption));
    EXPECT_FALSE(Hidden(background_image_dialog::kQuality));
    QTest::keyClick(popup, Qt::Key_Down);
    EXPECT_TRUE(Hidden(background_image_dialog::kQualityCaption));
    EXPECT_TRUE(Hidden(background_image_dialog::kQuality));
    QTest::keyClick(popup, Qt::Key_Up);
    EXPECT_FALSE(Hidden(background_image_dialog::kQualityCaption));
    EXPECT_FALSE(Hidden(background_image_dialog::kQuality));
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Down);
    Click(background_image_dialog::kOkButton);
  });
  EXPECT_EQ(image.GetExportType(), kBackgroundLossless24);
}

struct RefusedCase {
  const char* name;
  uint32_t signature;
  const char* typed;
  int text;
};

// A refused value says why (without numbers), keeps the dialog open and writes nothing, not
// even the values before it; Cancel then leaves the image as it was.
TEST_F(BackgroundImageDialogTest, ARefusedValueWritesNothing) {
  const RefusedCase cases[] = {
      {"quality 101", background_image_dialog::kQuality, "101", 164},
      {"empty width", background_image_dialog::kImageWidth, "", 165},
      {"height 10001", background_image_dialog::kImageHeight, "10001", 166},
  };
  const fs::path other = scratch_.Path("other.png");
  WritePicture(other.string(), 20, 20);
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    BackgroundImage image;
    image.SetPath(WPicture());
    image.SetScaleToFit(false);
    scratch_.ClearAlerts();
    const int result = Run(image, Stage{0, 0, 200, 300}, [&] {
      scratch_.AnswerChoosers({Utf8ToWide(other.string())});
      Click(background_image_dialog::kChooseImage);
      Click(background_image_dialog::kTile);
      SetField(c.signature, c.typed);
      Click(background_image_dialog::kOkButton);
      EXPECT_NE(dialog_->GetWindowRef(), nullptr);  // still open
      ASSERT_EQ(scratch_.Alerts().size(), 1u);
      EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(10001));
      EXPECT_EQ(scratch_.Alerts()[0].detail, apptest::Numbered(c.text));
      Click(background_image_dialog::kCancelButton);
    });
    EXPECT_EQ(result, static_cast<int>(ui::kResultCancel));
    EXPECT_EQ(image.GetPath(), WPicture());
    EXPECT_FALSE(image.GetTile());
  }
}

// The image chooser: a file that is no picture says so and leaves the dialog without one; a
// picture shows its path, its size and a preview.
TEST_F(BackgroundImageDialogTest, ChoosingThePicture) {
  ASSERT_TRUE(testutil::WriteFile(scratch_.Path("text.png"), "no picture"));
  BackgroundImage image;
  Run(image, Stage{0, 0, 200, 300}, [&] {
    scratch_.AnswerChoosers({WPath("text.png")});
    Click(background_image_dialog::kChooseImage);
    ASSERT_EQ(scratch_.Alerts().size(), 1u);
    EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(10089));
    EXPECT_EQ(scratch_.Alerts()[0].detail, apptest::Numbered(162));
    EXPECT_EQ(Utf8ToWide(Text(background_image_dialog::kImagePath)), apptest::Numbered(163));
    EXPECT_FALSE(Enabled(background_image_dialog::kTile));
    auto* preview = qobject_cast<QAbstractButton*>(W(background_image_dialog::kImagePreview));
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->icon().isNull());

    scratch_.AnswerChoosers({WPicture()});
    Click(background_image_dialog::kChooseImage);
    EXPECT_EQ(Text(background_image_dialog::kImagePath), picture_);
    EXPECT_EQ(Text(background_image_dialog::kImageSize), "40 x 30");
    EXPECT_TRUE(Enabled(background_image_dialog::kTile));
    EXPECT_FALSE(preview->icon().isNull());
    Click(background_image_dialog::kOkButton);
  });
  EXPECT_EQ(image.GetPath(), WPicture());
}

// Through the Document page: the settings button opens once the image is on; Cancel records
// no step; OK records what it stored as one step, which undo takes back.
TEST_F(BackgroundImageDialogTest, ThePageRecordsTheDialogAsOneStep) {
  MakeWindow();
  window_->Show(true);
  host::ui::Window* w = window_->GetWindowRef();
  auto* settings = qobject_cast<QAbstractButton*>(apptest::WidgetOf(w, document_page::kBackgroundImageSettings, 1000));
  auto* enable = qobject_cast<QAbstractButton*>(apptest::WidgetOf(w, document_page::kBackgroundImage, 1000));
  ASSERT_NE(settings, nullptr);
  ASSERT_NE(enable, nullptr);
  EXPECT_FALSE(settings->isEnabled());
  QTest::mouseClick(enable, Qt::LeftButton, {}, QPoint(8, enable->height() / 2));
  EXPECT_TRUE(settings->isEnabled());
  ASSERT_EQ(window_->GetUndoHistory().Count(), 1);

  bool ran = false;
  apptest::Soon([&] {
    QWidget* dialog = apptest::ShownWindowNamed("BackgroundImageSettings");
    ASSERT_NE(dialog, nullptr);
    ran = true;
    QTest::mouseClick(
        qobject_cast<QAbstractButton*>(apptest::ControlWithSignature(dialog, background_image_dialog::kCancelButton)),
        Qt::LeftButton);
  });
  QTest::mouseClick(settings, Qt::LeftButton);
  EXPECT_TRUE(ran);
  EXPECT_EQ(window_->GetUndoHistory().Count(), 1);

  ran = false;
  apptest::Soon([&] {
    QWidget* dialog = apptest::ShownWindowNamed("BackgroundImageSettings");
    ASSERT_NE(dialog, nullptr);
    ran = true;
    scratch_.AnswerChoosers({WPicture()});
    QTest::mouseClick(
        qobject_cast<QAbstractButton*>(apptest::ControlWithSignature(dialog, background_image_dialog::kChooseImage)),
        Qt::LeftButton);
    // The project's stage is 300 x 200.
    EXPECT_EQ(
        qobject_cast<QLineEdit*>(apptest::ControlWithSignature(dialog, background_image_dialog::kImageWidth))->text(),
        "300");
    QTest::mouseClick(
        qobject_cast<QAbstractButton*>(apptest::ControlWithSignature(dialog, background_image_dialog::kOkButton)),
        Qt::LeftButton);
  });
  QTest::mouseClick(settings, Qt::LeftButton);
  EXPECT_TRUE(ran);
  const BackgroundImage& image = window_->GetProject().GetBackgroundImage();
  EXPECT_EQ(image.GetPath(), WPicture());
  EXPECT_EQ(image.GetWidth(), 300);
  EXPECT_EQ(window_->GetUndoHistory().Count(), 2);
  EXPECT_TRUE(Command(commands::kUndo));
  EXPECT_EQ(window_->GetProject().GetBackgroundImage().GetPath(), L"");
  EXPECT_TRUE(window_->GetProject().GetBackgroundImage().IsEnabled());
}

}  // namespace
