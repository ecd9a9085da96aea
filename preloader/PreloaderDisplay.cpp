/*
 * Implements the base preloader display, a colour-pair kind of display, and the library that holds
 * displays sorted by name. A display is described by a library movie whose variables give its
 * name, natural size and colours. The project then edits its size, place, alignment and skew, and
 * saves or reads them as attributes of the display element. Type hooks let a kind add its own
 * attributes, description variables and artwork changes. At build time ImportArtwork loads the
 * artwork, lets the kind adjust it, and writes it to the SWF. Library Update merges a fresh scan
 * while keeping displays the project still uses.
 */
#include "preloader/PreloaderDisplay.h"

#include <algorithm>
#include <typeinfo>

#include "platform/TextConversions.h"
#include "preloader/BuildContext.h"
#include "preloader/DisplayArtwork.h"
#include "swf/MovieVariableReader.h"
#include "swf/PlaceObject2Tag.h"

namespace {

namespace preloader_display {

// Inclusive at both ends: in a 1..5000 range, both 1 and 5000 pass.
bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

}  // namespace preloader_display

// The last component of a path.
WideString FileNameOf(const WideString& path) {
  // Only '/' separates components. A path with no slash is returned whole, and a path ending in
  // '/' gives an empty name.
  const size_t slash = path.find_last_of(L'/');
  return slash == WideString::npos ? path : WideString(path.substr(slash + 1));
}

// Library names are ordered by their first 256 characters.
int CompareNames(const WideString& a, const WideString& b) { return a.compare(0, 256, b, 0, 256); }

}  // namespace

PreloaderDisplay::PreloaderDisplay() { Reset(); }

// Current width over natural width; a natural width of 0 is divided as 1. For example, a width of
// 150 on a natural width of 100 gives 1.5.
double PreloaderDisplay::GetXScale() const {
  return static_cast<double>(width_) / static_cast<double>(baseWidth_ != 0 ? baseWidth_ : 1);
}

double PreloaderDisplay::GetYScale() const {
  return static_cast<double>(height_) / static_cast<double>(baseHeight_ != 0 ? baseHeight_ : 1);
}

// The base versions of the per-kind hooks do nothing and report success, so a kind overrides only
// what it needs.
bool PreloaderDisplay::ReadTypeXml(const XmlElement&) { return true; }
bool PreloaderDisplay::WriteTypeXml(XmlWriter&) const { return true; }
void PreloaderDisplay::ReadTypeDescription(const MovieVariableReader&) {}
void PreloaderDisplay::AttachScript(PlaceObject2Tag&, const BuildContext&) {}
bool PreloaderDisplay::AdjustArtwork(DisplayArtwork&, const BuildContext&) { return true; }

uint16_t PreloaderDisplay::BuildDefinitions(SwfFileWriter& writer, BuildContext& build) {
  return ImportArtwork(writer, build);
}

// Clears the previous build's error and warnings first. A failed load returns 0 with the loader's
// message in buildError_, and an AdjustArtwork refusal also returns 0. Otherwise the artwork is
// written with the build's LastCharacterId, and the write's result is returned.
uint16_t PreloaderDisplay::ImportArtwork(SwfFileWriter& writer, BuildContext& build) {
  buildError_.clear();
  buildWarnings_.clear();
  DisplayArtwork artwork;
  if (!artwork.Load(path_, buildError_)) return 0;
  if (!AdjustArtwork(artwork, build)) return 0;
  return artwork.Write(writer, build.LastCharacterId(), buildError_);
}

namespace {

// A hexadecimal colour of the library movie (red in the low byte), when present.
bool ReadColour(const MovieVariableReader& reader, const wchar_t* name, uint32_t& out) {
  // Masks to 24 bits, so hex text FF123456 keeps only 123456. A missing variable returns false and
  // leaves out unchanged.
  WideString text;
  if (!reader.GetValue(name, text)) return false;
  out = static_cast<uint32_t>(ParseHexInt(text.c_str())) & 0xFFFFFF;
  return true;
}

}  // namespace

// path_ and the default colour are set before the file is read, so a file that fails to read still
// records its path. The natural size is preset to 1 by 1 before GetDecimal. varAnm_ becomes true
// whenever var_anm is present, whatever its value. The current size is then set to the natural
// size, and the kind reads its own variables last.
bool PreloaderDisplay::ReadDescription(const WideString& path) {
  path_ = path;
  bgcolor_ = 0xFFFFFF;
  MovieVariableReader reader;
  if (!reader.ReadFile(path, 0)) return false;
  WideString text;
  if (reader.GetValue(L"name", text)) name_ = text;
  baseWidth_ = baseHeight_ = 1;
  reader.GetDecimal(L"base_width", baseWidth_);
  reader.GetDecimal(L"base_height", baseHeight_);
  varAnm_ = reader.GetValue(L"var_anm", text);
  // Every colour of a project, the preview background included, has red in the low byte.
  ReadColour(reader, L"bgcolor", bgcolor_);
  width_ = baseWidth_;
  height_ = baseHeight_;
  ReadTypeDescription(reader);
  return true;
}

