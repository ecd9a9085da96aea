/*
 * Gathers the fonts a movie's texts use into entries, grouped by family key and style bits and,
 * within those, by colour. CreateFontTags then builds one DefineFont2 per group, gives it an id,
 * and stores the group's merged character string in every member. WriteFontTag and
 * GetFontSampleSprite move a built tag into the writer the first time an entry of its group needs
 * it.
 */
#include "media/FontCollection.h"

#include <algorithm>
#include <cmath>

#include "host/FontFaces.h"
#include "media/GlyphOutline.h"
#include "swf/DefineSpriteTag.h"
#include "swf/DisplayListTags.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/SwfFileWriter.h"
#include "swf/TextTags.h"
#include "swf/Twips.h"

bool FontSpec::Matches(const FontSpec& other, bool compareSize, bool compareColor) const {
  if (!SameFamilyAndStyle(other)) return false;
  if (compareColor && color_ != other.color_) return false;
  if (compareSize && GetSize() != other.GetSize()) return false;
  return true;
}

WideString SortUniqueCharacters(const WideString& text) {
  WideString sorted = text;
  std::sort(sorted.begin(), sorted.end(),
            [](wchar_t a, wchar_t b) { return static_cast<uint32_t>(a) < static_cast<uint32_t>(b); });
  // std::unique drops only adjacent repeats, so the sort must come first. The comparison is
  // unsigned, so the order follows the code even where wchar_t is signed.
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  return sorted;
}

namespace {

// Takes the next character id; false when the 16-bit counter would wrap to 0.
bool NextId(uint16_t& nextId, uint16_t& id) {
  // nextId holds the last id given out, and ids start at nextId + 1. Starting from 0xFFFE, the
  // call gives 0xFFFF and every later call refuses.
  if (nextId == 0xFFFF) return false;
  id = ++nextId;
  return true;
}

}  // namespace

FontCollection::Family* FontCollection::FamilyOf(const PlatformFont& font) {
  // Size and colour are not part of the key, so every size and colour of a family and style shares
  // one Family.
  const auto it = families_.find({host::fonts::FamilyNameKey(WideToUtf8(font.GetName())), font.GetStyleBits()});
  return it == families_.end() ? nullptr : &it->second;
}

bool FontCollection::AddFont(const FontSpec& spec, const WideString* characters, bool ignoreSize) {
  // The flag is replaced on every call and steers this lookup and every later FindFont.
  ignoreSize_ = ignoreSize;
  if (Entry* entry = FindFont(spec)) {
    // The characters are appended unsorted and may repeat; CreateFontTags sorts them and drops the
    // repeats.
    if (characters != nullptr) entry->characters += *characters;
    return true;
  }
  auto entry = std::make_unique<Entry>();
  // Assigning through the base copies only the PlatformFont part, so the colour has to be set
  // separately.
  static_cast<PlatformFont&>(entry->spec) = spec;
  entry->spec.SetColor(spec.GetColor());
  if (characters != nullptr) entry->characters = *characters;
  // operator[] makes the Family on first use. Its lists point into objects that entries_ owns
  // through unique_ptr, so the pointers stay valid as entries_ grows.
  Family& family = families_[{host::fonts::FamilyNameKey(WideToUtf8(spec.GetName())), spec.GetStyleBits()}];
  family.entries.push_back(entry.get());
  family.byColor[spec.GetColor()].push_back(entry.get());
  entries_.push_back(std::move(entry));
  return true;
}

void FontCollection::Clear() {
  entries_.clear();
  families_.clear();
}

void FontCollection::ResetEmitted() {
  written_.clear();
  for (const auto& entry : entries_) written_[entry.get()] = false;
}

FontCollection::Entry* FontCollection::FindFont(const FontSpec& spec) {
  Family* family = FamilyOf(spec);
  if (family == nullptr) return nullptr;
  const auto colored = family->byColor.find(spec.GetColor());
  if (colored == family->byColor.end()) return nullptr;
  // The first entry of that colour in insertion order that has the same size, or the first of any
  // size when sizes are ignored.
  for (Entry* entry : colored->second)
    if (ignoreSize_ || entry->spec.GetSize() == spec.GetSize()) return entry;
  return nullptr;
}

FontCollection::Entry* FontCollection::FindFontByName(const PlatformFont& font) {
  Family* family = FamilyOf(font);
  return family == nullptr || family->entries.empty() ? nullptr : family->entries.front();
}

int32_t FontCollection::GetGlyphIndex(char32_t c, const PlatformFont& font) {
  const Entry* entry = FindFontByName(font);
  if (entry == nullptr) return -1;
  // The position equals the glyph index only after CreateFontTags has stored the sorted string,
  // which is the order the glyphs are added in.
  const size_t at = entry->characters.find(static_cast<wchar_t>(c));
  return at == WideString::npos ? -1 : static_cast<int32_t>(at);
}

