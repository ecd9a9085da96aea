// What a part is handed while the builder assembles the movie: the SWF version of the movie
// being written and the character ids it may take. The display (its definitions, artwork and
// clip scripts), the messages (a progress message's field, a load message's sprite) and the
// text effects that draw the load messages define their characters with it, so none of them
// needs the builder back. The builder's steps (MessageStep, ImportStep, LoaderScriptStep) work
// over the same context.
#pragma once

#include <cstdint>

class BuildContext {
 public:
  // `lastId` is the last character id handed out; it lives as long as the build.
  BuildContext(int32_t version, uint16_t& lastId) : version_(version), lastId_(lastId) {}

  // The SWF version of the movie being written.
  int32_t GetVersion() const { return version_; }
  // The last character id handed out, which a part advances as it defines its characters.
  uint16_t& LastCharacterId() const { return lastId_; }

 private:
  int32_t version_;
  uint16_t& lastId_;
};
