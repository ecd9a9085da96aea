/*
 * Builds the message parts of a preloader movie: it swaps uninstalled fonts for the system font,
 * collects the fonts and glyphs the texts need, writes the font definitions, each load message's
 * sprite and each progress message's field sprite, places them in the loader sprite and writes the
 * frame 3 actions that fill in and start or end them. fonts_ is created by CollectFonts and
 * dereferenced by both Define methods, so CollectFonts must run first. DefineProgressMessages sets
 * the ids that PlaceProgressMessages reads, and the names "pl<i>" and "msg<i>" given at placement
 * are the ones the actions address. Substituted font names are kept in substitutedFonts_ until
 * RestoreMissingFonts or the destructor gives them back. Problems go to report_, and both Define
 * methods do nothing once it has failed.
 */
#include "preloader/MessageStep.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/FontFaces.h"
#include "host/TextLayout.h"
#include "media/DisplayText.h"
#include "media/FontCollection.h"
#include "preloader/BuildReport.h"
#include "preloader/Messages.h"
#include "preloader/PreloaderData.h"
#include "preloader/ScriptWriter.h"
#include "preloader/TextEffect.h"
#include "swf/ActionConstantPool.h"
#include "swf/ActionPush.h"
#include "swf/ControlTags.h"
#include "swf/DefineSpriteTag.h"
#include "swf/DoActionTag.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/SimpleActions.h"
#include "swf/SwfBasicRecords.h"
#include "swf/SwfFileWriter.h"
#include "swf/TextTags.h"
#include "swf/Twips.h"

