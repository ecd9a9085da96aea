// What a target's first frame leaves of its own timeline, read from its scripts as compiled: the
// build holds a target loaded at run time on its first frame only when that frame leaves it
// playing, and warns when it can't tell.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/WideString.h"
#include "preloader/PreloaderBuilder.h"
#include "preloader/PreloaderData.h"
#include "preloader/TargetStartScan.h"
#include "script/ScriptCompiler.h"
#include "swf/ActionPush.h"
#include "swf/ControlTags.h"
#include "swf/DefineSpriteTag.h"
#include "swf/DisplayListTags.h"
#include "swf/DoActionTag.h"
#include "swf/OperandActions.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/SimpleActions.h"
#include "swf/SwfCompression.h"
#include "swf/SwfFileWriter.h"
#include "swf/SwfReader.h"
#include "swf/SwfRecord.h"
#include "swf/SwfTagCodes.h"
#include "tests/fuzz/TargetStartScanExercise.h"
#include "tests/preloader/FirstFrameScripts.h"
#include "tests/preloader/ProjectTestSupport.h"

namespace {

using End = TargetStartScan::End;

// "_parent." `count` times.
std::string Parents(int count) {
  std::string path;
  for (int k = 0; k < count; ++k) path += "_parent.";
  return path;
}

// The first frame's tags: one DoAction per script ("tellTarget <path>": a stop told to the path), a ShowFrame, then a
// second frame whose script stops the movie (which is not the first frame's).
std::vector<std::unique_ptr<SwfTag>> FirstFrame(const std::vector<std::string>& scripts) {
  std::vector<std::unique_ptr<SwfTag>> tags;
  for (const std::string& script : scripts) tags.push_back(firstframe::Compiled(script, 6));
  tags.push_back(std::make_unique<ShowFrameTag>());
  auto stop = std::make_unique<DoActionTag>();
  stop->AddAction(std::make_unique<ActionStop>());
  tags.push_back(std::move(stop));
  tags.push_back(std::make_unique<ShowFrameTag>());
  return tags;
}

TEST(TargetStartScan, TellsWhetherTheFirstFrameLeavesTheTimelinePlaying) {
  struct Case {
    std::vector<std::string> scripts;
    End end;
  };
  const Case cases[] = {
      {{}, End::kPlaysOn},
      {{"trace('a'); var n = 2;"}, End::kPlaysOn},
      {{"stop();"}, End::kStops},
      {{"trace('a'); stop(); trace('b');"}, End::kStops},
      {{"gotoAndStop(3);"}, End::kStops},
      {{"gotoAndPlay(3);"}, End::kPlaysOn},
      {{"var n = 2; gotoAndStop(n + 1);"}, End::kStops},
      {{"var n = 2; gotoAndPlay(n + 1);"}, End::kPlaysOn},
      {{"nextFrame();"}, End::kStops},
      // On the first frame, prevFrame leaves the timeline as it is; once a goto may have moved it
      // on, it stops it.
      {{"prevFrame();"}, End::kPlaysOn},
      {{"this.prevFrame();"}, End::kPlaysOn},
      {{"stop(); prevFrame();"}, End::kStops},
      {{"gotoAndPlay(3); prevFrame();"}, End::kStops},
      {{"gotoAndPlay(3);", "prevFrame();"}, End::kDepends},
      {{"this.gotoAndPlay(3);", "this.prevFrame();"}, End::kDepends},
      {{"stop(); play();"}, End::kPlaysOn},
      {{"stop();", "play();"}, End::kPlaysOn},
      {{"stop();", "trace('b');"}, End::kStops},
      {{"if (x) stop();"}, End::kDepends},
      {{"if (x) { stop(); } else { gotoAndStop(2); }"}, End::kStops},
      {{"if (x) { play(); } stop();"}, End::kStops},
      {{"for (var i = 0; i < 3; i++) { trace(i); } stop();"}, End::kStops},
      {{"while (k) { stop(); k = false; }"}, End::kDepends},
      // Another clip's timeline is not the target's.
      {{"tellTarget clip"}, End::kPlaysOn},
      {{"clip.stop();"}, End::kPlaysOn},
      // The timeline's own methods, called on itself.
      {{"this.stop();"}, End::kStops},
      {{"this.gotoAndStop(3);"}, End::kStops},
      {{"this.stop(); this.play();"}, End::kPlaysOn},
      // The clip holding the target, which depends on where it is loaded.
      {{"_parent.stop();"}, End::kDepends},
      {{"tellTarget ../"}, End::kDepends},
      // A function's body runs when it is called, not where it is defined.
      {{"function f() { stop(); }"}, End::kPlaysOn},
      {{"function f() { stop(); } f();"}, End::kDepends},
      {{"function f() { trace('f'); } f(); stop();"}, End::kStops},
      {{"function f() { this.stop(); } f();"}, End::kDepends},
      // A sound's stop is no timeline's.
      {{"function f() { var s = new Sound(); s.stop(); } f();"}, End::kPlaysOn},
      {{"var s = new Sound(this); s.start(); s.stop();"}, End::kPlaysOn},
      // A timeline method called on a value the scan does not follow: a variable, a parameter, a
      // computed path, a function's result.
      {{"var m = this; m.stop();"}, End::kDepends},
      {{"m = this; m.gotoAndStop(2);"}, End::kDepends},
      {{"this.m = this; m.stop();"}, End::kDepends},
      {{"var s = new Sound(); s = this; s.stop();"}, End::kDepends},
      {{"var m = this; m.s = new Sound(); m.s.stop();"}, End::kDepends},
      {{"function f(m) { m.stop(); } f(this);"}, End::kDepends},
      {{"var n = 'clip'; this[n].stop();"}, End::kDepends},
      {{"clips()[0].stop();"}, End::kDepends},
      {{"var m = this; stop(); m.play();"}, End::kDepends},
      // A handler that plays the timeline later, on a click, is not called on the frame.
      {{"stop(); b.onRelease = function () { _root.play(); };"}, End::kStops},
      {{"this.stop(); b.onRelease = function () { this._parent.play(); };"}, End::kStops},
      {{"stop(); _root.b.onRelease = function () { this.play(); };"}, End::kStops},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& script : c.scripts) name += "[" + script + "]";
    TargetStartScan scan(true);
    scan.ScanFirstFrame(FirstFrame(c.scripts), 6);
    EXPECT_EQ(static_cast<int>(scan.Result()), static_cast<int>(c.end)) << name;
  }
}

