/*
 * Holds the text messages' setters, their placement on the stage and their reading and writing as
 * project XML. Setters count a modification only when the value really changes, and the
 * range-checked ones refuse a value outside the field's range by returning false. Placement takes
 * an aligned point when the message is aligned to the document and falls back to its stored
 * coordinates, and AddInk and KeptWithinEdge keep the ink of a top- or bottom-aligned text on the
 * stage. Reading takes the current attributes before older encodings and keeps numbers as read,
 * outside their ranges too.
 */
#include "preloader/Messages.h"

#include <algorithm>
#include <limits>

#include "media/GlyphOutline.h"
#include "preloader/TextEffect.h"
#include "swf/Twips.h"

namespace {

namespace messages {

// Both ends count as inside, e.g. 5 is in [0,5].
bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

}  // namespace messages

// The point on the stage that an alignment names: 0, half or all of the extent; the
// current value for anything else.
int32_t AlignedCoordinate(int32_t align, int32_t extent, int32_t current) {
  // E.g. extent 800 gives 0, 400 or 800. An odd extent halves down, so 801 gives 400.
  switch (align) {
    case 0: return 0;
    case 1: return extent / 2;
    case 2: return extent;
    default: return current;
  }
}

}  // namespace

void TextMessage::SetText(const WideString& text) {
  if (GetText() == text) return;
  TextBlock::SetText(text);
  CountModification();
}

void TextMessage::SetFont(const FontSpec& font) {
  // An equal font is still stored, since fields that Equals ignores can differ, but it does not
  // count as a modification.
  if (GetFont().Equals(font)) {
    TextBlock::SetFont(font);
    return;
  }
  TextBlock::SetFont(font);
  CountModification();
}

void TextMessage::SetColor(uint32_t color) {
  if (GetColor() == color) return;
  TextBlock::SetColor(color);
  CountModification();
}

bool TextMessage::SetX(int32_t x) {
  // A value outside [GetXMin, GetXMax] is refused and leaves x as it was. A value in range that is
  // unchanged returns true without a count.
  if (!messages::InRange(x, GetXMin(), GetXMax())) return false;
  if (GetX() != x) {
    TextBlock::SetX(x);
    CountModification();
  }
  return true;
}

bool TextMessage::SetY(int32_t y) {
  if (!messages::InRange(y, GetYMin(), GetYMax())) return false;
  if (GetY() != y) {
    TextBlock::SetY(y);
    CountModification();
  }
  return true;
}

bool TextMessage::SetTracking(int32_t tracking) {
  if (!messages::InRange(tracking, GetTrackingMin(), GetTrackingMax())) return false;
  if (GetTracking() != tracking) {
    TextBlock::SetTracking(tracking);
    CountModification();
  }
  return true;
}

bool TextMessage::SetLeading(int32_t leading) {
  if (!messages::InRange(leading, GetLeadingMin(), GetLeadingMax())) return false;
  if (GetLeading() != leading) {
    TextBlock::SetLeading(leading);
    CountModification();
  }
  return true;
}

bool TextMessage::SetAlpha(int32_t alpha) { return ChangeValueInRange(alpha_, alpha, GetAlphaMin(), GetAlphaMax()); }

void TextMessage::SetVAlign(VAlign align) { ChangeValue(vAlign_, static_cast<int32_t>(align)); }
void TextMessage::SetAlignToDoc(bool on) { ChangeValue(alignToDoc_, on); }
void TextMessage::SetRotateType(RotateType type) { ChangeValue(rotateType_, static_cast<int32_t>(type)); }
void TextMessage::SetSkew0(double degrees) { ChangeValue(skew0_, degrees); }
void TextMessage::SetSkew1(double degrees) { ChangeValue(skew1_, degrees); }

// Setting both skews counts one modification, not two.
void TextMessage::SetSkew(double degrees) {
  if (skew0_ == degrees && skew1_ == degrees) return;
  skew0_ = degrees;
  skew1_ = degrees;
  CountModification();
}

// E.g. stage width 800 with hAlign 1 gives 400. It gives the stored x when that point falls
// outside the x range or the alignment is not 0, 1 or 2.
int32_t TextMessage::PlacedXFor(const StageSize& stage, int32_t hAlign) const {
  if (!alignToDoc_) return GetX();
  const int32_t x = AlignedCoordinate(hAlign, stage.width, GetX());
  return messages::InRange(x, GetXMin(), GetXMax()) ? x : GetX();
}

int32_t TextMessage::PlacedYFor(const StageSize& stage) const {
  if (!alignToDoc_) return GetY();
  const int32_t y = AlignedCoordinate(vAlign_, stage.height, GetY());
  return messages::InRange(y, GetYMin(), GetYMax()) ? y : GetY();
}

