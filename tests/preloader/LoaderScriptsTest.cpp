// The loader's scripts, action by action, as the built movie carries them: each script is
// written, decoded from its bytes and compared with the script as it is written down. Every
// branch is checked to land where it must, and every list passes the action checker.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "preloader/BuildContext.h"
#include "preloader/BuildReport.h"
#include "preloader/ImportStep.h"
#include "preloader/LoaderScriptStep.h"
#include "preloader/MessageStep.h"
#include "preloader/PreloaderBuilder.h"
#include "preloader/PreloaderData.h"
#include "swf/DoActionTag.h"
#include "tests/media/ImageFixtures.h"
#include "tests/preloader/ProjectTestSupport.h"
#include "tests/preloader/ScriptNotation.h"
#include "tests/support/ActionChecker.h"

namespace {

using scriptnotation::Action;

struct Decoded {
  std::vector<Action> actions;
  std::string text;
};

Decoded Decode(DoActionTag& tag) {
  const std::vector<uint8_t> bytes = scriptnotation::Bytes(tag);
  const actioncheck::CheckResult check = actioncheck::CheckActionList(bytes);
  EXPECT_TRUE(check.Ok()) << check.Report();
  Decoded d;
  std::string error;
  EXPECT_TRUE(scriptnotation::Decoder(bytes).Run(d.actions, error)) << error;
  d.text = scriptnotation::Join(d.actions);
  return d;
}

// Where each branch of the list lands, in order.
std::vector<std::string> Landings(const Decoded& d) {
  std::vector<std::string> out;
  for (size_t i = 0; i < d.actions.size(); ++i)
    if (d.actions[i].code == 0x99 || d.actions[i].code == 0x9D)
      out.push_back(d.actions[i].text + " -> " + scriptnotation::Landing(d.actions, i));
  return out;
}

// The steps a build makes for the project, with the messages' and the imports' parts that
// the loader's scripts carry.
struct BuildSteps {
  BuildSteps(PreloaderData& project, int version, const WideString& output)
      : build(version, ids),
        messages(project, build, report),
        imports(project, build, report, output),
        scripts(project, build, output, messages, imports) {}

  uint16_t ids = 0;
  BuildReport report;
  BuildContext build;
  MessageStep messages;
  ImportStep imports;
  LoaderScriptStep scripts;
};

class LoaderScriptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project.SetTargetUrl(L"http://example.com/target.swf");
    builder.SetProject(&project);
    output = dir.Path("out.swf");
  }
  void Mode(int32_t type, bool preview, PreloadMode mode = kPreloadSimple) {
    project.SetTargetType(static_cast<TargetType>(type));
    project.SetPreviewMode(preview, false);
    project.SetPreloadMode(mode);
  }
  // The loader's scripts as a build writes them for the project as it is now, into a movie of
  // the version the builder chooses for it, put at `output`.
  LoaderScriptStep& Scripts() {
    steps = std::make_unique<BuildSteps>(project, builder.GetMovieVersion(), output);
    steps->scripts.SetAnmDisplay(anmDisplay);
    return steps->scripts;
  }

  projecttest::ScratchDir dir;
  PreloaderData project;
  PreloaderBuilder builder;
  WideString output;
  bool anmDisplay = false;  // whether the loader holds a display that writes "anm"
  std::unique_ptr<BuildSteps> steps;
};

// The size test of frame 2 in a movie of the version: btt > 1024, with Greater from version 6
// on, before it (Greater came with version 6) as 1024 < btt in as many bytes. A known size that
// is complete goes to "loaderdone"; anything else plays on to the progress frame.
std::string SizeTest(int version) {
  return std::string(version >= 6 ? "Push [\"btt\"]; GetVariable; Push [int 1024]; Greater; "
                                  : "Push [int 1024]; Push [\"btt\"]; GetVariable; Less2; ") +
         "Not; If +69; "
         "Push [\"prcnt\", \"btl\"]; GetVariable; Push [\"btt\"]; GetVariable; Divide; SetVariable; "
         "Push [\"prcnt\"]; GetVariable; Push [int 1]; Less2; Not; Not; If +31; "
         "Stop; SetTarget \"_parent\"; GoToLabel \"loaderdone\"; Play; SetTarget \"\"";
}

const std::string kExternalReads =
    "Push [\"btl\", dbl 0, \"_parent\"]; GetVariable; Push [\"ptgt\"]; GetMember; Push [\"getBytesLoaded\"]; "
    "CallMethod; SetVariable; "
    "Push [\"btt\", dbl 0, \"_parent\"]; GetVariable; Push [\"ptgt\"]; GetMember; Push [\"getBytesTotal\"]; "
    "CallMethod; SetVariable; "
    "Push [\"frl\", \"_parent\"]; GetVariable; Push [\"ptgt\"]; GetMember; Push [\"_framesloaded\"]; GetMember; "
    "SetVariable; "
    "Push [\"frt\", \"_parent\"]; GetVariable; Push [\"ptgt\"]; GetMember; Push [\"_totalframes\"]; GetMember; "
    "SetVariable; ";

const std::string kMergedReads =
    "Push [\"btl\", dbl 0, \"_parent\"]; GetVariable; Push [\"getBytesLoaded\"]; CallMethod; SetVariable; "
    "Push [\"btt\", dbl 0, \"_parent\"]; GetVariable; Push [\"getBytesTotal\"]; CallMethod; SetVariable; "
    "Push [\"frl\", \"_parent\"]; GetVariable; Push [\"_framesloaded\"]; GetMember; SetVariable; "
    "Push [\"frt\", \"_parent\"]; GetVariable; Push [\"_totalframes\"]; GetMember; SetVariable; ";

const std::string kClamp =
    "Push [\"prcnt\"]; GetVariable; Push [int 1]; Less2; Not; Not; If +16; Push [\"prcnt\", int 1]; SetVariable; "
    "Jump +40; Push [\"prcnt\"]; GetVariable; Push [dbl 0]; Less2; Not; If +15; Push [\"prcnt\", dbl 0]; "
    "SetVariable; ";

const std::string kLoaderEnd = "GotoFrame 4; Play";