// Every script that runs on the first frame may stop the target: its frame actions, its init
// actions, and the load, initialize and enterFrame clip actions and first frame of a clip placed
// on it, through the clip's parent or the root. `_root` is the target only where its root is locked
// to it. A player's order among the scripts of different clips is not relied on.
TEST(TargetStartScan, ReadsEveryScriptThatRunsOnTheFirstFrame) {
  using firstframe::Scripts;
  struct Case {
    const char* name;
    Scripts scripts;
    End locked;    // the target's root locked to it
    End unlocked;  // `_root` the loader's movie
  };
  const Case cases[] = {
      {"a clip's load stops its parent", {.clip = "_parent.stop();"}, End::kStops, End::kStops},
      {"a clip's load goes to a frame of its parent", {.clip = "_parent.gotoAndStop(3);"}, End::kStops, End::kStops},
      {"a clip's initialize stops its parent",
       {.clip = "_parent.stop();", .clipEvents = firstframe::kInitialize},
       End::kStops,
       End::kStops},
      {"a clip's enterFrame stops its parent",
       {.clip = "_parent.stop();", .clipEvents = firstframe::kEnterFrame},
       End::kStops,
       End::kStops},
      {"a clip's press stops its parent",
       {.clip = "_parent.stop();", .clipEvents = firstframe::kPress},
       End::kPlaysOn,
       End::kPlaysOn},
      {"a clip's load tells its parent to stop", {.clip = "tellTarget _parent"}, End::kStops, End::kStops},
      {"a clip's load tells ../ to stop", {.clip = "tellTarget ../"}, End::kStops, End::kStops},
      {"a clip's load stops itself", {.clip = "stop();"}, End::kPlaysOn, End::kPlaysOn},
      {"a clip's load stops a child of its parent", {.clip = "_parent.other.stop();"}, End::kPlaysOn, End::kPlaysOn},
      {"a clip's load stops the root", {.clip = "_root.stop();"}, End::kStops, End::kDepends},
      // A path kept in a variable is not followed.
      {"a sprite's first frame stops its parent through a variable",
       {.sprite = "var p = _parent; p.stop();"},
       End::kDepends,
       End::kDepends},
      {"a clip's load stops its parent through a variable",
       {.clip = "p = _parent; p.stop();"},
       End::kDepends,
       End::kDepends},
      {"a sprite's first frame stops a sound of its parent",
       {.sprite = "var s = new Sound(_parent); s.stop();"},
       End::kPlaysOn,
       End::kPlaysOn},
      {"a sprite's first frame keeps its parent in a variable and stops itself",
       {.sprite = "var p = _parent; this.stop();"},
       End::kPlaysOn,
       End::kPlaysOn},
      {"a clip's load tells / to stop", {.clip = "tellTarget /"}, End::kStops, End::kDepends},
      {"a clip's load stops the clip above the target",
       {.clip = "_parent._parent.stop();"},
       End::kDepends,
       End::kDepends},
      {"a clip's load stops its parent under a condition",
       {.clip = "if (x) _parent.stop();"},
       End::kDepends,
       End::kDepends},
      // A function or a method kept under another name, defined by one script and called by
      // another, is not followed from the call.
      {"a clip's load calls a function of its parent's frame that stops it",
       {.frame = "function halt() { stop(); }", .clip = "_parent.halt();"},
       End::kDepends,
       End::kDepends},
      {"a clip's load calls what its first frame gave its parent, which stops `this`",
       {.clip = "_parent.halt();", .sprite = "_parent.halt = function () { this.stop(); };"},
       End::kDepends,
       End::kDepends},
      {"a sprite's first frame gives its parent a function that stops `this` and calls it",
       {.sprite = "_parent.halt = function () { this.stop(); }; _parent.halt();"},
       End::kDepends,
       End::kDepends},
      {"a clip's load calls a stop the frame keeps on the clips' prototype",
       {.frame = "MovieClip.prototype.halt = MovieClip.prototype.stop;", .clip = "_parent.halt();"},
       End::kDepends,
       End::kDepends},
      {"a clip's load gives the root's enterFrame a function of the frame that stops `this`",
       {.frame = "function h() { this.stop(); }", .clip = "_root.onEnterFrame = _parent.h;"},
       End::kDepends,
       End::kDepends},
      {"a sprite's first frame defines a function that stops a sound of its parent and calls it",
       {.sprite = "var s = new Sound(_parent); function f() { s.stop(); } _parent.f = f; _parent.f();"},
       End::kPlaysOn,
       End::kPlaysOn},
      {"a clip's load calls a function that stops its parent",
       {.clip = "function f() { _parent.stop(); } f();"},
       End::kDepends,
       End::kDepends},
      {"a clip's load plays its parent, which its frame stops",
       {.frame = "stop();", .clip = "_parent.play();"},
       End::kDepends,
       End::kDepends},
      {"a clip's load and the frame both stop it",
       {.frame = "stop();", .clip = "_parent.stop();"},
       End::kStops,
       End::kStops},
      {"a clip's load stops its parent, which its frame plays",
       {.frame = "gotoAndPlay(2);", .clip = "_parent.stop();"},
       End::kDepends,
       End::kDepends},
      {"an init action stops the timeline", {.init = "stop();"}, End::kStops, End::kStops},
      {"an init action stops this", {.init = "this.stop();"}, End::kStops, End::kStops},
      {"an init action stops the root", {.init = "_root.stop();"}, End::kStops, End::kDepends},
      {"an init action traces", {.init = "trace('i');"}, End::kPlaysOn, End::kPlaysOn},
      {"a sprite's first frame stops the root", {.sprite = "_root.stop();"}, End::kStops, End::kDepends},
      {"a sprite's first frame stops its parent", {.sprite = "_parent.stop();"}, End::kStops, End::kStops},
      {"a sprite's first frame stops this parent", {.sprite = "this._parent.stop();"}, End::kStops, End::kStops},
      {"a sprite's first frame stops itself", {.sprite = "stop();"}, End::kPlaysOn, End::kPlaysOn},
      {"a sprite's first frame plays the root while the frame stops",
       {.frame = "stop();", .sprite = "_root.play();"},
       End::kDepends,
       End::kDepends},
      {"the frame stops the root", {.frame = "_root.stop();"}, End::kStops, End::kDepends},
      {"the frame tells _root to stop", {.frame = "tellTarget _root"}, End::kStops, End::kDepends},
      {"the frame goes to a frame of the root", {.frame = "_root.gotoAndStop(2);"}, End::kStops, End::kDepends},
      {"the frame stops this", {.frame = "this.stop();"}, End::kStops, End::kStops},
      {"the frame goes to the frame before _level0's", {.frame = "_level0.prevFrame();"}, End::kPlaysOn, End::kPlaysOn},
      {"a sprite's first frame goes to the frame before its parent's",
       {.sprite = "_parent.prevFrame();"},
       End::kPlaysOn,
       End::kPlaysOn},
      {"a sprite's first frame goes to the frame before its parent's, which its frame moves on",
       {.frame = "gotoAndPlay(2);", .sprite = "_parent.prevFrame();"},
       End::kDepends,
       End::kDepends},
      // On every frame, prevFrame runs again once the timeline has moved on: it goes back and stops.
      {"a clip's enterFrame goes to the frame before its parent's",
       {.clip = "_parent.prevFrame();", .clipEvents = firstframe::kEnterFrame},
       End::kStops,
       End::kStops},
      {"a clip's enterFrame goes to the frame before _level0's",
       {.clip = "_level0.prevFrame();", .clipEvents = firstframe::kEnterFrame},
       End::kDepends,
       End::kDepends},
      {"a clip's enterFrame goes to the frame before the root's",
       {.clip = "_root.prevFrame();", .clipEvents = firstframe::kEnterFrame},
       End::kStops,
       End::kDepends},
      {"no script", {}, End::kPlaysOn, End::kPlaysOn},
      // A clip placed in a placed clip: its paths are read from where it runs.
      {"a grandchild sprite's first frame stops _parent._parent",
       {.sprite = "_parent._parent.stop();", .nesting = 2},
       End::kStops,
       End::kStops},
      {"a grandchild clip's load stops _parent._parent",
       {.clip = "_parent._parent.stop();", .nesting = 2},
       End::kStops,
       End::kStops},
      {"a grandchild clip's enterFrame stops _parent._parent",
       {.clip = "_parent._parent.stop();", .clipEvents = firstframe::kEnterFrame, .nesting = 2},
       End::kStops,
       End::kStops},
      {"a grandchild clip's press stops _parent._parent",
       {.clip = "_parent._parent.stop();", .clipEvents = firstframe::kPress, .nesting = 2},
       End::kPlaysOn,
       End::kPlaysOn},
      {"a grandchild sprite's first frame stops the root",
       {.sprite = "_root.stop();", .nesting = 2},
       End::kStops,
       End::kDepends},
      {"a grandchild clip's load stops the root", {.clip = "_root.stop();", .nesting = 2}, End::kStops, End::kDepends},
      {"a grandchild sprite's first frame goes to a frame of this._parent._parent",
       {.sprite = "this._parent._parent.gotoAndStop(2);", .nesting = 2},
       End::kStops,
       End::kStops},
      {"a grandchild clip's load tells ../../ to stop",
       {.clip = "tellTarget ../../", .nesting = 2},
       End::kStops,
       End::kStops},
      {"a grandchild sprite's first frame stops its own parent",
       {.sprite = "_parent.stop();", .nesting = 2},
       End::kPlaysOn,
       End::kPlaysOn},
      {"a grandchild sprite's first frame stops the clip above the target",
       {.sprite = "_parent._parent._parent.stop();", .nesting = 2},
       End::kDepends,
       End::kDepends},
      {"a grandchild sprite's first frame stops the target under a condition",
       {.sprite = "if (x) _parent._parent.stop();", .nesting = 2},
       End::kDepends,
       End::kDepends},
      {"a grandchild sprite's first frame plays the target, which its frame stops",
       {.frame = "stop();", .sprite = "_parent._parent.play();", .nesting = 2},
       End::kDepends,
       End::kDepends},
      {"a clip five deep stops the target", {.sprite = Parents(5) + "stop();", .nesting = 5}, End::kStops, End::kStops},
      {"a clip five deep stops a clip below the target",
       {.sprite = Parents(4) + "stop();", .nesting = 5},
       End::kPlaysOn,
       End::kPlaysOn},
      {"a clip at the deepest followed stops the target",
       {.sprite = Parents(TargetStartScan::kDeepestClip) + "stop();", .nesting = TargetStartScan::kDeepestClip},
       End::kStops,
       End::kStops},
      {"a clip at the deepest followed stops the root",
       {.clip = "_root.stop();", .nesting = TargetStartScan::kDeepestClip},
       End::kStops,
       End::kDepends},
      // Deeper, a path that may climb as far as the deepest followed is not followed; nearer ones are.
      {"a clip deeper than followed stops the target",
       {.sprite = Parents(TargetStartScan::kDeepestClip + 1) + "stop();", .nesting = TargetStartScan::kDeepestClip + 1},
       End::kDepends,
       End::kDepends},
      {"a clip deeper than followed stops the root",
       {.sprite = "_root.stop();", .nesting = TargetStartScan::kDeepestClip + 1},
       End::kStops,
       End::kDepends},
      {"a clip deeper than followed stops its parent",
       {.sprite = "_parent.stop();", .nesting = TargetStartScan::kDeepestClip + 1},
       End::kPlaysOn,
       End::kPlaysOn},  // A clip, a method or a function the scan cannot name: a name computed as the movie plays, a
      // `with` scope, a value kept in _global, a method taken from a prototype, a handler given to
      // an event of a root.
      {"a sprite's first frame stops a member named by a computed text",
       {.sprite = "this[\"_pa\" + \"rent\"].stop();"},
       End::kDepends,
       End::kDepends},
      {"a sprite's first frame stops what eval names",
       {.sprite = "eval(\"_par\" + \"ent\").stop();"},
       End::kDepends,
       End::kDepends},
      {"a sprite's first frame calls a method of its parent by a computed name",
       {.sprite = "_parent[\"st\" + \"op\"]();"},
       End::kDepends,
       End::kDepends},
      {"a sprite's first frame calls stop as a function in a with of its parent",
       {.sprite = "with _parent call stop"},
       End::kDepends,
       End::kDepends},
      {"a sprite's first frame stops its parent's parent in a with of its parent",
       {.sprite = "with (_parent) { _parent.stop(); }", .nesting = 2},
       End::kDepends,
       End::kDepends},
      {"the frame calls gotoAndStop as a function",
       {.frame = "with this call gotoAndStop"},
       End::kDepends,
       End::kDepends},
      {"a sprite's first frame stops its parent kept in _global",
       {.sprite = "_global.t = _parent; _global.t.stop();"},
       End::kDepends,
       End::kDepends},
      {"a sprite's first frame stops _global's member", {.sprite = "_global.t.stop();"}, End::kDepends, End::kDepends},
      {"a sprite's first frame gives a clip's stop another name and calls it on its parent",
       {.sprite = "MovieClip.prototype.halt = MovieClip.prototype.stop; _parent.halt();"},
       End::kDepends,
       End::kDepends},
      {"the frame gives _level0's enterFrame a handler that stops",
       {.frame = "_level0.onEnterFrame = function () { this.stop(); };"},
       End::kDepends,
       End::kDepends},
      {"the frame gives _root's enterFrame a handler that stops",
       {.frame = "_root.onEnterFrame = function () { this.stop(); };"},
       End::kDepends,
       End::kDepends},
      {"a sprite's first frame gives _root's enterFrame a handler that stops",
       {.sprite = "_root.onEnterFrame = function () { this.stop(); };"},
       End::kDepends,
       End::kDepends},
      // What names such values in an ordinary script leaves the target as it is.
      {"a sprite's first frame reads its parent's place and stops itself",
       {.sprite = "var x = _parent._x; stop();"},
       End::kPlaysOn,
       End::kPlaysOn},
      {"a sprite's first frame sets members named by computed texts",
       {.sprite = "for (var i = 0; i < 3; i++) { this[\"c\" + i]._x = i; }"},
       End::kPlaysOn,
       End::kPlaysOn},
      {"a sprite's first frame sets a clip's place in a with",
       {.sprite = "with (c) { _x = 3; }"},
       End::kPlaysOn,
       End::kPlaysOn},
      // A stop action addresses the script's own timeline, in a with block as outside.
      {"a sprite's first frame stops itself in a with of its parent",
       {.sprite = "with (_parent) { stop(); }"},
       End::kPlaysOn,
       End::kPlaysOn},
      {"a sprite's first frame keeps a number in _global",
       {.sprite = "_global.n = 2; stop();"},
       End::kPlaysOn,
       End::kPlaysOn},
      {"the frame gives _root's enterFrame a handler that traces",
       {.frame = "_root.onEnterFrame = function () { trace('f'); };"},
       End::kPlaysOn,
       End::kPlaysOn},
      {"the frame gives a button's release a handler that stops",
       {.frame = "b.onRelease = function () { this._parent.stop(); };"},
       End::kPlaysOn,
       End::kPlaysOn},
  };
  for (const Case& c : cases) {
    for (const bool locked : {true, false}) {
      std::vector<std::unique_ptr<SwfTag>> tags = firstframe::Tags(c.scripts, 6);
      tags.push_back(std::make_unique<ShowFrameTag>());
      // A second frame places a clip whose load stops its parent: not the first frame's.
      Scripts later;
      later.clip = "_parent.stop();";
      for (auto& tag : firstframe::Tags(later, 6, 2)) tags.push_back(std::move(tag));
      tags.push_back(std::make_unique<ShowFrameTag>());
      TargetStartScan scan(locked);
      scan.ScanFirstFrame(tags, 6);
      EXPECT_EQ(static_cast<int>(scan.Result()), static_cast<int>(locked ? c.locked : c.unlocked))
          << c.name << (locked ? "" : ", unlocked");
    }
  }
}