bool FontCollection::CreateFontTags(SwfFileWriter& /*writer*/, uint16_t& nextId) {
  fontTags_.clear();
  error_.clear();
  // Clearing the flags lets a repeated call rebuild every group.
  for (auto& entry : entries_) entry->merged = false;
  bool ok = true;
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = *entries_[i];
    if (e.merged) continue;
    WideString chars = e.characters;
    std::vector<Entry*> group;
    // The later entries of the family, in their order.
    const Family* family = FamilyOf(e.spec);
    // Entries earlier in entries_ are already merged, so this collects only the later, unmerged
    // members of the family.
    for (Entry* f : family != nullptr ? family->entries : std::vector<Entry*>()) {
      if (f == &e || f->merged) continue;
      chars += f->characters;
      f->merged = true;
      group.push_back(f);
    }
    // Codes are 16 bits: characters above U+FFFF get no glyph, and the glyph indices stay
    // positions in this text.
    chars.erase(std::remove_if(chars.begin(), chars.end(), [](wchar_t c) { return static_cast<uint32_t>(c) > 0xFFFF; }),
                chars.end());
    // For example, "ba" added to "ab" becomes "ab".
    chars = SortUniqueCharacters(chars);
    uint16_t id = 0;
    // The error is recorded only if no earlier failure set one. The loop stops here, the remaining
    // entries get no id, and the tags built so far stay.
    if (!NextId(nextId, id)) {
      if (ok) error_ = L"the movie would need more than 65535 character ids";
      return false;
    }
    e.fontId = id;
    // Every member holds the same string, so GetGlyphIndex gives the same index through any of
    // them.
    e.characters = chars;
    for (Entry* member : group) {
      member->fontId = id;
      member->characters = chars;
    }
    e.merged = true;
    WideString why;
    auto tag =
        GlyphShapeBuilder::MakeDefineFont2(e.spec, chars, id, uniqueNames_, &why, &e.leftAsDrawn, &e.leftPastBudget);
    for (Entry* member : group) {
      member->leftAsDrawn = e.leftAsDrawn;
      member->leftPastBudget = e.leftPastBudget;
    }
    // The group keeps its id but has no tag, so WriteEntryTag writes nothing for it. The loop goes
    // on to the next group.
    if (!tag) {
      if (ok) error_ = why;
      ok = false;
      continue;
    }
    fontTags_.push_back(std::move(tag));
  }
  return ok;
}

void FontCollection::WriteEntryTag(Entry& entry, SwfFileWriter& writer) {
  // operator[] counts an entry that has not been seen yet as not written.
  if (written_[&entry]) return;
  // The members of a group share one id. The first of them to be written moves the tag out, and
  // the later ones find none.
  auto it = std::find_if(fontTags_.begin(), fontTags_.end(), [&](const std::unique_ptr<DefineFont2Tag>& tag) {
    return tag->GetCharacterId() == entry.fontId;
  });
  if (it != fontTags_.end()) {
    std::unique_ptr<DefineFont2Tag> tag = std::move(*it);
    fontTags_.erase(it);
    writer.AddTag(std::move(tag));
  }
  written_[&entry] = true;
}

uint16_t FontCollection::WriteFontTag(const FontSpec& spec, SwfFileWriter& writer) {
  Entry* entry = FindFont(spec);
  if (entry == nullptr) return 0;
  WriteEntryTag(*entry, writer);
  return entry->fontId;
}

uint16_t FontCollection::GetFontSampleSprite(const FontSpec& spec, SwfFileWriter& writer, uint16_t& nextId) {
  Entry* entry = FindFont(spec);
  if (entry == nullptr) return 0;
  WriteEntryTag(*entry, writer);
  const int32_t size = spec.GetSize();
  if (auto it = entry->sampleSprites.find(size); it != entry->sampleSprites.end()) return it->second;

  uint16_t textId = 0;
  uint16_t spriteId = 0;
  // Two ids are needed, and above 0xFFFD fewer than two are left. The check comes first so that no
  // id is spent on a sprite that cannot be finished; 0xFFFD gives ids 0xFFFE and 0xFFFF.
  if (nextId > 0xFFFD || !NextId(nextId, textId) || !NextId(nextId, spriteId)) return 0;
  // The size converted by PixelsToTwips and clamped to the 16 bits of fontHeight.
  const int32_t h = std::clamp(PixelsToTwips(size), 0, 0xFFFF);
  // The advance of "W" in 1024 units per em, scaled to the height: an advance of 900 at h = 640
  // gives trunc(562.5) = 562.
  const double w = h > 0 ? std::trunc(spec.GetCharAdvanceEm(U'W') / (1024.0 / h)) : 0.0;
  const int32_t halfWidth = static_cast<int32_t>(w);

  const uint32_t color = spec.GetColor();
  auto text = std::make_unique<DefineEditTextTag>();
  // The colour is 0x00BBGGRR, so the low byte is red, then green, then blue; the alpha is always
  // opaque.
  text->Init(textId,
             std::make_unique<SwfRgba>(static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8),
                                       static_cast<uint8_t>(color >> 16), 255),
             L"dummyletter");
  text->fontId = entry->fontId;
  text->fontHeight = static_cast<uint16_t>(h);
  text->alignment = DefineEditTextTag::kAlignCenter;
  // The box reaches twice the width of "W" to each side and h above and below the origin, which
  // keeps the centred letter around the sprite's origin.
  text->bounds = std::make_unique<SwfRect>(-2 * halfWidth, -h, 2 * halfWidth, h);
  text->initialText = L"W";
  text->flags |= DefineEditTextTag::kHasFont | DefineEditTextTag::kHasLayout | DefineEditTextTag::kUseOutlines |
                 DefineEditTextTag::kNoSelect | DefineEditTextTag::kReadOnly | DefineEditTextTag::kHasText |
                 DefineEditTextTag::kHasTextColor;
  writer.AddTag(std::move(text));

  auto sprite = std::make_unique<DefineSpriteTag>(spriteId);
  auto place = std::make_unique<PlaceObject2Tag>();
  place->SetCharacterId(textId);
  place->depth = 1;
  place->SetMatrix(std::make_unique<SwfMatrix>());
  sprite->AddTag(std::move(place));
  sprite->AddTag(std::make_unique<ShowFrameTag>());
  writer.AddTag(std::move(sprite));

  // Later calls with this point size return this sprite without writing new tags.
  entry->sampleSprites[size] = spriteId;
  return spriteId;
}
