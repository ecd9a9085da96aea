/*
 * Builds the sprites that show a loading message letter by letter, with an optional effect on each
 * letter. BuildMessageSprite first has BuildLetterSprite define the letter sprites: a font sample
 * sprite from the font collection, wrapped in a sprite that names it "ltr" and either shows it
 * plainly or animates its alpha. It then lays the text out into letter positions and places one
 * instance of a letter sprite per letter in a new message sprite, with a frame action that sets
 * the variable dummyletter in that instance's "ltr" clip to the letter. Character ids come from
 * the BuildContext's shared counter, and each builder gives up at 0xFFFF so the counter never
 * wraps. TextEffectLibrary holds one instance of each effect, found by name or by index.
 */
#include "preloader/TextEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "media/DisplayText.h"
#include "media/FontCollection.h"
#include "platform/XmlDocument.h"
#include "platform/XmlWriter.h"
#include "preloader/BuildContext.h"
#include "preloader/Messages.h"
#include "preloader/ProjectTypes.h"
#include "preloader/ScriptWriter.h"
#include "swf/ActionPush.h"
#include "swf/ControlTags.h"
#include "swf/DefineSpriteTag.h"
#include "swf/DoActionTag.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/SimpleActions.h"
#include "swf/SwfBasicRecords.h"
#include "swf/SwfFileWriter.h"
#include "swf/Twips.h"

