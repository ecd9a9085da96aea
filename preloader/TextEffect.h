// Text effects: how a load message is drawn letter by letter. The project owns one library
// holding one instance of each effect; messages point at its entries. A message's effect is
// saved by name as the "text_fx" element inside its "load_message".
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/WideString.h"
#include "swf/DefineSpriteTag.h"

class BuildContext;
class FontCollection;
class LoadMessage;
class SwfFileWriter;
class XmlWriter;
class XmlElement;

// One displayed character of a message: where its letter goes in the message sprite.
struct LetterRecord {
  int32_t frame = 0;  // frame of the message sprite that places it
  int32_t x = 0;      // centre of the character's advance, twips from the message origin
  int32_t y = 0;      // centre of its line
  uint16_t depth = 0;
  char32_t character = 0;
};

class TextEffect {
 public:
  // The base effect "None" draws the letters as they stand.
  TextEffect() : TextEffect(L"None") {}
  virtual ~TextEffect();
  TextEffect(const TextEffect&) = delete;
  TextEffect& operator=(const TextEffect&) = delete;

  const WideString& GetName() const { return name_; }
  // Characters the effect shows besides the message's text.
  const WideString& GetExtraGlyphs() const { return extraGlyphs_; }

  // Defines the message's sprite, in which every character of the text as it is drawn
  // (LoadMessage::GetDisplayText: each line left to right, right-to-left runs shaped) is an
  // instance of the letter sprite showing that character, and returns its id. The font collection must hold the
  // message's font with the characters of LoadMessage::GetGlyphText. The message is only
  // read, and the effect keeps nothing of the build: one instance serves every message.
  virtual uint16_t BuildMessageSprite(const LoadMessage& message, FontCollection& fonts, SwfFileWriter& writer,
                                      BuildContext& build) const;

  // One record per character of `text` other than CR and LF, laid out with the message's
  // font, tracking, leading and alignments around the message origin.
  static std::vector<LetterRecord> LayoutLetters(const LoadMessage& message, const WideString& text);
  // The width of each line of `text` in twips, and the offsets of the first line.
  static std::vector<int32_t> MeasureLines(const LoadMessage& message, const WideString& text, int32_t& x0,
                                           int32_t& y0);

  // The "text_fx" element on its own line, with the message's settings of the effect
  // ("speed" for an effect that has settings).
  bool WriteXml(XmlWriter& writer, const LoadMessage& message) const;

  // Which settings of its own the effect has; they belong to each message, and the effect
  // properties window builds the property panel that edits them by this kind.
  enum class SettingsKind { kNone, kSpeed };
  virtual SettingsKind GetSettingsKind() const { return SettingsKind::kNone; }
  // Whether the effect has settings of its own, edited in its property panel.
  bool HasSettings() const { return GetSettingsKind() != SettingsKind::kNone; }

 protected:
  explicit TextEffect(const WideString& name, const WideString& extraGlyphs = WideString())
      : name_(name), extraGlyphs_(extraGlyphs) {}

  // What one BuildMessageSprite works with and finds out on the way: where it writes, the
  // ids of the sprites it defined and the message sprite it fills. It lives for that call
  // only, so a message's build leaves nothing in the shared effect for the next one.
  struct SpriteBuild {
    SpriteBuild(FontCollection& fonts, SwfFileWriter& writer, BuildContext& build)
        : fonts(fonts), writer(writer), build(build) {}

    FontCollection& fonts;
    SwfFileWriter& writer;
    BuildContext& build;
    uint16_t sampleSpriteId = 0;                     // the font's sample sprite for the message
    uint16_t letterSpriteId = 0;                     // the letter sprite the next placed letter shows
    std::vector<uint16_t> dotSpriteIds;              // the trailing dots' sprites, in their order
    std::unique_ptr<DefineSpriteTag> messageSprite;  // the message sprite being filled
    uint16_t depths = 0;                             // the last depth used in it
  };

  // Defines the sprite the letters show and records its id: the static letter, the font's
  // sample sprite named "ltr".
  virtual void BuildLetterSprite(const LoadMessage& message, SpriteBuild& sprites) const;
  // The font collection's sample sprite for the message's font, size and colour (recorded).
  static uint16_t GetSampleSprite(const LoadMessage& message, SpriteBuild& sprites);
  // The letter sprite as the base defines it, from the recorded sample sprite.
  static void BuildPlainLetterSprite(SpriteBuild& sprites);
  // Places the letter into the frame of the message sprite, with the action that gives it
  // its character; returns its depth.
  static uint16_t PlaceLetter(SpriteBuild& sprites, int index, const LetterRecord& letter);

 private:
  WideString name_;
  WideString extraGlyphs_;
};

// "Fade In": each letter fades in and stays. The fade lasts the message's effect speed (one
// second unless set), in frames of the movie's rate, at least one frame.
class FadeInTextEffect : public TextEffect {
 public:
  FadeInTextEffect();

  // The number of frames a fade of `ms` milliseconds takes at the frame rate: rounded, at
  // least 1.
  static int FadeFrames(int32_t ms, double framesPerSecond);

  // The message's effect speed.
  SettingsKind GetSettingsKind() const override { return SettingsKind::kSpeed; }

 protected:
  void BuildLetterSprite(const LoadMessage& message, SpriteBuild& sprites) const override;
};

class TextEffectLibrary {
 public:
  TextEffectLibrary() = default;
  TextEffectLibrary(const TextEffectLibrary&) = delete;
  TextEffectLibrary& operator=(const TextEffectLibrary&) = delete;

  // Creates the six effects in menu order: "None", "Fade In", "Flicker", "Throb",
  // "Trail Dots", "Trail Dots 2".
  void Fill();
  // The entry of exactly that name, or null.
  TextEffect* FindByName(const WideString& name) const;
  int IndexOf(const WideString& name) const;
  // The entry named by the element's "name", or null.
  TextEffect* ReadXml(const XmlElement& element) const;

  int GetCount() const { return static_cast<int>(effects_.size()); }
  TextEffect* Get(int index) const;

 private:
  std::vector<std::unique_ptr<TextEffect>> effects_;
};
