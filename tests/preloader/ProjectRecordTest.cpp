/*
 * Tests for the preloader project record: the values a new record holds, the range checks in its
 * setters and element setters, and a modification counter. The counter is read and reset through
 * free functions and through GetModificationCount, apart from any one record. Changing the stage
 * size emits a before signal, realigns whatever is aligned to the document, and then emits an
 * after signal. Other tests cover list insert, delete and select, Reset, and the SWF version
 * worked out from the target type, the imports and the target movie.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ProjectTestSupport.h"
#include "preloader/PreloaderData.h"
#include "tests/media/ImageFixtures.h"

namespace {

// Each test starts from a counter at 0.
class ProjectRecord : public testing::Test {
 protected:
  // The counter is reset by a free function rather than through a record, so a count left by an
  // earlier test would otherwise carry into this one's expectations.
  void SetUp() override { ResetModificationCount(); }
};

// A lookup for a lowercase "none" finds nothing, so FindByName does not match that spelling. A
// selection of -1 means nothing is selected.
TEST_F(ProjectRecord, NewProjectHoldsTheResetValues) {
  PreloaderData p;
  EXPECT_EQ(p.GetTargetUrl(), WideString());
  EXPECT_EQ(p.GetTargetWidth(), 300);
  EXPECT_EQ(p.GetTargetHeight(), 200);
  EXPECT_EQ(p.GetBackgroundColor(), 0xFFFFFFu);
  EXPECT_FLOAT_EQ(p.GetTargetFps(), 12.0f);
  EXPECT_EQ(p.GetPreloadMode(), kPreloadSimple);
  EXPECT_EQ(p.GetTargetType(), kTargetExternal7);
  EXPECT_EQ(p.GetTargetLoopType(), kLoopNoChange);
  EXPECT_DOUBLE_EQ(p.GetBufferFactor(), 1.0);
  EXPECT_EQ(p.GetPercent(), 100);
  EXPECT_TRUE(p.GetLockRoot());
  EXPECT_FALSE(p.GetProtect() || p.GetCompress() || p.GetUseRelativeSwfPath() || p.IsDisplayEnabled());
  EXPECT_EQ(p.GetDisplay(), nullptr);
  ASSERT_NE(p.GetRemovalEffect(), nullptr);
  EXPECT_EQ(p.GetRemovalEffect()->GetName(), WideString(L"Remove"));
  EXPECT_EQ(p.GetProgressMessageSelection(), -1);
  EXPECT_EQ(p.GetLoadMessageSelection(), -1);
  EXPECT_EQ(p.GetImportSelection(), -1);
  EXPECT_EQ(p.GetTextEffectLibrary().GetCount(), 6);
  EXPECT_EQ(p.GetTextEffectLibrary().IndexOf(L"Trail Dots 2"), 5);
  EXPECT_EQ(p.GetTextEffectLibrary().FindByName(L"none"), nullptr);
  EXPECT_EQ(p.GetRemovalEffectLibrary().GetCount(), 6);
  EXPECT_EQ(p.GetModificationCount(true), 0) << "construction counts nothing";
}

// One setter call each: what it returns and how many changes it counts.
TEST_F(ProjectRecord, SettersCheckTheirRangesAndCountOnlyRealChanges) {
  // Each case runs against a fresh record. result is the expected return of call. counted is how
  // many changes the counter should hold afterwards.
  struct Case {
    const char* what;
    std::function<bool(PreloaderData&)> call;
    bool result;
    int counted;
  };
  // The cases show the pattern the setters follow. An out-of-range value returns false and counts
  // nothing. A value equal to the stored one returns true and counts nothing. The bounds are
  // inclusive: 1..5000 for each dimension, 1..120 for fps, 0..100 for percent. Size 1 x 5000
  // changes both dimensions but counts as one change.
  const std::vector<Case> cases = {
      {"size unchanged", [](PreloaderData& p) { return p.SetTargetSize(300, 200); }, true, 0},
      {"width 0", [](PreloaderData& p) { return p.SetTargetSize(0, 200); }, false, 0},
      {"height 5001", [](PreloaderData& p) { return p.SetTargetSize(640, 5001); }, false, 0},
      {"size 1 x 5000", [](PreloaderData& p) { return p.SetTargetSize(1, 5000); }, true, 1},
      {"width 640", [](PreloaderData& p) { return p.SetTargetWidth(640); }, true, 1},
      {"height 0", [](PreloaderData& p) { return p.SetTargetHeight(0); }, false, 0},
      {"fps 120", [](PreloaderData& p) { return p.SetTargetFps(120.0f); }, true, 1},
      {"fps 1", [](PreloaderData& p) { return p.SetTargetFps(1.0f); }, true, 1},
      {"fps 12 again", [](PreloaderData& p) { return p.SetTargetFps(12.0f); }, true, 0},
      {"fps 0.5", [](PreloaderData& p) { return p.SetTargetFps(0.5f); }, false, 0},
      {"fps 120.5", [](PreloaderData& p) { return p.SetTargetFps(120.5f); }, false, 0},
      {"percent -1", [](PreloaderData& p) { return p.SetPercent(-1); }, false, 0},
      {"percent 101", [](PreloaderData& p) { return p.SetPercent(101); }, false, 0},
      {"percent 0", [](PreloaderData& p) { return p.SetPercent(0); }, true, 1},
      {"percent 100 again", [](PreloaderData& p) { return p.SetPercent(100); }, true, 0},
      {"url", [](PreloaderData& p) { return p.SetTargetUrl(L"/a.swf"); }, true, 1},
      {"url empty again", [](PreloaderData& p) { return p.SetTargetUrl(L""); }, true, 0},
      {"origin x", [](PreloaderData& p) { return p.SetTargetOriginX(-7); }, true, 1},
      {"origin y 0", [](PreloaderData& p) { return p.SetTargetOriginY(0); }, true, 0},
      {"buffer factor", [](PreloaderData& p) { return p.SetBufferFactor(-3.5); }, true, 1},
      {"loop twice, back once",
       [](PreloaderData& p) {
         // The first call counts and the repeat counts nothing. Going back to the default counts
         // again, which makes 2.
         p.SetTargetLoopType(kLoopLoop);
         p.SetTargetLoopType(kLoopLoop);
         p.SetTargetLoopType(kLoopNoChange);
         return true;
       },
       true, 2},
      {"flags",
       [](PreloaderData& p) {
         // Protect, compress, display and smart mode each differ from the defaults, which makes 4.
         // The relative path, white background and external_7 type equal the defaults and add
         // nothing.
         p.SetProtect(true);
         p.SetCompress(true);
         p.SetUseRelativeSwfPath(false);
         p.SetDisplayEnabled(true);
         p.SetBackgroundColor(0xFFFFFF);
         p.SetPreloadMode(kPreloadSmart);
         p.SetTargetType(kTargetExternal7);
         return true;
       },
       true, 4},
      {"removal effect none, then none",
       [](PreloaderData& p) {
         // The first null replaces the default "Remove" effect and counts. The second null equals
         // what is stored, so it does not count.
         p.SetRemovalEffect(nullptr);
         p.SetRemovalEffect(nullptr);
         return true;
       },
       true, 1},
      {"preview mode",
       [](PreloaderData& p) {
         // Preview mode sets both flags without counting a change.
         p.SetPreviewMode(true, true);
         return p.IsPreview() && p.IsDisplayOnlyPreview();
       },
       true, 0},
  };
  // The counter is reset per case so one case's changes never reach the next case's count.
  for (const Case& c : cases) {
    PreloaderData p;
    ResetModificationCount();
    EXPECT_EQ(c.call(p), c.result) << c.what;
    EXPECT_EQ(p.GetModificationCount(true), c.counted) << c.what;
  }
}

// The min and max getters report the same inclusive bounds that the setter table probes.
TEST_F(ProjectRecord, RefusedValuesLeaveTheStoredOnes) {
  PreloaderData p;
  EXPECT_FALSE(p.SetTargetSize(640, 5001));
  EXPECT_EQ(p.GetTargetWidth(), 300);
  EXPECT_EQ(p.GetTargetHeight(), 200);
  EXPECT_FALSE(p.SetTargetFps(0.5f));
  EXPECT_FLOAT_EQ(p.GetTargetFps(), 12.0f);
  EXPECT_FALSE(p.SetPercent(101));
  EXPECT_EQ(p.GetPercent(), 100);
  EXPECT_EQ(p.GetTargetWidthMin(), 1);
  EXPECT_EQ(p.GetTargetHeightMax(), 5000);
  EXPECT_FLOAT_EQ(p.GetTargetFpsMax(), 120.0f);
  EXPECT_EQ(p.GetPercentMax(), 100);
}

// Signal slots are plain functions that take only the record, so the log is reached through a
// static pointer. Each entry captures the stage width and the first message's x at that moment.
struct SignalLog {
  static std::vector<std::string>* log;
  static void Before(PreloaderData* p) {
    log->push_back("before " + std::to_string(p->GetTargetWidth()) + " msg x " +
                   std::to_string(p->GetProgressMessage(0)->GetX()));
  }
  static void After(PreloaderData* p) {
    log->push_back("after " + std::to_string(p->GetTargetWidth()) + " msg x " +
                   std::to_string(p->GetProgressMessage(0)->GetX()));
  }
};
// The pointer stays null outside the one test that points it at a local log.
std::vector<std::string>* SignalLog::log = nullptr;

// The log shows the order of steps. The before signal still sees width 300 and message x 150. By
// the after signal, both the width (640) and the centred message (320) have moved.
TEST_F(ProjectRecord, StageSizeChangeFiresBeforeThenRealignsThenFiresAfter) {
  std::vector<std::string> log;
  SignalLog::log = &log;
  PreloaderData p;
  p.BeforeStageSizeChange().Connect(&SignalLog::Before);
  p.AfterStageSizeChange().Connect(&SignalLog::After);
  auto ownedMessage = std::make_unique<ProgressMessage>();
  ProgressMessage* message = ownedMessage.get();
  message->SetHAlign(kHAlignCenter);
  p.InsertProgressMessage(std::move(ownedMessage), 0);
  p.AlignProgressMessages();
  ASSERT_EQ(message->GetX(), 150);
  auto ownedFixed = std::make_unique<ImportItem>();
  ImportItem* fixed = ownedFixed.get();
  fixed->SetAlignToDoc(false);
  ASSERT_TRUE(fixed->SetX(33));
  p.InsertImport(std::move(ownedFixed), 0);
  ColorPairDisplay* display = nullptr;
  {
    auto owned = std::make_unique<ColorPairDisplay>();
    display = owned.get();
    owned->SetName(L"Bar");
    owned->SetBaseSize(100, 20);
    // The raw pointer is taken before ownership leaves this block, so the test can still check the
    // display after insertion.
    std::unique_ptr<PreloaderDisplay> base(std::move(owned));
    ASSERT_TRUE(p.GetPreloaderLibrary().Insert(base));
  }
  p.SetDisplay(display);
  // With base width 100 on a stage 300 wide, centring gives (300 - 100) / 2 = 100. After the
  // change it gives (640 - 100) / 2 = 270.
  display->AlignToDocument(p.GetStage());
  ASSERT_EQ(display->GetX(), 100);

  // Resetting here means only the effects of the width change are counted. That is 3: the width
  // itself, the realigned message and the realigned display. The fixed import does not move, so it
  // adds nothing.
  ResetModificationCount();
  ASSERT_TRUE(p.SetTargetWidth(640));
  EXPECT_EQ(log, (std::vector<std::string>{"before 300 msg x 150", "after 640 msg x 320"}));
  EXPECT_EQ(display->GetX(), 270);
  EXPECT_EQ(fixed->GetX(), 33) << "not aligned to the stage, so it stays";
  EXPECT_EQ(p.GetModificationCount(true), 3) << "the size, the message and the display";

  log.clear();
  // Setting the size it already has returns true but emits neither signal.
  ASSERT_TRUE(p.SetTargetSize(640, 200));
  EXPECT_TRUE(log.empty()) << "an unchanged size fires nothing";
  // Clearing the pointer keeps any later emit from writing into the vector, which goes out of
  // scope when the test ends.
  SignalLog::log = nullptr;
}

// A chosen background picture that scales to fit takes every new stage size as part of the
// change; one that keeps its own size, and a background without a picture, stay as they are.
TEST_F(ProjectRecord, AScaledBackgroundFollowsTheStage) {
  struct Case {
    const char* name;
    const wchar_t* path;
    bool scaleToFit;
    int width, height;  // after the stage becomes 1200 x 800
    int changes;        // the size, and each dimension of the picture that moved
  };
  // The stage starts at 800 x 800 and only its width moves, to 1200. A scaled picture therefore
  // changes one dimension, giving 2 changes with the size. An own-size picture, or a path left
  // empty, stays at 800.
  const Case cases[] = {
      {"scaled picture", L"/pictures/sky.png", true, 1200, 800, 2},
      {"own size", L"/pictures/sky.png", false, 800, 800, 1},
      {"no picture", L"", true, 800, 800, 1},
  };
  for (const Case& c : cases) {
    PreloaderData p;
    ASSERT_TRUE(p.SetTargetSize(800, 800));
    BackgroundImage& image = p.GetBackgroundImage();
    image.SetPath(c.path);
    image.SetScaleToFit(c.scaleToFit);
    ASSERT_TRUE(image.SetWidth(800));
    ASSERT_TRUE(image.SetHeight(800));
    // The setup changes are dropped, so the count covers only what SetTargetWidth caused.
    ResetModificationCount();
    ASSERT_TRUE(p.SetTargetWidth(1200));
    EXPECT_EQ(image.GetWidth(), c.width) << c.name;
    EXPECT_EQ(image.GetHeight(), c.height) << c.name;
    EXPECT_EQ(p.GetModificationCount(true), c.changes) << c.name;
  }
}

// The slot emits the same signal again from inside its own call and records what that inner Emit
// returned.
struct Reentrant {
  static int calls;
  static bool inner;
  static void Slot(PreloaderData* p) {
    ++calls;
    inner = p->BeforeStageSizeChange().Emit(p);
  }
};
int Reentrant::calls = 0;
// inner starts true so that reading false afterwards proves the inner Emit ran and returned false.
bool Reentrant::inner = true;

// Emit returns true only when a slot ran. The outer call runs the slot once. The nested call runs
// nothing and returns false, and so does a signal with no slot.
TEST_F(ProjectRecord, EmittingWhileEmittingCallsNothing) {
  PreloaderData p;
  p.BeforeStageSizeChange().Connect(&Reentrant::Slot);
  EXPECT_TRUE(p.BeforeStageSizeChange().Emit(&p));
  EXPECT_EQ(Reentrant::calls, 1);
  EXPECT_FALSE(Reentrant::inner);
  EXPECT_FALSE(p.AfterStageSizeChange().Emit(&p)) << "no slot";
}

// Insert returns the index where the item landed. An index past the end appends, and a negative
// index inserts first. After four inserts the order is d, the first, the second, c, so c is at 3.
TEST_F(ProjectRecord, ListInsertDeleteAndSelect) {
  PreloaderData p;
  auto ownedC = std::make_unique<ProgressMessage>();
  auto ownedD = std::make_unique<ProgressMessage>();
  ProgressMessage* c = ownedC.get();
  ProgressMessage* d = ownedD.get();
  EXPECT_EQ(p.InsertProgressMessage(std::make_unique<ProgressMessage>(), 0), 0);
  EXPECT_EQ(p.InsertProgressMessage(std::make_unique<ProgressMessage>(), 65535), 1);
  EXPECT_EQ(p.InsertProgressMessage(std::move(ownedC), 65535), 2) << "appends to a list of two";
  EXPECT_EQ(p.InsertProgressMessage(std::move(ownedD), -3), 0) << "a negative index inserts first";
  EXPECT_EQ(p.GetProgressMessage(0), d);
  EXPECT_EQ(p.GetProgressMessage(3), c);
  EXPECT_EQ(p.GetProgressMessage(4), nullptr);
  EXPECT_EQ(p.GetProgressMessage(-1), nullptr);

  ResetModificationCount();
  // A null item is refused with -1 and counts no change.
  EXPECT_EQ(p.InsertProgressMessage(nullptr, 0), -1);
  EXPECT_EQ(p.GetModificationCount(true), 0);

  // Select returns the list length, 4 here and 3 after the delete. A negative index clears the
  // selection to -1. So does an index equal to the length (3 with three items).
  EXPECT_EQ(p.SelectProgressMessage(2), 4);
  EXPECT_EQ(p.GetProgressMessageSelection(), 2);
  EXPECT_TRUE(p.DeleteProgressMessage(2));
  EXPECT_EQ(p.GetProgressMessageSelection(), 2) << "deleting does not move the selection";
  EXPECT_EQ(p.GetModificationCount(true), 1);
  EXPECT_EQ(p.SelectProgressMessage(-5), 3);
  EXPECT_EQ(p.GetProgressMessageSelection(), -1);
  EXPECT_EQ(p.SelectProgressMessage(3), 3);
  EXPECT_EQ(p.GetProgressMessageSelection(), -1);

  p.InsertImport(std::make_unique<ImportItem>(), 0);
  // Valid delete indexes run from 0 to length - 1, so both the length itself and -1 are refused.
  EXPECT_FALSE(p.DeleteImport(1)) << "index equal to the length";
  EXPECT_FALSE(p.DeleteImport(-1));
  EXPECT_TRUE(p.DeleteImport(0));
}

// An inserted load message keeps the x and y it has (as a project file saved them); aligned to
// the document, it stands where its alignments put it all the same.
TEST_F(ProjectRecord, InsertedLoadMessageKeepsItsPlaceAndGetsNone) {
  // Inserting gives a message with no text effect one named "None". A message that already has an
  // effect keeps it, as the second insert shows with index 9, which is past the end of a one-item
  // list.
  PreloaderData p;
  auto owned = std::make_unique<LoadMessage>();
  LoadMessage* m = owned.get();
  EXPECT_EQ(m->GetAlpha(), 255);
  EXPECT_EQ(m->GetHAlign(), kHAlignCenter);
  EXPECT_EQ(m->GetVAlign(), kVAlignCenter);
  EXPECT_EQ(m->GetEndTime(), 1000);
  EXPECT_EQ(m->GetEndPercent(), 100);
  ASSERT_TRUE(m->SetX(7));
  ASSERT_TRUE(m->SetY(9));
  p.InsertLoadMessage(std::move(owned), 0);
  ASSERT_NE(m->GetTextEffect(), nullptr);
  EXPECT_EQ(m->GetTextEffect()->GetName(), WideString(L"None"));
  EXPECT_EQ(m->GetX(), 7);
  EXPECT_EQ(m->GetY(), 9);
  // On the default 300 x 200 stage, a centred message is placed at 150, 100, whatever its stored x
  // and y. With alignment off, its stored 7, 9 are used instead.
  EXPECT_EQ(m->PlacedX(p.GetStage()), 150);
  EXPECT_EQ(m->PlacedY(p.GetStage()), 100);
  m->SetAlignToDoc(false);
  EXPECT_EQ(m->PlacedX(p.GetStage()), 7);
  EXPECT_EQ(m->PlacedY(p.GetStage()), 9);
  auto* flicker = p.GetTextEffectLibrary().FindByName(L"Flicker");
  auto ownedKeeps = std::make_unique<LoadMessage>();
  LoadMessage* keeps = ownedKeeps.get();
  keeps->SetTextEffect(flicker);
  p.InsertLoadMessage(std::move(ownedKeeps), 9);
  EXPECT_EQ(keeps->GetTextEffect(), flicker);
}

// Reset empties the lists, clears the selection and restores the "Remove" effect and the compress
// default. It counts none of this as a change.
TEST_F(ProjectRecord, ResetEmptiesTheListsAndSelectsRemove) {
  PreloaderData p;
  p.InsertImport(std::make_unique<ImportItem>(), 0);
  p.InsertLoadMessage(std::make_unique<LoadMessage>(), 0);
  p.SelectImport(0);
  p.SetRemovalEffect(p.GetRemovalEffectLibrary().FindByName(L"Fade Out"));
  p.SetCompress(true);
  ResetModificationCount();
  p.Reset();
  EXPECT_EQ(p.GetImportCount(), 0);
  EXPECT_EQ(p.GetLoadMessageCount(), 0);
  EXPECT_EQ(p.GetImportSelection(), -1);
  EXPECT_EQ(p.GetRemovalEffect()->GetName(), WideString(L"Remove"));
  EXPECT_FALSE(p.GetCompress());
  EXPECT_EQ(p.GetModificationCount(true), 0);
}

// Passing true returns the count and zeroes it, so the second read gives 0. Passing false leaves
// the count in place, so 1 is read twice.
TEST_F(ProjectRecord, CounterIsReadWithOrWithoutReset) {
  PreloaderData p;
  p.SetCompress(true);
  p.SetProtect(true);
  p.SetPercent(5);
  EXPECT_EQ(p.GetModificationCount(true), 3);
  EXPECT_EQ(p.GetModificationCount(true), 0);
  p.SetPercent(6);
  EXPECT_EQ(p.GetModificationCount(false), 1);
  EXPECT_EQ(p.GetModificationCount(false), 1);
}

TEST_F(ProjectRecord, SwfVersionFollowsTargetTypeImportsAndTarget) {
  // Native gives the path form used for file system calls. Path gives the form the record's
  // setters take.
  projecttest::ScratchDir dir;
  projecttest::WriteText(dir.Native("v4.swf"), projecttest::MovieWithVersion(4));
  projecttest::WriteText(dir.Native("v8.swf"), projecttest::MovieWithVersion(8));
  // A picture the image layer opens.
  const imagetest::Bytes png = imagetest::EncodePng(imagetest::Ramp(4, 3), 4, 3);
  projecttest::WriteText(dir.Native("pic.png"), std::string(png.begin(), png.end()));

  struct Case {
    const char* what;
    TargetType type;
    const char* target;
    const char* import;
    bool embed;
    int version;
  };
  // Traced: external_7 with no readable target gives 7, and a runtime-loaded picture under
  // external gives 6. Merge with only embedded pictures and a version 4 target gives 5, as does
  // external with a version 4 movie import. A version 8 target gives 8 under both merge and
  // external_7.
  const Case cases[] = {
      {"external_7 without a readable target", kTargetExternal7, "missing.swf", nullptr, false, 7},
      {"external with a picture loaded at run time", kTargetExternal, nullptr, "pic.png", false, 6},
      {"merge with only embedded pictures and a version 4 target", kTargetMerge, "v4.swf", "pic.png", true, 5},
      {"merge with a version 8 target", kTargetMerge, "v8.swf", nullptr, false, 8},
      {"external_7 with a version 8 target", kTargetExternal7, "v8.swf", nullptr, false, 8},
      {"external with a movie import", kTargetExternal, nullptr, "v4.swf", false, 5},
  };
  for (const Case& c : cases) {
    PreloaderData p;
    p.SetTargetType(c.type);
    // The target is set only where the case names one. missing.swf is never written, so that
    // target cannot be read.
    if (c.target != nullptr) p.SetTargetUrl(dir.Path(c.target));
    if (c.import != nullptr) {
      auto item = std::make_unique<ImportItem>();
      item->SetPath(dir.Path(c.import));
      item->SetEmbedImage(c.embed);
      p.InsertImport(std::move(item), 0);
    }
    EXPECT_EQ(p.GetSwfVersion(), c.version) << c.what;
  }
}

// The rejected values mark the edges. Width scale 0.0005 and 501 are refused. x reaches down to
// -5000 but 5001 is refused. Start time cannot be negative, and end percent cannot pass 100.
TEST_F(ProjectRecord, ElementSettersCheckRanges) {
  ImportItem item;
  EXPECT_FALSE(item.SetWidthScale(0.0005));
  EXPECT_FALSE(item.SetWidthScale(501));
  EXPECT_FALSE(item.SetX(5001));
  EXPECT_FALSE(item.SetStartTime(-1));
  EXPECT_FALSE(item.SetEndPercent(101));
  EXPECT_TRUE(item.SetX(-5000));

  LoadMessage m;
  ResetModificationCount();
  EXPECT_FALSE(m.SetAlpha(256));
  EXPECT_TRUE(m.SetAlpha(128));
  // Repeating alpha 128 counts nothing, so the total stays at one change.
  EXPECT_TRUE(m.SetAlpha(128));
  EXPECT_EQ(PeekModificationCount(), 1);
  m.SetSkew0(30);
  ResetModificationCount();
  // SetSkew sets both skews. Skew0 is already 30, so the one counted change is skew1's.
  m.SetSkew(30);
  EXPECT_EQ(PeekModificationCount(), 1);
  EXPECT_DOUBLE_EQ(m.GetSkew1(), 30);

  BackgroundImage image;
  EXPECT_FALSE(image.SetWidth(0));
  // A background image's width must lie from 1 to 10000.
  EXPECT_FALSE(image.SetWidth(10001));
  EXPECT_TRUE(image.SetWidth(10000));

  ProgressMessage pm;
  ResetModificationCount();
  // The change is counted, so a new progress message's default horizontal alignment is not centre,
  // unlike a new load message's.
  pm.SetHAlign(kHAlignCenter);
  EXPECT_EQ(PeekModificationCount(), 1);
  EXPECT_EQ(pm.GetHAlign(), kHAlignCenter);
}

// Setting a path to a movie measures it at 550 x 400. The final width is the start width times the
// scale: 550 * 0.5 = 275. Setting a final width of 55 works the scale back out as 55 / 550 = 0.1.
TEST_F(ProjectRecord, ImportMeasuresAMovieSource) {
  projecttest::ScratchDir dir;
  projecttest::WriteText(dir.Native("m.swf"), projecttest::MovieWithVersion(6));
  ImportItem item;
  item.SetPath(dir.Path("m.swf"));
  EXPECT_EQ(item.GetSourceKind(), kImportSourceSwf);
  EXPECT_EQ(item.GetStartWidth(), 550);
  EXPECT_EQ(item.GetStartHeight(), 400);
  EXPECT_EQ(item.GetFinalWidth(), 550);
  ASSERT_TRUE(item.SetWidthScale(0.5));
  EXPECT_EQ(item.GetFinalWidth(), 275);
  ASSERT_TRUE(item.SetFinalWidth(55));
  EXPECT_DOUBLE_EQ(item.GetWidthScale(), 0.1);
}

TEST_F(ProjectRecord, ImportNamingAPipeIsNotOpened) {
  projecttest::ScratchDir dir;
  // The path names a FIFO, so opening it would block the test until a writer appeared.
  ASSERT_EQ(::mkfifo(dir.Native("pipe").c_str(), 0600), 0);
  ImportItem item;
  item.SetPath(dir.Path("pipe"));  // would wait for a writer if the pipe were opened
  EXPECT_EQ(item.GetPath(), dir.Path("pipe"));
  // The path is stored, but nothing is measured, and the final width reads 100.
  EXPECT_EQ(item.GetFinalWidth(), 100);
  PreloaderData p;
  p.SetTargetUrl(dir.Path("pipe"));
  // A target that is a pipe gives 7, the same version as an unreadable external_7 target.
  EXPECT_EQ(p.GetSwfVersion(), 7);
}

}  // namespace