// On failure this writes a reason into why and returns false; on success why is left untouched.
bool PreloaderDisplay::CheckDescription(std::string& why) const {
  // The scales divide by the natural size, and no display can be smaller than a pixel.
  if (baseWidth_ < GetWidthMin() || baseWidth_ > GetWidthMax() || baseHeight_ < GetHeightMin() ||
      baseHeight_ > GetHeightMax()) {
    why = "its base_width and base_height must lie within 1 to 5000 pixels";
    return false;
  }
  return true;
}

// Folds only ASCII A-Z to lower case; other characters compare by code. The loop runs to n
// inclusive, so a shorter string's implied 0 decides the order: "ab" sorts before "abc" because 0
// < 'c'. The result is -1, 0 or 1.
int CompareWideNoCase(const WideString& a, const WideString& b) {
  const size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i <= n; ++i) {
    wchar_t x = i < a.size() ? a[i] : 0;
    wchar_t y = i < b.size() ? b[i] : 0;
    if (x >= L'A' && x <= L'Z') x = static_cast<wchar_t>(x - L'A' + L'a');
    if (y >= L'A' && y <= L'Z') y = static_cast<wchar_t>(y - L'A' + L'a');
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  return 0;
}

// Natural and current size both start at 1 by 1, so both scales are 1. Fields are assigned
// directly, so nothing is counted and changed_ is not touched.
void PreloaderDisplay::Reset() {
  baseWidth_ = baseHeight_ = 1;
  width_ = height_ = 1;
  x_ = y_ = 0;
  hAlign_ = kHAlignCenter;
  vAlign_ = kVAlignCenter;
  alignToDoc_ = true;
  rotateType_ = kRotateNormal;
  skew0_ = skew1_ = 0.0;
  varAnm_ = false;
  ResetTypeDefaults();
}

// Sets the natural and current size together, so both scales return to 1. Nothing is counted or
// flagged.
void PreloaderDisplay::SetBaseSize(int32_t width, int32_t height) {
  baseWidth_ = width_ = width;
  baseHeight_ = height_ = height;
}

// A value out of range returns false and leaves x_ unchanged. changed_ is raised only when
// ChangeValue reports a real change.
bool PreloaderDisplay::SetX(int32_t x) {
  if (!preloader_display::InRange(x, GetXMin(), GetXMax())) return false;
  if (ChangeValue(x_, x)) changed_ = true;
  return true;
}

bool PreloaderDisplay::SetY(int32_t y) {
  if (!preloader_display::InRange(y, GetYMin(), GetYMax())) return false;
  if (ChangeValue(y_, y)) changed_ = true;
  return true;
}

bool PreloaderDisplay::SetWidth(int32_t width) {
  if (!preloader_display::InRange(width, GetWidthMin(), GetWidthMax())) return false;
  if (ChangeValue(width_, width)) changed_ = true;
  return true;
}

bool PreloaderDisplay::SetHeight(int32_t height) {
  if (!preloader_display::InRange(height, GetHeightMin(), GetHeightMax())) return false;
  if (ChangeValue(height_, height)) changed_ = true;
  return true;
}

// The alignment and rotation setters go through ChangeValue but do not raise changed_, unlike the
// position, size and skew setters.
void PreloaderDisplay::SetHAlign(int32_t align) { ChangeValue(hAlign_, align); }
void PreloaderDisplay::SetVAlign(int32_t align) { ChangeValue(vAlign_, align); }
void PreloaderDisplay::SetAlignToDoc(bool on) { ChangeValue(alignToDoc_, on); }
void PreloaderDisplay::SetRotateType(int32_t type) { ChangeValue(rotateType_, type); }

void PreloaderDisplay::SetSkew0(double degrees) {
  if (ChangeValue(skew0_, degrees)) changed_ = true;
}

void PreloaderDisplay::SetSkew1(double degrees) {
  if (ChangeValue(skew1_, degrees)) changed_ = true;
}

