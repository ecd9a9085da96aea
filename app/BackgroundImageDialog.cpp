/*
 * Edits one BackgroundImage held in image_. OnInitDialog attaches the controls, sets each number
 * field's input mode, fills the export list and then calls Load, which copies the image's values
 * into the fields. Choosing a picture goes through SetImage, which opens it as a movie and, if it
 * has a visual track, shows its path, pixel size and preview and enables the settings.
 * workingPath_ carries the chosen path between SetImage, ApplyScaleToFit and Store. OK runs Store,
 * which checks every field before writing anything back; Cancel ends the dialog without writing.
 */
#include "app/BackgroundImageDialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/Signatures.h"
#include "host/ui/Control.h"
#include "host/ui/Event.h"
#include "media/QuickTimeMovie.h"
#include "platform/Paths.h"
#include "platform/TextConversions.h"
#include "platform/WideTextBuffer.h"
#include "preloader/BackgroundImage.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"

namespace {

// The export list's items are the five consecutive text ids from 156 on, so an item's index is the
// BackgroundExportType value that Store writes.
constexpr int kFirstExportText = 156, kExportCount = 5;
constexpr int kChooserTitleText = 161, kUnreadableText = 162, kNoImageText = 163, kUnreadableHeading = 10089;
constexpr int kImageNotFoundMarkText = 10034, kImageUnreadableMarkText = 10035;
constexpr int kImageQualityText = 164, kImageWidthText = 165, kImageHeightText = 166;

// The preview is at most this many pixels wide and high.
constexpr int kPreviewSide = 96;

// A field read as a whole number, however long its text; an empty field reads as 0.
int FieldInt(const EditTextField& field) { return field.GetInt(); }

}  // namespace

bool BackgroundImageDialog::OnInitDialog() {
  AttachControl(background_image_dialog::kChooseImage, browse_);
  AttachControl(background_image_dialog::kImagePath, path_);
  AttachControl(background_image_dialog::kImageSize, dimensions_);
  AttachControl(background_image_dialog::kExportType, exportType_);
  AttachControl(background_image_dialog::kQualityCaption, qualityCaption_);
  AttachControl(background_image_dialog::kQuality, quality_);
  AttachControl(background_image_dialog::kTile, tile_);
  AttachControl(background_image_dialog::kScaleToFit, scaleToFit_);
  AttachControl(background_image_dialog::kAdjustBitmapShift, adjustShift_);
  AttachControl(background_image_dialog::kImageWidth, width_);
  AttachControl(background_image_dialog::kImageHeight, height_);
  AttachControl(background_image_dialog::kImageX, x_);
  AttachControl(background_image_dialog::kImageY, y_);
  AttachControl(background_image_dialog::kImagePreview, preview_);
  // What a whole-number field cannot take (a sign, a fraction, an exponent) is refused with
  // the reason when the dialog is confirmed, never read as far as its first digits go.
  for (EditTextField* field : {&quality_, &width_, &height_}) field->SetInputMode(EditTextField::kInteger);
  for (EditTextField* field : {&x_, &y_}) field->SetInputMode(EditTextField::kSignedInteger);
  exportType_.RemoveAllItems();
  for (int i = 0; i < kExportCount; ++i) exportType_.AppendItemById(kFirstExportText + i);
  // Load comes last so that SelectItem finds the items just appended and the input modes already
  // apply.
  Load();
  return true;
}

bool BackgroundImageDialog::OnCommand(uint32_t command, UiEvent& event) {
  (void)event;
  if (command == background_image_dialog::kChooseImage) {
    ChooseImage();
  } else if (command == background_image_dialog::kScaleToFit) {
    ApplyScaleToFit();
  } else if (command == background_image_dialog::kExportType) {
    ShowQualityForExport();
  } else if (command == background_image_dialog::kOkButton) {
    if (Store()) EndDialog(static_cast<int>(ui::kResultOk));
  } else if (command == background_image_dialog::kCancelButton) {
    EndDialog(static_cast<int>(ui::kResultCancel));
  } else {
    return false;
  }
  return true;
}