namespace {

// \r and \n each count as a break, so a \r\n pair ends two lines, with an empty one between them.
bool IsLineBreak(wchar_t c) { return c == L'\r' || c == L'\n'; }

// Saturates rather than wraps: a 64-bit sum past the 32-bit range lands at INT32_MIN or INT32_MAX.
int32_t Clamped(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A frame action holding only Stop, which holds a sprite on the frame it is added to instead of
// letting it loop.
std::unique_ptr<DoActionTag> StopAction() {
  auto actions = std::make_unique<DoActionTag>();
  actions->AddAction(std::make_unique<ActionStop>());
  return actions;
}

// Used with factors from 0.0 (the letter hidden) to 1.0 (fully shown).
std::unique_ptr<SwfCxformWithAlpha> Alpha(double factor) {
  auto transform = std::make_unique<SwfCxformWithAlpha>();
  transform->SetAlphaMultiplier(factor);
  return transform;
}

// Frame 0 of an animated letter: the sample sprite at depth 1, named "ltr", at the alpha.
std::unique_ptr<DefineSpriteTag> StartLetterSprite(uint16_t id, uint16_t sampleId, double alpha) {
  auto sprite = std::make_unique<DefineSpriteTag>(id, 0);
  auto place = std::make_unique<PlaceObject2Tag>();
  place->SetCharacterId(sampleId);
  place->depth = 1;
  // The name lets PlaceLetter's frame action reach the sample as ltr_<index>/ltr.
  place->SetName(L"ltr");
  place->SetColorTransform(Alpha(alpha));
  sprite->AddTagToFrame(std::move(place), 0);
  return sprite;
}

// Sets the alpha of depth 1 in the frame.
void MoveAlpha(DefineSpriteTag& sprite, int frame, double alpha) {
  // With move set and no character, the instance already at depth 1 keeps its sample and only its
  // color transform changes.
  auto move = std::make_unique<PlaceObject2Tag>();
  move->depth = 1;
  move->move = true;
  move->SetColorTransform(Alpha(alpha));
  sprite.AddTagToFrame(std::move(move), frame);
}

// One frame per step from `frame` on, the alpha going linearly from `from` to `to` (step k
// of n at from + k (to - from) / n); `frame` ends one past the last frame written.
void AlphaRun(DefineSpriteTag& sprite, int& frame, int steps, double from, double to) {
  // Example: from 0 to 1 in 12 steps from frame 1 writes 1/12, 2/12, …, 12/12 into frames 1 to 12
  // and leaves `frame` at 13; `from` itself is never written, since the frame before already holds
  // it.
  for (int k = 1; k <= steps; ++k) MoveAlpha(sprite, frame++, from + k * (to - from) / steps);
}

// Letter sprites that animate the alpha of the letter: frame 0 invisible, then runs of
// steps to alternately visible and invisible; Stop on the last frame when `stops`.
class AnimatedTextEffect : public TextEffect {
 public:
  AnimatedTextEffect(const wchar_t* name, std::vector<int> runs, bool stops)
      : TextEffect(WideString(name)), runs_(std::move(runs)), stops_(stops) {}

 protected:
  void BuildLetterSprite(const LoadMessage& message, SpriteBuild& sprites) const override {
    uint16_t& nextId = sprites.build.LastCharacterId();
    const uint16_t sample = GetSampleSprite(message, sprites);
    // Without a sample nothing is built and letterSpriteId stays as it was; at 0xFFFF no id is
    // left, as the increment would wrap to 0. nextId is a reference into the BuildContext, so the
    // increment reserves the id for the whole build.
    if (sample == 0 || nextId == 0xFFFF) return;
    sprites.letterSpriteId = ++nextId;
    sprites.writer.AddTag(BuildAnimated(sprites.letterSpriteId, sample, runs_, stops_));
  }

 public:
  static std::unique_ptr<DefineSpriteTag> BuildAnimated(uint16_t id, uint16_t sample, const std::vector<int>& runs,
                                                        bool stops) {
    // Each run flips the alpha, 0 to 1 and back. Runs {12, 12} give frame 0 at 0, frames 1 to 12
    // rising to 1 and frames 13 to 24 falling to 0; runs {1, 1} give 0, 1, 0 over frames 0 to 2.
    auto sprite = StartLetterSprite(id, sample, 0.0);
    int frame = 1;
    double alpha = 0.0;
    for (int steps : runs) {
      AlphaRun(*sprite, frame, steps, alpha, 1.0 - alpha);
      alpha = 1.0 - alpha;
    }
    // With `stops`, the letter stays at the alpha its last run reached instead of going back to
    // frame 0, where it is invisible.
    if (stops) sprite->AddTagToLastFrame(StopAction());
    return sprite;
  }

 private:
  std::vector<int> runs_;
  bool stops_;
};

// The text, then three dots after its last letter, each a sprite that animates on its own.
class DotsTextEffect : public TextEffect {
 public:
  explicit DotsTextEffect(const wchar_t* name) : TextEffect(WideString(name), L".") {}

  uint16_t BuildMessageSprite(const LoadMessage& message, FontCollection& fonts, SwfFileWriter& writer,
                              BuildContext& build) const override {
    uint16_t& nextId = build.LastCharacterId();
    // The letter builder fills letterSpriteId and dotSpriteIds in `sprites`, which the layout
    // below reads.
    SpriteBuild sprites(fonts, writer, build);
    BuildLetterSprite(message, sprites);
    // When the ids have run out, no message sprite is made and 0 tells the caller so.
    if (nextId == 0xFFFF) return 0;
    const uint16_t messageSpriteId = ++nextId;
    sprites.messageSprite = std::make_unique<DefineSpriteTag>(messageSpriteId, 0);
    // The dots are laid out as characters of the text as it is drawn, trailing its last line:
    // to its right, or to its left when that line reads right to left (the first dot then
    // stands rightmost, next to the text). The message keeps its own text.
    const DisplayText shown = LayOutDisplayText(message.GetFont(), message.GetText());
    WideString codes = shown.Codes();
    size_t dotsAt = codes.size();  // among the letters, which leave out the line ends
    if (shown.endsRightToLeft) {
      // find_last_of finds the last \r or \n, so lineStart is the index just past the last break,
      // or 0 for a single line.
      const size_t lineStart = codes.find_last_of(L"\r\n") == WideString::npos ? 0 : codes.find_last_of(L"\r\n") + 1;
      // dotsAt counts letters, which leave out breaks: for "ab\ncd" read right to left, lineStart
      // is 3 with one break before it, so dotsAt is 2 and the letters come out as a, b, three
      // dots, c, d.
      dotsAt = lineStart - static_cast<size_t>(std::count_if(
                               codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(lineStart), IsLineBreak));
      codes.insert(lineStart, L"...");
    } else {
      // For "ab\ncd" read left to right, 5 codes less 1 break give dotsAt 4, and the letters come
      // out as a, b, c, d and the three dots.
      dotsAt -= static_cast<size_t>(std::count_if(codes.begin(), codes.end(), IsLineBreak));
      codes += L"...";
    }
    std::vector<LetterRecord> letters = LayoutLetters(message, codes);
    const uint16_t plainLetter = sprites.letterSpriteId;
    const std::vector<uint16_t>& dots = sprites.dotSpriteIds;
    for (size_t i = 0; i < letters.size(); ++i) {
      // Reset on each letter, since the dot branch below overwrites letterSpriteId.
      sprites.letterSpriteId = plainLetter;
      if (i >= dotsAt && i < dotsAt + 3) {
        // Right to left the order is reversed: the letter at dotsAt gets dot 2 and the one at
        // dotsAt + 2 gets dot 0, the rightmost, which stands next to the text.
        const size_t dot = shown.endsRightToLeft ? dotsAt + 2 - i : i - dotsAt;
        // Falls back to the first dot sprite when the builder made fewer than three (Trail Dots 2
        // makes one; Trail Dots makes fewer when the ids run out) and to 0 when it made none.
        sprites.letterSpriteId = dots.size() > dot ? dots[dot] : dots.empty() ? 0 : dots[0];
        // Places the dot that many frames after its letter's own frame: with Trail Dots 2, dots 0,
        // 1 and 2 appear 6, 12 and 18 frames later, so the one pulsing sprite runs out of step
        // with itself.
        letters[i].frame += DotFrameOffset(static_cast<int>(dot));
      }
      letters[i].depth = PlaceLetter(sprites, static_cast<int>(i), letters[i]);
    }
    // Holds the message sprite on its last frame, with every letter and dot placed, instead of
    // looping.
    sprites.messageSprite->AddTagToLastFrame(StopAction());
    writer.AddTag(std::move(sprites.messageSprite));
    return messageSpriteId;
  }

 protected:
  virtual int DotFrameOffset(int dot) const = 0;
};

class TrailDotsTextEffect : public DotsTextEffect {
 public:
  TrailDotsTextEffect() : DotsTextEffect(L"Trail Dots") {}

 protected:
  // Three dots appearing at frames 0, 3 and 6 of a twelve-frame cycle, all hidden in the last.
  void BuildLetterSprite(const LoadMessage& message, SpriteBuild& sprites) const override {
    uint16_t& nextId = sprites.build.LastCharacterId();
    const uint16_t sample = GetSampleSprite(message, sprites);
    if (sample == 0) return;
    // Dot k is placed hidden, shown from frame 3k (dot 0 from frame 0, as that move follows the
    // placement) and hidden again at frame 11. The `nextId < 0xFFFF` test stops before the id
    // wraps, so fewer than three dots may be built.
    for (int k = 0; k < 3 && nextId < 0xFFFF; ++k) {
      auto dot = StartLetterSprite(++nextId, sample, 0.0);
      sprites.dotSpriteIds.push_back(nextId);
      MoveAlpha(*dot, 3 * k, 1.0);
      MoveAlpha(*dot, 11, 0.0);
      sprites.writer.AddTag(std::move(dot));
    }
    // The plain letter sprite is built after the dots and becomes letterSpriteId for the text's
    // own letters.
    BuildPlainLetterSprite(sprites);
  }
  // All dots are placed with the text; their own sprites show them at different frames.
  int DotFrameOffset(int) const override { return 0; }
};

class TrailDots2TextEffect : public DotsTextEffect {
 public:
  TrailDots2TextEffect() : DotsTextEffect(L"Trail Dots 2") {}

 protected:
  // One dot that pulses like "Throb", placed three times, every six frames.
  void BuildLetterSprite(const LoadMessage& message, SpriteBuild& sprites) const override {
    uint16_t& nextId = sprites.build.LastCharacterId();
    const uint16_t sample = GetSampleSprite(message, sprites);
    if (sample == 0 || nextId == 0xFFFF) return;
    ++nextId;
    sprites.dotSpriteIds.push_back(nextId);
    // Throb's runs, 12 frames up and 12 down, with no Stop, so the dot keeps pulsing.
    sprites.writer.AddTag(AnimatedTextEffect::BuildAnimated(nextId, sample, {12, 12}, false));
    BuildPlainLetterSprite(sprites);
  }
  int DotFrameOffset(int dot) const override { return 6 * (dot + 1); }
};

}  // namespace

TextEffect::~TextEffect() = default;

FadeInTextEffect::FadeInTextEffect() : TextEffect(L"Fade In") {}

void FadeInTextEffect::BuildLetterSprite(const LoadMessage& message, SpriteBuild& sprites) const {
  uint16_t& nextId = sprites.build.LastCharacterId();
  const uint16_t sample = GetSampleSprite(message, sprites);
  if (sample == 0 || nextId == 0xFFFF) return;
  sprites.letterSpriteId = ++nextId;
  // A single run from invisible to shown over the speed's frames, then Stop.
  const int frames = FadeFrames(message.GetEffectSpeed(), sprites.writer.GetFrameRate());
  sprites.writer.AddTag(AnimatedTextEffect::BuildAnimated(sprites.letterSpriteId, sample, {frames}, true));
}

int FadeInTextEffect::FadeFrames(int32_t ms, double framesPerSecond) {
  // Example: 500 ms at 24 frames per second gives 12 frames. 0 ms gives 0 and so one frame; a NaN
  // fails both comparisons and gives one frame too.
  const double frames = static_cast<double>(ms) / 1000.0 * framesPerSecond;
  // The speed is at most a minute and the rate below 256, so the count stays far inside a
  // sprite's frame range; anything else (not a number) gives one frame.
  if (!(frames >= 1.0 && frames < 65535.0)) return 1;
  return static_cast<int>(std::lround(frames));
}

uint16_t TextEffect::GetSampleSprite(const LoadMessage& message, SpriteBuild& sprites) {
  FontSpec spec = message.GetFont();
  // The color is set on a copy of the message's font spec.
  spec.SetColor(message.GetColor());
  // Kept in `sprites` so that BuildPlainLetterSprite can wrap it; 0 means no sample could be made.
  sprites.sampleSpriteId = sprites.fonts.GetFontSampleSprite(spec, sprites.writer, sprites.build.LastCharacterId());
  return sprites.sampleSpriteId;
}

void TextEffect::BuildPlainLetterSprite(SpriteBuild& sprites) {
  uint16_t& nextId = sprites.build.LastCharacterId();
  // Relies on GetSampleSprite having run first; without a sample or a free id, letterSpriteId
  // stays as it was.
  if (sprites.sampleSpriteId == 0 || nextId == 0xFFFF) return;
  sprites.letterSpriteId = ++nextId;
  auto sprite = std::make_unique<DefineSpriteTag>(sprites.letterSpriteId, 0);
  auto place = std::make_unique<PlaceObject2Tag>();
  place->SetCharacterId(sprites.sampleSpriteId);
  place->depth = 1;
  place->SetName(L"ltr");
  sprite->AddTagToFrame(std::move(place), 0);
  sprites.writer.AddTag(std::move(sprite));
}

// The plain effect: each letter shows its sample, with no animation.
void TextEffect::BuildLetterSprite(const LoadMessage& message, SpriteBuild& sprites) const {
  GetSampleSprite(message, sprites);
  BuildPlainLetterSprite(sprites);
}

uint16_t TextEffect::BuildMessageSprite(const LoadMessage& message, FontCollection& fonts, SwfFileWriter& writer,
                                        BuildContext& build) const {
  uint16_t& nextId = build.LastCharacterId();
  SpriteBuild sprites(fonts, writer, build);
  BuildLetterSprite(message, sprites);
  if (nextId == 0xFFFF) return 0;
  const uint16_t messageSpriteId = ++nextId;
  sprites.messageSprite = std::make_unique<DefineSpriteTag>(messageSpriteId, 0);
  // The base layout uses the message's own display text, while the dot effects lay out
  // LayOutDisplayText's codes with the dots added.
  std::vector<LetterRecord> letters = LayoutLetters(message, message.GetDisplayText());
  for (size_t i = 0; i < letters.size(); ++i) letters[i].depth = PlaceLetter(sprites, static_cast<int>(i), letters[i]);
  // A sprite without frames still shows as one empty frame.
  if (sprites.messageSprite->GetFrameCount() == 0) sprites.messageSprite->AddTag(std::make_unique<ShowFrameTag>());
  writer.AddTag(std::move(sprites.messageSprite));
  return messageSpriteId;
}

uint16_t TextEffect::PlaceLetter(SpriteBuild& sprites, int index, const LetterRecord& letter) {
  // Each letter takes the next depth after the last one handed out, so no two letters share a
  // depth.
  const uint16_t depth = ++sprites.depths;
  const WideString name = L"ltr_" + WideString(std::to_wstring(index));
  auto actions = std::make_unique<DoActionTag>();
  // Pushes the path ltr_<index>/ltr:dummyletter and the letter as a one-character string, and
  // SetVariable stores the letter there; the action and the placement both go into the letter's
  // frame.
  ScriptWriter(*actions, nullptr)
      .Push({ScriptValue::Inline(name + L"/ltr:dummyletter"),
             ScriptValue::Inline(WideString(1, static_cast<wchar_t>(letter.character)))})
      .Add<ActionSetVariable>();
  sprites.messageSprite->AddTagToFrame(std::move(actions), letter.frame);
  auto place = std::make_unique<PlaceObject2Tag>();
  place->SetCharacterId(sprites.letterSpriteId);
  place->depth = depth;
  place->SetMatrix(SwfMatrix::Make(letter.x, letter.y, 1.0f, 1.0f, 0.0f, 0.0f));
  place->SetName(name);
  sprites.messageSprite->AddTagToFrame(std::move(place), letter.frame);
  return depth;
}

std::vector<int32_t> TextEffect::MeasureLines(const LoadMessage& message, const WideString& text, int32_t& x0,
                                              int32_t& y0) {
  // Sums in 64 bits: a long text with a wide tracking passes the 32-bit range, which the
  // positions are then held to.
  const PlatformFont& font = message.GetFont();
  const int64_t size = font.GetSize();
  const int64_t tracking = PixelsToWideTwips(message.GetTracking());
  const int64_t fontH = PixelsToWideTwips(size);
  std::vector<int32_t> widths;
  int64_t w = 0;
  int64_t h = text.empty() ? 0 : fontH;
  for (wchar_t c : text) {
    if (IsLineBreak(c)) {
      // The tracking follows every letter, so the last one's is taken off: advances a1 and a2 with
      // tracking t give a1 + t + a2.
      if (w > 0) w -= tracking;
      widths.push_back(Clamped(w));
      w = 0;
      // The first line counts one font height, and each break adds the font size plus the leading.
      h += PixelsToWideTwips(size + message.GetLeading());
    } else {
      w += PixelsToWideTwips(font.GetCharAdvance(static_cast<char32_t>(c))) + tracking;
    }
  }
  if (w > 0) w -= tracking;
  widths.push_back(Clamped(w));
  const int32_t halign = message.GetHAlign();
  // Only the first line's width sets x0: halign 1 centres it (−w/2), 2 aligns it right (−w), and
  // any other value leaves it at 0. Later lines get their own x in LayoutLetters.
  x0 = halign == 1 ? -(widths[0] >> 1) : halign == 2 ? Clamped(-static_cast<int64_t>(widths[0])) : 0;
  const int32_t valign = message.GetVAlign();
  // The height of the whole text sets y0 the same way: valign 1 centres the block and 2 puts its
  // bottom at 0.
  y0 = Clamped(valign == 1 ? -(h >> 1) : valign == 2 ? -h : 0);
  return widths;
}

std::vector<LetterRecord> TextEffect::LayoutLetters(const LoadMessage& message, const WideString& text) {
  int32_t x0 = 0;
  int32_t y0 = 0;
  const std::vector<int32_t> widths = MeasureLines(message, text, x0, y0);
  const PlatformFont& font = message.GetFont();
  const int64_t fontH = PixelsToWideTwips(font.GetSize());
  const int64_t tracking = PixelsToWideTwips(message.GetTracking());
  const int32_t halign = message.GetHAlign();
  size_t line = 0;
  int64_t x = x0;
  // Starts half a font height below the top, so letter.y is the middle of the first line.
  int64_t y = y0 + (fontH >> 1);
  std::vector<LetterRecord> letters;
  for (wchar_t c : text) {
    if (IsLineBreak(c)) {
      ++line;
      y += fontH + PixelsToWideTwips(message.GetLeading());
      const int64_t width = line < widths.size() ? widths[line] : 0;
      // Each new line starts from its own width, under the same alignment as the first.
      x = halign == 1 ? -(width >> 1) : halign == 2 ? -width : 0;
      continue;
    }
    const int64_t a = PixelsToWideTwips(font.GetCharAdvance(static_cast<char32_t>(c)));
    LetterRecord letter;
    // letter.x is the horizontal middle of the letter's advance.
    letter.x = Clamped(x + a / 2);
    letter.y = Clamped(y);
    letter.character = static_cast<char32_t>(c);
    letters.push_back(letter);
    x += a + tracking;
  }
  return letters;
}

// Writes a single element with the effect's name, adding the message's speed only for effects that
// have settings; it always returns true.
bool TextEffect::WriteXml(XmlWriter& w, const LoadMessage& message) const {
  w.WriteRaw(L"<text_fx");
  projectxml::Text(w, L"name", name_);
  if (HasSettings()) projectxml::Int(w, L"speed", message.GetEffectSpeed());
  w.WriteRaw(L" />\n");
  return true;
}

// Cleared first so that a second Fill does not duplicate the effects; the order of the pushes sets
// the indices that Get and IndexOf use, with the plain effect at 0.
void TextEffectLibrary::Fill() {
  effects_.clear();
  effects_.push_back(std::make_unique<TextEffect>());
  // Runs of alpha steps: one frame on, one off; a 24-frame pulse ("Fade In" fades over 12 and stops).
  effects_.push_back(std::make_unique<FadeInTextEffect>());
  effects_.push_back(std::make_unique<AnimatedTextEffect>(L"Flicker", std::vector<int>{1, 1}, false));
  effects_.push_back(std::make_unique<AnimatedTextEffect>(L"Throb", std::vector<int>{12, 12}, false));
  effects_.push_back(std::make_unique<TrailDotsTextEffect>());
  effects_.push_back(std::make_unique<TrailDots2TextEffect>());
}

TextEffect* TextEffectLibrary::FindByName(const WideString& name) const {
  const int index = IndexOf(name);
  return index < 0 ? nullptr : effects_[static_cast<size_t>(index)].get();
}

// Gives the first effect with the name, or −1 when none has it.
int TextEffectLibrary::IndexOf(const WideString& name) const {
  for (size_t i = 0; i < effects_.size(); ++i)
    if (effects_[i]->GetName() == name) return static_cast<int>(i);
  return -1;
}

// nullptr when the attributes fail to load, the name is missing or no effect has it.
TextEffect* TextEffectLibrary::ReadXml(const XmlElement& element) const {
  projectxml::Attributes a;
  WideString name;
  if (!a.Load(element) || !a.Text("name", name)) return nullptr;
  return FindByName(name);
}

TextEffect* TextEffectLibrary::Get(int index) const {
  // Any index outside the list gives nullptr.
  if (index < 0 || static_cast<size_t>(index) >= effects_.size()) return nullptr;
  return effects_[static_cast<size_t>(index)].get();
}