// Sets both skews in one step and counts a single modification, whereas calling SetSkew0 and then
// SetSkew1 can count two.
void PreloaderDisplay::SetSkew(double degrees) {
  if (skew0_ == degrees && skew1_ == degrees) return;
  skew0_ = skew1_ = degrees;
  CountModification();
  changed_ = true;
}

// Centring halves with integer shifts: a stage width of 300 and a display width of 101 give 150 -
// 50 = 100. A result outside the X range falls back to the stored x_, as does an hAlign matching
// none of the three cases.
int32_t PreloaderDisplay::PlacedX(const StageSize& stage) const {
  if (!alignToDoc_) return x_;
  const int32_t w = stage.width;
  int32_t x = x_;
  if (hAlign_ == kHAlignLeft) x = 0;
  if (hAlign_ == kHAlignCenter) x = (w >> 1) - (width_ >> 1);
  if (hAlign_ == kHAlignRight) x = w - width_;
  return preloader_display::InRange(x, GetXMin(), GetXMax()) ? x : x_;
}

// Works like PlacedX on the vertical axis: a stage height of 200 and a display height of 60
// aligned to the bottom give 140.
int32_t PreloaderDisplay::PlacedY(const StageSize& stage) const {
  if (!alignToDoc_) return y_;
  const int32_t h = stage.height;
  int32_t y = y_;
  if (vAlign_ == kVAlignTop) y = 0;
  if (vAlign_ == kVAlignCenter) y = (h >> 1) - (height_ >> 1);
  if (vAlign_ == kVAlignBottom) y = h - height_;
  return preloader_display::InRange(y, GetYMin(), GetYMax()) ? y : y_;
}

// Does nothing when the display is not tied to the document. Otherwise it stores the placed
// position through the setters, so a move counts a change and raises changed_.
void PreloaderDisplay::AlignToDocument(const StageSize& stage) {
  if (!alignToDoc_) return;
  SetX(PlacedX(stage));
  SetY(PlacedY(stage));
}

// Writes only the file name of the artwork path, not its directory. The kind's own attributes
// follow the common ones in the same tag.
bool PreloaderDisplay::WriteXml(XmlWriter& w) const {
  using namespace projectxml;
  // Names come from library files; escaped, so that any name reads back as it was.
  Text(w, L"name", name_);
  Text(w, L"filename", FileNameOf(path_));
  Int(w, L"width", width_);
  Int(w, L"height", height_);
  Int(w, L"x", x_);
  Int(w, L"y", y_);
  Word(w, L"halign", hAlign_, kHAlignWords);
  Word(w, L"valign", vAlign_, kVAlignWords);
  Bool(w, L"align_to_doc", alignToDoc_);
  Word(w, L"rotate_type", rotateType_, kRotateTypeWords);
  Double(w, L"skew0", skew0_);
  Double(w, L"skew1", skew1_);
  return WriteTypeXml(w);
}

bool PreloaderDisplay::ReadXml(const XmlElement& element) {
  projectxml::Attributes a;
  if (a.Load(element)) {
    // A size or place outside what its field takes is kept as read: the window names it on
    // opening, its field mends it, and the build refuses it by name until then.
    const auto read = [this, &a](const char* name, bool (PreloaderDisplay::*set)(int32_t), int32_t& field) {
      int32_t value = 0;
      // The setter is tried first, and only when it refuses the value is the value stored
      // directly. For example, width 0 fails SetWidth, so width_ becomes 0 and changed_ is raised.
      if (a.Int(name, value) && !(this->*set)(value) && ChangeValue(field, value)) changed_ = true;
    };
    read("width", &PreloaderDisplay::SetWidth, width_);
    read("height", &PreloaderDisplay::SetHeight, height_);
    read("x", &PreloaderDisplay::SetX, x_);
    read("y", &PreloaderDisplay::SetY, y_);
    int32_t number = 0;
    if (a.Word("halign", kHAlignWords, number)) SetHAlign(number);
    if (a.Word("valign", kVAlignWords, number)) SetVAlign(number);
    bool flag = false;
    if (a.Bool("align_to_doc", flag)) SetAlignToDoc(flag);
    if (a.Word("rotate_type", kRotateTypeWords, number)) SetRotateType(number);
    double angle = 0.0;
    // The two skews are read separately, and each counts its own change.
    if (a.Double("skew0", angle)) SetSkew0(angle);
    if (a.Double("skew1", angle)) SetSkew1(angle);
  }
  return ReadTypeXml(element);
}

void ColorPairDisplay::ResetTypeDefaults() {
  fgColor_ = 0x888888;
  bgColor_ = 0x555555;
  fgRecolor_ = bgRecolor_ = false;
}