// The progress frame's test whether the target's size is known: above 1024 bytes it is; at
// 1024 bytes or less once the target is complete and, loaded from outside, in its clip (its
// address no longer the preloader's). The Ifs given lead past the measuring to prcnt = 0.
std::string SizeKnownTest(bool external, int known, int urlSame, int noSize, int notComplete) {
  std::string test = "Push [int 1024, \"btt\"]; GetVariable; Less2; If +" + std::to_string(known) + "; ";
  if (external)
    test +=
        "Push [\"_parent\"]; GetVariable; Push [\"ptgt\"]; GetMember; Push [inline \"_url\"]; GetMember; "
        "Push [\"_parent\"]; GetVariable; Push [inline \"_url\"]; GetMember; Equals2; If +" +
        std::to_string(urlSame) + "; ";
  return test + "Push [int 0, \"btt\"]; GetVariable; Less2; Not; If +" + std::to_string(noSize) +
         "; Push [\"btl\"]; GetVariable; Push [\"btt\"]; GetVariable; Equals2; Not; If +" +
         std::to_string(notComplete) + "; ";
}

const std::string kFraction =
    "Push [\"prcnt\", \"btl\"]; GetVariable; Push [\"btt\"]; GetVariable; Divide; SetVariable; ";
// Measured, or 0 while the size is not known.
const std::string kFractionOrZero = kFraction + "Jump +15; Push [\"prcnt\", dbl 0]; SetVariable; ";

// name = true, kept out of the timeline's enumerations.
std::string HiddenFlag(const std::string& name) {
  return "Push [inline \"" + name + "\", bool true]; SetVariable; Push [int 1, inline \"" + name +
         "\", inline \"this\"]; GetVariable; Push [int 3, inline \"ASSetPropFlags\"]; CallFunction; Pop; ";
}
// Once the target has been handed over, the main timeline to its last frame, stopped.
const std::string kBackToLastFrame = "Push [inline \"ldrdone\"]; GetVariable; Not; If +6; GotoFrame 3; Stop";
// Frame 1's load runs the first time only.
const std::string kLoadStarted =
    "Push [inline \"ldrin\"]; GetVariable; Not; If +30; " + kBackToLastFrame + "; Jump +246; " + HiddenFlag("ldrin");
// The handover runs once: met again, it goes `past` the rest of the script. It hides and removes
// the loader, wherever a target's script has moved it.
std::string HandedOver(int past) {
  return "Push [inline \"ldrdone\"]; GetVariable; If +" + std::to_string(past) + "; " + HiddenFlag("ldrdone") +
         "Push [inline \"ldr\"]; GetVariable; Push [inline \"_visible\", bool false]; SetMember; "
         "Push [int 0, inline \"ldr\"]; GetVariable; Push [inline \"removeMovieClip\"]; CallMethod; Pop; ";
}

TEST_F(LoaderScriptsTest, FrameOneStopsTheMainTimelineAndStartsTheClock) {
  // A loader placed again after the handover of a target loaded at run time stays there and
  // takes the main timeline to its last frame (frame 1, the frame "Remove" leaves the loader
  // standing in, "loaderdone", the frame that stops).
  Mode(kTargetExternal7, false);
  EXPECT_EQ(Decode(*Scripts().BuildInitActions()).text,
            "SetTarget \"_parent\"; Stop; SetTarget \"\"; Push [inline \"stm\"]; GetTime; SetVariable; "
            "Push [inline \"prcnt\", dbl 0]; SetVariable; Push [inline \"_parent\"]; GetVariable; "
            "Push [inline \"ldrdone\"]; GetMember; Not; If +22; Stop; SetTarget \"_parent\"; GotoFrame 3; Stop; "
            "SetTarget \"\"");

  // Smart mode (in preview too) adds the frame rate, widened from the float, and the buffer factor.
  Mode(kTargetMerge, true, kPreloadSmart);
  project.SetTargetFps(12.5f);
  project.SetBufferFactor(1.75);
  EXPECT_EQ(Decode(*Scripts().BuildInitActions()).text,
            "SetTarget \"_parent\"; Stop; SetTarget \"\"; Push [inline \"stm\"]; GetTime; SetVariable; "
            "Push [inline \"prcnt\", dbl 0]; SetVariable; Push [inline \"tfps\", dbl 12.5]; SetVariable; "
            "Push [inline \"bufa\", dbl 1.75]; SetVariable");
}

TEST_F(LoaderScriptsTest, FrameTwoInPreviewSimulatesTheTarget) {
  Mode(kTargetMerge, true);
  const Decoded merged = Decode(*Scripts().BuildLoadedCheckActions());
  EXPECT_EQ(merged.text,
            "ConstantPool [\"btl\", \"_parent\", \"getBytesLoaded\", \"btt\", \"getBytesTotal\", \"frl\", "
            "\"_framesloaded\", \"frt\", \"_totalframes\", \"prcnt\"]; "
            "Push [\"btl\", int 0]; SetVariable; Push [\"btt\", int 10000]; SetVariable; Push [\"frl\", dbl 0]; "
            "SetVariable; Push [\"frt\", int 100]; SetVariable; " +
                SizeTest(5));
  EXPECT_EQ(Landings(merged), (std::vector<std::string>{"If +69 -> end", "If +31 -> end"}));

  // The pool names "ptgt" for an external target, even where no script reads it.
  Mode(kTargetExternal, true);
  EXPECT_NE(Decode(*Scripts().BuildLoadedCheckActions()).text.find("\"_parent\", \"ptgt\", \"getBytesLoaded\""),
            std::string::npos);
}