// The placement of the sprite at the depth, without clip actions.
std::unique_ptr<PlaceObject2Tag> PlaceAt(uint16_t id, uint16_t depth) {
  std::unique_ptr<PlaceObject2Tag> place = firstframe::Placed(id, "", firstframe::kLoad, 6);
  place->depth = depth;
  return place;
}

// A sprite of one frame: its script, when given, then each of `placed` placed at depths 1, 2, ...
std::unique_ptr<DefineSpriteTag> Sprite(uint16_t id, const std::string& script, const std::vector<uint16_t>& placed) {
  auto sprite = std::make_unique<DefineSpriteTag>(id, 1);
  if (!script.empty()) sprite->AddTag(firstframe::Compiled(script, 6));
  uint16_t depth = 1;
  for (const uint16_t child : placed) sprite->AddTag(PlaceAt(child, depth++));
  sprite->AddTag(std::make_unique<ShowFrameTag>());
  return sprite;
}

// Clips placed within clips as a movie may place them: a sprite placed at several depths is read
// at each, sprites placed within each other (or within themselves) are read as deep as their
// paths can tell, many placements of many sprites are read once at a depth, and a sprite is the
// one its id names when the frame runs.
TEST(TargetStartScan, FollowsClipsPlacedWithinClips) {
  struct Case {
    const char* name;
    std::function<std::vector<std::unique_ptr<SwfTag>>()> tags;  // the first frame's, without its ShowFrame
    End locked;
    End unlocked;
  };
  const auto frame = [](auto... tag) {
    std::vector<std::unique_ptr<SwfTag>> tags;
    (tags.push_back(std::move(tag)), ...);
    return tags;
  };
  const Case cases[] = {
      {"a sprite in a clip and on the frame stops its parent from the frame",
       [&] { return frame(Sprite(11, "_parent.stop();", {}), Sprite(10, "", {11}), PlaceAt(10, 1), PlaceAt(11, 2)); },
       End::kStops, End::kStops},
      {"sprites placed within each other, none naming a clip above",
       [&] { return frame(Sprite(10, "stop();", {11}), Sprite(11, "trace('b');", {10}), PlaceAt(10, 1)); },
       End::kPlaysOn, End::kPlaysOn},
      {"sprites placed within each other, the second stopping the target",
       [&] { return frame(Sprite(10, "", {11}), Sprite(11, "_parent._parent.stop();", {10}), PlaceAt(10, 1)); },
       End::kStops, End::kStops},
      {"a sprite placed within itself stopping its parent's parent",
       [&] { return frame(Sprite(10, "_parent._parent.stop();", {10}), PlaceAt(10, 1)); }, End::kDepends,
       End::kDepends},
      {"sprites each placing the next twice, forty deep, the last stopping the root",
       [&] {
         std::vector<std::unique_ptr<SwfTag>> tags;
         tags.push_back(Sprite(140, "_root.stop();", {}));
         for (uint16_t id = 139; id >= 100; --id) tags.push_back(Sprite(id, "", {uint16_t(id + 1), uint16_t(id + 1)}));
         tags.push_back(PlaceAt(100, 1));
         tags.push_back(PlaceAt(100, 2));
         return tags;
       },
       End::kStops, End::kDepends},
      {"sprites each placing the next, forty deep, the last reading its parent's place many times and stopping "
       "itself",
       [&] {
         std::string script = "var x = 0;";
         for (int k = 0; k < 40; ++k) script += " x += _parent._x;";
         std::vector<std::unique_ptr<SwfTag>> tags;
         tags.push_back(Sprite(140, script + " stop();", {}));
         for (uint16_t id = 139; id >= 100; --id) tags.push_back(Sprite(id, "", {uint16_t(id + 1)}));
         tags.push_back(PlaceAt(100, 1));
         return tags;
       },
       End::kPlaysOn, End::kPlaysOn},
      {"a sprite placed before its definition",
       [&] { return frame(Sprite(10, "", {11}), PlaceAt(10, 1), Sprite(11, "_parent._parent.stop();", {})); },
       End::kStops, End::kStops},
      {"an id defined twice names its first sprite",
       [&] { return frame(Sprite(10, "_parent.stop();", {}), Sprite(10, "trace('b');", {}), PlaceAt(10, 1)); },
       End::kStops, End::kStops},
  };
  for (const Case& c : cases) {
    for (const bool locked : {true, false}) {
      std::vector<std::unique_ptr<SwfTag>> tags = c.tags();
      tags.push_back(std::make_unique<ShowFrameTag>());
      TargetStartScan scan(locked);
      scan.ScanFirstFrame(tags, 6);
      EXPECT_EQ(static_cast<int>(scan.Result()), static_cast<int>(locked ? c.locked : c.unlocked))
          << c.name << (locked ? "" : ", unlocked");
    }
  }
}

// A scan that takes up an earlier scan's walks of the same frame's clip scripts, taking other root
// names as the target, ends as a scan of its own does: a script is walked again wherever its
// paths name other clips, through a root as through its depth.
TEST(TargetStartScan, AScanTakingUpAnEarlierOnesWalksEndsAsItsOwnWould) {
  const firstframe::Scripts frames[] = {
      {.clip = "_root.stop();", .clipEvents = firstframe::kEnterFrame, .nesting = 3},
      {.sprite = "tellTarget /", .nesting = 2},
      {.sprite = "_level0.stop();", .nesting = 2},
      {.frame = "play();", .clip = "_root.stop(); _parent._parent.play();", .nesting = 2},
      {.sprite = "_root.gotoAndStop(2); _level0.play();"},
      {.clip = "if (x) { _root.stop(); }", .sprite = "_parent.stop();", .nesting = 2},
  };
  for (const firstframe::Scripts& scripts : frames) {
    std::vector<std::unique_ptr<SwfTag>> tags = firstframe::Tags(scripts, 6);
    tags.push_back(std::make_unique<ShowFrameTag>());
    for (const bool locked : {true, false}) {
      TargetStartScan first(locked);
      first.ScanFirstFrame(tags, 6);
      for (uint8_t roots = 0; roots < 8; ++roots) {
        TargetStartScan alone(locked, roots);
        alone.ScanFirstFrame(tags, 6);
        TargetStartScan sharing(locked, roots, &first);
        sharing.ScanFirstFrame(tags, 6);
        EXPECT_EQ(static_cast<int>(sharing.Result()), static_cast<int>(alone.Result()))
            << scripts.clip << scripts.sprite << (locked ? ", locked" : "") << ", roots " << int(roots);
      }
    }
  }
}

