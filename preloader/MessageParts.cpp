// The messages' own part of a build, what each message puts into the movie when the builder
// asks: a progress message's field and the script that fills in its placeholders, a load
// message's sprite. The builder's step that asks them is MessageStep.
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "media/DisplayText.h"
#include "media/FontCollection.h"
#include "preloader/BuildContext.h"
#include "preloader/Messages.h"
#include "preloader/ScriptWriter.h"
#include "preloader/TextEffect.h"
#include "swf/ActionConstantPool.h"
#include "swf/ActionPush.h"
#include "swf/ControlTags.h"
#include "swf/DefineSpriteTag.h"
#include "swf/DoActionTag.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/SimpleActions.h"
#include "swf/SwfFileWriter.h"
#include "swf/TextTags.h"
#include "swf/Twips.h"

namespace {

enum Placeholder { kPercent, kBytes, kKBytes, kTotalBytes, kTotalKBytes, kFrames, kTotalFrames, kPlaceholderCount };

// Tested in this order; no word is the beginning of a later one.
constexpr std::array<const wchar_t*, kPlaceholderCount> kPlaceholderWords = {
    L"%percent", L"%bytes", L"%kbytes", L"%totalbytes", L"%totalkbytes", L"%frames", L"%totalframes"};

// The placeholder that begins at `at`, or -1.
int PlaceholderAt(const WideString& text, size_t at) {
  for (int i = 0; i < kPlaceholderCount; ++i) {
    const std::wstring_view word(kPlaceholderWords[static_cast<size_t>(i)]);
    if (text.compare(at, word.size(), word) == 0) return i;
  }
  return -1;
}

// The text as it is laid out: each placeholder a digit; `kinds` gets, per character, -1 for a
// literal, -2 for the "%" of "%%", else the placeholder. A "%" that begins none is dropped.
WideString LaidOutText(const WideString& text, std::vector<int>& kinds) {
  WideString logical;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != L'%') {
      logical.push_back(text[i++]);
      kinds.push_back(-1);
      continue;
    }
    const int which = PlaceholderAt(text, i);
    if (which >= 0) {
      logical.push_back(L'0');
      kinds.push_back(which);
      i += std::wstring_view(kPlaceholderWords[static_cast<size_t>(which)]).size();
    } else if (i + 1 < text.size() && text[i + 1] == L'%') {
      logical.push_back(L'%');
      kinds.push_back(-2);
      i += 2;
    } else {
      ++i;
    }
  }
  return logical;
}

// Walks the text as the field shows it, in the order the player draws it (left to right, see
// DisplayText): `literal` for every character shown as it stands ("%%" gives "%"),
// `placeholder` for every placeholder. A placeholder is ordered as the number it becomes: it
// stands in the text as a digit while the text is laid out, so a number inside a text that
// reads right to left keeps its place and its own order.
template <typename Literal, typename Value>
void ScanText(const PlatformFont& font, const WideString& text, Literal literal, Value placeholder) {
  std::vector<int> kinds;
  const WideString logical = LaidOutText(text, kinds);
  for (const DisplayCharacter& shown : LayOutDisplayText(font, logical).characters) {
    const int kind = shown.source < kinds.size() ? kinds[shown.source] : -1;
    if (kind >= 0) {
      placeholder(kind);
      continue;
    }
    literal(shown.code);
    if (kind == -2) placeholder(-1);  // digits are needed as for any placeholder
  }
}

using V = ScriptValue;

// The value of a placeholder, left on the stack; the variables are read through the pool, or
// inline where the pool is full.
void PushPlaceholder(ScriptWriter& s, int which) {
  const auto variable = [&s](const wchar_t* name) { s.Push({V::Ref(name)}).Add<ActionGetVariable>(); };
  // Kilobytes as a whole number: the variable / 1024.
  const auto kilobytes = [&](const wchar_t* name) {
    variable(name);
    s.Push({V::Dbl(1024.0)}).Add<ActionDivide>().Add<ActionToInteger>();
  };
  switch (which) {
    case kPercent:
      // prcnt is a ratio of whole byte counts, so its hundredfold is a whole number exactly when
      // the share is a whole percent; the product may fall a rounding error short of it (0.29
      // x 100 gives 28.999...), which the tiny addition makes up before the fraction is cut.
      variable(L"prcnt");
      s.Push({V::Int(100)}).Add<ActionMultiply>().Push({V::Dbl(1e-9)}).Add<ActionAdd2>().Add<ActionToInteger>();
      break;
    case kBytes: variable(L"btl"); break;
    case kKBytes: kilobytes(L"btl"); break;
    case kTotalBytes: variable(L"btt"); break;
    case kTotalKBytes: kilobytes(L"btt"); break;
    case kFrames: variable(L"frl"); break;
    case kTotalFrames: variable(L"frt"); break;
    default: break;
  }
}

}  // namespace

DisplayText ProgressMessage::GetDrawnText() const {
  std::vector<int> kinds;
  return LayOutDisplayText(GetFont(), LaidOutText(GetText(), kinds));
}

WideString ProgressMessage::GetGlyphText() const {
  WideString glyphs;
  bool digits = false;
  ScanText(
      GetFont(), GetText(), [&](wchar_t c) { glyphs.push_back(c); },
      [&](int which) {
        digits = true;
        if (which == kKBytes || which == kTotalKBytes) glyphs.push_back(L'.');
      });
  if (digits) glyphs += L"0123456789";
  return glyphs;
}