// A colour variable in the description both sets the colour and marks it for recolouring; only
// marked colours are applied to the artwork.
void ColorPairDisplay::ReadTypeDescription(const MovieVariableReader& reader) {
  if (ReadColour(reader, L"var_fgcolor", fgColor_)) fgRecolor_ = true;
  if (ReadColour(reader, L"var_bgcolor", bgColor_)) bgRecolor_ = true;
}

// Recolours the artwork parts named ldrfg and ldrbg, each only when its colour was marked by the
// description.
bool ColorPairDisplay::AdjustArtwork(DisplayArtwork& artwork, const BuildContext&) {
  if (fgRecolor_) artwork.Recolor(L"ldrfg", fgColor_);
  if (bgRecolor_) artwork.Recolor(L"ldrbg", bgColor_);
  return true;
}

// Colours saved in the project replace the description's colours but leave the recolour marks as
// they are. A colour saved for a movie that lacks that variable is kept but never applied.
bool ColorPairDisplay::ReadTypeXml(const XmlElement& element) {
  projectxml::Attributes a;
  if (!a.Load(element)) return true;
  a.UInt("fg_color", fgColor_);
  a.UInt("bg_color", bgColor_);
  return true;
}

bool ColorPairDisplay::WriteTypeXml(XmlWriter& w) const {
  projectxml::UInt(w, L"fg_color", fgColor_);
  projectxml::UInt(w, L"bg_color", bgColor_);
  return true;
}

// Walks to the first entry whose name sorts after the new one and inserts there, which keeps the
// list ordered. A name equal in its first 256 characters is refused, and the display stays with
// the caller. On success the caller's pointer is moved from and left null.
bool PreloaderLibrary::Insert(std::unique_ptr<PreloaderDisplay>& display) {
  if (!display) return false;
  auto at = displays_.begin();
  for (; at != displays_.end(); ++at) {
    const int order = CompareNames((*at)->GetName(), display->GetName());
    if (order == 0) return false;
    if (order > 0) break;
  }
  displays_.insert(at, std::move(display));
  return true;
}

// Keeps an entry when the scan has the same name and dynamic type, taking the scanned path.
// Otherwise it keeps the entry only if inUse still points at it, and drops it if not. Kept entries
// keep their addresses, so pointers held elsewhere stay valid. The result reports whether anything
// was dropped, given a new path or added.
bool PreloaderLibrary::Update(PreloaderLibrary& found, const std::vector<const PreloaderDisplay*>& inUse) {
  bool changed = false;
  std::vector<std::unique_ptr<PreloaderDisplay>> kept;
  for (std::unique_ptr<PreloaderDisplay>& display : displays_) {
    const PreloaderDisplay& old = *display;
    const PreloaderDisplay* now = found.FindByName(old.GetName());
    if (now != nullptr && typeid(*now) == typeid(old)) {
      if (now->GetPath() != display->GetPath()) {
        display->SetPath(now->GetPath());
        changed = true;
      }
      kept.push_back(std::move(display));
    } else if (std::find(inUse.begin(), inUse.end(), display.get()) != inUse.end()) {
      kept.push_back(std::move(display));
    } else {
      changed = true;
    }
  }
  // The order by name stays: what is kept is in order, and Insert keeps it.
  displays_ = std::move(kept);
  for (std::unique_ptr<PreloaderDisplay>& display : found.displays_) {
    // Skips names already present by exact match. Entries that Insert refuses stay in found until
    // the Clear below.
    if (FindByName(display->GetName()) != nullptr) continue;
    if (Insert(display)) changed = true;
  }
  found.Clear();
  return changed;
}

// Matches the full name exactly, unlike Insert's 256-character comparison, and returns the first
// match.
PreloaderDisplay* PreloaderLibrary::FindByName(const WideString& name) const {
  for (const auto& d : displays_)
    if (d->GetName() == name) return d.get();
  return nullptr;
}

// Returns null when the element has no name or the library holds none by that name. A found entry
// has the element's attributes read into it, so the library entry itself carries the project's
// settings.
PreloaderDisplay* PreloaderLibrary::ReadDisplayXml(const XmlElement& element) const {
  projectxml::Attributes a;
  WideString name;
  if (!a.Load(element) || !a.Text("name", name)) return nullptr;
  PreloaderDisplay* display = FindByName(name);
  if (display != nullptr) display->ReadXml(element);
  return display;
}

// Returns null for an index outside the library; the pointer stays owned by the library.
PreloaderDisplay* PreloaderLibrary::Get(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= displays_.size()) return nullptr;
  return displays_[static_cast<size_t>(index)].get();
}