// Jumps out of the list, into the middle of a record, before it, and a list cut short: each scan
// ends, and a way whose landing can't be told may end either way.
TEST(TargetStartScan, AnyBytesScanWithoutFault) {
  struct Case {
    std::vector<uint8_t> bytes;
    End end;
  };
  const Case cases[] = {
      // Jump -2 into its own operand, then Stop.
      {{0x99, 0x02, 0x00, 0xFE, 0xFF, 0x07, 0x00}, End::kDepends},
      // Jump past the end, then Stop never reached.
      {{0x99, 0x02, 0x00, 0x40, 0x00, 0x07, 0x00}, End::kPlaysOn},
      // Jump back to itself: no way out.
      {{0x99, 0x02, 0x00, 0xFB, 0xFF, 0x00}, End::kDepends},
      // Jump far before the list.
      {{0x99, 0x02, 0x00, 0x00, 0x80, 0x00}, End::kDepends},
      // Stop, then a record cut short.
      {{0x07, 0x96, 0x10, 0x00, 0x00}, End::kStops},
      // A function whose length field runs past the end.
      {{0x9B, 0x05, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x07}, End::kPlaysOn},
      // GotoFrame2 without its flags byte.
      {{0x9F, 0x00, 0x00, 0x00}, End::kStops},
      // this.stop() on `this` kept in a register: Push 0, "this"; GetVariable; StoreRegister 1; Pop;
      // Push register 1, "stop"; CallMethod.
      {{0x96, 0x0B, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x74, 0x68, 0x69, 0x73, 0x00, 0x1C, 0x87, 0x01,
        0x00, 0x01, 0x17, 0x96, 0x08, 0x00, 0x04, 0x01, 0x00, 0x73, 0x74, 0x6F, 0x70, 0x00, 0x52, 0x17, 0x00},
       End::kDepends},
      // WaitForFrame skipping more records than there are.
      {{0x8A, 0x03, 0x00, 0x01, 0x00, 0x09, 0x07, 0x00}, End::kDepends},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    TargetStartScan scan(true);
    scan.ScanActions(cases[k].bytes.data(), cases[k].bytes.size());
    EXPECT_EQ(static_cast<int>(scan.Result()), static_cast<int>(cases[k].end)) << "case " << k;
  }
  // Every cut of a real list.
  const std::vector<uint8_t> list = {0x96, 0x05, 0x00, 0x00, 0x61, 0x62, 0x00, 0x00, 0x9D, 0x02, 0x00,
                                     0x01, 0x00, 0x07, 0x99, 0x02, 0x00, 0xF0, 0xFF, 0x06, 0x00};
  for (size_t cut = 0; cut <= list.size(); ++cut) {
    TargetStartScan scan(true);
    scan.ScanActions(list.data(), cut);
    (void)scan.Result();
  }
}

// Any bytes read as a target movie give a bounded scan: every cut of a movie whose first frame
// holds scripts of every kind (a clip's two deep), and every byte of it set to 0, to 0xFF and
// inverted (the exercise the fuzz target fuzz_target_start_scan runs on its inputs).
TEST(TargetStartScan, AnyMovieBytesScanWithoutFault) {
  projecttest::ScratchDir dir;
  {
    SwfFileWriter writer;
    writer.SetMovieParameters(6400, 4800, 24.0f, 7);
    ASSERT_TRUE(writer.Open(dir.Path("target.swf"), true));
    const firstframe::Scripts scripts{.frame = "if (x) this.stop(); function f() { _root.play(); } f();",
                                      .init = "_root.stop();",
                                      .clip = "tellTarget ../",
                                      .clipEvents = firstframe::kLoad | firstframe::kEnterFrame,
                                      .sprite = "_parent._parent.gotoAndStop(2); this._parent.nextFrame();",
                                      .nesting = 2};
    for (auto& tag : firstframe::Tags(scripts, 7)) writer.AddTag(std::move(tag));
    writer.AddTag(std::make_unique<ShowFrameTag>());
    writer.AddTag(std::make_unique<EndTag>());
    ASSERT_NE(writer.Close(), 0u);
  }
  const std::string text = projecttest::ReadText(dir.Native("target.swf"));
  const std::vector<uint8_t> movie(text.begin(), text.end());
  ASSERT_GT(movie.size(), 100u);
  for (size_t cut = 0; cut <= movie.size(); ++cut) startscanfuzz::ExerciseTarget(movie.data(), cut);
  for (size_t at = 0; at < movie.size(); ++at) {
    for (const int change : {0, 1, 2}) {
      std::vector<uint8_t> changed = movie;
      changed[at] = change == 0 ? 0x00 : change == 1 ? 0xFF : static_cast<uint8_t>(~changed[at]);
      startscanfuzz::ExerciseTarget(changed.data(), changed.size());
    }
  }
}

}  // namespace

