// The tags of a movie's first frame whose scripts stand where a movie may put them: frame
// actions, an init action, the clip actions of a placed clip, and the first frame of a placed
// sprite (placed on the frame, or nested in clips placed there), each compiled from text. The tests of the build's
// reading of a target's first frame and the player tests of targets that stop themselves there share them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/WideString.h"
#include "script/ScriptCompiler.h"
#include "swf/ActionCodes.h"
#include "swf/ActionPush.h"
#include "swf/ControlTags.h"
#include "swf/DefineSpriteTag.h"
#include "swf/DoActionTag.h"
#include "swf/OperandActions.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/SimpleActions.h"

namespace firstframe {

// Clip events (the flags of a clip action record).
inline constexpr uint32_t kLoad = 0x1;
inline constexpr uint32_t kEnterFrame = 0x2;
inline constexpr uint32_t kInitialize = 0x200;
inline constexpr uint32_t kPress = 0x400;  // a mouse event, which no frame runs by itself

// The scripts of one first frame; an empty text stands for none.
struct Scripts {
  std::string frame{};  // the main timeline's frame actions
  std::string init{};   // an init action of the placed sprite
  std::string clip{};   // a clip action of the placed sprite, for the events below
  uint32_t clipEvents = kLoad;
  std::string sprite{};  // the placed sprite's own first frame
  // How deep the clip with the clip action and the sprite's frame is placed: 1 on the first frame,
  // 2 on the first frame of a clip placed there (a grandchild of the movie), and so on.
  int nesting = 1;
};

// The actions of a script; "tellTarget <path>" stands for a stop told to the path (SetTarget,
// Stop, SetTarget back), and "with <path> call <method>" for a `with` block of the path that
// calls the method as a function (CallFunction, as some compilers write `stop()` there), which
// the compiler does not write.
inline std::unique_ptr<DoActionTag> Compiled(const std::string& script, uint8_t version) {
  if (script.rfind("with ", 0) == 0 && script.find(" call ") != std::string::npos) {
    const size_t call = script.find(" call ");
    auto scoped = std::make_unique<DoActionTag>();
    scoped->AddAction(std::make_unique<ActionPush>(Utf8ToWide(script.substr(5, call - 5))));
    scoped->AddAction(MakeSimpleAction(kActionGetVariable));
    std::vector<std::unique_ptr<ActionRecord>> block;
    block.push_back(std::make_unique<ActionPush>(0));
    static_cast<ActionPush&>(*block.back()).AddString(Utf8ToWide(script.substr(call + 6)));
    block.push_back(MakeSimpleAction(kActionCallFunction));
    block.push_back(MakeSimpleAction(kActionPop));
    auto with = std::make_unique<ActionWith>();
    for (const auto& action : block) with->blockSize = static_cast<uint16_t>(with->blockSize + action->Size());
    scoped->AddAction(std::move(with));
    for (auto& action : block) scoped->AddAction(std::move(action));
    return scoped;
  }
  if (script.rfind("tellTarget ", 0) == 0) {
    auto told = std::make_unique<DoActionTag>();
    told->AddAction(std::make_unique<ActionSetTarget>(Utf8ToWide(script.substr(11))));
    told->AddAction(std::make_unique<ActionStop>());
    told->AddAction(std::make_unique<ActionSetTarget>(L""));
    return told;
  }
  std::unique_ptr<DoActionTag> actions = CompileScriptToDoAction(Utf8ToWide(script), version);
  EXPECT_NE(actions, nullptr) << script;
  return actions ? std::move(actions) : std::make_unique<DoActionTag>();
}

// The placement at depth 1 of the sprite, with the clip action when one is given.
inline std::unique_ptr<PlaceObject2Tag> Placed(uint16_t spriteId, const std::string& clip, uint32_t clipEvents,
                                               uint8_t version) {
  auto place = std::make_unique<PlaceObject2Tag>();
  place->SetCharacterId(spriteId);
  place->depth = 1;
  if (!clip.empty()) {
    auto record = std::make_unique<ClipActionRecord>(clipEvents);
    record->SetActions(Compiled(clip, version));
    place->AddClipAction(std::move(record));
  }
  return place;
}

// The first frame's tags, without its ShowFrame: the sprite (id `spriteId`, one frame) placed at
// depth 1 when any script but the frame's is given (nested in sprites of one frame each, ids
// `spriteId` + 256, + 512 and so on, each placing the one before at depth 1), its init action,
// then the frame actions.
inline std::vector<std::unique_ptr<SwfTag>> Tags(const Scripts& scripts, uint8_t version, uint16_t spriteId = 1) {
  std::vector<std::unique_ptr<SwfTag>> tags;
  if (!scripts.init.empty() || !scripts.clip.empty() || !scripts.sprite.empty()) {
    auto sprite = std::make_unique<DefineSpriteTag>(spriteId, 1);
    if (!scripts.sprite.empty()) sprite->AddTag(Compiled(scripts.sprite, version));
    sprite->AddTag(std::make_unique<ShowFrameTag>());
    tags.push_back(std::move(sprite));
    if (!scripts.init.empty()) {
      auto init = std::make_unique<DoInitActionTag>(spriteId);
      for (auto& action : Compiled(scripts.init, version)->TakeActions()) init->AddAction(std::move(action));
      tags.push_back(std::move(init));
    }
    uint16_t placed = spriteId;
    for (int level = 1; level < scripts.nesting; ++level) {
      const auto container = static_cast<uint16_t>(spriteId + 256 * level);
      auto holder = std::make_unique<DefineSpriteTag>(container, 1);
      holder->AddTag(Placed(placed, level == 1 ? scripts.clip : std::string(), scripts.clipEvents, version));
      holder->AddTag(std::make_unique<ShowFrameTag>());
      tags.push_back(std::move(holder));
      placed = container;
    }
    tags.push_back(Placed(placed, scripts.nesting <= 1 ? scripts.clip : std::string(), scripts.clipEvents, version));
  }
  if (!scripts.frame.empty()) tags.push_back(Compiled(scripts.frame, version));
  return tags;
}

}  // namespace firstframe
