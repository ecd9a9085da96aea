#include "preloader/ImportItem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdint>

#include "media/QuickTimeMovie.h"
#include "swf/SwfBasicRecords.h"
#include "swf/SwfCompression.h"
#include "swf/SwfFileInfo.h"
#include "swf/Twips.h"

namespace {

const wchar_t* const kImageWords[] = {L"jpeg", L"lossless24", L"lossless15", L"lossless8"};
const WordList kImageTypeWords = {kImageWords, 4};

// Whether the file starts like a picture (JPEG, PNG, GIF, BMP, TIFF): only these are handed
// to the image layer.
bool LooksLikePicture(const WideString& path) {
  const int fd = ::open(WideToUtf8(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  unsigned char b[4] = {};
  ssize_t got = -1;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) got = ::read(fd, b, sizeof b);
  ::close(fd);
  if (got < 2) return false;
  const size_t n = static_cast<size_t>(got);
  if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return true;
  if (n >= 4 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') return true;
  if (n >= 4 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F' && b[3] == '8') return true;
  if (b[0] == 'B' && b[1] == 'M') return true;
  if (n >= 4 && ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) ||
                 (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42)))
    return true;
  return false;
}

// Scale times size, truncated, kept inside the int range.
int32_t ScaledSize(double scale, int32_t size, double round) {
  const double v = scale * static_cast<double>(size) + round;
  if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}

}  // namespace

void ImportItem::ResetSizes() {
  startWidth_ = 1;
  startHeight_ = 1;
  finalWidth_ = 100;
  finalHeight_ = 100;
  widthScale_ = 1.0;
  heightScale_ = 1.0;
}

void ImportItem::Reset() {
  ResetSizes();
  x_ = 0;
  y_ = 0;
  sourceKind_ = kImportSourceSwf;
  exportImageType_ = kImportJpeg;
  startType_ = kStartTime;
  endType_ = kEndDone;
  startTime_ = 0;
  endTime_ = 1000;
  startPercent_ = 0;
  endPercent_ = 100;
  imageQuality_ = 80;
  adjustBitmapShift_ = false;
  hAlign_ = kHAlignLeft;
  vAlign_ = kVAlignTop;
  alignToDoc_ = true;
  embedImage_ = false;
  bitmapId_ = 0;
  shapeId_ = 0;
  spriteId_ = 0;
}

void ImportItem::SetPath(const WideString& path) {
  const bool changed = path_ != path;
  if (changed) CountModification();
  path_ = path;
  sourceKind_ = kImportSourceSwf;
  // Only regular files are probed: a name of a pipe or a device must not make opening a
  // project wait.
  struct stat info;
  if (path_.empty() || ::stat(WideToUtf8(path_).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    // Nothing is known of a file that is not here: the sizes measured of the file named before
    // go, and the import has the sizes of a new one until its file is found.
    if (changed) ResetSizes();
    return;
  }
  if (!HasSwfSignature(path_)) {
    // A picture the image layer opens is measured at its natural size: the kinds known by
    // their first bytes (an animated GIF among them), and every other still image the media
    // reader opens (WebP, QOI, ...); a movie stays a file loaded when the movie plays.
    QuickTimeMovie movie;
    if (!movie.Open(path_) || !movie.HasVisualTrack()) return;
    if (!LooksLikePicture(path_) && movie.GetDuration() != 0) return;
    sourceKind_ = kImportSourceImage;
    int width = 0, height = 0;
    movie.GetSize(width, height);
    startWidth_ = width;
    startHeight_ = height;
    finalWidth_ = ScaledSize(widthScale_, startWidth_, 0.0);
    finalHeight_ = ScaledSize(heightScale_, startHeight_, 0.0);
    return;
  }
  int32_t width = 0, height = 0;
  if (ReadSwfFileInfo(path_, &width, &height, nullptr, nullptr, nullptr, nullptr)) {
    startWidth_ = TwipsToPixels(width);
    startHeight_ = TwipsToPixels(height);
    finalWidth_ = ScaledSize(widthScale_, startWidth_, 0.0);
    finalHeight_ = ScaledSize(heightScale_, startHeight_, 0.0);
  } else {
    finalWidth_ = 100;
    finalHeight_ = 100;
  }
}

bool ImportItem::SetFinalWidth(int32_t width) {
  if (!ChangeValueInRange(finalWidth_, width, GetWidthMin(), GetWidthMax())) return false;
  widthScale_ = static_cast<double>(finalWidth_) / static_cast<double>(startWidth_ != 0 ? startWidth_ : 1);
  return true;
}

bool ImportItem::SetFinalHeight(int32_t height) {
  if (!ChangeValueInRange(finalHeight_, height, GetHeightMin(), GetHeightMax())) return false;
  heightScale_ = static_cast<double>(finalHeight_) / static_cast<double>(startHeight_ != 0 ? startHeight_ : 1);
  return true;
}

bool ImportItem::SetWidthScale(double scale) {
  if (!ChangeValueInRange(widthScale_, scale, GetWidthScaleMin(), GetWidthScaleMax())) return false;
  finalWidth_ = ScaledSize(widthScale_, startWidth_, 0.5);
  return true;
}

bool ImportItem::SetHeightScale(double scale) {
  if (!ChangeValueInRange(heightScale_, scale, GetHeightScaleMin(), GetHeightScaleMax())) return false;
  finalHeight_ = ScaledSize(heightScale_, startHeight_, 0.5);
  return true;
}

bool ImportItem::SetX(int32_t x) { return ChangeValueInRange(x_, x, GetXMin(), GetXMax()); }

bool ImportItem::SetY(int32_t y) { return ChangeValueInRange(y_, y, GetYMin(), GetYMax()); }

bool ImportItem::SetImageQuality(int32_t quality) {
  return ChangeValueInRange(imageQuality_, quality, GetImageQualityMin(), GetImageQualityMax());
}

void ImportItem::SetHAlign(HAlign align) { ChangeValue(hAlign_, static_cast<int32_t>(align)); }
void ImportItem::SetVAlign(VAlign align) { ChangeValue(vAlign_, static_cast<int32_t>(align)); }
void ImportItem::SetAlignToDoc(bool on) { ChangeValue(alignToDoc_, on); }
void ImportItem::SetEmbedImage(bool on) { ChangeValue(embedImage_, on); }
void ImportItem::SetAdjustBitmapShift(bool on) { ChangeValue(adjustBitmapShift_, on); }
void ImportItem::SetExportImageType(ImportImageType type) { ChangeValue(exportImageType_, static_cast<int32_t>(type)); }

void ImportItem::AlignToDocument(const StageSize& stage) {
  if (!alignToDoc_) return;
  const int32_t w = stage.width;
  const int32_t h = stage.height;
  int32_t x = x_;
  int32_t y = y_;
  if (hAlign_ == kHAlignLeft) x = 0;
  if (hAlign_ == kHAlignCenter) x = w / 2;
  if (hAlign_ == kHAlignRight) x = w;
  if (vAlign_ == kVAlignTop) y = 0;
  if (vAlign_ == kVAlignCenter) y = h / 2;
  if (vAlign_ == kVAlignBottom) y = h;
  SetX(x);
  SetY(y);
}

bool ImportItem::WriteXml(XmlWriter& w) const {
  using namespace projectxml;
  w.WriteRaw(L"<imports");
  Path(w, L"src", path_);
  Int(w, L"width_start", startWidth_);
  Double(w, L"width_scale", widthScale_);
  Int(w, L"width_final", finalWidth_);
  Int(w, L"height_start", startHeight_);
  Double(w, L"height_scale", heightScale_);
  Int(w, L"height_final", finalHeight_);
  Int(w, L"x", x_);
  Int(w, L"y", y_);
  Word(w, L"halign", hAlign_, kHAlignWords);
  Word(w, L"valign", vAlign_, kVAlignWords);
  Bool(w, L"align_to_doc", alignToDoc_);
  WriteTimingAttributes(w);
  Int(w, L"image_quality", imageQuality_);
  Bool(w, L"embed_image", embedImage_);
  Bool(w, L"adjust_bitmap_shift", adjustBitmapShift_);
  Word(w, L"export_image_type", exportImageType_, kImageTypeWords);
  w.WriteRaw(L" />\n");
  return true;
}

bool ImportItem::ReadXml(const XmlElement& element) {
  projectxml::Attributes a;
  if (!a.Load(element)) return true;
  WideString text;
  if (a.Path("src", text)) SetPath(text);
  a.Int("width_start", startWidth_);
  a.Double("width_scale", widthScale_);
  a.Int("width_final", finalWidth_);
  a.Int("height_start", startHeight_);
  a.Double("height_scale", heightScale_);
  a.Int("height_final", finalHeight_);
  // Numbers are kept as read, also outside their fields' ranges: the window names those on
  // opening, the fields mend them and the build refuses them.
  a.Int("x", x_);
  a.Int("y", y_);
  a.Word("halign", kHAlignWords, hAlign_);
  a.Word("valign", kVAlignWords, vAlign_);
  a.Bool("align_to_doc", alignToDoc_);
  a.Word("start_type", kStartTypeWords, startType_);
  a.Word("end_type", kEndTypeWords, endType_);
  ReadTimingNumbers(a);
  a.Bool("embed_image", embedImage_);
  a.Int("image_quality", imageQuality_);
  a.Bool("adjust_bitmap_shift", adjustBitmapShift_);
  a.Word("export_image_type", kImageTypeWords, exportImageType_);
  return true;
}

std::unique_ptr<SwfMatrix> ImportItem::GetPlacementMatrix() const {
  // Sizes read from a document are unchecked: computed wide and kept inside the field.
  int64_t tx = PixelsToWideTwips(x_);
  int64_t ty = PixelsToWideTwips(y_);
  const int64_t width = PixelsToWideTwips(finalWidth_);
  const int64_t height = PixelsToWideTwips(finalHeight_);
  if (hAlign_ == kHAlignCenter) tx -= width >> 1;
  if (hAlign_ == kHAlignRight) tx -= width;
  if (vAlign_ == kVAlignCenter) ty -= height >> 1;
  if (vAlign_ == kVAlignBottom) ty -= height;
  const auto field = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  return SwfMatrix::Make(field(tx), field(ty), static_cast<float>(widthScale_), static_cast<float>(heightScale_), 0.0f,
                         0.0f);
}