namespace {

// A build reads its run-time target's first frame: a target that plays on is held (the handover
// plays it), one that stops itself is left alone, and one whose first frame it can't tell of, or
// can't read (no movie, a web address, no file), is left alone with a warning that says so.
TEST(TargetStartScan, ABuildHoldsWhatPlaysOnAndWarnsWhereItCannotTell) {
  projecttest::ScratchDir dir;
  struct Case {
    const char* name;
    const char* script;  // the target's first frame; null: a file that is no movie
    bool held;
    const char* warning;  // a part of the one warning; "" for none
    const char* at;       // a web address, or a file of the folder ("target.swf" is the one written)
    bool lockRoot = true;
    const char* file = "not a movie at all";  // the file written where `script` is null
  };
  const Case cases[] = {
      {"plays on", "trace('a');", true, "", "target.swf"},
      {"stops", "stop();", false, "", "target.swf"},
      {"stops itself by this.stop()", "this.stop();", false, "", "target.swf"},
      {"stops its locked root", "_root.stop();", false, "", "target.swf"},
      // The first frame has no frame before it: the target plays on.
      {"goes to the frame before its own", "prevFrame();", true, "", "target.swf"},
      {"goes to the frame before _level0's", "_level0.prevFrame();", true, "", "target.swf"},
      // What the visitor meets, and what the person can change.
      {"stops under a condition", "if (x) stop();", false,
       "may stop it: its scripts stop it only on some ways through them (under a condition, or where another "
       "script may play it again), or in a way the build cannot follow",
       "target.swf"},
      {"stops a root that is not its own", "_root.stop();", false,
       "stops it through _root, which names the target itself only where the target's root is locked", "target.swf",
       false},
      {"no movie", nullptr, false, "cannot be read (it is no SWF movie", "target.swf"},
      {"a movie compressed with LZMA", nullptr, false,
       "cannot be read (it is an LZMA-compressed \"ZWS\" movie, a compressed form the program does not read; saved "
       "uncompressed or with zlib compression it can be read), so the build cannot tell",
       "target.swf", true, "ZWS\x0D\x40\x01\x01\x01\x5D\x01\x01\x01\x01 with a body the program does not inflate"},
      {"a web address", "trace('a');", false,
       "is a web address, which the build does not read, so it cannot tell whether the target's first frame stops "
       "it. The built movie does not hold the target on its first frame: if the target's own scripts leave it "
       "playing, it plays from the moment it arrives",
       "http://example.com/target.swf"},
      {"a secure web address", "trace('a');", false, "is a web address, which the build does not read",
       "https://example.com/target.swf"},
      {"no file", "trace('a');", false, "does not exist", "none-such.swf"},
  };
  for (TargetType type : {kTargetExternal7, kTargetExternal}) {
    for (const Case& c : cases) {
      const std::string target = dir.Native("target.swf");
      if (c.script != nullptr)
        projecttest::WriteActionMovie(target, 11000, 8000, 24.0f, 7, CompileScriptToDoAction(Utf8ToWide(c.script), 7));
      else
        projecttest::WriteText(target, c.file);
      PreloaderData project;
      project.SetTargetUrl(std::string(c.at).find("://") != std::string::npos ? Utf8ToWide(c.at) : dir.Path(c.at));
      project.SetTargetType(type);
      project.SetLockRoot(c.lockRoot);
      PreloaderBuilder builder;
      ASSERT_TRUE(builder.Build(dir.Path("out.swf"), project, true)) << builder.GetError();
      const std::vector<std::string>& warnings = builder.GetWarnings();
      const std::string name = std::string(c.name) + (type == kTargetExternal ? ", loadMovie" : "");
      if (*c.warning == '\0') {
        EXPECT_TRUE(warnings.empty()) << name << ": " << warnings[0];
      } else {
        ASSERT_EQ(warnings.size(), 1u) << name << "\n" << warnings.back();
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << name << ": " << warnings[0];
        // Said in the words of what the visitor sees, not of the loader's steps.
        EXPECT_EQ(warnings[0].find("handover"), std::string::npos) << name << ": " << warnings[0];
      }
      // Only a held target is played on at the handover: ptgt (read), Push "play", CallMethod.
      const std::string movie = projecttest::ReadText(dir.Native("out.swf"));
      EXPECT_EQ(movie.find(std::string("\x1C\x96\x06\x00\x00play\x00\x52", 11)) != std::string::npos, c.held) << name;
    }
  }
}

// The warning of a target whose first frame may stop it says what may happen, names the target by
// its path as the project holds it, and, for a stop through a root that is not the target's
// (`_root` or "/" without a locked root, `_level0` always), names that root and says what makes
// the stop hold: locking the target's root, and for `_level0` stopping it through `_root` in its
// place, which holds however the target is built.
TEST(TargetStartScan, TheWarningSaysWhatMayHappenAndNamesTheTargetAsTheProjectDoes) {
  projecttest::ScratchDir dir;
  const std::string unheld =
      " The built movie does not hold the target on its first frame: if the target's own scripts leave it playing, "
      "it plays from the moment it arrives, hidden behind the loader, and the visitor first sees it when the loader "
      "has gone, already past its start; if they stop it, it stays where they put it.";
  const std::string either =
      "The first frame of the target movie \"" + dir.Native("movies/target.swf") +
      "\" may stop it: its scripts stop it only on some ways through them (under a condition, or where another script "
      "may play it again), or in a way the build cannot "
      "follow (a stop in a function or in a handler given to an event of _level0 or the root, a path such as _root "
      "without a locked root, or one made up as the movie plays, a with block, a value kept in _global, a clip's "
      "method under another name, a clip nested deeper than the build reads), so the built movie leaves the target "
      "to its own scripts." +
      unheld +
      " To have the target wait on its first frame, put a plain stop() on that frame, outside any condition or "
      "function. To have it play on, let that frame's scripts stop or play clips only through paths the build can "
      "follow, such as this, _parent or a clip's name, outside any condition, function or with block, or not at "
      "all.";
  // A stop through a root that is the built movie's own timeline: which root, what it names,
  // and what makes the stop hold.
  const std::string through =
      "The first frame of the target movie \"" + dir.Native("movies/target.swf") + "\" stops it through ";
  const std::string rootClause =
      "_root, which names the target itself only where the target's root is locked; loaded without that, the "
      "target's _root is the built movie's own timeline";
  const std::string slashClause =
      "\"/\", the root (as _root), which names the target itself only where the target's root is locked; loaded "
      "without that, the target's \"/\" is the built movie's own timeline";
  const std::string levelClause =
      "_level0, which names the built movie's own timeline whenever the target is loaded at run time";
  const std::string notReached = ", so that stop does not reach the target." + unheld;
  const std::string lockHelps =
      " Lock the target's root (the project's lock_root setting) and that stop holds: the target then stands as it "
      "does alone.";
  const std::string lockAndRoot =
      " Lock the target's root (the project's lock_root setting) and stop it through _root in place of _level0: the "
      "target then stands as it does alone.";
  const std::string rootInPlace =
      " Stop it through _root in place of _level0 (with the target's root locked, as it is, _root names the target): "
      "the target then stands as it does alone.";
  const std::string throughRoot = through + rootClause + notReached + lockHelps;
  const std::string throughSlash = through + slashClause + notReached + lockHelps;
  const std::string throughLevel = through + levelClause + notReached + lockAndRoot;
  const std::string throughLevelLocked = through + levelClause + notReached + rootInPlace;
  // A goto through _level0 moves the built movie's own timeline, which may take the loader away
  // as the target arrives.
  const std::string unheldMoved =
      " The built movie does not hold the target on its first frame: if the target's own scripts leave it playing, "
      "it plays from the moment it arrives. Where a goto of theirs sends the built movie's own timeline past the "
      "loader's frames (to its last frame, or to \"loaderdone\"), the loader goes at once and the visitor sees the "
      "target from then on; elsewhere the target plays hidden behind the loader, and the visitor first sees it when "
      "the loader has gone, already past its start. If they stop it, it stays where they put it.";
  const std::string levelMoved = through + levelClause + ", so that stop does not reach the target." + unheldMoved;
  const std::string throughLevelMoved = levelMoved + lockAndRoot;
  const std::string throughLevelMovedLocked = levelMoved + rootInPlace;
  // A swap of the built movie's clips with a play of its timeline: what the scripts do, what the
  // visitor sees, and what helps.
  const auto takenThrough = [&](const std::string& roots, bool locked) {
    return "The first frame of the target movie \"" + dir.Native("movies/target.swf") +
           "\" has a script that may run on every frame (a clip's enterFrame, or a function, which a handler "
           "such as onEnterFrame runs) and swaps the depths of the built movie's own clips (swapDepths of the "
           "loader, of the clip beneath it or of the clip the target is loaded into, which the target's scripts "
           "reach through " +
           roots +
           ", through the target's own root or above it, or by a name made up as the movie plays) and plays the "
           "built movie's timeline (play or gotoAndPlay of " +
           roots +
           "): done on every frame, that plays the built movie on through the frames that remove the loader, and "
           "removes the target's clip with it, so the visitor sees the loader and "
           "then a white stage, the target never shown. Either let the target's scripts swap the depths of the "
           "target's own clips only, or have them play the target through its own clips (this, _parent, a clip's "
           "name) or through _root " +
           (locked ? "(with the target's root locked, as it is, _root names the target)"
                   : "with the target's root locked (the project's lock_root setting)") +
           ", in place of " + roots + ": the target is then shown as the loader leaves.";
  };
  // A handler given to an event of a root that is the built movie's: where it is called, and what
  // helps.
  const std::string handedPrefix = " A handler given to an event of ";
  const std::string handedCalled =
      " is called on the built movie's own timeline, not on the target's, so what it does there does not reach the "
      "target. ";
  const auto eitherHanded = [&](const std::string& handlers) {
    std::string text = either;
    text.insert(text.find(unheld) + unheld.size(), handlers);
    return text;
  };
  const std::string eitherLevel = eitherHanded(
      handedPrefix + "_level0" + handedCalled +
      "Lock the target's root (the project's lock_root setting) and give it to the event of _root in place of "
      "_level0: it is then called on the target and does to the target what it does alone.");
  const std::string eitherLevelLocked = eitherHanded(
      handedPrefix + "_level0" + handedCalled +
      "Give it to the event of _root in place of _level0 (with the target's root locked, as it is, _root names the "
      "target) and it is called on the target: it then does to the target what it does alone.");
  const std::string eitherRoot = eitherHanded(
      handedPrefix + "_root" + handedCalled +
      "Lock the target's root (the project's lock_root setting) and the handler is called on the target: it then "
      "does to the target what it does alone.");
  // A walk over the built movie's clips that unloads or removes what it reaches: what it does,
  // what the visitor sees, and what helps.
  const auto walkedAway = [&](const std::string& roots, bool locked) {
    return "The first frame of the target movie \"" + dir.Native("movies/target.swf") +
           "\" has a script that walks over the clips of " + roots +
           " (for ... in) and unloads or removes the clips it reaches (unloadMovie, removeMovieClip): loaded at run "
           "time, the target is itself one of the built movie's clips there, so unless the walk passes over the "
           "target's own clip (this), it takes the target away with the loader, and the visitor sees the loader go "
           "as the target arrives and then an empty stage, the target never shown. Have the walk go over the "
           "target's own clips: for (k in this) on the target's main timeline, or for (k in _root) " +
           (locked ? "(with the target's root locked, as it is, _root names the target)"
                   : "with the target's root locked (the project's lock_root setting)") +
           ".";
  };
  const std::string walked = walkedAway("_level0", false);
  const std::string walkedLocked = walkedAway("_level0", true);
  const std::string walkedRoot = walkedAway("_root", false);
  const std::string taken = takenThrough("_level0 or _root", false);
  const std::string takenLocked = takenThrough("_level0", true);
  const auto everyFrame = [](const char* script) {
    return firstframe::Scripts{.clip = script, .clipEvents = firstframe::kEnterFrame};
  };
  struct Case {
    const char* name;
    firstframe::Scripts scripts;
    bool lockRoot;
    const std::string* warning;         // null for none
    const std::string* then = nullptr;  // a second warning, after it
  };
  const Case cases[] = {
      {"a stop under a condition", {.frame = "if (x) stop();"}, true, &either},
      {"a stop in a function", {.frame = "function f() { stop(); } f();"}, true, &either},
      {"the frame stops _root", {.frame = "_root.stop();"}, false, &throughRoot},
      {"a grandchild's frame stops _root", {.sprite = "_root.stop();", .nesting = 2}, false, &throughRoot},
      {"a grandchild's load stops _root", {.clip = "_root.stop();", .nesting = 2}, false, &throughRoot},
      {"a clip's enterFrame stops _root",
       {.clip = "_root.stop();", .clipEvents = firstframe::kEnterFrame},
       false,
       &throughRoot},
      {"a grandchild's frame stops _root, root locked", {.sprite = "_root.stop();", .nesting = 2}, true, nullptr},
      {"a grandchild's frame stops _parent._parent",
       {.sprite = "_parent._parent.stop();", .nesting = 2},
       false,
       nullptr},
      {"a clip's load tells / to stop", {.clip = "tellTarget /"}, false, &throughSlash},
      {"the frame stops _level0", {.frame = "_level0.stop();"}, false, &throughLevel},
      {"the frame stops _level0, root locked", {.frame = "_level0.stop();"}, true, &throughLevelLocked},
      {"a grandchild's enterFrame stops _level0",
       {.clip = "_level0.stop();", .clipEvents = firstframe::kEnterFrame, .nesting = 2},
       false,
       &throughLevel},
      // A goto of the built movie's timeline to its last frame takes the loader away at once.
      {"the frame sends _level0 to its last frame",
       {.frame = "_level0.gotoAndStop(_level0._totalframes);"},
       false,
       &throughLevelMoved},
      {"the frame sends _level0 to its last frame, root locked",
       {.frame = "_level0.gotoAndStop(_level0._totalframes);"},
       true,
       &throughLevelMovedLocked},
      {"a clip's enterFrame sends _level0 to its last frame", everyFrame("_level0.gotoAndStop(_level0._totalframes);"),
       false, &throughLevelMoved},
      // Locked, the clip's stop holds, whatever _level0 is.
      {"the frame stops _level0 and a clip _root",
       {.frame = "_level0.stop();", .clip = "_root.stop();"},
       false,
       &throughRoot},
      // Locked, it would stop it only under a condition still.
      {"the frame stops _root under a condition", {.frame = "if (x) _root.stop();"}, false, &either},
      {"the frame stops _level0 under a condition", {.frame = "if (x) _level0.stop();"}, true, &either},
      // A stop of clips named as the movie plays, none of them the target's own stop.
      {"the frame stops each clip of _level0", {.frame = "for (k in _level0) _level0[k].stop();"}, false, &either},
      {"the frame stops each clip of _level0, root locked",
       {.frame = "for (k in _level0) _level0[k].stop();"},
       true,
       &either},
      // On the first frame, there is no frame before.
      {"the frame goes to the frame before _level0's", {.frame = "_level0.prevFrame();"}, false, nullptr},
      {"the frame goes to the frame before _level0's, root locked", {.frame = "_level0.prevFrame();"}, true, nullptr},
      {"a grandchild's first frame gives _level0's enterFrame a handler that stops",
       {.sprite = "_level0.onEnterFrame = function () { this.stop(); };", .nesting = 2},
       false,
       &eitherLevel},
      {"the frame gives _level0's enterFrame a handler that stops, root locked",
       {.frame = "_level0.onEnterFrame = function () { this.stop(); };"},
       true,
       &eitherLevelLocked},
      {"the frame gives _root's enterFrame a handler that stops",
       {.frame = "_root.onEnterFrame = function () { this.stop(); };"},
       false,
       &eitherRoot},
      // Locked, _root names the target: the handler is called on it.
      {"the frame gives _root's enterFrame a handler that stops, root locked",
       {.frame = "_root.onEnterFrame = function () { this.stop(); };"},
       true,
       &either},
      // On every frame, once the timeline has moved on, it goes back and stops.
      {"a clip's enterFrame goes to the frame before _level0's", everyFrame("_level0.prevFrame();"), false,
       &throughLevel},
      {"a clip's enterFrame goes to the frame before _level0's, root locked", everyFrame("_level0.prevFrame();"), true,
       &throughLevelLocked},
      {"a clip's enterFrame goes to the frame before _root's", everyFrame("_root.prevFrame();"), false, &throughRoot},
      {"a clip's enterFrame goes to the frame before _parent's", everyFrame("_parent.prevFrame();"), false, nullptr},
      // The built movie's clips swapped and its timeline played on every frame: it plays itself
      // through the frames that remove the loader's depth, and the target's clip with it.
      {"a clip's enterFrame swaps _level0.ldr with _level0.ptgt and plays _level0",
       everyFrame("_level0.ldr.swapDepths(_level0.ptgt); _level0.play();"), false, &taken, &either},
      {"a clip's enterFrame swaps _level0.ldr with _level0.ptgt and plays _level0, root locked",
       everyFrame("_level0.ldr.swapDepths(_level0.ptgt); _level0.play();"), true, &takenLocked, &either},
      {"a clip's enterFrame swaps _root.ldr to depth 5000 and sends _root to frame 3 playing",
       everyFrame("_root.ldr.swapDepths(5000); _root.gotoAndPlay(3);"), false, &taken, &either},
      {"the frame gives its onEnterFrame a handler that swaps _level0.ldr and plays _level0",
       {.frame = "this.onEnterFrame = function () { _level0.ldr.swapDepths(_level0.ptgt); _level0.play(); };"},
       false,
       &taken},
      // A swap alone, a play alone, the two not both on every frame, or a swap of the target's own
      // clips leave the target shown.
      {"the frame swaps _level0.ldr, a clip's enterFrame plays _level0",
       {.frame = "_level0.ldr.swapDepths(_level0.ptgt);",
        .clip = "_level0.play();",
        .clipEvents = firstframe::kEnterFrame},
       false,
       &either},
      {"the frame swaps _level0.ldr and plays _level0",
       {.frame = "_level0.ldr.swapDepths(_level0.ptgt); _level0.play();"},
       false,
       &either},
      {"a clip's enterFrame swaps _level0.ldr with _level0.ptgt", everyFrame("_level0.ldr.swapDepths(_level0.ptgt);"),
       false, nullptr},
      {"a clip's enterFrame plays _level0", everyFrame("_level0.play();"), false, &either},
      {"a clip's enterFrame swaps its own clip and plays _level0",
       everyFrame("this.swapDepths(_parent.other); _level0.play();"), false, &either},
      {"a clip's enterFrame swaps _root.ldr and plays _root, root locked",
       everyFrame("_root.ldr.swapDepths(_root.ptgt); _root.play();"), true, nullptr},
      // The built movie's clips reached another way: the clip holding the target (its own root,
      // or `_parent` of its root's clip), a clip named as the movie plays, the unnamed watcher.
      {"a clip's enterFrame swaps _parent with _level0.ldr and plays _level0",
       everyFrame("_parent.swapDepths(_level0.ldr); _level0.play();"), false, &taken, &either},
      {"a clip's enterFrame swaps _level0's clip of a computed name and plays _level0",
       everyFrame("_level0[\"ld\" + \"r\"].swapDepths(_level0.ptgt); _level0.play();"), false, &taken, &either},
      {"a clip's enterFrame swaps _level0.instance1 to depth 5000 and plays _level0",
       everyFrame("_level0.instance1.swapDepths(5000); _level0.play();"), false, &taken, &either},
      {"a clip's enterFrame swaps _parent._parent._parent.ldr from a grandchild and plays _level0",
       {.clip = "_parent._parent._parent.ldr.swapDepths(5000); _level0.play();",
        .clipEvents = firstframe::kEnterFrame,
        .nesting = 2},
       false,
       &taken,
       &either},
      {"the frame's onEnterFrame swaps the target's root with _level0.ldr and plays _level0",
       {.frame = "this.onEnterFrame = function () { this.swapDepths(_level0.ldr); _level0.play(); };"},
       false,
       &taken},
      // The target's own clips, which lie in the clip that holds it, are none of the built movie's.
      {"a clip's enterFrame swaps _level0.menu with _level0.game and plays _level0",
       everyFrame("_level0.menu.swapDepths(_level0.game); _level0.play();"), false, &either},
      {"a clip's enterFrame swaps _level0.menu with _level0.game and plays _level0, root locked",
       everyFrame("_level0.menu.swapDepths(_level0.game); _level0.play();"), true, &either},
      {"the frame's onEnterFrame swaps _level0.menu with _level0.game and plays _level0",
       {.frame = "this.onEnterFrame = function () { _level0.menu.swapDepths(_level0.game); _level0.play(); };"},
       false,
       nullptr},
      {"a clip's enterFrame swaps a clip inside the loader and plays _level0",
       everyFrame("_level0.ldr.bar.swapDepths(5000); _level0.play();"), false, &either},
      {"a clip's enterFrame swaps _root.menu and plays _root", everyFrame("_root.menu.swapDepths(5); _root.play();"),
       false, &either},
      // A walk over the built movie's clips that unloads or removes each reaches the target's own
      // clip; over the target's own clips it does not.
      {"the frame unloads each clip of _level0",
       {.frame = "for (k in _level0) _level0[k].unloadMovie();"},
       false,
       &walked},
      {"the frame unloads each clip of _level0, root locked",
       {.frame = "for (k in _level0) _level0[k].unloadMovie();"},
       true,
       &walkedLocked},
      {"a clip's first frame removes each clip of _level0 but its own",
       {.sprite = "for (k in _level0) { if (_level0[k] != this) { _level0[k].swapDepths(5000); "
                  "_level0[k].removeMovieClip(); } }"},
       false,
       &walked},
      {"the frame unloads each clip of _root",
       {.frame = "for (k in _root) _root[k].unloadMovie();"},
       false,
       &walkedRoot},
      {"the frame unloads each clip of _root, root locked",
       {.frame = "for (k in _root) _root[k].unloadMovie();"},
       true,
       nullptr},
      {"the frame unloads each of its own clips", {.frame = "for (k in this) this[k].unloadMovie();"}, false, nullptr},
      {"the frame unloads _level0's clips by their names", {.frame = "_level0.ldr.unloadMovie();"}, false, nullptr},
  };
  std::filesystem::create_directories(dir.Native("movies"));
  for (const Case& c : cases) {
    {
      SwfFileWriter writer;
      writer.SetMovieParameters(11000, 8000, 24.0f, 7);
      ASSERT_TRUE(writer.Open(dir.Path("movies/target.swf"), true));
      for (auto& tag : firstframe::Tags(c.scripts, 7)) writer.AddTag(std::move(tag));
      writer.AddTag(std::make_unique<ShowFrameTag>());
      writer.AddTag(std::make_unique<EndTag>());
      ASSERT_NE(writer.Close(), 0u);
    }
    for (const projecttest::RunTimeMode& mode : projecttest::kRunTimeModes) {
      if (mode.lockRoot != c.lockRoot) continue;
      PreloaderData project;
      project.SetTargetUrl(dir.Path("movies/target.swf"));
      project.SetTargetType(mode.type);
      project.SetLockRoot(mode.lockRoot);
      project.SetUseRelativeSwfPath(true);
      PreloaderBuilder builder;
      ASSERT_TRUE(builder.Build(dir.Path("out.swf"), project, true)) << builder.GetError();
      const std::vector<std::string>& warnings = builder.GetWarnings();
      const std::string name = std::string(c.name) + ", " + mode.name;
      std::vector<std::string> expected;
      for (const std::string* warning : {c.warning, c.then})
        if (warning != nullptr) expected.push_back(*warning);
      EXPECT_EQ(warnings, expected) << name;
    }
  }
}

// A run-time target whose first frame the build cannot read to its end may stop itself past where
// the reading ended: it is left to its own scripts, with a warning that names it and says how it
// is cut short, whichever way that is. A movie that ends inside that frame, its file, its
// compressed data or the length its header gives, a player does not show at all: its warning says
// so and to replace the file. The frame holds 20,000 bytes of data, then its stop; each target is
// cut inside the data.
TEST(TargetStartScan, ATargetCutShortInsideItsFirstFrameIsNotHeldAndIsWarned) {
  projecttest::ScratchDir dir;
  using Bytes = std::vector<uint8_t>;
  const auto append = [](Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); };
  const auto setLength = [](Bytes& movie, uint64_t length) {
    for (int i = 0; i < 4; ++i) movie[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
  };
  // The header (a 550 x 400 stage, 24 frames a second, 2 frames), `before`, the frame's stop (a
  // DoAction [Stop]), its ShowFrame, a second frame and the End.
  const auto movieOf = [&](const Bytes& before) {
    Bytes movie = {'F', 'W', 'S', 6, 0, 0, 0, 0, 0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00, 0x00, 24, 2, 0};
    append(movie, before);
    append(movie, {0x02, 0x03, 0x07, 0x00, 0x40, 0x00, 0x40, 0x00, 0x00, 0x00});
    setLength(movie, movie.size());
    return movie;
  };
  Bytes data = SwfTag::MakeTagHeader(kSwfTagDefineBinaryData, 20000, true);
  std::mt19937 random(5);
  for (int i = 0; i < 20000; ++i) data.push_back(static_cast<uint8_t>(random()));
  const Bytes whole = movieOf(data);
  const size_t cut = 21 + 6 + 10000;
  Bytes shorter(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
  Bytes declaredShort = whole;
  setLength(declaredShort, cut);
  Bytes compressed;
  ASSERT_TRUE(DeflateSwf(whole.data(), whole.size(), compressed));
  compressed.resize(compressed.size() / 2);
  // More tags than a reader takes: empty shape tags, compressed.
  Bytes many;
  for (uint32_t i = 0; i <= kSwfMaxTagCount; ++i) append(many, {0x80, 0x00});
  Bytes manyCompressed;
  ASSERT_TRUE(DeflateSwf(movieOf(many).data(), movieOf(many).size(), manyCompressed));
  // A first frame past 1 GiB: a tag of zeros longer than that before the stop, compressed as it is written.
  const std::string pastCeiling = dir.Native("past.swf");
  {
    const uint64_t zeros = kSwfMaxInflatedSize + 16;
    Bytes head = SwfTag::MakeTagHeader(kSwfTagDefineBinaryData, zeros, true);
    Bytes movie = movieOf(head);
    setLength(movie, movie.size() + zeros);
    const Bytes tail(movie.end() - 10, movie.end());
    movie.resize(movie.size() - 10);
    movie[0] = 'C';
    std::ofstream out(pastCeiling, std::ios::binary);
    out.write(reinterpret_cast<const char*>(movie.data()), 8);
    z_stream zs{};
    ASSERT_EQ(deflateInit(&zs, 1), Z_OK);
    Bytes zero(size_t{1} << 20), packed(size_t{1} << 20);
    const auto deflateOf = [&](const uint8_t* in, size_t size, int flush) {
      zs.next_in = const_cast<uint8_t*>(in);
      zs.avail_in = static_cast<uInt>(size);
      do {
        zs.next_out = packed.data();
        zs.avail_out = static_cast<uInt>(packed.size());
        deflate(&zs, flush);
        out.write(reinterpret_cast<const char*>(packed.data()),
                  static_cast<std::streamsize>(packed.size() - zs.avail_out));
      } while (zs.avail_out == 0);
    };
    deflateOf(movie.data() + 8, movie.size() - 8, Z_NO_FLUSH);
    for (uint64_t done = 0; done < zeros; done += zero.size())
      deflateOf(zero.data(), static_cast<size_t>(std::min<uint64_t>(zero.size(), zeros - done)), Z_NO_FLUSH);
    deflateOf(tail.data(), tail.size(), Z_FINISH);
    deflateEnd(&zs);
    ASSERT_TRUE(out.flush());
  }
  // What the warning of a movie a player does not show says the visitor sees, and what helps.
  const std::string dataEnds =
      ". A player shows nothing of a movie whose file ends inside its first frame, alone or loaded by the built "
      "movie: the visitor sees the loader's display fill and then an empty stage. Replace the file with a whole "
      "copy of the movie.";
  const std::string lengthEnds =
      ". A player reads a movie no further than the length its header gives, and shows nothing of a movie whose "
      "first frame goes on past it, alone or loaded by the built movie: the visitor sees the loader's display fill "
      "and then an empty stage. Replace the file with a whole copy of the movie, one whose header gives the length "
      "of the whole movie.";
  struct Case {
    const char* name;
    Bytes file;                            // empty: past.swf
    const char* how;                       // "": whole
    const std::string* nothing = nullptr;  // what a player shows of a movie it does not show at all
  };
  const Case cases[] = {
      {"whole", whole, ""},
      {"a file shorter than its header says", shorter,
       "is cut short: the file ends inside its first frame, before the length of 20037 bytes its header gives",
       &dataEnds},
      {"a compressed stream that ends early", compressed,
       "is cut short: its compressed data ends inside its first frame, before the length of 20037 bytes", &dataEnds},
      {"a declared length that ends inside the first frame", declaredShort,
       "is cut short: the length of 10027 bytes its header gives ends inside its first frame", &lengthEnds},
      {"a first frame past the most the build reads", {}, "is cut short: its first frame goes on past 1024 MB"},
      {"more tags than the build reads", manyCompressed, "is cut short: its first frame holds more than 2097152 tags"},
  };
  for (const Case& c : cases) {
    std::string target = pastCeiling;
    if (!c.file.empty()) {
      target = dir.Native("target.swf");
      std::ofstream out(target, std::ios::binary);
      out.write(reinterpret_cast<const char*>(c.file.data()), static_cast<std::streamsize>(c.file.size()));
      ASSERT_TRUE(out.flush());
    }
    PreloaderData project;
    project.SetTargetUrl(Utf8ToWide(target));
    project.SetTargetType(kTargetExternal7);
    PreloaderBuilder builder;
    ASSERT_TRUE(builder.Build(dir.Path("out.swf"), project, true)) << builder.GetError();
    const std::vector<std::string>& warnings = builder.GetWarnings();
    // Not held: the handover does not play it (ptgt read, Push "play", CallMethod).
    const std::string movie = projecttest::ReadText(dir.Native("out.swf"));
    EXPECT_EQ(movie.find(std::string("\x1C\x96\x06\x00\x00play\x00\x52", 11)), std::string::npos) << c.name;
    if (*c.how == '\0') {
      EXPECT_TRUE(warnings.empty()) << c.name << ": " << warnings[0];
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u) << c.name;
    const std::string name = "\"" + target + "\" ";
    EXPECT_NE(warnings[0].find("The target movie " + name + c.how), std::string::npos) << c.name << ": " << warnings[0];
    // A movie that ends inside its first frame shows nothing: what its scripts would do is no matter.
    for (const std::string* nothing : {&dataEnds, &lengthEnds})
      EXPECT_EQ(warnings[0].find(*nothing) != std::string::npos, nothing == c.nothing) << c.name << ": " << warnings[0];
    EXPECT_EQ(warnings[0].find("The built movie does not hold the target on its first frame") != std::string::npos,
              c.nothing == nullptr)
        << c.name << ": " << warnings[0];
  }
}

// A run-time target's first frame of many clips with scripts of their own takes a while to read:
// the build reads it in a step of its own that tells how far it has got, as the long steps do.
// The clock moves a second at each look, so that every telling the scan makes passes.
TEST(TargetStartScan, ABuildTellsHowFarItsReadingOfTheFirstFramesScriptsHasGot) {
  projecttest::ScratchDir dir;
  const std::string target = dir.Native("target.swf");
  {
    // 100 sprites, each placing the next, each with a script that plays its parent.
    SwfFileWriter writer;
    writer.SetMovieParameters(11000, 8000, 24.0f, 7);
    ASSERT_TRUE(writer.Open(Utf8ToWide(target), true));
    for (uint16_t id = 100; id < 200; ++id)
      writer.AddTag(
          Sprite(id, "_parent.play();", id < 199 ? std::vector<uint16_t>{uint16_t(id + 1)} : std::vector<uint16_t>{}));
    writer.AddTag(PlaceAt(100, 1));
    writer.AddTag(std::make_unique<ShowFrameTag>());
    writer.AddTag(std::make_unique<EndTag>());
    ASSERT_NE(writer.Close(), 0u);
  }
  PreloaderData project;
  project.SetTargetUrl(Utf8ToWide(target));
  project.SetTargetType(kTargetExternal7);
  PreloaderBuilder builder;
  std::vector<std::pair<uint64_t, uint64_t>> told;
  projecttest::RecordStepProgress(builder, "Reading the target movie's scripts", told);
  ASSERT_TRUE(builder.Build(dir.Path("out.swf"), project, true)) << builder.GetError();
  EXPECT_TRUE(builder.GetWarnings().empty()) << builder.GetWarnings()[0];
  ASSERT_FALSE(told.empty());
  // The bytes of the hundred scripts, told as each is read, in order, and all of them at the end.
  const uint64_t total = told.front().second;
  EXPECT_GT(total, 100u * 10);  // each script more than 10 bytes
  std::vector<uint64_t> within;
  for (const auto& [done, of] : told) {
    EXPECT_EQ(of, total);
    if (done > 0 && done < total) within.push_back(done);
  }
  EXPECT_GE(within.size(), 50u);
  EXPECT_TRUE(std::is_sorted(within.begin(), within.end()));
  EXPECT_EQ(told.back().first, total);
}

// The bytes of an "FWS" movie of version 7 whose first frame holds `frame` (tags as they are
// written), then a ShowFrame and the End.
std::vector<uint8_t> MovieOfFrame(const std::vector<uint8_t>& frame) {
  std::vector<uint8_t> movie = {'F',  'W',  'S',  7,    0,    0,    0,    0,  0x78, 0x00, 0x05,
                                0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00, 0x00, 24, 1,    0};
  movie.insert(movie.end(), frame.begin(), frame.end());
  movie.insert(movie.end(), {0x40, 0x00, 0x00, 0x00});
  for (size_t i = 0; i < 4; ++i) movie[4 + i] = static_cast<uint8_t>(movie.size() >> (8 * i));
  return movie;
}

// A long tag of `code` around `body`.
std::vector<uint8_t> LongTagOf(int code, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> tag = SwfTag::MakeTagHeader(code, static_cast<uint32_t>(body.size()), true);
  tag.insert(tag.end(), body.begin(), body.end());
  return tag;
}

// Action records that read the variable "a" `count` times (Push "a", GetVariable, Pop).
std::vector<uint8_t> VariableReads(size_t count) {
  std::vector<uint8_t> actions;
  actions.reserve(count * 8);
  for (size_t i = 0; i < count; ++i) actions.insert(actions.end(), {0x96, 0x03, 0x00, 0x00, 'a', 0x00, 0x1C, 0x17});
  return actions;
}

// A frame whose scripts would take the scan past its bound of work (a sprite placed within
// itself, whose long script names a different clip from each depth it is read at, and so is
// walked once at each) is read no further: the scan ends as either, and the build leaves the
// target unheld with a warning that says its scripts were too much to read. The same sprite
// placed once is read to its end, and warned of as any frame the scan can't tell of.
TEST(TargetStartScan, AScanPastItsBoundOfWorkEndsAsEitherAndTheBuildSaysSo) {
  projecttest::ScratchDir dir;
  // Plays each clip above its own, from its parent up to the one 32 above, then reads a variable
  // as many times as a megabyte and a half holds.
  std::vector<uint8_t> script;
  for (int up = 1; up <= 32; ++up) {
    script.insert(script.end(), {0x96, 0x05, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00});  // 0 arguments
    const std::vector<uint8_t> parent = {0x96, 0x09, 0x00, 0x00, '_', 'p', 'a', 'r', 'e', 'n', 't', 0x00};
    script.insert(script.end(), parent.begin(), parent.end());
    script.push_back(0x1C);  // GetVariable
    for (int k = 1; k < up; ++k) {
      script.insert(script.end(), parent.begin(), parent.end());
      script.push_back(0x4E);  // GetMember
    }
    script.insert(script.end(), {0x96, 0x06, 0x00, 0x00, 'p', 'l', 'a', 'y', 0x00, 0x52, 0x17});  // play(), Pop
  }
  const std::vector<uint8_t> reads = VariableReads(3 << 16);
  script.insert(script.end(), reads.begin(), reads.end());
  script.push_back(0x00);
  ASSERT_GT(script.size() * 33 * 3, TargetStartScan::kLeastWork);
  const auto spriteTag = [&](bool withinItself) {
    std::vector<uint8_t> body = {1, 0, 1, 0};
    const std::vector<uint8_t> actions = LongTagOf(kSwfTagDoAction, script);
    body.insert(body.end(), actions.begin(), actions.end());
    if (withinItself) body.insert(body.end(), {0x85, 0x06, 0x02, 0x01, 0x00, 0x01, 0x00});  // PlaceObject2 1 at 1
    body.insert(body.end(), {0x40, 0x00, 0x00, 0x00});
    std::vector<uint8_t> frame = LongTagOf(kSwfTagDefineSprite, body);
    frame.insert(frame.end(), {0x85, 0x06, 0x02, 0x01, 0x00, 0x01, 0x00});
    return frame;
  };
  const std::string tooMuch =
      "may stop it: its scripts are too much for the build to read to the end (the scripts of the clips placed on "
      "that frame, and on their first frames in turn, read once for each depth they are placed at, would take more "
      "than 32 times the reading of their bytes), so the built movie leaves the target to its own scripts.";
  for (const bool withinItself : {true, false}) {
    SCOPED_TRACE(withinItself);
    const std::string target = dir.Native("target.swf");
    projecttest::WriteBytes(target, MovieOfFrame(spriteTag(withinItself)));
    SwfReader reader;
    ASSERT_TRUE(reader.LoadFileFirstFrame(Utf8ToWide(target)));
    TargetStartScan scan(true);
    scan.ScanFirstFrame(reader.GetTags(), 7);
    EXPECT_EQ(scan.TooMuch(), withinItself);
    // Its paths climb past the target from the depths nearest it, which the scan can't tell of.
    EXPECT_EQ(static_cast<int>(scan.Result()), static_cast<int>(End::kDepends));

    PreloaderData project;
    project.SetTargetUrl(Utf8ToWide(target));
    project.SetTargetType(kTargetExternal7);
    PreloaderBuilder builder;
    ASSERT_TRUE(builder.Build(dir.Path("out.swf"), project, true)) << builder.GetError();
    const std::vector<std::string>& warnings = builder.GetWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].find(tooMuch) != std::string::npos, withinItself) << warnings[0];
    EXPECT_NE(warnings[0].find("The built movie does not hold the target on its first frame"), std::string::npos)
        << warnings[0];
  }
}