// Glyph units are scaled by fontHeight/1024. Top is rounded down and bottom up, so the ink never
// shrinks. E.g. 100 units at height 300 give 29.3, so top 29 and bottom 30, and -100 units give a
// top of -30. Each further line widens the ink that is already there.
void TextMessage::AddInk(std::optional<Ink>& ink, const WideString& characters, int64_t baseline,
                         int64_t fontHeight) const {
  const auto extent = GlyphShapeBuilder::GlyphsExtent(GetFont(), characters);
  if (!extent) return;
  // Glyphs are 1024 units per em high, drawn at the font height; a part of a twip counts whole.
  const auto floored = [fontHeight](int64_t units) {
    const int64_t product = units * fontHeight;
    return product >= 0 ? product / 1024 : -((-product + 1023) / 1024);
  };
  const auto ceiled = [&floored](int64_t units) { return -floored(-units); };
  const Ink line{baseline + floored(extent->top), baseline + ceiled(extent->bottom)};
  if (!ink) {
    ink = line;
    return;
  }
  ink->top = std::min(ink->top, line.top);
  ink->bottom = std::max(ink->bottom, line.bottom);
}

// Results are clamped to the int32 range. E.g. top aligned with ink.top -200 at y 100 puts the ink
// at -100, above the edge, so it returns 200. At a bottom-aligned stage height of 400 px (8000
// twips) with ink.bottom 300 at y 7900, it returns 7700. Any other alignment keeps y.
int32_t TextMessage::KeptWithinEdge(int64_t y, const std::optional<Ink>& ink, const StageSize& stage) const {
  const auto twips = [](int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  };
  // A turned text's extent on the stage is not its upright one: it stays where it was.
  if (!alignToDoc_ || !ink || skew0_ != 0.0 || skew1_ != 0.0) return twips(y);
  if (vAlign_ == kVAlignTop && y + ink->top < 0) return twips(-ink->top);
  const int64_t bottom = PixelsToWideTwips(stage.height);
  if (vAlign_ == kVAlignBottom && y + ink->bottom > bottom) return twips(bottom - ink->bottom);
  return twips(y);
}

// Goes through SetX and SetY, so an actual change counts a modification.
void TextMessage::AlignTo(const StageSize& stage, int32_t hAlign) {
  if (!alignToDoc_) return;
  SetX(PlacedXFor(stage, hAlign));
  SetY(PlacedYFor(stage));
}

void TextMessage::WriteTextAttributes(XmlWriter& w) const {
  using namespace projectxml;
  Text(w, L"txt", GetText());
  Text(w, L"fnt_name", GetFont().GetName());
  Int(w, L"font_size", GetFont().GetSize());
  Bool(w, L"font_italic", GetFont().IsItalic());
  Bool(w, L"font_bold", GetFont().IsBold());
  // The colour is written as its bits cast to a signed int.
  Int(w, L"color", static_cast<int32_t>(GetColor()));
  Int(w, L"alpha", alpha_);
  Int(w, L"x", GetX());
  Int(w, L"y", GetY());
  Int(w, L"tracking", GetTracking());
  Int(w, L"leading", GetLeading());
}

void TextMessage::WriteRotation(XmlWriter& w) const {
  projectxml::Word(w, L"rotate_type", rotateType_, kRotateTypeWords);
  projectxml::Double(w, L"skew0", skew0_);
  projectxml::Double(w, L"skew1", skew1_);
}

// The current attribute wins over its older Base64 form. The old "font" record is applied after
// size, italic and bold, so it overrides them and keeps the name already read.
void TextMessage::ReadCommonAttributes(const projectxml::Attributes& a) {
  XmlElement value;
  WideString text;
  if (a.Text("txt", text)) {
    SetText(text);
  } else if (a.Find("text", value) && value.GetBase64Text(text)) {
    SetText(text);  // the older form: Base64 of the Mac Roman text
  }
  // The name is kept as saved, also when this machine has no such family.
  if (a.Text("fnt_name", text)) {
    Font().SetFontByName(text);
  } else if (a.Find("font_name", value) && value.GetBase64Text(text)) {
    Font().SetFontByName(text);
  }
  int32_t number = 0;
  bool flag = false;
  if (a.Int("font_size", number)) Font().SetSize(number);
  if (a.Bool("font_italic", flag)) Font().SetItalic(flag);
  if (a.Bool("font_bold", flag)) Font().SetBold(flag);
  // The older style record overrides size and style, wherever it stands in the element.
  if (a.Find("font", value)) {
    // The buffer is zeroed, so a record shorter than kSize leaves its remaining bytes 0.
    uint8_t record[FontStyleRecord::kSize] = {};
    size_t length = 0;
    if (value.GetBase64Bytes(record, sizeof record, &length)) {
      const WideString name = GetFont().GetName();
      Font().SetNameAndStyle(name, FontStyleRecord::FromBytes(record, length));
    }
  }
  uint32_t color = 0;
  if (a.UInt("color", color)) SetColor(color);
  // Numbers are kept as read, also outside their fields' ranges: the window names those on
  // opening, the fields mend them and the build refuses them (ValuesOutOfRange).
  if (a.Int("alpha", number)) ChangeValue(alpha_, number);
  // These go to the TextBlock setters directly, so they skip the range checks and count no
  // modification.
  if (a.Int("x", number)) TextBlock::SetX(number);
  if (a.Int("y", number)) TextBlock::SetY(number);
  if (a.Int("tracking", number)) TextBlock::SetTracking(number);
  if (a.Int("leading", number)) TextBlock::SetLeading(number);
  if (a.Word("valign", kVAlignWords, number)) SetVAlign(static_cast<VAlign>(number));
  if (a.Bool("align_to_doc", flag)) SetAlignToDoc(flag);
  if (a.Word("rotate_type", kRotateTypeWords, number)) SetRotateType(static_cast<RotateType>(number));
  double angle = 0.0;
  if (a.Double("skew0", angle)) SetSkew0(angle);
  if (a.Double("skew1", angle)) SetSkew1(angle);
}

