// The build's step for the messages: their fonts, the progress messages' texts and the load
// messages' sprites, their places in the loader's frame 3 and the parts of the frame 3 script
// that fill in the progress texts and start and end the load messages. What each message
// makes itself is in MessageParts.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/FontFaces.h"
#include "media/GlyphOutlineCache.h"
#include "platform/WideString.h"
#include "preloader/BuildContext.h"

class ActionConstantPool;
class BuildReport;
class DefineSpriteTag;
class DoActionTag;
class FontCollection;
class PreloaderData;
class SwfFileWriter;
class TextMessage;

class MessageStep {
 public:
  // The project's messages are given character ids and, while fonts are substituted, other
  // font names; what goes wrong goes to the report.
  MessageStep(PreloaderData& project, const BuildContext& build, BuildReport& report);
  // Gives back the names of fonts still substituted.
  ~MessageStep();
  MessageStep(const MessageStep&) = delete;
  MessageStep& operator=(const MessageStep&) = delete;

  // Messages whose font this machine lacks are built with the system font, with a warning;
  // RestoreMissingFonts gives back the names they had.
  void SubstituteMissingFonts();
  void RestoreMissingFonts();

  // The first character of a message's text that a movie of version 5 cannot show (its players
  // read texts as Latin-1): the message, as a refusal names it ("progress message 1"), and the
  // character as its writer finds it ("\"€\" (U+20AC)"); both empty when every text is
  // Latin-1. The builder refuses such a text before anything else it does takes long.
  struct TextBeyondLatin1 {
    std::string message;
    std::string character;
  };
  static TextBeyondLatin1 FirstTextBeyondLatin1(const PreloaderData& project);

  // The fonts of the message texts with the glyphs each shows. The glyphs the build makes (a
  // letter with its marks, a joined form) take codes that no text holds, given afresh for this
  // build; a letter with marks left without one is drawn with its marks beside it, with a
  // warning.
  void CollectFonts();
  // The fonts' definitions, then each load message's sprite. A glyph whose contours overlap
  // past what the build merges is embedded as the font draws it, with a warning that names it.
  void DefineLoadMessageSprites(SwfFileWriter& writer);
  // Each progress message's text field and the sprite that places it; a message whose field
  // cannot be made is left out.
  void DefineProgressMessages(SwfFileWriter& writer);

  // The messages' sprites in the loader's frame 3, named by their list positions.
  void PlaceLoadMessages(DefineSpriteTag& loader, uint16_t& loaderDepth) const;
  void PlaceProgressMessages(DefineSpriteTag& loader, uint16_t& loaderDepth) const;

  // The parts of the frame 3 script, after the progress script that opened the pool: the
  // progress texts filled in, and the load messages started and ended.
  void AddProgressTextActions(DoActionTag& actions, ActionConstantPool& pool) const;
  void AddLoadMessageActions(DoActionTag& actions, ActionConstantPool& pool) const;

 private:
  // Tells the font of every message the characters the texts show as themselves, which the
  // codes of the glyphs the build makes keep clear of, and starts those codes afresh.
  void KeepTypedCharactersFree() const;
  // Warns of the glyphs of each message that its font's DefineFont2 holds as the font draws them.
  void WarnOfGlyphsLeftAsDrawn();

  // Each font the messages name is looked up once while the step lives, however many messages
  // and copies of their fonts ask for it.
  host::fonts::FontFace::LookupScope fontLookups_;
  // Every glyph the messages use is outlined once while the step lives.
  GlyphOutlineCache::Scope outlines_;

  PreloaderData& project_;
  BuildContext build_;
  BuildReport& report_;
  std::unique_ptr<FontCollection> fonts_;                              // the fonts of the message texts
  std::vector<std::pair<TextMessage*, WideString>> substitutedFonts_;  // and the names they had
};