TEST_F(LoaderScriptsTest, FrameTwoReadsAnExternalTargetThroughItsClip) {
  for (int32_t type : {kTargetExternal7, kTargetExternal}) {
    Mode(type, false);
    const Decoded d = Decode(*Scripts().BuildLoadedCheckActions());
    EXPECT_EQ(d.text,
              "ConstantPool [\"btl\", \"_parent\", \"ptgt\", \"getBytesLoaded\", \"btt\", \"getBytesTotal\", "
              "\"frl\", \"_framesloaded\", \"frt\", \"_totalframes\", \"prcnt\"]; " +
                  kExternalReads +
                  // A small target that has arrived completely in place of the clip plays.
                  "Push [\"_parent\"]; GetVariable; Push [\"ptgt\"]; GetMember; Push [inline \"_url\"]; GetMember; "
                  "Push [\"_parent\"]; GetVariable; Push [inline \"_url\"]; GetMember; Equals2; If +73; "
                  "Push [int 0, \"btt\"]; GetVariable; Less2; Not; If +55; "
                  "Push [\"btl\"]; GetVariable; Push [\"btt\"]; GetVariable; Equals2; Not; If +36; "
                  "Stop; SetTarget \"_parent\"; GoToLabel \"loaderdone\"; Play; SetTarget \"\"; Jump +90; " +
                  SizeTest(type == kTargetExternal7 ? 7 : 5))
        << type;
    // The small target's branches skip to the size test, whichever form it takes.
    const std::string sizeTest = type == kTargetExternal7 ? "If +73 -> Push [\"btt\"]" : "If +73 -> Push [int 1024]";
    EXPECT_EQ(Landings(d),
              (std::vector<std::string>{sizeTest, "If +55" + sizeTest.substr(6), "If +36" + sizeTest.substr(6),
                                        "Jump +90 -> end", "If +69 -> end", "If +31 -> end"}))
        << type;
  }

  // A compressed movie is at least of version 6, and its test takes Greater again.
  project.SetCompress(true);
  EXPECT_EQ(builder.GetMovieVersion(), 6);
  const std::string compressed = Decode(*Scripts().BuildLoadedCheckActions()).text;
  EXPECT_EQ(compressed.substr(compressed.size() - SizeTest(6).size()), SizeTest(6));
  project.SetPreviewMode(true, false);  // a preview is never compressed
  EXPECT_EQ(builder.GetMovieVersion(), 5);
}

TEST_F(LoaderScriptsTest, FrameTwoReadsAMergedTargetAsTheMovieItself) {
  Mode(kTargetMerge, false);
  const Decoded d = Decode(*Scripts().BuildLoadedCheckActions());
  EXPECT_EQ(d.text,
            "ConstantPool [\"btl\", \"_parent\", \"getBytesLoaded\", \"btt\", \"getBytesTotal\", \"frl\", "
            "\"_framesloaded\", \"frt\", \"_totalframes\", \"prcnt\"]; " +
                kMergedReads +
                "Push [int 0, \"btt\"]; GetVariable; Less2; Not; If +55; "
                "Push [\"btl\"]; GetVariable; Push [\"btt\"]; GetVariable; Equals2; Not; If +36; "
                "Stop; SetTarget \"_parent\"; GoToLabel \"loaderdone\"; Play; SetTarget \"\"; Jump +90; " +
                SizeTest(5));
  EXPECT_EQ(Landings(d).at(2), "Jump +90 -> end");
}

TEST_F(LoaderScriptsTest, SimpleProgressInPreviewAddsOneHundredthAPass) {
  Mode(kTargetExternal7, true);
  const Decoded d = Decode(*Scripts().BuildProgressActions());
  EXPECT_EQ(d.text,
            "ConstantPool [\"btl\", \"_parent\", \"ptgt\", \"getBytesLoaded\", \"btt\", \"getBytesTotal\", \"frl\", "
            "\"_framesloaded\", \"frt\", \"_totalframes\", \"prcnt\", \"stm\", \"play\", \"unloadMovie\", "
            "\"_visible\", \"loadMovie\"]; "
            "Push [\"btl\", \"btl\"]; GetVariable; Push [int 100]; Add2; SetVariable; Push [\"btt\", int 10000]; "
            "SetVariable; Push [\"frl\", \"frl\"]; GetVariable; Push [dbl 1]; Add2; SetVariable; "
            "Push [\"frt\", int 100]; SetVariable; "
            // The share from the whole bytes counted, not from hundredths added up.
            "Push [\"prcnt\", \"btl\"]; GetVariable; Push [\"btt\"]; GetVariable; Divide; SetVariable; " +
                kClamp + "Push [\"prcnt\"]; GetVariable; Push [dbl 1]; Less2; Not; Not; If +6; " + kLoaderEnd);
  EXPECT_EQ(Landings(d), (std::vector<std::string>{"If +16 -> Push [\"prcnt\"]", "Jump +40 -> Push [\"prcnt\"]",
                                                   "If +15 -> Push [\"prcnt\"]", "If +6 -> end"}));
  // The clamp's Jump skips the lower bound entirely: it lands after its last SetVariable.
  const auto& a = d.actions;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].text == "Jump +40") {
      ASSERT_LT(i + 9, a.size());
      EXPECT_EQ(a[i + 8].text, "SetVariable");
      EXPECT_EQ(a[i + 9].text, "Push [\"prcnt\"]");
    }
  }
}

TEST_F(LoaderScriptsTest, SimpleProgressMeasuresTheTargetAndEndsAtThePercent) {
  Mode(kTargetMerge, false);
  project.SetPercent(37);
  const Decoded d = Decode(*Scripts().BuildProgressActions());
  EXPECT_EQ(d.text,
            "ConstantPool [\"btl\", \"_parent\", \"getBytesLoaded\", \"btt\", \"getBytesTotal\", \"frl\", "
            "\"_framesloaded\", \"frt\", \"_totalframes\", \"prcnt\", \"stm\", \"play\", \"unloadMovie\", "
            "\"_visible\", \"loadMovie\"]; " +
                kMergedReads + SizeKnownTest(false, 37, 0, 40, 21) + kFractionOrZero + kClamp +
                "Push [\"prcnt\"]; GetVariable; Push [dbl 0.37]; Less2; Not; Not; If +6; " + kLoaderEnd);
}

// Once the loader shows, it ends only through its end test, whatever the target type, the
// mode and the display: the main timeline then plays the exit frames before "loaderdone".
// Only frame 2 goes to "loaderdone" at once.
TEST_F(LoaderScriptsTest, TheProgressFrameLeavesTheHandoverToTheExitFrames) {
  for (const int32_t type : {kTargetExternal7, kTargetExternal, kTargetMerge}) {
    for (const PreloadMode mode : {kPreloadSimple, kPreloadSmart}) {
      for (const bool anm : {false, true}) {
        Mode(type, false, mode);
        anmDisplay = anm;
        const Decoded progress = Decode(*Scripts().BuildProgressActions());
        const std::string where =
            "type " + std::to_string(type) + " mode " + std::to_string(mode) + (anm ? " animating" : "");
        EXPECT_EQ(progress.text.find("loaderdone"), std::string::npos) << where;
        EXPECT_NE(progress.text.find(kLoaderEnd), std::string::npos) << where;
        EXPECT_NE(Decode(*Scripts().BuildLoadedCheckActions()).text.find("GoToLabel \"loaderdone\""), std::string::npos)
            << where;
      }
    }
  }
}