// The count of the step that reads the first frame's scripts never falls, and moves within a long
// script: where the first scan can't tell, the scans that take other roots as the target read the
// frame again within the same step; a frame of one script of megabytes is told as it is read.
TEST(TargetStartScan, TheCountOfTheScriptsReadNeverFallsAndMovesWithinALongScript) {
  projecttest::ScratchDir dir;
  struct Case {
    const char* name;
    std::vector<uint8_t> frame;  // the first frame's tags as written
    bool lockRoot;
    size_t within;  // the least number of counts told between the start and the end
  };
  std::vector<uint8_t> nested;
  {
    // 100 sprites, each placing the next, each with a script that plays its parent, under a
    // frame script that stops the target through its _root.
    SwfFileWriter writer;
    writer.SetMovieParameters(11000, 8000, 24.0f, 7);
    const std::string path = dir.Native("nested.swf");
    ASSERT_TRUE(writer.Open(Utf8ToWide(path), false));
    writer.AddTag(firstframe::Compiled("_root.stop();", 7));
    for (uint16_t id = 100; id < 200; ++id)
      writer.AddTag(
          Sprite(id, "_parent.play();", id < 199 ? std::vector<uint16_t>{uint16_t(id + 1)} : std::vector<uint16_t>{}));
    writer.AddTag(PlaceAt(100, 1));
    writer.AddTag(std::make_unique<ShowFrameTag>());
    writer.AddTag(std::make_unique<EndTag>());
    ASSERT_NE(writer.Close(), 0u);
  }
  std::vector<uint8_t> longScript = VariableReads(1 << 19);
  longScript.insert(longScript.end(), {0x07, 0x00});  // Stop, End
  const Case cases[] = {
      {"scanned again with other roots as the target", {}, false, 10},
      {"one script of 4 MB", LongTagOf(kSwfTagDoAction, longScript), true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = c.frame.empty() ? dir.Native("nested.swf") : dir.Native("long.swf");
    if (!c.frame.empty()) projecttest::WriteBytes(target, MovieOfFrame(c.frame));
    PreloaderData project;
    project.SetTargetUrl(Utf8ToWide(target));
    project.SetTargetType(kTargetExternal7);
    project.SetLockRoot(c.lockRoot);
    PreloaderBuilder builder;
    std::vector<std::pair<uint64_t, uint64_t>> told;
    projecttest::RecordStepProgress(builder, "Reading the target movie's scripts", told);
    ASSERT_TRUE(builder.Build(dir.Path("out.swf"), project, true)) << builder.GetError();
    ASSERT_FALSE(told.empty());
    const uint64_t total = told.front().second;
    std::vector<uint64_t> counts;
    std::vector<uint64_t> within;
    for (const auto& [done, of] : told) {
      EXPECT_EQ(of, total);
      counts.push_back(done);
      if (done > 0 && done < total && (within.empty() || within.back() != done)) within.push_back(done);
    }
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    EXPECT_GE(within.size(), c.within);
    EXPECT_EQ(told.back().first, total);
  }
}

}  // namespace
