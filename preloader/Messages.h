// The texts a preloader shows: progress messages (placeholders filled in while the target
// loads) and load messages (shown between a start and an end condition, drawn by a text
// effect). Saved as "progress_message" and "load_message" elements of the project.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "media/DisplayText.h"
#include "media/TextBlock.h"
#include "preloader/ProjectTypes.h"
#include "preloader/ShowTiming.h"

class ActionConstantPool;
class BuildContext;
class DefineEditTextTag;
class DoActionTag;
class FontCollection;
class SwfFileWriter;
class TextEffect;
class TextEffectLibrary;

// What both kinds of message share beyond the text block: alpha, the two angles, the
// alignment along y and the alignment to the stage, with their checked setters.
class TextMessage : public TextBlock {
 public:
  void SetText(const WideString& text);  // counts when the text differs
  void SetFont(const FontSpec& font);    // counts unless family, size and style are equal
  void SetColor(uint32_t color);
  bool SetX(int32_t x);  // -5000..5000
  bool SetY(int32_t y);
  bool SetTracking(int32_t tracking);  // -5000..5000
  bool SetLeading(int32_t leading);    // -5000..5000
  bool SetAlpha(int32_t alpha);        // 0..255
  void SetVAlign(VAlign align);
  void SetAlignToDoc(bool on);
  void SetRotateType(RotateType type);
  void SetSkew0(double degrees);
  void SetSkew1(double degrees);
  void SetSkew(double degrees);  // both angles; counts once

  static constexpr int32_t GetAlphaMin() { return 0; }
  static constexpr int32_t GetAlphaMax() { return 255; }
  static constexpr int32_t GetXMin() { return -5000; }
  static constexpr int32_t GetXMax() { return 5000; }
  static constexpr int32_t GetYMin() { return -5000; }
  static constexpr int32_t GetYMax() { return 5000; }
  static constexpr int32_t GetTrackingMin() { return -5000; }
  static constexpr int32_t GetTrackingMax() { return 5000; }
  static constexpr int32_t GetLeadingMin() { return -5000; }
  static constexpr int32_t GetLeadingMax() { return 5000; }

  int32_t GetAlpha() const { return alpha_; }
  int32_t GetVAlign() const { return vAlign_; }
  bool GetAlignToDoc() const { return alignToDoc_; }
  int32_t GetRotateType() const { return rotateType_; }
  double GetSkew0() const { return skew0_; }
  double GetSkew1() const { return skew1_; }

 protected:
  explicit TextMessage(int32_t vAlign) : vAlign_(vAlign) {}

  // Moves the alignment point to the stage (through SetX and SetY) when align to document
  // is on.
  void AlignTo(const StageSize& stage, int32_t hAlign);
  // The alignment point on the project's stage: where the alignments put it when align to
  // document is on, else x and y.
  int32_t PlacedXFor(const StageSize& stage, int32_t hAlign) const;
  int32_t PlacedYFor(const StageSize& stage) const;
  // How far the message's drawn glyphs reach above and below its origin, in twips, y
  // downwards.
  struct Ink {
    int64_t top = 0;
    int64_t bottom = 0;
  };
  // Grows `ink` by the glyphs of the characters drawn in the message's font at a font height
  // of `fontHeight` twips, on a baseline `baseline` twips below the origin.
  void AddInk(std::optional<Ink>& ink, const WideString& characters, int64_t baseline, int64_t fontHeight) const;
  // `y` (twips) moved in from the stage's top or bottom edge by as much as the ink (from `y`)
  // would pass it, where the message is aligned to that edge of the document and not turned;
  // `y` itself otherwise, and where the ink lies within the stage.
  int32_t KeptWithinEdge(int64_t y, const std::optional<Ink>& ink, const StageSize& stage) const;
  // "txt" to "leading", in the saved order.
  void WriteTextAttributes(XmlWriter& w) const;
  // "rotate_type", "skew0", "skew1".
  void WriteRotation(XmlWriter& w) const;
  // Everything both elements carry except "halign" (with the older forms of text and font).
  void ReadCommonAttributes(const projectxml::Attributes& a);

 private:
  int32_t alpha_ = 255;
  int32_t rotateType_ = kRotateNormal;
  double skew0_ = 0.0;
  double skew1_ = 0.0;
  int32_t vAlign_;
  bool alignToDoc_ = true;
};

class ProgressMessage : public TextMessage {
 public:
  ProgressMessage() : TextMessage(kVAlignTop) {}

  // The horizontal alignment is the text block's alignment.
  void SetHAlign(HAlign align);
  int32_t GetHAlign() const { return GetAlignment(); }
  void SetTextCharacterId(uint16_t id) { textCharacterId_ = id; }
  uint16_t GetTextCharacterId() const { return textCharacterId_; }