TEST_F(LoaderScriptsTest, AnAnimatingDisplayHoldsTheLoaderOnlyAtFullPercent) {
  Mode(kTargetMerge, true);
  anmDisplay = true;
  const std::string pool =
      "ConstantPool [\"btl\", \"_parent\", \"getBytesLoaded\", \"btt\", \"getBytesTotal\", \"frl\", "
      "\"_framesloaded\", \"frt\", \"_totalframes\", \"prcnt\", \"anm\"]";
  {
    DoActionTag actions;
    Scripts().AddSimpleProgressActions(actions);
    const Decoded d = Decode(actions);
    EXPECT_EQ(d.text.substr(0, pool.size()), pool);
    const std::string end =
        "Push [\"prcnt\"]; GetVariable; Push [dbl 1]; Less2; Not; PushDuplicate; Not; If +18; Pop; "
        "Push [dbl 0, \"anm\"]; GetVariable; Less2; Not; Not; If +6; " +
        kLoaderEnd;
    EXPECT_EQ(d.text.substr(d.text.size() - end.size()), end);
    EXPECT_EQ(Landings(d).at(3), "If +18 -> Not");
    EXPECT_EQ(Landings(d).at(4), "If +6 -> end");
  }
  {
    project.SetPercent(99);
    DoActionTag actions;
    Scripts().AddSimpleProgressActions(actions);
    const Decoded d = Decode(actions);
    const std::string end = "Push [\"prcnt\"]; GetVariable; Push [dbl 0.99]; Less2; Not; Not; If +6; " + kLoaderEnd;
    EXPECT_EQ(d.text.substr(d.text.size() - end.size()), end);
  }
}

const std::string kSmartBody =
    "Push [\"btr\", \"btt\"]; GetVariable; Push [\"btl\"]; GetVariable; Subtract; SetVariable; "
    "Push [\"ldtime\"]; GetTime; Push [\"stm\"]; GetVariable; Subtract; SetVariable; "
    "Push [\"spd\", \"btl\"]; GetVariable; Push [\"ldtime\"]; GetVariable; Divide; SetVariable; "
    "Push [\"totime\", \"frt\"]; GetVariable; Push [\"tfps\"]; GetVariable; Divide; SetVariable; "
    "Push [\"ptime\", \"frl\"]; GetVariable; Push [\"tfps\"]; GetVariable; Divide; SetVariable; "
    "Push [\"rldtime\", \"btr\"]; GetVariable; Push [int 1024]; Divide; Push [\"spd\"]; GetVariable; Divide; "
    "SetVariable; "
    "Push [\"s\", \"frt\"]; GetVariable; Push [\"frc\"]; GetVariable; Divide; SetVariable; "
    "Push [\"waittime\", \"rldtime\"]; GetVariable; Push [\"bufa\"]; GetVariable; Multiply; Push [\"ptime\"]; "
    "GetVariable; Subtract; SetVariable; ";

// The clamp of the measured prcnt.
const std::string kSmartClamp =
    "Push [int 1, \"prcnt\"]; GetVariable; Less2; Not; If +16; Push [\"prcnt\", int 1]; SetVariable; Jump +40; "
    "Push [\"prcnt\"]; GetVariable; Push [dbl 0]; Less2; Not; If +15; Push [\"prcnt\", dbl 0]; SetVariable; ";

const std::string kSmartTime =
    "Push [\"rldtime\"]; GetVariable; Push [\"bufa\"]; GetVariable; Multiply; Push [\"ptime\"]; GetVariable; "
    "Less2; Not; If +6; GotoFrame 4; Play";

TEST_F(LoaderScriptsTest, SmartProgressEstimatesTheTimeLeft) {
  Mode(kTargetExternal7, false, kPreloadSmart);
  const Decoded d = Decode(*Scripts().BuildProgressActions());
  EXPECT_EQ(d.text,
            "ConstantPool [\"btl\", \"_parent\", \"ptgt\", \"getBytesLoaded\", \"btt\", \"getBytesTotal\", \"frl\", "
            "\"_framesloaded\", \"frt\", \"_totalframes\", \"frc\", \"_currentframe\", \"btr\", \"ldtime\", \"stm\", "
            "\"spd\", \"totime\", \"tfps\", \"ptime\", \"rldtime\", \"s\", \"waittime\", \"bufa\", \"prcnt\", "
            "\"play\", \"unloadMovie\", \"_visible\", \"loadMovie\"]; " +
                kExternalReads +
                "Push [\"frc\", \"_parent\"]; GetVariable; Push [\"ptgt\"]; GetMember; Push [\"_currentframe\"]; "
                "GetMember; SetVariable; " +
                kSmartBody + SizeKnownTest(true, 81, 208, 190, 171) + kFraction + kSmartClamp +
                "Push [int 1, \"s\"]; GetVariable; Less2; Not; If +32; " + kSmartTime +
                // A completely loaded target ends the loader as well.
                "; Push [\"prcnt\"]; GetVariable; Push [int 1]; Less2; If +6; " + kLoaderEnd +
                // While the size is not known: nothing loaded, no end test.
                "; Jump +15; Push [\"prcnt\", dbl 0]; SetVariable");
  EXPECT_EQ(Landings(d),
            (std::vector<std::string>{"If +81 -> Push [\"prcnt\", \"btl\"]", "If +208 -> Push [\"prcnt\", dbl 0]",
                                      "If +190 -> Push [\"prcnt\", dbl 0]", "If +171 -> Push [\"prcnt\", dbl 0]",
                                      "If +16 -> Push [\"prcnt\"]", "Jump +40 -> Push [int 1, \"s\"]",
                                      "If +15 -> Push [int 1, \"s\"]", "If +32 -> Push [\"prcnt\"]",
                                      "If +6 -> Push [\"prcnt\"]", "If +6 -> Jump +15", "Jump +15 -> end"}));
}