// --- ProgressMessage ---

void ProgressMessage::SetHAlign(HAlign align) {
  if (GetAlignment() == align) return;
  SetAlignment(align);
  CountModification();
}

bool ProgressMessage::WriteXml(XmlWriter& w) const {
  w.WriteRaw(L"<progress_message");
  WriteTextAttributes(w);
  projectxml::Word(w, L"halign", GetHAlign(), kHAlignWords);
  projectxml::Word(w, L"valign", GetVAlign(), kVAlignWords);
  projectxml::Bool(w, L"align_to_doc", GetAlignToDoc());
  WriteRotation(w);
  w.WriteRaw(L" />\n");
  return true;
}

bool ProgressMessage::ReadXml(const XmlElement& element) {
  projectxml::Attributes a;
  // An element whose attributes do not load is accepted and the message keeps its values.
  if (!a.Load(element)) return true;
  ReadCommonAttributes(a);
  int32_t word = 0;
  if (a.Word("halign", kHAlignWords, word)) SetHAlign(static_cast<HAlign>(word));
  return true;
}

// --- LoadMessage ---

void LoadMessage::SetHAlign(HAlign align) { ChangeValue(hAlign_, static_cast<int32_t>(align)); }

void LoadMessage::SetTextEffect(TextEffect* effect) { ChangeValue(textEffect_, effect); }

bool LoadMessage::SetEffectSpeed(int32_t ms) {
  return ChangeValueInRange(effectSpeed_, ms, GetEffectSpeedMin(), GetEffectSpeedMax());
}

// Unlike a progress message, this element is left open so that the text effect, if there is one,
// can be written as a child.
bool LoadMessage::WriteXml(XmlWriter& w) const {
  using namespace projectxml;
  w.WriteRaw(L"<load_message");
  WriteTextAttributes(w);
  Word(w, L"halign", hAlign_, kHAlignWords);
  Word(w, L"valign", GetVAlign(), kVAlignWords);
  Bool(w, L"align_to_doc", GetAlignToDoc());
  WriteTimingAttributes(w);
  WriteRotation(w);
  w.WriteRaw(L" >\n");
  if (textEffect_ != nullptr) textEffect_->WriteXml(w, *this);
  w.WriteRaw(L"</load_message>\n");
  return true;
}

bool LoadMessage::ReadXml(const XmlElement& element, const TextEffectLibrary& effects) {
  projectxml::Attributes a;
  if (!a.Load(element)) return true;
  ReadCommonAttributes(a);
  int32_t number = 0;
  if (a.Word("halign", kHAlignWords, number)) SetHAlign(static_cast<HAlign>(number));
  if (a.Word("start_type", kStartTypeWords, number)) SetStartType(static_cast<StartType>(number));
  if (a.Word("end_type", kEndTypeWords, number)) SetEndType(static_cast<EndType>(number));
  ReadTimingNumbers(a);
  // Only "text_fx" children are read, and each one replaces the effect, so the last one wins.
  for (const XmlElement& child : element.ChildElements()) {
    if (child.GetName() == L"text_fx") ReadTextEffectXml(child, effects);
  }
  return true;
}

bool LoadMessage::ReadTextEffectXml(const XmlElement& element, const TextEffectLibrary& effects) {
  SetTextEffect(effects.ReadXml(element));
  // A file without the speed keeps the default; one out of range is kept as read, as the
  // message's other numbers.
  projectxml::Attributes a;
  int32_t speed = 0;
  // The speed is read from the text effect's own element.
  if (a.Load(element) && a.Int("speed", speed)) ChangeValue(effectSpeed_, speed);
  return true;
}