  void AlignToDocument(const StageSize& stage) { AlignTo(stage, GetHAlign()); }
  // Where the message's alignment point stands on the stage; the pages, the previews and the
  // built movie all place it there.
  int32_t PlacedX(const StageSize& stage) const { return PlacedXFor(stage, GetHAlign()); }
  int32_t PlacedY(const StageSize& stage) const { return PlacedYFor(stage); }

  // The y, in twips, at which the built movie places the field in the message's sprite: the
  // alignment point, half the font size lower for top and higher for bottom alignment, and
  // for a text of many lines higher by all its line steps but the first for bottom and by half
  // of them for centre alignment (the alignment point takes the line that one line would put
  // there); where the message is aligned to the document by its top or bottom edge, further
  // in from that edge by as much as the field's drawn text would pass it.
  int32_t FieldY(const StageSize& stage) const;

  // The characters the field can show: the literal characters as the text is drawn (see
  // DisplayText), "." for the kilobyte placeholders, "%" for "%%", and the digits when any
  // placeholder or "%%" occurs.
  WideString GetGlyphText() const;
  // The text as its font draws it, with the characters it draws as nothing (see
  // DisplayText::missing, DisplayText::unreadable and DisplayText::pastContours).
  DisplayText GetDrawnText() const;
  // Appends the actions that leave the text, its placeholders replaced by the loader's
  // values, on the stack: one Push per value, the pieces joined with Add2, in the order the
  // text is drawn (a text that reads right to left is given to the field reordered and shaped,
  // each placeholder's number keeping its place as a number would). The variable
  // names are pool references (added to the pool when missing). Nothing for an empty text.
  void BuildPlaceholderActions(DoActionTag& actions, ActionConstantPool& pool) const;
  // The field that shows the text, with the build's next character id (stored as the text
  // character id), not yet written; null (and no id taken) when it cannot be made.
  std::unique_ptr<DefineEditTextTag> BuildTextTag(FontCollection& fonts, SwfFileWriter& writer, BuildContext& build);

  bool WriteXml(XmlWriter& writer) const;
  bool ReadXml(const XmlElement& element);

 private:
  uint16_t textCharacterId_ = 0;
};

class LoadMessage : public TextMessage, public ShowTiming {
 public:
  LoadMessage() : TextMessage(kVAlignCenter) {}

  void SetHAlign(HAlign align);
  void SetTextEffect(TextEffect* effect);
  // How long the effect takes to show a letter ("Fade In"), in milliseconds: 0..60000; a
  // value outside is refused (false) and the speed stays.
  bool SetEffectSpeed(int32_t ms);

  static constexpr int32_t GetEffectSpeedMin() { return 0; }
  static constexpr int32_t GetEffectSpeedMax() { return 60000; }

  int32_t GetHAlign() const { return hAlign_; }
  TextEffect* GetTextEffect() const { return textEffect_; }
  int32_t GetEffectSpeed() const { return effectSpeed_; }
  uint16_t GetSpriteId() const { return spriteId_; }

  void AlignToDocument(const StageSize& stage) { AlignTo(stage, hAlign_); }
  // Where the message's alignment point stands on the stage; the pages, the previews and the
  // built movie all place it there.
  int32_t PlacedX(const StageSize& stage) const { return PlacedXFor(stage, hAlign_); }
  int32_t PlacedY(const StageSize& stage) const { return PlacedYFor(stage); }

  // The y, in twips, at which the built movie places the message's sprite: the alignment
  // point; where the message is aligned to the document by its top or bottom edge, moved in
  // from that edge by as much as its drawn letters would pass it.
  int32_t SpriteY(const StageSize& stage) const;

  // Whether the message waits for its start condition (a start time or percent above 0);
  // one that does not shows from the loader's first pass.
  bool StartsLate() const;
  // The text as it is drawn, each line left to right, its right-to-left runs shaped (see
  // DisplayText): the characters the letters show.
  WideString GetDisplayText() const;
  // The text as drawn followed by the effect's extra characters: what the font must carry.
  WideString GetGlyphText() const;
  // Defines the message's sprite (its effect's, wrapped in a two-frame sprite that waits on
  // its first frame when the message starts late) and stores its id; nothing without an
  // effect. Its characters take the build's ids. The message itself is left as it is.
  void BuildSprite(FontCollection& fonts, SwfFileWriter& writer, BuildContext& build);

  bool WriteXml(XmlWriter& writer) const;
  // The message's attributes and, by name from the library, its text effect.
  bool ReadXml(const XmlElement& element, const TextEffectLibrary& effects);
  bool ReadTextEffectXml(const XmlElement& element, const TextEffectLibrary& effects);

 private:
  TextEffect* textEffect_ = nullptr;  // an entry of the project's library, not owned
  int32_t hAlign_ = kHAlignCenter;
  int32_t effectSpeed_ = 1000;
  uint16_t spriteId_ = 0;
};