TEST_F(LoaderScriptsTest, SmartProgressWithAnAnimatingDisplayWaitsForIt) {
  Mode(kTargetMerge, false, kPreloadSmart);
  anmDisplay = true;
  DoActionTag actions;
  Scripts().AddSmartProgressActions(actions);
  const Decoded d = Decode(actions);
  EXPECT_NE(d.text.find("\"bufa\", \"prcnt\", \"anm\"]"), std::string::npos);
  const std::string end =
      "Push [int 1, \"s\"]; GetVariable; Less2; PushDuplicate; Not; If +18; Pop; "
      "Push [dbl 0, \"anm\"]; GetVariable; Less2; Not; Not; If +32; " +
      kSmartTime +
      "; Push [\"prcnt\"]; GetVariable; Push [int 1]; Less2; If +27; Push [dbl 0, \"anm\"]; "
      "GetVariable; Less2; If +6; " +
      kLoaderEnd + "; Jump +15; Push [\"prcnt\", dbl 0]; SetVariable";
  ASSERT_GE(d.text.size(), end.size());
  EXPECT_EQ(d.text.substr(d.text.size() - end.size()), end);
  // The size test's branches come first and skip the end tests while the size is not known.
  const std::vector<std::string> landings = Landings(d);
  ASSERT_EQ(landings.size(), 12u);
  EXPECT_EQ(landings[1], "If +236 -> Push [\"prcnt\", dbl 0]");
  EXPECT_EQ(landings[2], "If +217 -> Push [\"prcnt\", dbl 0]");
  EXPECT_EQ(landings[6], "If +18 -> Not");
  EXPECT_EQ(landings[7], "If +32 -> Push [\"prcnt\"]");
  EXPECT_EQ(landings[8], "If +6 -> Push [\"prcnt\"]");
  EXPECT_EQ(landings[9], "If +27 -> Jump +15");
  EXPECT_EQ(landings[10], "If +6 -> Jump +15");
  EXPECT_EQ(landings[11], "Jump +15 -> end");
}

// Each of the movie-clip loader's events hides the clip, and "loaderdone" shows it; a held target
// is stopped by the last of them, once its first frame has run, and played on at "loaderdone".
// Its volume is never set: what its first frame starts is heard from the arrival.
TEST_F(LoaderScriptsTest, MovieClipLoaderScriptHidesTheTargetUntilTheHandover) {
  const std::string target = dir.Native("target.swf");
  projecttest::WriteText(target, projecttest::MovieWithVersion(7));
  project.SetTargetUrl(Utf8ToWide(target));
  Mode(kTargetExternal7, false);
  DoActionTag actions;
  EXPECT_TRUE(Scripts().AddMovieClipLoaderActions(actions));
  const Decoded d = Decode(actions);
  EXPECT_EQ(
      d.text,
      "ConstantPool [\"mcLoader\", \"MovieClipLoader\", \"loadListener\", \"Object\", \"addListener\", "
      "\"ptgt\", \"target.swf\", \"loadClip\", \"onLoadStart\", \"_visible\", \"onLoadComplete\", "
      "\"onLoadInit\"]; " +
          kLoadStarted +
          "Push [\"mcLoader\", dbl 0, \"MovieClipLoader\"]; NewObject; SetVariable; "
          "Push [\"loadListener\", dbl 0, \"Object\"]; NewObject; SetVariable; "
          "Push [\"loadListener\"]; GetVariable; Push [int 1, \"mcLoader\"]; GetVariable; Push [\"addListener\"]; "
          "CallMethod; Pop; "
          // loadListener.onLoadStart = function () { ptgt._visible = false; }
          "Push [\"loadListener\"]; GetVariable; Push [\"onLoadStart\"]; DefineFunction \"\" () 14; "
          "Push [\"ptgt\"]; GetVariable; Push [\"_visible\", bool false]; SetMember; SetMember; "
          // The same for onLoadComplete and onLoadInit.
          "Push [\"loadListener\"]; GetVariable; Push [\"onLoadComplete\", \"loadListener\"]; GetVariable; "
          "Push [\"onLoadStart\"]; GetMember; SetMember; "
          "Push [\"loadListener\"]; GetVariable; Push [\"onLoadInit\", \"loadListener\"]; GetVariable; "
          "Push [\"onLoadStart\"]; GetMember; SetMember; "
          "Push [\"ptgt\"]; GetVariable; Push [\"target.swf\", int 2, \"mcLoader\"]; GetVariable; "
          "Push [\"loadClip\"]; CallMethod; Pop; "
          "Push [\"ptgt\"]; GetVariable; Push [inline \"_lockroot\", bool true]; SetMember");
  // The function's body is exactly the bytes up to the SetMember that stores it.
  for (size_t i = 0; i < d.actions.size(); ++i) {
    if (d.actions[i].code == 0x9B) {
      ASSERT_LT(i + 5, d.actions.size());
      EXPECT_EQ(d.actions[i + 5].offset - (d.actions[i].offset + d.actions[i].size), 14u);
      EXPECT_EQ(d.actions[i + 5].text, "SetMember");
    }
  }
  EXPECT_EQ(Decode(*Scripts().BuildHandOverActions()).text,
            HandedOver(210) +
                "Push [inline \"loadListener\"]; GetVariable; Push [int 1, inline \"mcLoader\"]; GetVariable; "
                "Push [inline \"removeListener\"]; CallMethod; Pop; "
                "Push [inline \"ptgt\"]; GetVariable; Push [inline \"_visible\", bool true]; SetMember");

  // Held.
  Scripts().SetTargetHeld(true);
  DoActionTag held;
  EXPECT_TRUE(steps->scripts.AddMovieClipLoaderActions(held));
  // onLoadInit, after the target's first frame, stops it; the events before do not.
  const std::string stop =
      "Push [\"loadListener\"]; GetVariable; Push [\"onLoadInit\"]; DefineFunction \"\" () 36; "
      "Push [\"ptgt\"]; GetVariable; Push [\"_visible\", bool false]; SetMember; "
      "Push [int 0, \"ptgt\"]; GetVariable; Push [inline \"stop\"]; CallMethod; Pop; SetMember; ";
  const std::string heldText = Decode(held).text;
  EXPECT_NE(heldText.find(stop), std::string::npos) << heldText;
  EXPECT_EQ(heldText.find("stop"), heldText.find(stop) + stop.find("stop"));
  const std::string handover = Decode(*steps->scripts.BuildHandOverActions()).text;
  EXPECT_EQ(
      handover.substr(handover.find("bool true]; SetMember; ")),
      "bool true]; SetMember; Push [int 0, inline \"ptgt\"]; GetVariable; Push [inline \"play\"]; CallMethod; Pop");

  // Without lock-root the script ends with the listener; the pool keeps its fixed order
  // even when the address equals one of its other names.
  project.SetLockRoot(false);
  project.SetTargetUrl(L"ptgt");
  DoActionTag plain;
  EXPECT_TRUE(Scripts().AddMovieClipLoaderActions(plain));
  const Decoded p = Decode(plain);
  EXPECT_EQ(p.text.find("\"ptgt\", \"ptgt\", \"loadClip\""), p.text.find("\"addListener\", ") + 15);
  EXPECT_EQ(p.text.substr(p.text.size() - 15), "CallMethod; Pop");
  EXPECT_EQ(p.text.find("_lockroot"), std::string::npos);
}