// The fields are filled before SetImage because its EnableSettings reads scaleToFit_. SetImage is
// told not to report, so a stored picture that is missing stays marked. ApplyScaleToFit then
// replaces the loaded size with the stage size when fitting is on.
void BackgroundImageDialog::Load() {
  workingPath_ = image_.GetPath();
  exportType_.SelectItem(image_.GetExportType());
  quality_.SetInt(image_.GetQuality(), true);
  tile_.SetChecked(image_.GetTile(), true);
  scaleToFit_.SetChecked(image_.GetScaleToFit(), true);
  adjustShift_.SetChecked(image_.GetAdjustBitmapShift(), true);
  width_.SetInt(image_.GetWidth(), true);
  height_.SetInt(image_.GetHeight(), true);
  x_.SetInt(image_.GetX(), true);
  y_.SetInt(image_.GetY(), true);
  SetImage(workingPath_, false);
  ApplyScaleToFit();
}

void BackgroundImageDialog::ShowQualityForExport() {
  const bool jpeg = exportType_.GetSelectedItem() == kBackgroundJpeg;
  qualityCaption_.Show(jpeg);
  quality_.Show(jpeg);
}

// The stage size is right minus left and bottom minus top: a stage from (0,0) to (550,400) puts
// 550 and 400 into the fields.
void BackgroundImageDialog::ApplyScaleToFit() {
  const bool fit = scaleToFit_.IsChecked();
  if (fit) {
    width_.SetInt(stage_.right - stage_.left, true);
    height_.SetInt(stage_.bottom - stage_.top, true);
  }
  // Without a picture the size stays disabled with the other settings.
  const bool settingsOn = !workingPath_.empty();
  width_.Enable(settingsOn && !fit);
  height_.Enable(settingsOn && !fit);
}

void BackgroundImageDialog::EnableSettings(bool enable) {
  exportType_.Enable(enable);
  quality_.Enable(enable);
  tile_.Enable(enable);
  scaleToFit_.Enable(enable);
  adjustShift_.Enable(enable);
  x_.Enable(enable);
  y_.Enable(enable);
  // This is the same rule as ApplyScaleToFit: the size is editable only with a picture and with
  // fitting off.
  const bool sizeOn = enable && !scaleToFit_.IsChecked();
  width_.Enable(sizeOn);
  height_.Enable(sizeOn);
}

// Returns true only for a picture that opens with a visual track. A failure that is not reported
// keeps a non-empty path, marked as missing or unreadable. Any other failure leaves the dialog
// with no picture.
bool BackgroundImageDialog::SetImage(const WideString& path, bool reportFailure) {
  QuickTimeMovie movie;
  if (!path.empty() && movie.Open(path) && movie.HasVisualTrack()) {
    workingPath_ = path;
    path_.SetText(MakeAbsolutePath(path), true);
    int width = 0, height = 0;
    movie.GetSize(width, height);
    WideTextBuffer text;
    text.Format(L"%d x %d", width, height);
    dimensions_.SetText(WideString(text.GetText()), true);
    EnableSettings(true);
    ShowQualityForExport();
    ShowPreview(path);
    return true;
  }
  if (reportFailure) ui::ShowErrorBoxById(GetWindowRef(), kUnreadableHeading, kUnreadableText);
  if (!reportFailure && !path.empty()) {
    // The stored picture is not on this machine (a project from another one): its path stays
    // in view and in the project, marked, until another picture is chosen.
    workingPath_ = path;
    path_.SetText(path, true);
    dimensions_.SetTextById(PathExists(path) ? kImageUnreadableMarkText : kImageNotFoundMarkText, true);
    EnableSettings(false);
    if (preview_.GetControlRef() != nullptr) preview_.GetControlRef()->ClearIcon();
    return false;
  }
  // Reached with an empty path or after a reported failure. workingPath_ is cleared, so Store
  // writes an empty path unless another picture is chosen.
  workingPath_.clear();
  path_.SetTextById(kNoImageText, true);
  dimensions_.Clear(true);
  EnableSettings(false);
  if (preview_.GetControlRef() != nullptr) preview_.GetControlRef()->ClearIcon();
  return false;
}

