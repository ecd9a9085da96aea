// Tags of SWF 8 and later whose body is one character id followed by fields that name no
// other character: the id is read and moved, the fields after it are kept as they were read
// (a run of the movie's bytes, not a copy), so the tag writes back byte for byte.
//
// Some define the id: DefineBinaryData (87), DefineBitsJPEG4 (90) and DefineFont4 (91).
// The others are about a character defined elsewhere: DefineFontAlignZones (73) and
// DefineFontName (88) name a font, CSMTextSettings (74) a text or edit text, and
// DefineScalingGrid (78) a sprite or button.
#pragma once

#include <cstdint>

#include "swf/SwfBytes.h"
#include "swf/SwfRecord.h"

class CharacterDataTag : public SwfCharacterTag {
 public:
  explicit CharacterDataTag(int code) : code_(code) {}

  // Whether the tag of this code defines its id (else it names another's).
  static bool DefinesCharacter(int code);
  // Whether the code is one of this family's.
  static bool IsCharacterDataCode(int code);

  // u16 id, then the rest of the body as it is. A body shorter than the id is a format
  // error (overrun).
  size_t Read(SwfReader& reader) override;
  size_t Write(SwfBitWriter& writer) override;
  int TagCode() const override { return code_; }

  // The id named, for the tags that do not define it.
  void CollectReferences(SwfTagReferences& refs) const override;
  void Relocate(int idDelta, int depthDelta, int frameDelta) override;
  bool CanRelocate(int idDelta, int depthDelta, int frameDelta) const override;

  const SwfBytes& GetFields() const { return fields_; }
  void SetFields(SwfBytes fields) { fields_ = std::move(fields); }

 private:
  int code_;
  SwfBytes fields_;
};