// loadMovie loads into the clip, which is hidden until "loaderdone" shows it; its volume is never
// set. The arriving movie brings its own display settings, so the loader's frame event
// looks for it every frame (the clip's mark gone, a frame of it in) and hides it again, once; a
// held target is stopped there and played on at "loaderdone".
TEST_F(LoaderScriptsTest, LoadMovieScriptLoadsIntoTheClipUnseenUntilTheHandover) {
  Mode(kTargetExternal, false);
  project.SetTargetUrl(L"http://example.com/a b.swf");
  const std::string mark = "Push [inline \"ptgt\"]; GetVariable; Push [inline \"ldrwait\", bool true]; SetMember; ";
  const std::string load = "Push [inline \"ptgt\"]; GetURL2 0x40; ";
  // The address goes first; frame 1 met again drops it, and after the handover goes to the last
  // frame.
  const auto started = [](int past) {
    return "Push [inline \"http://example.com/a%20b.swf\"]; Push [inline \"ldrin\"]; GetVariable; If +" +
           std::to_string(past) + "; " + HiddenFlag("ldrin");
  };
  const std::string again = "; Jump +26; Pop; " + kBackToLastFrame;
  const std::string unseen = "Push [inline \"ptgt\"]; GetVariable; Push [inline \"_visible\", bool false]; SetMember";
  DoActionTag locked;
  EXPECT_TRUE(Scripts().AddLoadMovieActions(locked));
  EXPECT_EQ(Decode(locked).text, started(157) + mark + load +
                                     "Push [inline \"ptgt\"]; GetVariable; Push [inline \"_lockroot\", bool true]; "
                                     "SetMember; " +
                                     unseen + again);
  project.SetLockRoot(false);
  DoActionTag plain;
  EXPECT_TRUE(Scripts().AddLoadMovieActions(plain));
  EXPECT_EQ(Decode(plain).text, started(130) + mark + load + unseen + again);

  const std::string target = "Push [inline \"_parent\"]; GetVariable; Push [inline \"ptgt\"]; GetMember; ";
  const auto watch = [&](bool held) {
    return "Push [inline \"tgtin\"]; GetVariable; If +" + std::string(held ? "192" : "150") + "; " + target +
           "Push [inline \"ldrwait\"]; GetMember; If +" + (held ? "151" : "109") + "; Push [int 0]; " + target +
           "Push [inline \"_framesloaded\"]; GetMember; Less2; Not; If +" + (held ? "94" : "52") +
           "; Push [inline \"tgtin\", bool true]; SetVariable; " + target +
           "Push [inline \"_visible\", bool false]; SetMember" +
           (held ? "; Push [int 0]; " + target + "Push [inline \"stop\"]; CallMethod; Pop" : "");
  };
  const Decoded w = Decode(*Scripts().BuildArrivalWatch());
  EXPECT_EQ(w.text, watch(false));
  // Each If goes past the rest of the script.
  for (const std::string& landing : Landings(w)) EXPECT_EQ(landing.substr(landing.find("->")), "-> end");
  const std::string shown = "Push [inline \"ptgt\"]; GetVariable; Push [inline \"_visible\", bool true]; SetMember";
  EXPECT_EQ(Decode(*Scripts().BuildHandOverActions()).text, HandedOver(152) + shown);

  // Held: stopped on arrival, played on at the handover.
  Scripts().SetTargetHeld(true);
  const Decoded h = Decode(*steps->scripts.BuildArrivalWatch());
  EXPECT_EQ(h.text, watch(true));
  for (const std::string& landing : Landings(h)) EXPECT_EQ(landing.substr(landing.find("->")), "-> end");
  EXPECT_EQ(Decode(*steps->scripts.BuildHandOverActions()).text,
            HandedOver(178) + shown +
                "; Push [int 0, inline \"ptgt\"]; GetVariable; Push [inline \"play\"]; CallMethod; Pop");
}