namespace {

using V = ScriptValue;

// Joins a prefix and a list index, e.g. (L"msg", 2) gives "msg2". The placement and the script
// build the same names this way, so the script finds the sprite it means.
WideString Numbered(const wchar_t* prefix, int i) { return WideString(prefix + std::to_wstring(i)); }

// The font spec with the message's colour set on it. CollectFonts adds fonts under this spec and
// WarnOfGlyphsLeftAsDrawn looks them up by it, so both must build it the same way.
FontSpec SpecOf(const TextMessage& message) {
  FontSpec spec = message.GetFont();
  spec.SetColor(message.GetColor());
  return spec;
}

// A colour transform for an alpha below 255; null otherwise.
std::unique_ptr<SwfCxformWithAlpha> AlphaTransform(int32_t alpha) {
  // 255 and above need no transform. Below that, the multiplier is alpha/255, e.g. 128 gives about
  // 0.502.
  if (alpha > 254) return nullptr;
  auto transform = std::make_unique<SwfCxformWithAlpha>();
  transform->SetAlphaMultiplier(alpha / 255.0);
  return transform;
}

// The first character of the text that a version 5 movie cannot carry (its texts are
// Latin-1), or 0.
wchar_t FirstBeyondLatin1(const WideString& text) {
  // 0 can stand for "none" because any character returned here is above 0xFF.
  for (wchar_t c : text)
    if (static_cast<uint32_t>(c) > 0xFF) return c;
  return 0;
}

// The characters a font lacks that a warning names; the others are counted.
constexpr size_t kMissingNamed = 8;

// Prints at least four upper-case hex digits, e.g. 0x41 gives "U+0041" and 0x20AC gives "U+20AC";
// 16 bytes also hold "U+FFFFFFFF".
std::string CodePoint(wchar_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// A character as the writer of the text finds it: as it shows, then its code point.
std::string NamedCharacter(wchar_t c) {
  // A character with no shown form is named by its code point alone.
  const std::u32string shown = host::fonts::ShownAlone(static_cast<char32_t>(c));
  if (shown.empty()) return CodePoint(c);
  return "\"" + WideToUtf8(std::wstring(shown.begin(), shown.end())) + "\" (" + CodePoint(c) + ")";
}

// The typed characters each code of the text as drawn stands for: from the character it starts
// at up to the next one another code starts at, within its line.
std::map<wchar_t, WideString> TypedOfCodes(const WideString& text, const DisplayText& shown) {
  // Each drawn code maps to the typed text it covers. A code's span starts at its source index and
  // ends at the next larger source index of any code, or at the end of the text, and is cut at the
  // line break. For example, with "e" plus U+0301 drawn as one code at 0 and "x" at 2, starts are
  // {0,2}, so the first code covers "e" and U+0301 and "x" covers one character. Only the first
  // appearance of each code is kept, and every span holds at least one character.
  std::vector<size_t> starts;
  for (const DisplayCharacter& c : shown.characters) starts.push_back(c.source);
  std::sort(starts.begin(), starts.end());
  std::map<wchar_t, WideString> typed;
  for (const DisplayCharacter& c : shown.characters) {
    if (c.code == L'\r' || c.code == L'\n' || c.source >= text.size() || typed.count(c.code) > 0) continue;
    const auto next = std::upper_bound(starts.begin(), starts.end(), c.source);
    size_t end = next != starts.end() ? *next : text.size();
    const size_t lineEnd = text.find_first_of(L"\r\n", c.source);
    if (lineEnd != WideString::npos) end = std::min(end, lineEnd);
    typed[c.code] = text.substr(c.source, std::max(end, c.source + 1) - c.source);
  }
  return typed;
}

// Names joined by commas, followed by how many more were left unnamed.
std::string ListOfNamed(const std::vector<std::string>& names, size_t more) {
  // E.g. names {"a","b"} with 3 more gives "a, b and 3 more"; with none more, just "a, b".
  std::string list;
  for (size_t k = 0; k < names.size(); ++k) list += (k > 0 ? ", " : "") + names[k];
  if (more > 0) list += " and " + std::to_string(more) + " more";
  return list;
}

// Typed characters as their writer finds them: as they show, then their code points.
std::string NamedCharacters(const WideString& typed) {
  // A cluster is quoted whole, then its code points separated by spaces, e.g. "e" plus U+0301
  // gives its text followed by "(U+0065 U+0301)".
  if (typed.size() == 1) return NamedCharacter(typed[0]);
  std::string points;
  for (wchar_t c : typed) points += (points.empty() ? "" : " ") + CodePoint(c);
  return "\"" + WideToUtf8(typed) + "\" (" + points + ")";
}

}  // namespace

// Progress messages are searched before load messages, and the search stops at the first character
// found. Messages are numbered from 1, and an empty message field means every text is Latin-1.
MessageStep::TextBeyondLatin1 MessageStep::FirstTextBeyondLatin1(const PreloaderData& project) {
  const auto found = [](const TextMessage& message, const char* what, int i) -> TextBeyondLatin1 {
    const wchar_t c = FirstBeyondLatin1(message.GetText());
    if (c == 0) return {};
    return {std::string(what) + " " + std::to_string(i + 1), NamedCharacter(c)};
  };
  for (int i = 0; i < project.GetProgressMessageCount(); ++i) {
    TextBeyondLatin1 beyond = found(*project.GetProgressMessage(i), "progress message", i);
    if (!beyond.message.empty()) return beyond;
  }
  for (int i = 0; i < project.GetLoadMessageCount(); ++i) {
    TextBeyondLatin1 beyond = found(*project.GetLoadMessage(i), "load message", i);
    if (!beyond.message.empty()) return beyond;
  }
  return {};
}

MessageStep::MessageStep(PreloaderData& project, const BuildContext& build, BuildReport& report)
    : project_(project), build_(build), report_(report) {}

// The project gets its font names back even when the build stops before RestoreMissingFonts is
// called.
MessageStep::~MessageStep() { RestoreMissingFonts(); }

// A message whose font is not installed gets the system font's name, and its pointer and old name
// are recorded. The pointers must stay valid until the names are restored. The warning is given
// only when the system font is installed.
void MessageStep::SubstituteMissingFonts() {
  const auto substitute = [this](TextMessage& message, const char* what, int i) {
    if (message.GetFont().IsInstalled()) return;
    const WideString name = message.GetFont().GetName();
    message.Font().SetFontByName(PlatformFont::kSystemFontName);
    substitutedFonts_.emplace_back(&message, name);
    // Without the system font too, the embedding says what is missing.
    if (!message.GetFont().IsInstalled()) return;
    report_.Warn("The font \"" + WideToUtf8(name) + "\" of the " + what + " " + std::to_string(i + 1) +
                 " is not installed here: the message is built with the font \"" +
                 WideToUtf8(PlatformFont::kSystemFontName) + "\", and the project keeps its own.");
  };
  const PreloaderData& p = project_;
  for (int i = 0; i < p.GetProgressMessageCount(); ++i) substitute(*p.GetProgressMessage(i), "progress message", i);
  for (int i = 0; i < p.GetLoadMessageCount(); ++i) substitute(*p.GetLoadMessage(i), "load message", i);
}

// Names are set back in the order they were recorded. The list is then cleared, so a later call,
// as from the destructor, changes nothing.
void MessageStep::RestoreMissingFonts() {
  for (auto& [message, name] : substitutedFonts_) message->Font().SetFontByName(name);
  substitutedFonts_.clear();
}

// Gathers one set of characters from every message, with duplicates left in, and gives that whole
// set to each distinct font face. Faces are compared by their shared pointer, so a face shared by
// several messages is told once, and it is also told the characters of messages in other fonts.
void MessageStep::KeepTypedCharactersFree() const {
  const PreloaderData& p = project_;
  // Every character a text holds, the digits and the point a progress text shows at run time,
  // and what the effects add: what the texts show as themselves.
  std::u32string typed = U"0123456789.";
  std::vector<std::shared_ptr<host::fonts::FontFace>> faces;
  const auto add = [&](const TextMessage& message, const WideString& more) {
    for (wchar_t c : message.GetText()) typed.push_back(static_cast<char32_t>(c));
    for (wchar_t c : more) typed.push_back(static_cast<char32_t>(c));
    if (auto face = message.GetFont().GetFace(); face && std::find(faces.begin(), faces.end(), face) == faces.end())
      faces.push_back(std::move(face));
  };
  // Progress messages add nothing beyond their text; load messages add the extra glyphs of their
  // text effect, if they have one.
  for (int i = 0; i < p.GetProgressMessageCount(); ++i) add(*p.GetProgressMessage(i), WideString());
  for (int i = 0; i < p.GetLoadMessageCount(); ++i) {
    const LoadMessage& message = *p.GetLoadMessage(i);
    add(message, message.GetTextEffect() != nullptr ? message.GetTextEffect()->GetExtraGlyphs() : WideString());
  }
  for (const auto& face : faces) face->KeepCodesFree(typed);
}

// Starts a fresh FontCollection on each call. The order matters: codes are kept free before any
// layout, the mark checks and the missing-glyph checks lay the texts out, and only then is each
// message's font added with its glyph text.
void MessageStep::CollectFonts() {
  fonts_ = std::make_unique<FontCollection>();
  fonts_->SetUniqueNames(true);
  const PreloaderData& p = project_;
  // The glyphs the build makes take codes no text holds, given afresh for this build.
  KeepTypedCharactersFree();
  // A character with more marks than writing stacks is drawn with the first of them; a letter
  // with marks that the font has no code left for is drawn with its marks beside it.
  const auto checkMarks = [this](const TextMessage& message, const char* what, int i) {
    // The layout reports how many marks it dropped and how many shaped clusters got no free code.
    // Each count above zero gives its own warning.
    const DisplayText shown = LayOutDisplayText(message.GetFont(), message.GetText());
    const size_t leftOut = shown.marksLeftOut;
    if (leftOut > 0)
      report_.Warn(std::string("The ") + what + " " + std::to_string(i + 1) + " puts more than " +
                   std::to_string(host::fonts::kMaxMarksOnACharacter) +
                   " combining marks on one character: the movie shows the first " +
                   std::to_string(host::fonts::kMaxMarksOnACharacter) + " and leaves out the " +
                   std::to_string(leftOut) + " past them.");
    if (shown.clustersUnplaced > 0)
      report_.Warn(std::string("The font \"") + WideToUtf8(message.GetFont().GetName()) +
                   "\" has no code left in the movie for " + std::to_string(shown.clustersUnplaced) + " shaped " +
                   (shown.clustersUnplaced == 1 ? "letter" : "letters") + " of the " + what + " " +
                   std::to_string(i + 1) +
                   ": each is drawn from its separate glyphs, its marks not where the shaper put them and a joined "
                   "letter as it stands alone. Fewer different letters with marks or joined letters in the "
                   "messages of this font, or fewer private-use, CJK, Hangul and Yi characters that it lacks "
                   "typed in them, leave codes for all.");
  };
  for (int i = 0; i < p.GetProgressMessageCount(); ++i) checkMarks(*p.GetProgressMessage(i), "progress message", i);
  for (int i = 0; i < p.GetLoadMessageCount(); ++i) checkMarks(*p.GetLoadMessage(i), "load message", i);
  // A character its font has no glyph for, or whose glyph's outline it cannot give, is drawn as
  // nothing, never as another one.
  const auto named = [](const WideString& characters) {
    std::vector<std::string> names;
    // At most kMissingNamed (8) characters are named, e.g. 11 missing gives 8 names "and 3 more".
    // The article follows the full count.
    for (size_t k = 0; k < characters.size() && k < kMissingNamed; ++k) names.push_back(NamedCharacter(characters[k]));
    return (characters.size() == 1 ? "the character " : "the characters ") +
           ListOfNamed(names, characters.size() - names.size());
  };
  const auto checkMissing = [this, &named](const TextMessage& message, const DisplayText& drawn, const char* what,
                                           int i) {
    const std::string font = std::string("The font \"") + WideToUtf8(message.GetFont().GetName()) + "\"";
    const std::string of = std::string(" of the ") + what + " " + std::to_string(i + 1);
    // The three kinds are checked separately, so one message can get all three warnings.
    if (!drawn.missing.empty()) {
      const bool one = drawn.missing.size() == 1;
      report_.Warn(font + " has no glyph for " + named(drawn.missing) + of + ": the movie shows nothing in " +
                   (one ? "its" : "their") + " place. Choose a font that has " + (one ? "it." : "them."));
    }
    if (!drawn.unreadable.empty()) {
      const bool one = drawn.unreadable.size() == 1;
      report_.Warn(font + (one ? " lists a glyph for " : " lists glyphs for ") + named(drawn.unreadable) + of +
                   ", but " + (one ? "its outline" : "their outlines") +
                   " cannot be read: the font's file may be damaged. The movie shows nothing in " +
                   (one ? "its" : "their") +
                   " place. Choose another font, or replace the font's file with a sound copy.");
    }
    if (!drawn.pastContours.empty()) {
      const bool one = drawn.pastContours.size() == 1;
      report_.Warn(font + " draws " + named(drawn.pastContours) + of + " with " + (one ? "a glyph" : "glyphs") +
                   " of more contours than the program reads: the movie shows nothing in " + (one ? "its" : "their") +
                   " place. Choose another font.");
    }
  };
  // Progress messages are checked on the text they report as drawn, while load messages are laid
  // out from their typed text.
  for (int i = 0; i < p.GetProgressMessageCount(); ++i)
    checkMissing(*p.GetProgressMessage(i), p.GetProgressMessage(i)->GetDrawnText(), "progress message", i);
  for (int i = 0; i < p.GetLoadMessageCount(); ++i) {
    const LoadMessage& message = *p.GetLoadMessage(i);
    checkMissing(message, LayOutDisplayText(message.GetFont(), message.GetText()), "load message", i);
  }
  for (int i = 0; i < p.GetProgressMessageCount(); ++i) {
    const ProgressMessage& message = *p.GetProgressMessage(i);
    const WideString glyphs = message.GetGlyphText();
    fonts_->AddFont(SpecOf(message), &glyphs, true);
  }
  for (int i = 0; i < p.GetLoadMessageCount(); ++i) {
    const LoadMessage& message = *p.GetLoadMessage(i);
    const WideString glyphs = message.GetGlyphText();
    fonts_->AddFont(SpecOf(message), &glyphs, true);
  }
  fonts_->ResetEmitted();
}

// ids is the build's running character id counter. CreateFontTags takes ids from it, and if it
// fails the step fails with the collection's error and builds no sprite.
void MessageStep::DefineLoadMessageSprites(SwfFileWriter& writer) {
  if (report_.Failed()) return;
  uint16_t& ids = build_.LastCharacterId();
  if (!fonts_->CreateFontTags(writer, ids)) {
    report_.Fail("The fonts of the messages could not be embedded: " + WideToUtf8(fonts_->GetError()));
    return;
  }
  // Comes after CreateFontTags, whose font entries the warnings read.
  WarnOfGlyphsLeftAsDrawn();
  const PreloaderData& p = project_;
  for (int i = 0; i < p.GetLoadMessageCount(); ++i) {
    p.GetLoadMessage(i)->BuildSprite(*fonts_, writer, build_);
    // The message took the last id or found none left, and the loader still needs one.
    if (ids == 0xFFFF) {
      report_.RanOutOfCharacterIds("load message " + std::to_string(i + 1) + " of " +
                                   std::to_string(p.GetLoadMessageCount()));
      return;
    }
  }
}

void MessageStep::WarnOfGlyphsLeftAsDrawn() {
  // `typed` gives the typed characters each code of the message as drawn stands for; it is
  // asked for only where the font left a glyph as drawn. The glyphs left because the build's
  // budget of merging was spent are named apart from those past what one glyph may take.
  const auto warn = [this](const TextMessage& message, const auto& typedOfCodes, const char* what, int i) {
    // The font is found by the same spec CollectFonts added it under. With no entry, or nothing
    // left as drawn, there is no warning and typedOfCodes is never called, so no layout is done.
    const FontCollection::Entry* entry = fonts_->FindFont(SpecOf(message));
    if (entry == nullptr || entry->leftAsDrawn.empty()) return;
    struct Named {
      std::vector<std::string> names;
      size_t more = 0;
    } ownBound, budget;
    // A code left as drawn goes to the budget list when it is also in leftPastBudget, and to the
    // own-bound list otherwise. Each list names its first 8 entries and counts the rest.
    for (const auto& [code, characters] : typedOfCodes()) {
      if (entry->leftAsDrawn.find(code) == WideString::npos) continue;
      Named& named = entry->leftPastBudget.find(code) == WideString::npos ? ownBound : budget;
      if (named.names.size() < kMissingNamed)
        named.names.push_back(NamedCharacters(characters));
      else
        ++named.more;
    }
    const std::string font = "\"" + WideToUtf8(message.GetFont().GetName()) + "\"";
    const std::string of = std::string(" of the ") + what + " " + std::to_string(i + 1);
    // A message gets at most two warnings, the own-bound one first.
    for (const Named* named : {&ownBound, &budget}) {
      if (named->names.empty()) continue;
      const std::string list = ListOfNamed(named->names, named->more);
      // The singular is used only when exactly one glyph is named and none are counted beyond it.
      const bool one = named->names.size() == 1 && named->more == 0;
      const std::string glyphs = (one ? "the glyph of " : "the glyphs of ") + list + of;
      const std::string left = std::string(one ? "it is" : "they are") + " embedded as the font draws " +
                               (one ? "it" : "them") +
                               ", and a player that fills by the even-odd rule leaves blank every place where an "
                               "even number of " +
                               (one ? "its" : "their") + " contours lie over one another: holes in " +
                               (one ? "the glyph, or the whole glyph." : "the glyphs, or whole glyphs.");
      if (named == &ownBound)
        report_.Warn("The font " + font + " draws " + glyphs +
                     " with more contours, or more crossings of them, than the build merges: " + left);
      else
        report_.Warn("The build spent its budget for merging overlapping contours before it came to " + glyphs +
                     " in the font " + font + ": " + left);
    }
  };
  const PreloaderData& p = project_;
  for (int i = 0; i < p.GetProgressMessageCount(); ++i) {
    const ProgressMessage& message = *p.GetProgressMessage(i);
    // A progress message's glyph codes are its own characters, so each code maps to itself.
    // emplace keeps the first of any repeats.
    const auto typed = [&message] {
      std::map<wchar_t, WideString> codes;
      for (wchar_t c : message.GetGlyphText()) codes.emplace(c, WideString(1, c));
      return codes;
    };
    warn(message, typed, "progress message", i);
  }
  for (int i = 0; i < p.GetLoadMessageCount(); ++i) {
    const LoadMessage& message = *p.GetLoadMessage(i);
    // A load message's codes can be built glyphs for whole clusters, so they are mapped back
    // through a fresh layout.
    const auto typed = [&message] {
      return TypedOfCodes(message.GetText(), LayOutDisplayText(message.GetFont(), message.GetText()));
    };
    warn(message, typed, "load message", i);
  }
}

void MessageStep::DefineProgressMessages(SwfFileWriter& writer) {
  if (report_.Failed()) return;
  const PreloaderData& p = project_;
  uint16_t& ids = build_.LastCharacterId();
  for (int i = 0; i < p.GetProgressMessageCount(); ++i) {
    ProgressMessage& message = *p.GetProgressMessage(i);
    // The id is cleared first, so a message whose field is not made keeps 0, and
    // PlaceProgressMessages skips it.
    message.SetTextCharacterId(0);
    std::unique_ptr<DefineEditTextTag> text = message.BuildTextTag(*fonts_, writer, build_);
    // BuildTextTag can take ids from the counter. At 0xFFFF the remaining messages are not built.
    if (ids == 0xFFFF) {
      // No id for its text or for the sprite that places it, and the loader needs one after.
      report_.RanOutOfCharacterIds("progress message " + std::to_string(i + 1) + " of " +
                                   std::to_string(p.GetProgressMessageCount()));
      return;
    }
    if (!text) {
      // Left out of the loader (PlaceProgressMessages skips it); the others keep their names.
      message.SetTextCharacterId(0);
      continue;
    }
    const uint16_t textId = text->GetCharacterId();
    const uint32_t color = message.GetColor();
    // The field starts empty and is bound to the variable "text". The frame 3 actions fill it
    // through that name. Its colour takes the low byte first, then bits 8-15, then bits 16-23, and
    // alpha is always 255.
    text->initialText = WideString();
    text->variableName = L"text";
    text->textColor = std::make_unique<SwfRgba>(static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8),
                                                static_cast<uint8_t>(color >> 16), 255);
    text->SetFlag(DefineEditTextTag::kHasText, true);
    text->SetFlag(DefineEditTextTag::kHasTextColor, true);
    writer.AddTag(std::move(text));

    // The message's stored id becomes the sprite's id, not the field's, so the placement in the
    // loader puts the sprite there.
    message.SetTextCharacterId(++ids);
    auto sprite = std::make_unique<DefineSpriteTag>(message.GetTextCharacterId(), 0);
    auto place = std::make_unique<PlaceObject2Tag>();
    place->SetCharacterId(textId);
    place->depth = 1;
    // The sprite puts the field at depth 1 with the message's position and skews at scale 1. x is
    // converted from pixels, while FieldY is used as it is given.
    place->SetMatrix(SwfMatrix::Make(PixelsToTwips(message.PlacedX(p.GetStage())), message.FieldY(p.GetStage()), 1.0f,
                                     1.0f, static_cast<float>(message.GetSkew0()),
                                     static_cast<float>(message.GetSkew1())));
    sprite->AddTag(std::move(place));
    sprite->AddTag(std::make_unique<ShowFrameTag>());
    writer.AddTag(std::move(sprite));
  }
}