// The picture scaled to fit the preview square, handed to the button as a PPM image.
void BackgroundImageDialog::ShowPreview(const WideString& path) {
  ControlRef control = preview_.GetControlRef();
  if (control == nullptr) return;
  control->ClearIcon();
  QuickTimeMovie movie;
  if (!movie.Open(path)) return;
  int width = 0, height = 0;
  movie.GetSize(width, height);
  if (width <= 0 || height <= 0) return;
  const int longer = std::max(width, height);
  PixelRect box;
  // The longer side becomes 96 and the other keeps the ratio: 640 x 480 gives 96 x 72. For 1 x
  // 1000, 96 / 1000 truncates to 0, which max raises to 1. The 64-bit product keeps width times 96
  // from overflowing int.
  box.right = std::max(1, static_cast<int>(int64_t{width} * kPreviewSide / longer));
  box.bottom = std::max(1, static_cast<int>(int64_t{height} * kPreviewSide / longer));
  std::vector<uint8_t> rgb(static_cast<size_t>(box.right) * box.bottom * 3);
  // The frame must fill the whole RGB buffer at 24 bits per pixel. A shorter count leaves the icon
  // cleared.
  if (movie.RenderFrame(0, rgb.data(), rgb.size(), &box, nullptr, 24) != rgb.size()) return;
  // This is a binary PPM: the width, height and maximum sample value 255, followed by the raw RGB
  // bytes row by row.
  std::string ppm = "P6\n" + std::to_string(box.right) + " " + std::to_string(box.bottom) + "\n255\n";
  ppm.append(reinterpret_cast<const char*>(rgb.data()), rgb.size());
  control->SetIconImage(ppm);
}

void BackgroundImageDialog::ChooseImage() {
  ui::FileTypeFilterList filters;
  filters.AddImageFilters();
  WideTextBuffer title(kChooserTitleText);
  ui::FileDialogOptions options;
  options.filters = &filters;
  options.title = title.GetText();
  ui::FileDialogResult reply;
  ui::OpenFileDialog chooser;
  // A cancelled or failed chooser leaves the current picture and fields untouched.
  if (!chooser.Run(reply, GetWindowRef(), &options) || !reply.chosen) return;
  SetImage(reply.path, true);
}

bool BackgroundImageDialog::Store() {
  // CheckNumber refuses text the field's input mode cannot take, and the first refusal stops Store
  // before any range check.
  for (EditTextField* field : {&quality_, &width_, &height_, &x_, &y_}) {
    if (!field->CheckNumber()) return false;
  }
  const int quality = FieldInt(quality_);
  const int width = FieldInt(width_);
  const int height = FieldInt(height_);
  // Every value is checked before any is written: a refusal leaves the image as it was. A value
  // the field still shows stays as it is, also one a file gave outside the field's range: each
  // field is checked by its own value.
  const auto outside = [](int value, int stored, int low, int high) {
    return value != stored && (value < low || value > high);
  };
  // Only the first field found out of range is named, checked in the order quality, width, height.
  int refused = 0;
  if (outside(quality, image_.GetQuality(), BackgroundImage::GetQualityMin(), BackgroundImage::GetQualityMax()))
    refused = kImageQualityText;
  else if (outside(width, image_.GetWidth(), BackgroundImage::GetWidthMin(), BackgroundImage::GetWidthMax()))
    refused = kImageWidthText;
  else if (outside(height, image_.GetHeight(), BackgroundImage::GetHeightMin(), BackgroundImage::GetHeightMax()))
    refused = kImageHeightText;
  if (refused != 0) {
    ui::ShowErrorBoxById(GetWindowRef(), ui::kRefusedHeading, refused);
    return false;
  }
  image_.SetPath(workingPath_);
  const int type = exportType_.GetSelectedItem();
  // A negative index, meaning no item is selected, leaves the stored export type.
  if (type >= 0) image_.SetExportType(static_cast<BackgroundExportType>(type));
  // Quality, width and height are set only when they changed, so a stored value the field still
  // shows is never passed back through the setter.
  if (quality != image_.GetQuality()) image_.SetQuality(quality);
  image_.SetTile(tile_.IsChecked());
  image_.SetScaleToFit(scaleToFit_.IsChecked());
  image_.SetAdjustBitmapShift(adjustShift_.IsChecked());
  if (width != image_.GetWidth()) image_.SetWidth(width);
  if (height != image_.GetHeight()) image_.SetHeight(height);
  // X and Y have no range check here and are always written.
  image_.SetX(FieldInt(x_));
  image_.SetY(FieldInt(y_));
  return true;
}