TEST_F(LoaderScriptsTest, TargetAddressByExistenceAndTheRelativeSwitch) {
  std::filesystem::create_directories(dir.Native("site/movies"));
  const std::string target = dir.Native("site/movies/t.swf");
  projecttest::WriteText(target, projecttest::MovieWithVersion(6));
  output = dir.Path("site/out.swf");
  struct Case {
    std::wstring url;
    bool relative;
    std::wstring expected;
  } cases[] = {
      {Utf8ToWide(target), true, L"./movies/t.swf"},
      {Utf8ToWide(target), false, L"t.swf"},
      // A missing file (a project from another machine) is looked for beside the movie by its
      // name, relative switch or not, never at the other machine's path.
      {Utf8ToWide(dir.Native("site/movies/missing.swf")), true, L"missing.swf"},
      {Utf8ToWide(dir.Native("site/movies/gone film.swf")), false, L"gone%20film.swf"},
      {L"http://example.com/x/t.swf", true, L"http://example.com/x/t.swf"},
      {L"http://example.com/x/t.swf", false, L"http://example.com/x/t.swf"},
      // Blanks and characters outside ASCII travel as their UTF-8 bytes, percent-escaped, as in
      // every address the movie loads; the rest stays.
      {L"http://example.com/f\u00efl m/\u65e5\U0001F600.swf?a=%41", false,
       L"http://example.com/f%C3%AFl%20m/%E6%97%A5%F0%9F%98%80.swf?a=%41"},
  };
  for (const Case& c : cases) {
    project.SetTargetUrl(c.url);
    project.SetUseRelativeSwfPath(c.relative);
    EXPECT_EQ(Scripts().GetTargetUrl(), c.expected) << WideToUtf8(c.url) << " " << c.relative;
  }

  // Relative paths, as a command line gives them: both are taken from the working folder,
  // where the target is found and the movie is written.
  std::filesystem::create_directories(dir.Native("build"));
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.Native(""));
  struct RelativeCase {
    const char* target;
    std::string output;
    const char* expected;
  } relative[] = {
      {"site/movies/t.swf", "site/out.swf", "./movies/t.swf"},
      {"site/movies/t.swf", "build/out.swf", "../site/movies/t.swf"},
      {"./site/movies/t.swf", "out.swf", "./site/movies/t.swf"},
      {"site/movies/t.swf", dir.Native("site/movies/out.swf"), "./t.swf"},
  };
  project.SetUseRelativeSwfPath(true);
  for (const RelativeCase& c : relative) {
    project.SetTargetUrl(Utf8ToWide(c.target));
    output = Utf8ToWide(c.output);
    EXPECT_EQ(WideToUtf8(Scripts().GetTargetUrl()), c.expected) << c.target << " from " << c.output;
  }
  std::filesystem::current_path(before);
}

// The part of the frame 3 script after a preview's simple progress script (the imports',
// as the project has no messages).
std::string AfterProgress(const std::string& script) {
  const std::string end = "If +6; " + kLoaderEnd + "; ";
  const size_t at = script.find(end);
  return at == std::string::npos ? "no progress end in: " + script : script.substr(at + end.size());
}

// A picture for an import to measure.
WideString WritePicture(const projecttest::ScratchDir& dir, const std::string& name) {
  imagetest::Bytes rows(8 * 8 * 3, 0x80);
  const imagetest::Bytes png = imagetest::EncodePng(rows, 8, 8);
  projecttest::WriteText(dir.Native(name), std::string(png.begin(), png.end()));
  return dir.Path(name);
}

TEST_F(LoaderScriptsTest, EmbeddedImagesAreShownAndHiddenByTheirStates) {
  Mode(kTargetMerge, true);
  const WideString picture = WritePicture(dir, "pic.png");
  // Import 0 waits for 10 percent and goes 10 percent later; import 1 is shown at once and
  // goes half a second after the loader started.
  auto ownedLate = std::make_unique<ImportItem>();
  ImportItem* late = ownedLate.get();
  late->SetPath(picture);
  late->SetEmbedImage(true);
  late->SetStartType(kStartPercent);
  late->SetStartPercent(10);
  late->SetEndType(kEndPercent);
  late->SetEndPercent(10);
  project.InsertImport(std::move(ownedLate), 0);
  auto ownedAtOnce = std::make_unique<ImportItem>();
  ImportItem* atOnce = ownedAtOnce.get();
  atOnce->SetPath(picture);
  atOnce->SetEmbedImage(true);
  atOnce->SetEndType(kEndTime);
  atOnce->SetEndTime(500);
  project.InsertImport(std::move(ownedAtOnce), 1);
  ASSERT_TRUE(late->IsEmbeddedImage() && atOnce->IsEmbeddedImage());

  // Frame 1 sets every state to waiting.
  const std::string init = Decode(*Scripts().BuildInitActions()).text;
  EXPECT_EQ(init.substr(init.find("Push [inline \"bimp0\"")),
            "Push [inline \"bimp0\", int 0]; SetVariable; "
            "Push [inline \"imp0\"]; GetVariable; Push [inline \"_visible\", bool false]; SetMember; "
            "Push [inline \"bimp1\", int 0]; SetVariable; "
            "Push [inline \"imp1\"]; GetVariable; Push [inline \"_visible\", bool false]; SetMember");

  const Decoded d = Decode(*Scripts().BuildProgressActions());
  EXPECT_NE(d.text.find("\"unloadMovie\", \"bimp0\", \"imp0\", \"bimp1\", \"imp1\", \"_visible\", "
                        "\"loadMovie\"]"),
            std::string::npos)
      << d.text;
  EXPECT_EQ(AfterProgress(d.text),
            // The clip placed in this frame is hidden while its image waits.
            "Push [\"bimp0\"]; GetVariable; Push [dbl 0]; Equals2; Not; If +14; "
            "Push [\"imp0\"]; GetVariable; Push [\"_visible\", bool false]; SetMember; "
            // Starts: past 10 percent, and at once.
            "Push [\"bimp0\"]; GetVariable; Push [dbl 0]; Equals2; PushDuplicate; Not; If +17; Pop; "
            "Push [dbl 0.1, \"prcnt\"]; GetVariable; Less2; Not; If +25; "
            "Push [\"imp0\"]; GetVariable; Push [\"_visible\", bool true]; SetMember; "
            "Push [\"bimp0\", int 1]; SetVariable; "
            "Push [\"bimp1\"]; GetVariable; Push [dbl 0]; Equals2; Not; If +25; "
            "Push [\"imp1\"]; GetVariable; Push [\"_visible\", bool true]; SetMember; "
            "Push [\"bimp1\", int 1]; SetVariable; "
            // Ends, counted from the start.
            "Push [\"bimp0\"]; GetVariable; Push [int 1]; Equals2; PushDuplicate; Not; If +17; Pop; "
            "Push [dbl 0.2, \"prcnt\"]; GetVariable; Less2; Not; If +25; "
            "Push [\"imp0\"]; GetVariable; Push [\"_visible\", bool false]; SetMember; "
            "Push [\"bimp0\", int 2]; SetVariable; "
            "Push [\"bimp1\"]; GetVariable; Push [int 1]; Equals2; PushDuplicate; Not; If +18; Pop; "
            "Push [int 500]; GetTime; Push [\"stm\"]; GetVariable; Subtract; Less2; Not; If +25; "
            "Push [\"imp1\"]; GetVariable; Push [\"_visible\", bool false]; SetMember; "
            "Push [\"bimp1\", int 2]; SetVariable");
  // Each part's branches land at the next part, or at the test that follows its condition.
  const std::vector<std::string> landings = Landings(d);
  ASSERT_GE(landings.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(landings.end() - 8, landings.end()),
            (std::vector<std::string>{"If +14 -> Push [\"bimp0\"]", "If +17 -> Not", "If +25 -> Push [\"bimp1\"]",
                                      "If +25 -> Push [\"bimp0\"]", "If +17 -> Not", "If +25 -> Push [\"bimp1\"]",
                                      "If +18 -> Not", "If +25 -> end"}));
}