void MessageStep::PlaceLoadMessages(DefineSpriteTag& loader, uint16_t& loaderDepth) const {
  const PreloaderData& p = project_;
  for (int i = 0; i < p.GetLoadMessageCount(); ++i) {
    const LoadMessage& message = *p.GetLoadMessage(i);
    // A message with sprite id 0 has no sprite and is skipped. Its index still counts, so the
    // others keep the names "msg<i>" of their list positions.
    if (message.GetSpriteId() == 0) continue;
    auto place = std::make_unique<PlaceObject2Tag>();
    place->SetCharacterId(message.GetSpriteId());
    // The depth counter is shared with the caller, so every placement takes the next depth after
    // whatever was placed before.
    place->depth = ++loaderDepth;
    place->SetName(Numbered(L"msg", i));
    place->SetMatrix(SwfMatrix::Make(PixelsToTwips(message.PlacedX(p.GetStage())), message.SpriteY(p.GetStage()), 1.0f,
                                     1.0f, static_cast<float>(message.GetSkew0()),
                                     static_cast<float>(message.GetSkew1())));
    place->SetColorTransform(AlphaTransform(message.GetAlpha()));
    loader.AddTag(std::move(place));
  }
}

void MessageStep::PlaceProgressMessages(DefineSpriteTag& loader, uint16_t& loaderDepth) const {
  const PreloaderData& p = project_;
  for (int i = 0; i < p.GetProgressMessageCount(); ++i) {
    const ProgressMessage& message = *p.GetProgressMessage(i);
    if (message.GetTextCharacterId() == 0) continue;
    auto place = std::make_unique<PlaceObject2Tag>();
    place->SetCharacterId(message.GetTextCharacterId());
    place->depth = ++loaderDepth;
    // There is no matrix here; the sprite made in DefineProgressMessages already places its field.
    // Only the name "pl<i>" and the alpha are set.
    place->SetName(Numbered(L"pl", i));
    place->SetColorTransform(AlphaTransform(message.GetAlpha()));
    loader.AddTag(std::move(place));
  }
}