void ProgressMessage::BuildPlaceholderActions(DoActionTag& actions, ActionConstantPool& pool) const {
  ScriptWriter s(actions, &pool);
  WideString literal;
  bool pending = false;
  int pieces = 0;
  const auto joined = [&] {
    if (pieces > 0) s.Add<ActionAdd2>();
    ++pieces;
  };
  const auto flushLiteral = [&] {
    if (!pending) return;
    ScriptWriter::PushLongText(actions, literal);
    joined();
    literal.clear();
    pending = false;
  };
  ScanText(
      GetFont(), GetText(),
      [&](wchar_t c) {
        literal.push_back(c);
        pending = true;
      },
      [&](int which) {
        if (which < 0) return;  // "%%": its "%" is part of the literal
        flushLiteral();
        PushPlaceholder(s, which);
        joined();
      });
  flushLiteral();
}

int32_t ProgressMessage::FieldY(const StageSize& stage) const {
  // The field's top lies one font size above it (see MakeEditText); each line end begins a
  // line, and a placeholder shows digits. The text filled in at run time keeps the line ends
  // of this one: its placeholders become numbers, which begin no line.
  const int64_t size = PixelsToWideTwips(GetFont().GetSize());
  const int64_t fontHeight = std::clamp<int64_t>(size, 0, 0xFFFF);
  const int64_t step = EditTextLineStep(GetFont(), fontHeight, PixelsToWideTwips(GetLeading()));
  int64_t baseline = -size + EditTextFirstBaseline(GetFont(), fontHeight);
  int64_t lineEnds = 0;
  std::optional<Ink> ink;
  WideString line;
  ScanText(
      GetFont(), GetText(),
      [&](wchar_t c) {
        if (c != L'\r' && c != L'\n') {
          line.push_back(c);
          return;
        }
        AddInk(ink, line, baseline, fontHeight);
        line.clear();
        baseline += step;
        ++lineEnds;
      },
      [&](int which) {
        if (which < 0) return;  // the "%" of "%%" is a literal
        line += L"0123456789";
        if (which == kKBytes || which == kTotalKBytes) line.push_back(L'.');
      });
  AddInk(ink, line, baseline, fontHeight);

  // The alignment point takes the line a text of one line would put there, as a load message
  // stands by its lines: the first for top, the middle between first and last for centre, the
  // last for bottom. The lines lie the player's line step apart.
  int64_t y = PixelsToWideTwips(PlacedY(stage));
  const int32_t half = PixelsToTwips(GetFont().GetSize()) >> 1;
  const int64_t spread = lineEnds * step;  // from the first line to the last
  if (GetVAlign() == kVAlignTop) y += half;
  if (GetVAlign() == kVAlignCenter) y -= spread >> 1;
  if (GetVAlign() == kVAlignBottom) y -= half + spread;
  return KeptWithinEdge(y, ink, stage);
}

std::unique_ptr<DefineEditTextTag> ProgressMessage::BuildTextTag(FontCollection& fonts, SwfFileWriter& writer,
                                                                 BuildContext& build) {
  uint16_t& nextId = build.LastCharacterId();
  std::unique_ptr<DefineEditTextTag> tag = MakeEditText(fonts, writer);
  if (!tag || nextId == 0xFFFF) return nullptr;
  SetTextCharacterId(++nextId);
  tag->SetCharacterId(GetTextCharacterId());
  return tag;
}

bool LoadMessage::StartsLate() const { return !StartsAtOnce(); }

WideString LoadMessage::GetDisplayText() const { return LayOutDisplayText(GetFont(), GetText()).Codes(); }

int32_t LoadMessage::SpriteY(const StageSize& stage) const {
  // Each letter is drawn by a field of its own, the font's sample, whose top lies one font
  // size above the letter's place (see FontCollection::GetFontSampleSprite).
  const int64_t fontHeight = std::clamp<int64_t>(PixelsToWideTwips(GetFont().GetSize()), 0, 0xFFFF);
  const int64_t baseline = -fontHeight + EditTextFirstBaseline(GetFont(), fontHeight);
  std::map<int32_t, WideString> lines;  // the letters of each line, by the line's place
  for (const LetterRecord& letter : TextEffect::LayoutLetters(*this, GetDisplayText()))
    lines[letter.y].push_back(static_cast<wchar_t>(letter.character));
  std::optional<Ink> ink;
  for (const auto& [y, letters] : lines) AddInk(ink, letters, y + baseline, fontHeight);
  return KeptWithinEdge(PixelsToWideTwips(PlacedY(stage)), ink, stage);
}

WideString LoadMessage::GetGlyphText() const {
  if (textEffect_ == nullptr) return GetDisplayText();
  return GetDisplayText() + textEffect_->GetExtraGlyphs();
}

void LoadMessage::BuildSprite(FontCollection& fonts, SwfFileWriter& writer, BuildContext& build) {
  spriteId_ = 0;
  if (textEffect_ == nullptr) return;
  spriteId_ = textEffect_->BuildMessageSprite(*this, fonts, writer, build);
  uint16_t& nextId = build.LastCharacterId();
  if (!StartsLate() || nextId == 0xFFFF) return;
  // The loader's script plays the wrapper on to its second frame when the message starts.
  auto stop = [] {
    auto actions = std::make_unique<DoActionTag>();
    actions->AddAction(std::make_unique<ActionStop>());
    return actions;
  };
  auto wrapper = std::make_unique<DefineSpriteTag>(++nextId, 0);
  wrapper->AddTag(stop());
  wrapper->AddTag(std::make_unique<ShowFrameTag>());
  auto place = std::make_unique<PlaceObject2Tag>();
  place->SetCharacterId(spriteId_);
  place->depth = 1;
  wrapper->AddTag(std::move(place));
  wrapper->AddTag(stop());
  wrapper->AddTag(std::make_unique<ShowFrameTag>());
  spriteId_ = nextId;
  writer.AddTag(std::move(wrapper));
}