TEST_F(LoaderScriptsTest, RunTimeImportsLoadIntoTheirClipsAndUnload) {
  Mode(kTargetMerge, true);
  // Import 0: a web address loaded at once and kept; import 1: loaded past 20 percent and
  // unloaded two seconds later, a time counted from when it was loaded.
  auto atOnce = std::make_unique<ImportItem>();
  atOnce->SetPath(L"http://example.com/a.swf");
  project.InsertImport(std::move(atOnce), 0);
  auto late = std::make_unique<ImportItem>();
  late->SetPath(L"http://example.com/b.jpg");
  late->SetStartType(kStartPercent);
  late->SetStartPercent(20);
  late->SetEndType(kEndTime);
  late->SetEndTime(2000);
  project.InsertImport(std::move(late), 1);

  const Decoded d = Decode(*Scripts().BuildProgressActions());
  EXPECT_NE(d.text.find("\"unloadMovie\", \"bimp0\", \"imp0\", \"bimp1\", \"imp1\", \"_visible\", "
                        "\"loadMovie\", \"simp1\"]"),
            std::string::npos)
      << d.text;
  EXPECT_EQ(AfterProgress(d.text),
            "Push [\"bimp0\"]; GetVariable; Push [dbl 0]; Equals2; Not; If +63; "
            "Push [inline \"http://example.com/a.swf\"]; Push [int 1, \"imp0\"]; GetVariable; "
            "Push [\"loadMovie\"]; CallMethod; Pop; Push [inline \"bimp0\", int 1]; SetVariable; "
            "Push [\"bimp1\"]; GetVariable; Push [dbl 0]; Equals2; PushDuplicate; Not; If +17; Pop; "
            "Push [dbl 0.2, \"prcnt\"]; GetVariable; Less2; Not; If +69; "
            "Push [inline \"http://example.com/b.jpg\", int 1, \"imp1\"]; GetVariable; "
            "Push [\"loadMovie\"]; CallMethod; Pop; Push [\"bimp1\", int 1]; SetVariable; "
            // When it started, for its end.
            "Push [\"simp1\"]; GetTime; Push [\"stm\"]; GetVariable; Subtract; SetVariable; "
            "Push [\"bimp1\"]; GetVariable; Push [int 1]; Equals2; PushDuplicate; Not; If +25; Pop; "
            "Push [int 2000]; GetTime; Push [\"stm\"]; GetVariable; Subtract; Push [\"simp1\"]; GetVariable; "
            "Subtract; Less2; Not; If +33; "
            "Push [dbl 0, \"imp1\"]; GetVariable; Push [\"unloadMovie\"]; CallMethod; Pop; "
            "Push [\"bimp1\", int 2]; SetVariable");
}

// The address a run-time import loads, read from its script.
TEST_F(LoaderScriptsTest, RunTimeImportAddressByModeExistenceAndTheRelativeSwitch) {
  std::filesystem::create_directories(dir.Native("site/media"));
  const std::string movie = dir.Native("site/media/clip.swf");
  projecttest::WriteText(movie, projecttest::MovieWithVersion(6));
  const std::string odd = dir.Native("site/media/a b#1%\u00e9.swf");
  projecttest::WriteText(odd, projecttest::MovieWithVersion(6));
  output = dir.Path("site/out.swf");
  const std::string missing = dir.Native("site/media/gone.swf");
  struct Case {
    std::string source;
    bool preview;
    bool delayed;
    bool relative;
    std::string expected;
  } cases[] = {
      // A file that is there: the path from the output's folder, or its bare name.
      {movie, false, false, true, "./media/clip.swf"},
      {movie, false, false, false, "clip.swf"},
      // Loaded later always by its path from the output's folder.
      {movie, false, true, false, "./media/clip.swf"},
      // What an address cannot carry as it is, percent-encoded.
      {odd, false, false, true, "./media/a%20b%231%25%C3%A9.swf"},
      {odd, false, true, false, "./media/a%20b%231%25%C3%A9.swf"},
      // In a preview, the file itself.
      {movie, true, false, false, "file://" + movie},
      {movie, true, true, true, "file://" + movie},
      // A file not there (another machine's path) is looked for beside the movie by its name;
      // a web address is loaded as written, whatever the start, with only blanks and
      // characters outside ASCII encoded.
      {missing, false, false, true, "gone.swf"},
      {missing, false, true, true, "gone.swf"},
      {"http://example.com/a b/\u00e9.swf?x=%41#top", false, true, true,
       "http://example.com/a%20b/%C3%A9.swf?x=%41#top"},
      {"media/clip.swf", true, false, false, "media/clip.swf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + (c.preview ? " preview" : "") + (c.delayed ? " delayed" : "") +
                 (c.relative ? " relative" : ""));
    Mode(kTargetMerge, c.preview);
    project.SetUseRelativeSwfPath(c.relative);
    project.DeleteImport(0);
    auto item = std::make_unique<ImportItem>();
    item->SetPath(Utf8ToWide(c.source));
    if (c.delayed) item->SetStartTime(100);
    project.InsertImport(std::move(item), 0);
    const std::string text = Decode(*Scripts().BuildProgressActions()).text;
    // The first inline text of the script.
    const std::string form = "Push [inline \"";
    const size_t at = text.find(form);
    ASSERT_NE(at, std::string::npos) << text;
    const size_t start = at + form.size();
    EXPECT_EQ(text.substr(start, text.find('"', start) - start), c.expected);
  }
}

}  // namespace