void MessageStep::AddProgressTextActions(DoActionTag& actions, ActionConstantPool& pool) const {
  const PreloaderData& p = project_;
  for (int i = 0; i < p.GetProgressMessageCount(); ++i) {
    ScriptWriter s(actions, &pool);
    // Pushes the clip "pl<i>" and the member name "text". The message's placeholder actions then
    // push the value, and SetMember sets pl<i>.text, which the field shows through its variable
    // name.
    s.Push({V::Inline(Numbered(L"pl", i))}).Add<ActionGetVariable>().Push({V::Inline(L"text")});
    const size_t before = actions.Actions().size();
    p.GetProgressMessage(i)->BuildPlaceholderActions(actions, pool);
    // A text that shows nothing still needs its value, or SetMember would take the field
    // itself off the stack.
    if (actions.Actions().size() == before) s.Push({V::Inline(WideString())});
    s.Add<ActionSetMember>();
  }
}

void MessageStep::AddLoadMessageActions(DoActionTag& actions, ActionConstantPool& pool) const {
  const PreloaderData& p = project_;
  // The method names and each message's "bmsg<i>" and "msg<i>" go into the pool before any action
  // refers to them.
  for (const wchar_t* text : {L"stm", L"play", L"unloadMovie"}) pool.AddString(text);
  for (int i = 0; i < p.GetLoadMessageCount(); ++i) {
    pool.AddString(Numbered(L"bmsg", i));
    pool.AddString(Numbered(L"msg", i));
  }
  ScriptWriter s(actions, &pool);
  constexpr TimingNames kMessageTiming{L"bmsg", L"smsg"};
  for (int i = 0; i < p.GetLoadMessageCount(); ++i) {
    const LoadMessage& m = *p.GetLoadMessage(i);
    const WideString state = Numbered(L"bmsg", i);
    const bool late = m.StartsLate();
    // The returned label marks where the script resumes when the start condition fails. "bmsg<i>"
    // set to 1 records that the message has started.
    ScriptLabel pastStart = m.OpenTimingPart(s, kMessageTiming, i, false, !late);
    if (late) {
      // Calls msg<i>.play() with no arguments: the argument count 0, then the clip, then the
      // method name. The result is popped.
      s.Push({V::Dbl(0), V::Ref(Numbered(L"msg", i))}).Add<ActionGetVariable>().Push({V::Ref(L"play")});
      s.Add<ActionCallMethod>().Add<ActionPop>();
      s.Push({V::Ref(state), V::Int(1)}).Add<ActionSetVariable>();
    } else {
      s.Push({V::Inline(state), V::Int(1)}).Add<ActionSetVariable>();
    }
    m.RecordRealStart(s, kMessageTiming, i);
    s.Land(pastStart);
  }

  // Every start part comes before any end part in the script. A message with no end is skipped
  // here.
  for (int i = 0; i < p.GetLoadMessageCount(); ++i) {
    const LoadMessage& m = *p.GetLoadMessage(i);
    if (!m.HasEnd()) continue;
    ScriptLabel pastEnd = m.OpenTimingPart(s, kMessageTiming, i, true, false);
    // Unloads the message's sprite and sets "bmsg<i>" to 2, which records that it has ended.
    s.Push({V::Dbl(0), V::Ref(Numbered(L"msg", i))}).Add<ActionGetVariable>().Push({V::Ref(L"unloadMovie")});
    s.Add<ActionCallMethod>().Add<ActionPop>();
    s.Push({V::Ref(Numbered(L"bmsg", i)), V::Int(2)}).Add<ActionSetVariable>();
    s.Land(pastEnd);
  }
}
