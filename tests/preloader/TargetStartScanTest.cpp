// What a target's first frame leaves of its own timeline, read from its scripts as compiled: the
// build holds a target loaded at run time on its first frame only when that frame leaves it
// playing, and warns when it can't tell.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/WideString.h"
#include "preloader/PreloaderBuilder.h"
#include "preloader/PreloaderData.h"
#include "preloader/TargetStartScan.h"
#include "script/ScriptCompiler.h"
#include "swf/ActionPush.h"
#include "swf/ControlTags.h"
#include "swf/DisplayListTags.h"
#include "swf/DoActionTag.h"
#include "swf/OperandActions.h"
#include "swf/SimpleActions.h"
#include "tests/preloader/ProjectTestSupport.h"

namespace {

using End = TargetStartScan::End;

// The first frame's tags: one DoAction per script ("tellTarget <path>": a stop told to the path), a ShowFrame, then a
// second frame whose script stops the movie (which is not the first frame's).
std::vector<std::unique_ptr<SwfTag>> FirstFrame(const std::vector<std::string>& scripts) {
  std::vector<std::unique_ptr<SwfTag>> tags;
  for (const std::string& script : scripts) {
    if (script.rfind("tellTarget ", 0) == 0) {
      // tellTarget (path) { stop(); }, which the compiler does not write.
      auto told = std::make_unique<DoActionTag>();
      told->AddAction(std::make_unique<ActionSetTarget>(Utf8ToWide(script.substr(11))));
      told->AddAction(std::make_unique<ActionStop>());
      told->AddAction(std::make_unique<ActionSetTarget>(L""));
      tags.push_back(std::move(told));
      continue;
    }
    std::unique_ptr<DoActionTag> actions = CompileScriptToDoAction(Utf8ToWide(script), 6);
    EXPECT_NE(actions, nullptr) << script;
    if (actions) tags.push_back(std::move(actions));
  }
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
      // Paths whose clip depends on where the movie is loaded, and calls that are not followed.
      {{"tellTarget _root"}, End::kDepends},
      {{"this.stop();"}, End::kDepends},
      {{"_root.gotoAndStop(2);"}, End::kDepends},
      // A function's body runs when it is called, not where it is defined.
      {{"function f() { stop(); }"}, End::kPlaysOn},
      {{"function f() { stop(); } f();"}, End::kDepends},
      {{"function f() { trace('f'); } f(); stop();"}, End::kStops},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& script : c.scripts) name += "[" + script + "]";
    TargetStartScan scan;
    scan.ScanFirstFrame(FirstFrame(c.scripts), 6);
    EXPECT_EQ(static_cast<int>(scan.Result()), static_cast<int>(c.end)) << name;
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
      // WaitForFrame skipping more records than there are.
      {{0x8A, 0x03, 0x00, 0x01, 0x00, 0x09, 0x07, 0x00}, End::kDepends},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    TargetStartScan scan;
    scan.ScanActions(cases[k].bytes.data(), cases[k].bytes.size());
    EXPECT_EQ(static_cast<int>(scan.Result()), static_cast<int>(cases[k].end)) << "case " << k;
  }
  // Every cut of a real list.
  const std::vector<uint8_t> list = {0x96, 0x05, 0x00, 0x00, 0x61, 0x62, 0x00, 0x00, 0x9D, 0x02, 0x00,
                                     0x01, 0x00, 0x07, 0x99, 0x02, 0x00, 0xF0, 0xFF, 0x06, 0x00};
  for (size_t cut = 0; cut <= list.size(); ++cut) {
    TargetStartScan scan;
    scan.ScanActions(list.data(), cut);
    (void)scan.Result();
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
  };
  const Case cases[] = {
      {"plays on", "trace('a');", true, "", "target.swf"},
      {"stops", "stop();", false, "", "target.swf"},
      {"stops under a condition", "if (x) stop();", false, "only on some ways through its scripts", "target.swf"},
      {"no movie", nullptr, false, "cannot be read", "target.swf"},
      {"a web address", "trace('a');", false,
       "is a web address, which the build does not read: the built movie "
       "cannot hold it on its first frame until the handover, not knowing whether that frame stops it.",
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
        projecttest::WriteText(target, "not a movie at all");
      PreloaderData project;
      project.SetTargetUrl(std::string(c.at).find("://") != std::string::npos ? Utf8ToWide(c.at) : dir.Path(c.at));
      project.SetTargetType(type);
      PreloaderBuilder builder;
      ASSERT_TRUE(builder.Build(dir.Path("out.swf"), project, true)) << builder.GetError();
      const std::vector<std::string>& warnings = builder.GetWarnings();
      const std::string name = std::string(c.name) + (type == kTargetExternal ? ", loadMovie" : "");
      if (*c.warning == '\0') {
        EXPECT_TRUE(warnings.empty()) << name << ": " << warnings[0];
      } else {
        ASSERT_EQ(warnings.size(), 1u) << name;
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << name << ": " << warnings[0];
      }
      // Only a held target is played on at the handover: ptgt (read), Push "play", CallMethod.
      const std::string movie = projecttest::ReadText(dir.Native("out.swf"));
      EXPECT_EQ(movie.find(std::string("\x1C\x96\x06\x00\x00play\x00\x52", 11)) != std::string::npos, c.held) << name;
    }
  }
}

}  // namespace
