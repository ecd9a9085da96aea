/*
 * Tests saving and opening a preloader project document. Most tests build a PreloaderData, write
 * it with SaveProjectFile or ProjectText, read it back with OpenProjectFile or ReadProjectSnapshot
 * into another project, and compare the Describe text of the two. ChangeEverything gives the
 * project non-default values full of markup characters. AddDisplay seeds a project's display
 * library, and that has to happen before opening, because a saved display is found again only by
 * its name. Other tests write documents by hand through FileWith to pin down the reading rules:
 * defaults, older forms, selections, paths resolved against the project's folder, and failed reads
 * or writes that leave project and file as they were.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ProjectTestSupport.h"
#include "preloader/ImportItem.h"
#include "preloader/PreloaderData.h"
#include "preloader/ProjectDocument.h"

namespace {

using projecttest::Describe;
using projecttest::FileWith;
using projecttest::ProjectText;
using projecttest::ReadText;
using projecttest::ScratchDir;
using projecttest::WriteText;

// The quote, ampersand and angle brackets must be escaped when saved. Tests reuse this constant to
// seed a second library, so the escaped name read back can find its entry.
const wchar_t* const kOddDisplayName = L"Bar \"Q\" & <R>";

// Adds a colour-pair display of that name to the project's library.
ColorPairDisplay* AddDisplay(PreloaderData& p, const WideString& name, const WideString& path) {
  // Keeps a raw pointer before ownership moves into the library, so the caller can still set up
  // and select the display afterwards.
  auto owned = std::make_unique<ColorPairDisplay>();
  ColorPairDisplay* display = owned.get();
  owned->SetName(name);
  owned->SetPath(path);
  // This base size of 100 by 20 is what the ReadingRules case expects to remain, as a stored width
  // of 100, when a display element is ignored.
  owned->SetBaseSize(100, 20);
  // Insert takes a base-class unique_ptr by reference, so the derived pointer is converted first.
  std::unique_ptr<PreloaderDisplay> base(std::move(owned));
  p.GetPreloaderLibrary().Insert(base);
  return display;
}

// A project in which every setting differs from a new project's.
void ChangeEverything(PreloaderData& p) {
  // The settings without setters come from a document.
  ScratchDir dir;
  // Target x and y, the forced minimum display time and lock_root are set by opening this seed
  // document. Each seed value differs from the new-project defaults shown in the layout test (0,
  // 0, 0 and true).
  WriteText(dir.Native("seed.plw"),
            FileWith("<preloader_data target_xpos=\"-11\" target_ypos=\"22\" forced_min_display_msec=\"4500\" "
                     "lock_root=\"false\" />\n"));
  // ASSERT_TRUE inside a void helper returns only from ChangeEverything. The caller goes on with a
  // partly filled project, with the failure recorded.
  ASSERT_TRUE(OpenProjectFile(dir.Path("seed.plw"), p));

  // The URL mixes markup characters with a non-ASCII letter. The escaping test expects these as
  // entities plus a hexadecimal character reference.
  ASSERT_TRUE(p.SetTargetUrl(L"/movies/a \"b\" & <c>\u00e9.swf"));
  ASSERT_TRUE(p.SetTargetSize(640, 480));
  // 29.97 has a fractional part, so the German-locale test can check it is written as "29.97" and
  // not with a comma.
  ASSERT_TRUE(p.SetTargetFps(29.97f));
  p.SetBackgroundColor(0x00123456);
  p.SetPreloadMode(kPreloadSmart);
  p.SetTargetType(kTargetMerge);
  p.SetTargetLoopType(kLoopNoLoop);
  // SetPercent and SetBufferFactor report range failures through their bool result. The values 42
  // and 0.75 are inside the accepted range and differ from the defaults 100 and 1.
  ASSERT_TRUE(p.SetPercent(42));
  ASSERT_TRUE(p.SetBufferFactor(0.75));
  p.SetProtect(true);
  p.SetCompress(true);
  p.SetUseRelativeSwfPath(true);
  p.SetDisplayEnabled(true);
  // The removal effect is chosen by name from the project's own effect library. Its duration is
  // set afterwards through the returned pointer, so the saved duration differs from the new
  // project's 0.
  p.SetRemovalEffect(p.GetRemovalEffectLibrary().FindByName(L"Fade Out"));
  p.GetRemovalEffect()->SetDuration(2500);

  // Only the file-name part of this path appears in the saved filename attribute, which is where
  // the escaping test looks for it.
  ColorPairDisplay* display = AddDisplay(p, kOddDisplayName, L"/lib/My \"bar\" & <x>.swf");
  p.SetDisplay(display);
  ASSERT_TRUE(display->SetWidth(150));
  ASSERT_TRUE(display->SetHeight(30));
  display->SetAlignToDoc(false);
  // X and Y are set with align-to-document off. -40 and 4999 exercise a negative value and a large
  // one within what the setters accept.
  ASSERT_TRUE(display->SetX(-40));
  ASSERT_TRUE(display->SetY(4999));
  display->SetHAlign(kHAlignRight);
  display->SetVAlign(kVAlignTop);
  display->SetRotateType(kRotateSkew);
  // 12.5 and -0.25 are the fractional strings the locale test searches for side by side as skew0
  // and skew1.
  display->SetSkew0(12.5);
  display->SetSkew1(-0.25);
  display->SetFgColor(0x0000FF);
  display->SetBgColor(0x00FF00);

  BackgroundImage& b = p.GetBackgroundImage();
  b.SetEnabled(true);
  b.SetPath(L"/pictures/gone & \"lost\".png");
  b.SetExportType(kBackgroundLossless15);
  ASSERT_TRUE(b.SetQuality(33));
  ASSERT_TRUE(b.SetWidth(641));
  ASSERT_TRUE(b.SetHeight(481));
  b.SetX(-5);
  b.SetY(7);
  b.SetScaleToFit(false);
  b.SetTile(true);
  b.SetAdjustBitmapShift(true);

  // Applies the same text, font, colour, alpha, placement and skew to both message kinds. The
  // ASSERT_TRUE calls inside it return only from the lambda, not from ChangeEverything.
  auto fillText = [](TextMessage& m, const wchar_t* text) {
    m.SetText(text);
    FontSpec font;
    // A family that is not installed, so reading must keep the name as written rather than
    // substitute a font.
    font.SetFontByName(L"No Such Family \u00c4\u00d6 <&>");
    font.SetSize(31);
    font.SetBold(true);
    font.SetItalic(true);
    m.SetFont(font);
    m.SetColor(0x00ABCDEF);
    ASSERT_TRUE(m.SetAlpha(7));
    m.SetAlignToDoc(false);
    ASSERT_TRUE(m.SetX(-12));
    ASSERT_TRUE(m.SetY(34));
    ASSERT_TRUE(m.SetTracking(3));
    ASSERT_TRUE(m.SetLeading(-4));
    m.SetVAlign(kVAlignBottom);
    m.SetRotateType(kRotateSkew);
    m.SetSkew0(12.5);
    m.SetSkew1(-0.25);
  };
  auto progress = std::make_unique<ProgressMessage>();
  // The text holds quotes, an ampersand, angle brackets, a newline and a non-ASCII sign. It tests
  // escaping inside attribute values, including a line break.
  fillText(*progress, L"Loaded: %percent%% \"q\" & <t>\n\u20ac");
  progress->SetHAlign(kHAlignRight);
  p.InsertProgressMessage(std::move(progress), 0);
  // A second, default progress message gives SelectProgressMessage(1) a valid row, so a non-zero
  // selection takes part in the round trip.
  p.InsertProgressMessage(std::make_unique<ProgressMessage>(), 1);

  auto load = std::make_unique<LoadMessage>();
  fillText(*load, L"Wait 'a' <moment> & \"see\"\t\u00fc");
  load->SetHAlign(kHAlignLeft);
  load->SetStartType(kStartPercent);
  load->SetEndType(kEndPercent);
  ASSERT_TRUE(load->SetStartTime(1500));
  ASSERT_TRUE(load->SetEndTime(9000));
  ASSERT_TRUE(load->SetStartPercent(20));
  ASSERT_TRUE(load->SetEndPercent(80));
  // The load message's text effect comes from the text-effect library, which is separate from the
  // removal-effect library.
  load->SetTextEffect(p.GetTextEffectLibrary().FindByName(L"Trail Dots 2"));
  p.InsertLoadMessage(std::move(load), 0);

  auto item = std::make_unique<ImportItem>();
  item->SetPath(L"/imports/clip <1> & \"2\".swf");
  ASSERT_TRUE(item->SetFinalWidth(200));
  ASSERT_TRUE(item->SetHeightScale(2.5));
  item->SetAlignToDoc(false);
  ASSERT_TRUE(item->SetX(-300));
  ASSERT_TRUE(item->SetY(301));
  item->SetHAlign(kHAlignCenter);
  item->SetVAlign(kVAlignBottom);
  item->SetStartType(kStartPercent);
  item->SetEndType(kEndTime);
  ASSERT_TRUE(item->SetStartTime(100));
  // 360000 for the end time and 1 and 99 for the percents are each accepted by the setters here.
  // They give distinctive values to compare after reading.
  ASSERT_TRUE(item->SetEndTime(360000));
  ASSERT_TRUE(item->SetStartPercent(1));
  ASSERT_TRUE(item->SetEndPercent(99));
  ASSERT_TRUE(item->SetImageQuality(12));
  item->SetEmbedImage(true);
  item->SetAdjustBitmapShift(true);
  // Along with embedding and bitmap-shift on, this export type differs from an ImportItem's
  // defaults, so every import attribute is checked by the round trip.
  item->SetExportImageType(kImportLossless8);
  p.InsertImport(std::move(item), 0);

  // Selections are made last, after the lists are filled, so each index names an existing row; a
  // selection naming no row would read back as none from a file.
  p.SelectProgressMessage(1);
  p.SelectLoadMessage(0);
  p.SelectImport(0);
}

// The expected text fixes attribute order, spacing (the space before each closing ">"), defaults
// and the blank line before the closing xml tag. Any change to the writer's layout fails here byte
// for byte.
TEST(ProjectDocument, NewProjectIsWrittenInTheDocumentLayout) {
  ScratchDir dir;
  PreloaderData p;
  EXPECT_EQ(ProjectText(p, dir),
            "<xml version=\"1.0\" encoding=\"UTF-8\">\n"
            "<plenwick version_major=\"1\" version_minor=\"210\">\n"
            "<preloader_data target_url=\"\" target_width=\"300\" target_height=\"200\" target_xpos=\"0\" "
            "target_ypos=\"0\" target_fps=\"12\" bg_color=\"16777215\" protect=\"false\" compress=\"false\" "
            "use_relative_swf_path=\"false\" forced_min_display_msec=\"0\" lock_root=\"true\" type=\"simple\" "
            "percent=\"100\" buffer_factor=\"1\" target_type=\"external_7\" target_loop_type=\"no_change\" >\n"
            "<bg_image enable=\"false\" src=\"\" export_type=\"jpeg\" quality=\"80\" width=\"320\" height=\"240\" "
            "x=\"0\" y=\"0\" scale_to_fit=\"true\" tile=\"false\" adjust_bitmap_shift=\"false\" />\n"
            "<preloader_fx_remove enable=\"true\" name=\"Remove\" duration=\"0\" />\n"
            "<display enable=\"false\" />\n"
            "<progress_messages selection=\"-1\" >\n</progress_messages>\n"
            "<load_messages selection=\"-1\" >\n</load_messages>\n"
            "<imports selection=\"-1\" >\n</imports>\n"
            "</preloader_data>\n"
            "</plenwick>\n\n</xml>\n");
}

// Saves a project with every setting changed and opens it into a second project that has
// the same display library; both must hold the same values.
void ExpectRoundTrip() {
  // Shared by the plain test and the German-locale test, so both run the same save, open and
  // snapshot checks.
  ScratchDir dir;
  PreloaderData original;
  ChangeEverything(original);
  // "before" is the full description, used below against the snapshot read back and against the
  // original after saving.
  const std::string before = Describe(original);
  PreloaderData fresh;
  // Guards the test: if ChangeEverything left the project equal to a new one, the round trip would
  // prove nothing.
  ASSERT_NE(Describe(fresh, false), Describe(original, false));

  ASSERT_TRUE(SaveProjectFile(dir.Path("all.plw"), original));
  PreloaderData copy;
  // The copy needs the same display name in its library before opening. Without it the display
  // stays unresolved and GetDisplay returns null, as the missing-display test shows.
  AddDisplay(copy, kOddDisplayName, L"/lib/My \"bar\" & <x>.swf");
  ASSERT_TRUE(OpenProjectFile(dir.Path("all.plw"), copy));
  // The file comparison uses Describe(..., false), and the three selections are then checked one
  // by one below.
  EXPECT_EQ(Describe(copy, false), Describe(original, false));
  EXPECT_EQ(copy.GetProgressMessageSelection(), original.GetProgressMessageSelection());
  EXPECT_EQ(copy.GetLoadMessageSelection(), original.GetLoadMessageSelection());
  EXPECT_EQ(copy.GetImportSelection(), original.GetImportSelection());

  // The undo snapshot keeps the selections too.
  ASSERT_TRUE(WriteProjectSnapshot(dir.Path("undo"), original));
  // A separate project, with its own display seeded the same way, receives the snapshot so the
  // file round trip above cannot influence it.
  PreloaderData snapshot;
  AddDisplay(snapshot, kOddDisplayName, L"/lib/My \"bar\" & <x>.swf");
  ASSERT_TRUE(ReadProjectSnapshot(dir.Path("undo"), snapshot));
  EXPECT_EQ(Describe(snapshot), before);
  // rfind with a start position of 0 is a starts-with check. The snapshot puts preloader_data
  // directly under the xml element, with no plenwick root as the saved file has.
  EXPECT_EQ(ReadText(dir.Native("undo")).rfind("<xml version=\"1.0\" encoding=\"UTF-8\">\n<preloader_data ", 0), 0u);

  // Saving what was read writes the same file again.
  EXPECT_EQ(ProjectText(snapshot, dir, "again.plw"), ReadText(dir.Native("all.plw")));
  // Saving must not normalise or move anything in the project it writes from.
  EXPECT_EQ(Describe(original), before) << "saving changes nothing in the project";
}

// Runs the shared round trip in the process's current locale.
TEST(ProjectDocument, EverySettingChangedSavesAndReadsBackEqual) { ExpectRoundTrip(); }

// Numbers are written and read with a decimal point whatever the user's locale.
class GermanLocale : public testing::Test {
 protected:
  // SetUp fails when the locale is absent, or when printf does not use a comma under it. Without
  // the locale the test would pass without testing anything.
  void SetUp() override {
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is missing";
    char probe[16];
    // Formats 0.5 as a probe; under de_DE the expected text is "0,5".
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5");
  }
  // Resets LC_ALL to "C" so later tests in the same process do not run under the comma locale.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

// The full round trip runs first under the comma locale, then the saved text is searched for the
// literal numbers.
TEST_F(GermanLocale, RealNumbersUseThePoint) {
  ExpectRoundTrip();
  ScratchDir dir;
  PreloaderData p;
  ChangeEverything(p);
  const std::string text = ProjectText(p, dir);
  EXPECT_NE(text.find("target_fps=\"29.97\""), std::string::npos);
  EXPECT_NE(text.find("buffer_factor=\"0.75\""), std::string::npos);
  EXPECT_NE(text.find("skew0=\"12.5\" skew1=\"-0.25\""), std::string::npos);
  EXPECT_NE(text.find("height_scale=\"2.5\""), std::string::npos);
  // No comma-decimal form may appear anywhere in the document, not only in the attributes searched
  // above.
  EXPECT_EQ(text.find("12,5"), std::string::npos);
}

TEST(ProjectDocument, NamesWithMarkupCharactersAreEscapedAndReadBack) {
  ScratchDir dir;
  PreloaderData p;
  ChangeEverything(p);
  const std::string text = ProjectText(p, dir);
  // Streaming the whole text shows the document when the escaped name is not found.
  EXPECT_NE(text.find("name=\"Bar &quot;Q&quot; &amp; &lt;R&gt;\""), std::string::npos) << text;
  EXPECT_NE(text.find("filename=\"My &quot;bar&quot; &amp; &lt;x&gt;.swf\""), std::string::npos);
  // The non-ASCII letter is written as a hexadecimal character reference, while the markup
  // characters use named entities.
  EXPECT_NE(text.find("target_url=\"/movies/a &quot;b&quot; &amp; &lt;c&gt;&#xe9;.swf\""), std::string::npos);
  PreloaderData copy;
  // The library entry here has an empty path, yet the display is still found, so the match is made
  // on the unescaped name alone.
  AddDisplay(copy, kOddDisplayName, L"");
  ASSERT_TRUE(OpenProjectFile(dir.Path("text.plw"), copy));
  ASSERT_NE(copy.GetDisplay(), nullptr) << "the escaped name finds its library entry";
  EXPECT_EQ(copy.GetDisplay()->GetName(), WideString(kOddDisplayName));
  EXPECT_EQ(copy.GetTargetUrl(), p.GetTargetUrl());
}

TEST(ProjectDocument, FilesOfTheEarlierUnescapedFormReadTheSame) {
  // Display and effect names used to be written as they stand; any such file that is
  // well-formed reads as it did.
  ScratchDir dir;
  // The name and filename contain ">" and apostrophes unescaped. Both are legal inside a
  // double-quoted attribute value, so the file is still well-formed.
  WriteText(dir.Native("old.plw"),
            FileWith("<preloader_data >\n"
                     "<display enable=\"true\" name=\"Bar > 'x'\" filename=\"bar > 'x'.swf\" width=\"120\" "
                     "height=\"10\" x=\"3\" y=\"4\" halign=\"left\" valign=\"top\" align_to_doc=\"false\" "
                     "rotate_type=\"normal\" skew0=\"0\" skew1=\"0\" fg_color=\"255\" bg_color=\"65280\" />\n"
                     "<load_messages selection=\"-1\" >\n"
                     "<load_message txt=\"hi\" >\n<text_fx name=\"Fade In\" />\n</load_message>\n"
                     "</load_messages>\n"
                     "</preloader_data>\n"));
  PreloaderData p;
  // The library path differs from the filename attribute; only the name has to match.
  ColorPairDisplay* display = AddDisplay(p, L"Bar > 'x'", L"/lib/bar > 'x'.swf");
  ASSERT_TRUE(OpenProjectFile(dir.Path("old.plw"), p));
  // Pointer equality: reading selects the library's own object and sets its fields in place,
  // rather than making a copy.
  ASSERT_EQ(p.GetDisplay(), display);
  EXPECT_TRUE(p.IsDisplayEnabled());
  EXPECT_EQ(display->GetStoredWidth(), 120);
  EXPECT_EQ(display->GetX(), 3);
  EXPECT_EQ(display->GetHAlign(), kHAlignLeft);
  EXPECT_EQ(display->GetFgColor(), 255u);
  EXPECT_EQ(display->GetBgColor(), 65280u);
  ASSERT_EQ(p.GetLoadMessageCount(), 1);
  // The text_fx child sets the load message's effect by name from the text-effect library.
  EXPECT_EQ(p.GetLoadMessage(0)->GetTextEffect()->GetName(), WideString(L"Fade In"));
}

// Each message keeps its own Fade In speed through saving and opening; a file without the
// speed reads the default of one second, and one with a speed out of range keeps it as written
// (the window names it, the build refuses it).
TEST(ProjectDocument, EachMessageKeepsItsEffectSpeed) {
  // The inner block writes the file and destroys its project before anything is read, so the reads
  // depend only on the saved bytes.
  ScratchDir dir;
  {
    PreloaderData p;
    // 0 is the lowest speed accepted. 1000 equals the default, which is why a file without the
    // attribute is tested separately below.
    for (int32_t speed : {2500, 0, 1000}) {
      auto m = std::make_unique<LoadMessage>();
      m->SetText(L"m");
      m->SetTextEffect(p.GetTextEffectLibrary().FindByName(L"Fade In"));
      ASSERT_TRUE(m->SetEffectSpeed(speed));
      // Index 1000 is past the end of the list. The read-back order 2500, 0, 1000 shows that such
      // an index appends.
      p.InsertLoadMessage(std::move(m), 1000);
    }
    // The setter rejects 60001 and -1 and leaves the stored 2500, which is what is read back for
    // message 0.
    EXPECT_FALSE(p.GetLoadMessage(0)->SetEffectSpeed(60001));
    EXPECT_FALSE(p.GetLoadMessage(0)->SetEffectSpeed(-1));
    ASSERT_TRUE(SaveProjectFile(dir.Path("speeds.plw"), p));
  }
  PreloaderData back;
  ASSERT_TRUE(OpenProjectFile(dir.Path("speeds.plw"), back));
  ASSERT_EQ(back.GetLoadMessageCount(), 3);
  EXPECT_EQ(back.GetLoadMessage(0)->GetEffectSpeed(), 2500);
  EXPECT_EQ(back.GetLoadMessage(1)->GetEffectSpeed(), 0);
  EXPECT_EQ(back.GetLoadMessage(2)->GetEffectSpeed(), 1000);

  // Message "a" has no speed attribute, "b" has one above the setter's limit, and "c" has an
  // ordinary value.
  WriteText(dir.Native("old.plw"),
            FileWith("<preloader_data >\n<load_messages selection=\"-1\" >\n"
                     "<load_message txt=\"a\" >\n<text_fx name=\"Fade In\" />\n</load_message>\n"
                     "<load_message txt=\"b\" >\n<text_fx name=\"Fade In\" speed=\"99999\" />\n</load_message>\n"
                     "<load_message txt=\"c\" >\n<text_fx name=\"Fade In\" speed=\"1500\" />\n</load_message>\n"
                     "</load_messages>\n</preloader_data>\n"));
  PreloaderData old;
  ASSERT_TRUE(OpenProjectFile(dir.Path("old.plw"), old));
  ASSERT_EQ(old.GetLoadMessageCount(), 3);
  EXPECT_EQ(old.GetLoadMessage(0)->GetEffectSpeed(), 1000);
  // The reader stores 99999 without the setter's range check.
  EXPECT_EQ(old.GetLoadMessage(1)->GetEffectSpeed(), 99999);
  EXPECT_EQ(old.GetLoadMessage(2)->GetEffectSpeed(), 1500);
}

// The element line of a saved document that starts with the given text.
std::string LineStarting(const std::string& text, const std::string& start) {
  // Searches for a newline followed by the start text, so only an element that begins a line
  // matches, not an attribute inside another line. For "a\n<display x />\nb" and "<display ", at
  // is 1 and end is 15, so substr(2, 13) returns "<display x />". When the line is the last one
  // without a newline, end is npos; the count then exceeds the string and substr stops at the end.
  // Returns an empty string when no line matches.
  const size_t at = text.find("\n" + start);
  if (at == std::string::npos) return "";
  const size_t end = text.find('\n', at + 1);
  return text.substr(at + 1, end - at - 1);
}

TEST(ProjectDocument, WhatThisMachineLacksIsKeptAndWrittenBackUnchanged) {
  ScratchDir dir;
  // max_segs and hgap are attributes this test expects to come back unchanged on saving. The whole
  // unresolved display element is carried through as written.
  const std::string display =
      "<display enable=\"true\" name=\"Gone &amp; &quot;Away&quot;\" filename=\"gone.swf\" width=\"120\" "
      "height=\"10\" x=\"3\" y=\"4\" halign=\"left\" valign=\"top\" align_to_doc=\"false\" rotate_type=\"skew\" "
      "skew0=\"1.5\" skew1=\"0\" fg_color=\"255\" bg_color=\"65280\" max_segs=\"9\" hgap=\"2\" />";
  // The source image path points into a folder that does not exist, and it contains an escaped
  // ampersand that must be unescaped in memory and escaped again on save.
  const std::string background =
      "<bg_image enable=\"true\" src=\"/no/such/folder/back &amp; ground.png\" export_type=\"lossless_8\" "
      "quality=\"33\" width=\"640\" height=\"480\" x=\"-5\" y=\"7\" scale_to_fit=\"false\" tile=\"true\" "
      "adjust_bitmap_shift=\"true\" />";
  const std::string font = "fnt_name=\"Surely No Such Family 123\"";
  WriteText(dir.Native("in.plw"), FileWith("<preloader_data >\n" + background + "\n" + display +
                                           "\n<progress_messages selection=\"-1\" >\n<progress_message txt=\"x\" " +
                                           font + " font_size=\"17\" />\n</progress_messages>\n</preloader_data>\n"));
  PreloaderData p;  // an empty library: the display is unknown here
  ASSERT_TRUE(OpenProjectFile(dir.Path("in.plw"), p));
  // The display name is not in the library, so no display is selected, but the enable flag from
  // the element is still taken.
  EXPECT_EQ(p.GetDisplay(), nullptr);
  EXPECT_TRUE(p.IsDisplayEnabled());
  EXPECT_EQ(p.GetBackgroundImage().GetPath(), WideString(L"/no/such/folder/back & ground.png"));
  EXPECT_EQ(p.GetBackgroundImage().GetQuality(), 33) << "attributes after a missing file are read too";
  // The path is held even though FileExists reports that no file is there.
  EXPECT_FALSE(p.GetBackgroundImage().FileExists());
  ASSERT_EQ(p.GetProgressMessageCount(), 1);
  EXPECT_EQ(p.GetProgressMessage(0)->GetFont().GetName(), WideString(L"Surely No Such Family 123"));

  const std::string saved = ProjectText(p, dir, "out.plw");
  // The unresolved display line and the background line must be written back identical to the
  // input, attribute for attribute.
  EXPECT_EQ(LineStarting(saved, "<display "), display);
  EXPECT_EQ(LineStarting(saved, "<bg_image "), background);
  // Only the font name is checked in the progress line, since other attributes of that line may be
  // written in the writer's own layout.
  EXPECT_NE(LineStarting(saved, "<progress_message ").find(font), std::string::npos);

  // Choosing a display replaces the kept one.
  ColorPairDisplay* chosen = AddDisplay(p, L"Here", L"/lib/here.swf");
  p.SetDisplay(chosen);
  // Selecting a library display discards the kept unresolved element.
  EXPECT_TRUE(p.GetUnresolvedDisplay().empty());
  EXPECT_NE(LineStarting(ProjectText(p, dir, "chosen.plw"), "<display ").find("name=\"Here\""), std::string::npos);
  p.SetDisplay(nullptr);
  // After the kept element is discarded, clearing the display writes just the enable flag. The old
  // element does not come back.
  EXPECT_EQ(LineStarting(ProjectText(p, dir, "none.plw"), "<display "), "<display enable=\"true\" />");
}

// --- the reading rules ---

struct ReadCase {
  // The label printed by SCOPED_TRACE when a check fails.
  const char* what;
  std::string element;  // a "preloader_data" element
  // Runs on the project after the element has been opened into it.
  std::function<void(PreloaderData&)> check;
};

TEST(ProjectDocument, ReadingRules) {
  // Each case writes one preloader_data element and checks the result. The loop cases show that an
  // allow_target_loop attribute means loop whatever its value ("no" or empty). A known
  // target_loop_type word overrides it, and an unknown word leaves the loop from the older switch.
  const std::vector<ReadCase> cases = {
      {"absent attributes keep the reset values", "<preloader_data percent=\"5\" />\n",
       [](PreloaderData& p) {
         // With only percent given, every other attribute keeps the value a new project starts
         // with, matching the layout test.
         EXPECT_EQ(p.GetPercent(), 5);
         EXPECT_EQ(p.GetTargetWidth(), 300);
         EXPECT_FLOAT_EQ(p.GetTargetFps(), 12.0f);
         EXPECT_TRUE(p.GetLockRoot());
         EXPECT_EQ(p.GetRemovalEffect()->GetName(), WideString(L"Remove"));
       }},
      {"the older loop switch alone means loop", "<preloader_data allow_target_loop=\"no\" />\n",
       [](PreloaderData& p) { EXPECT_EQ(p.GetTargetLoopType(), kLoopLoop); }},
      {"the loop type wins over the older switch",
       "<preloader_data target_loop_type=\"no_change\" allow_target_loop=\"true\" />\n",
       [](PreloaderData& p) { EXPECT_EQ(p.GetTargetLoopType(), kLoopNoChange); }},
      {"an unknown loop word keeps the older switch's loop",
       "<preloader_data allow_target_loop=\"\" target_loop_type=\"sometimes\" />\n",
       [](PreloaderData& p) { EXPECT_EQ(p.GetTargetLoopType(), kLoopLoop); }},
      {"words are case-sensitive", "<preloader_data type=\"Smart\" target_type=\"Merge\" />\n",
       [](PreloaderData& p) {
         // "Smart" and "Merge" differ from known words only in letter case, so both fall back to
         // the defaults simple and external_7.
         EXPECT_EQ(p.GetPreloadMode(), kPreloadSimple);
         EXPECT_EQ(p.GetTargetType(), kTargetExternal7);
       }},
      {"known words", "<preloader_data type=\"smart\" target_type=\"external\" target_loop_type=\"no_loop\" />\n",
       [](PreloaderData& p) {
         EXPECT_EQ(p.GetPreloadMode(), kPreloadSmart);
         EXPECT_EQ(p.GetTargetType(), kTargetExternal);
         EXPECT_EQ(p.GetTargetLoopType(), kLoopNoLoop);
       }},
      {"bools in any letter case", "<preloader_data protect=\"TRUE\" compress=\"tRuE\" lock_root=\"yes\" />\n",
       [](PreloaderData& p) {
         EXPECT_TRUE(p.GetProtect());
         EXPECT_TRUE(p.GetCompress());
         // A present value other than "true", in any case, reads as false, even though lock_root
         // starts as true.
         EXPECT_FALSE(p.GetLockRoot()) << "only \"true\" is true";
       }},
      {"numbers are taken without the setters' ranges",
       "<preloader_data target_width=\"9000\" target_fps=\"200.5\" percent=\"-3\" bg_color=\"4294967295\" />\n",
       [](PreloaderData& p) {
         // 9000, 200.5 and -3 are outside what the setters accept, yet the reader stores them
         // directly.
         EXPECT_EQ(p.GetTargetWidth(), 9000);
         EXPECT_FLOAT_EQ(p.GetTargetFps(), 200.5f);
         EXPECT_EQ(p.GetPercent(), -3);
         // 4294967295 fills all 32 bits, so the background colour is read as an unsigned value
         // without truncation.
         EXPECT_EQ(p.GetBackgroundColor(), 0xFFFFFFFFu);
       }},
      {"a display element without enable is ignored",
       "<preloader_data >\n<display name=\"Known\" width=\"50\" />\n</preloader_data>\n",
       [](PreloaderData& p) {
         // Without an enable attribute the display element is skipped entirely: nothing is
         // selected and no attribute reaches the library entry.
         EXPECT_EQ(p.GetDisplay(), nullptr);
         EXPECT_FALSE(p.IsDisplayEnabled());
         // The library entry keeps the base width of 100 given by AddDisplay.
         EXPECT_EQ(p.GetPreloaderLibrary().FindByName(L"Known")->GetStoredWidth(), 100);
       }},
      {"display sizes and places out of range are kept as read, words in other letter case are skipped",
       "<preloader_data >\n<display enable=\"false\" name=\"Known\" width=\"0\" height=\"5001\" x=\"-5000\" "
       "halign=\"Left\" align_to_doc=\"FALSE\" fg_color=\"7\" />\n</preloader_data>\n",
       [](PreloaderData& p) {
         // The static_cast holds because the only library entry in each case is the
         // ColorPairDisplay inserted by AddDisplay.
         auto* d = static_cast<ColorPairDisplay*>(p.GetDisplay());
         ASSERT_NE(d, nullptr);
         // enable="false" still selects the named display; only the enabled flag is off.
         EXPECT_FALSE(p.IsDisplayEnabled());
         EXPECT_EQ(d->GetStoredWidth(), 0);
         EXPECT_EQ(d->GetStoredHeight(), 5001);
         EXPECT_EQ(d->GetX(), -5000);
         // "Left" is not a known word in this letter case, so the alignment keeps its prior value,
         // center.
         EXPECT_EQ(d->GetHAlign(), kHAlignCenter);
         EXPECT_FALSE(d->GetAlignToDoc());
         EXPECT_EQ(d->GetFgColor(), 7u);
       }},
      {"an unknown removal effect means none",
       "<preloader_data >\n<preloader_fx_remove enable=\"true\" name=\"Fade In\" duration=\"5\" "
       "/>\n</preloader_data>\n",
       [](PreloaderData& p) { EXPECT_EQ(p.GetRemovalEffect(), nullptr); }},
      {"a removal effect without duration keeps its duration",
       "<preloader_data >\n<preloader_fx_remove name=\"Exit Left\" />\n</preloader_data>\n",
       [](PreloaderData& p) {
         // "Exit Left" exists in the removal-effect library. Unlike "Fade In" in the case before,
         // it is a removal effect, so the name resolves.
         ASSERT_NE(p.GetRemovalEffect(), nullptr);
         EXPECT_EQ(p.GetRemovalEffect()->GetName(), WideString(L"Exit Left"));
         // Without a duration attribute, the effect keeps its library duration of 1000.
         EXPECT_EQ(p.GetRemovalEffect()->GetDuration(), 1000);
       }},
      {"list children of any name are items, a second list appends",
       "<preloader_data >\n<imports selection=\"0\" >\n<imports x=\"6000\" y=\"-20\" />\n<other x=\"5\" />\n"
       "</imports>\n<imports >\n<imports x=\"1\" />\n</imports>\n</preloader_data>\n",
       [](PreloaderData& p) {
         // Child element names do not matter: the nested "imports" and the "other" element each
         // become an item. The second imports list appends rather than replacing, which gives
         // three.
         ASSERT_EQ(p.GetImportCount(), 3);
         EXPECT_EQ(p.GetImport(0)->GetX(), 6000) << "x out of range is kept as read";
         EXPECT_EQ(p.GetImport(0)->GetY(), -20);
         EXPECT_EQ(p.GetImport(1)->GetX(), 5);
         EXPECT_EQ(p.GetImport(2)->GetX(), 1);
       }},
      {"load message numbers out of range are kept as read, an unknown text effect is none",
       "<preloader_data >\n<load_messages >\n<load_message txt=\"a\" alpha=\"256\" start_time=\"-1\" "
       "end_percent=\"100\" start_percent=\"101\" end_time=\"360000\" halign=\"Right\" align_to_doc=\"false\" "
       "x=\"5001\" y=\"-5000\" >\n<text_fx name=\"fade in\" />\n</load_message>\n</load_messages>\n"
       "</preloader_data>\n",
       [](PreloaderData& p) {
         // One load message whose numbers are all outside the setters' ranges, each kept as read.
         ASSERT_EQ(p.GetLoadMessageCount(), 1);
         const LoadMessage& m = *p.GetLoadMessage(0);
         EXPECT_EQ(m.GetAlpha(), 256);
         EXPECT_EQ(m.GetStartTime(), -1);
         EXPECT_EQ(m.GetStartPercent(), 101);
         EXPECT_EQ(m.GetEndTime(), 360000);
         EXPECT_EQ(m.GetHAlign(), kHAlignCenter);
         EXPECT_EQ(m.GetX(), 5001);
         EXPECT_EQ(m.GetY(), -5000);
         // "fade in" does not match "Fade In" because names are case-sensitive, so the text effect
         // becomes the library's "None" entry.
         EXPECT_EQ(m.GetTextEffect()->GetName(), WideString(L"None"));
       }},
      {"a background image without attributes is ignored", "<preloader_data >\n<bg_image />\n</preloader_data>\n",
       [](PreloaderData& p) { EXPECT_EQ(p.GetBackgroundImage().GetWidth(), 320); }},
      {"unknown elements and attributes are ignored",
       "<preloader_data whatever=\"1\" >\n<future thing=\"2\" >\n<imports />\n</future>\n</preloader_data>\n",
       [](PreloaderData& p) { EXPECT_EQ(p.GetImportCount(), 0); }},
  };
  // All cases rewrite the same file name in one scratch folder.
  ScratchDir dir;
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(dir.Native("case.plw"), FileWith(c.element));
    // A new project per case keeps one case's values from leaking into the next. Each has the
    // "Known" display in its library so display cases can resolve it.
    PreloaderData p;
    AddDisplay(p, L"Known", L"/lib/known.swf");
    ASSERT_TRUE(OpenProjectFile(dir.Path("case.plw"), p));
    // check runs under the SCOPED_TRACE label, so failures name the case.
    c.check(p);
  }
}

TEST(ProjectDocument, OlderTextAndFontFormsOfMessages) {
  // Files of that time declared no encoding; their Base64 texts are Mac Roman.
  ScratchDir dir;
  // Written raw rather than through FileWith, because these files carry a plenwick root with no
  // version and an xml declaration with no encoding.
  WriteText(dir.Native("old.plw"),
            "<xml version=\"1.0\">\n<plenwick>\n<preloader_data >\n<progress_messages >\n"
            // "Caf\x8e" in Mac Roman, "Geneva", and a style record: 24 points, bold and italic.
            "<progress_message text=\"Q2Fmjg==\" font_name=\"R2VuZXZh\" "
            "font=\"GAAAAAAAAAAAAAAAAAAAAAMAAAAAAAAAAAAAAA==\" font_size=\"9\" />\n"
            "<progress_message txt=\"new\" text=\"b2xk\" font_size=\"9\" fnt_name=\"Times\" font_name=\"R2VuZXZh\" />\n"
            "<progress_message font=\"GAAAAAAAAAAAAAAAAAAAAAMAAAAAAAAAAAAAAAAA\" />\n"
            "</progress_messages>\n</preloader_data>\n</plenwick>\n</xml>\n");
  PreloaderData p;
  ASSERT_TRUE(OpenProjectFile(dir.Path("old.plw"), p));
  ASSERT_EQ(p.GetProgressMessageCount(), 3);
  const ProgressMessage& old = *p.GetProgressMessage(0);
  // The older Base64 text attribute is decoded as Mac Roman into the wide string.
  EXPECT_EQ(old.GetText(), WideString(L"Caf\u00e9"));
  EXPECT_EQ(old.GetFont().GetName(), WideString(L"Geneva"));
  EXPECT_EQ(old.GetFont().GetSize(), 24) << "the record wins over font_size";
  EXPECT_TRUE(old.GetFont().IsBold());
  EXPECT_TRUE(old.GetFont().IsItalic());
  const ProgressMessage& both = *p.GetProgressMessage(1);
  // When both forms are present, txt wins over text and fnt_name wins over font_name, and
  // font_size is used since no record is given.
  EXPECT_EQ(both.GetText(), WideString(L"new"));
  EXPECT_EQ(both.GetFont().GetName(), WideString(L"Times"));
  EXPECT_EQ(both.GetFont().GetSize(), 9);
  const ProgressMessage& tooLong = *p.GetProgressMessage(2);
  // The record is rejected as a whole, so the size stays at the message's default of 12.
  EXPECT_EQ(tooLong.GetFont().GetSize(), 12) << "a record longer than 28 bytes is ignored";
}

// A file's selection is taken when it names an element of its list and is none otherwise;
// a snapshot keeps it as it was stored.
TEST(ProjectDocument, SelectionsNamingAnElementComeBackFromFiles) {
  // Each case gives the same stored selection to all three lists, which each hold two rows.
  ScratchDir dir;
  const struct {
    const char* stored;
    int opened;
  } cases[] = {{"1", 1}, {"0", 0}, {"2", -1}, {"7", -1}, {"-1", -1}, {"-5", -1}, {nullptr, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored != nullptr ? c.stored : "none");
    // Builds either the attribute text with a leading space, or nothing.
    const std::string selection = c.stored != nullptr ? std::string(" selection=\"") + c.stored + "\"" : "";
    const std::string element = "<preloader_data >\n<load_messages" + selection +
                                " >\n<load_message txt=\"a\" />\n<load_message txt=\"b\" "
                                "/>\n</load_messages>\n<imports" +
                                selection +
                                " >\n<imports src=\"/x.swf\" />\n<imports src=\"/y.swf\" />\n</imports>\n"
                                "<progress_messages" +
                                selection +
                                " >\n<progress_message txt=\"1\" />\n<progress_message txt=\"2\" />\n"
                                "</progress_messages>\n</preloader_data>\n";
    WriteText(dir.Native("p.plw"), FileWith(element));
    // The snapshot form puts preloader_data straight under the xml element, with no plenwick root.
    WriteText(dir.Native("undo"), "<xml version=\"1.0\" encoding=\"UTF-8\">\n" + element + "\n</xml>\n");
    // Both projects start with one load message selected. Reading must replace that list and its
    // selection; it must not keep or merge them.
    PreloaderData opened, undone;
    // A project that had rows selected before the file was read.
    for (PreloaderData* p : {&opened, &undone}) {
      p->InsertLoadMessage(std::make_unique<LoadMessage>(), 0);
      p->SelectLoadMessage(0);
    }
    ASSERT_TRUE(OpenProjectFile(dir.Path("p.plw"), opened));
    // Reads the snapshot into the second pre-filled project, with the same lists and selections as
    // the file.
    ASSERT_TRUE(ReadProjectSnapshot(dir.Path("undo"), undone));
    // Two rows means the pre-inserted message was replaced, not added to.
    ASSERT_EQ(opened.GetLoadMessageCount(), 2);
    ASSERT_EQ(opened.GetImportCount(), 2);
    ASSERT_EQ(opened.GetProgressMessageCount(), 2);
    EXPECT_EQ(opened.GetLoadMessageSelection(), c.opened);
    EXPECT_EQ(opened.GetImportSelection(), c.opened);
    EXPECT_EQ(opened.GetProgressMessageSelection(), c.opened);
    // std::stoi turns the stored text into the number the snapshot is expected to keep, -1 when
    // the attribute was omitted.
    const int stored = c.stored != nullptr ? std::stoi(c.stored) : -1;
    // A snapshot restores "7" or "-5" as they were stored, without checking them against the list
    // length.
    EXPECT_EQ(undone.GetLoadMessageSelection(), stored) << "stored unchecked";
    // Saved again, a file keeps the selection it had when it named an element.
    if (c.opened >= 0) {
      // Only a selection that named a row is saved again, and it must come out with the same
      // number.
      ASSERT_TRUE(SaveProjectFile(dir.Path("again.plw"), opened));
      EXPECT_NE(ReadText(dir.Native("again.plw")).find("<load_messages selection=\"" + std::string(c.stored) + "\""),
                std::string::npos)
          << ReadText(dir.Native("again.plw"));
    }
  }
}

// The xml element holds an unrelated element, then two plenwick roots.
TEST(ProjectDocument, FirstProjectRootAndLastProjectElementDecide) {
  ScratchDir dir;
  WriteText(dir.Native("two.plw"),
            "<xml version=\"1.0\" encoding=\"UTF-8\">\n"
            "<other />\n"
            "<plenwick version_major=\"9\">\n<preloader_data percent=\"1\" />\n<preloader_data percent=\"2\" />\n"
            "</plenwick>\n"
            "<plenwick>\n<preloader_data percent=\"3\" />\n</plenwick>\n</xml>\n");
  PreloaderData p;
  ASSERT_TRUE(OpenProjectFile(dir.Path("two.plw"), p));
  // Only the first plenwick root is used, and within it the last preloader_data wins: 2, not 1 or
  // 3.
  EXPECT_EQ(p.GetPercent(), 2);

  // A file that starts with an XML declaration and has the project root at the top.
  WriteText(dir.Native("decl.plw"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<plenwick>\n<preloader_data percent=\"4\" />\n</plenwick>\n");
  // Opening again into the same project overwrites percent, reading 4 from a document that starts
  // with a real XML declaration.
  ASSERT_TRUE(OpenProjectFile(dir.Path("decl.plw"), p));
  EXPECT_EQ(p.GetPercent(), 4);
}

// A relative path (a project written by hand or by a script, or moved with its movies) names
// the file beside the project, wherever the program was started: the project holds that file's
// whole path, also where the file is not there (even if the working folder holds one of that
// name: that file is none of the project's). An address stays as written, for the built movie to
// carry as it stands.
TEST(ProjectDocument, RelativePathsAreReadFromTheProjectsOwnFolder) {
  namespace fs = std::filesystem;
  ScratchDir dir;
  fs::create_directories(dir.Native("proj/pictures"));
  fs::create_directories(dir.Native("shared"));
  fs::create_directories(dir.Native("elsewhere"));
  // Every file that can be named exists as a small movie, so a path that resolves to one of them
  // can be measured.
  for (const char* file : {"proj/big.swf", "proj/pictures/sky.png", "shared/clip.swf", "elsewhere/only-cwd.swf"})
    WriteText(dir.Native(file), projecttest::MovieWithVersion(6));
  const struct {
    std::string written;
    std::string held;
  } cases[] = {
      {"big.swf", dir.Native("proj/big.swf")},
      {"pictures/sky.png", dir.Native("proj/pictures/sky.png")},
      // As a writer of paths relative to the document writes them.
      {"./pictures/sky.png", dir.Native("proj/pictures/sky.png")},
      {"../shared/clip.swf", dir.Native("shared/clip.swf")},
      {"nosuch/../big.swf", dir.Native("proj/big.swf")},
      {"gone/big.swf", dir.Native("proj/gone/big.swf")},
      {"only-cwd.swf", dir.Native("proj/only-cwd.swf")},
      {"http://example.com/big.swf", "http://example.com/big.swf"},
      {"file:" + dir.Native("proj/big.swf"), "file:" + dir.Native("proj/big.swf")},
      {"file://" + dir.Native("proj/../big.swf"), "file://" + dir.Native("proj/../big.swf")},
      {dir.Native("shared/clip.swf"), dir.Native("shared/clip.swf")},
      {dir.Native("shared/./x/../clip.swf"), dir.Native("shared/clip.swf")},
  };
  // While "elsewhere" is the working folder, it holds only-cwd.swf. A reader resolving against the
  // working folder would find that file; the expected path is in proj instead.
  const testutil::WorkingFolder elsewhere(dir.Native("elsewhere"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    // The same written path goes into target_url, the background src and the import src, so all
    // three resolutions are checked in one file.
    WriteText(dir.Native("proj/p.plw"),
              FileWith("<preloader_data target_url=\"" + c.written + "\" >\n<bg_image enable=\"true\" src=\"" +
                       c.written + "\" />\n<imports selection=\"-1\" >\n<imports src=\"" + c.written +
                       "\" />\n</imports>\n</preloader_data>\n"));
    PreloaderData p;
    ASSERT_TRUE(OpenProjectFile(dir.Path("proj/p.plw"), p));
    // Each path is compared as UTF-8 text against the expected whole path.
    EXPECT_EQ(WideToUtf8(p.GetTargetUrl()), c.held);
    EXPECT_EQ(WideToUtf8(p.GetBackgroundImage().GetPath()), c.held);
    ASSERT_EQ(p.GetImportCount(), 1);
    EXPECT_EQ(WideToUtf8(p.GetImport(0)->GetPath()), c.held);
    // Read as the file it names: a movie's stage is measured when the import is read.
    if (fs::exists(c.held)) {
      // Only where the resolved file exists is the stage width checked, since measuring needs the
      // movie file.
      EXPECT_EQ(p.GetImport(0)->GetStartWidth(), 550);
    }
  }
}

// A project opened by a path through ".." (from a sibling folder, or through a link) is saved
// with whole paths: its files as the system found them beside it, without "." or ".." segments,
// so that the project builds wherever it is opened from, and after the folder it was opened from
// is gone. A path held with such segments, or relative to the working folder, is written whole.
TEST(ProjectDocument, APathOpenedThroughDotDotIsSavedWhole) {
  namespace fs = std::filesystem;
  ScratchDir dir;
  char real[4096];
  // realpath resolves the scratch folder, so the expected paths contain no symlink that the system
  // would resolve differently when opening through "..".
  ASSERT_NE(::realpath(dir.Native("").c_str(), real), nullptr);
  const std::string root = real;
  for (const char* folder : {"cwd", "proj/pictures", "deep/cwd", "deep/proj/pictures"})
    fs::create_directories(root + "/" + folder);
  // "link/.." is the parent of where the link leads, "deep", not the scratch folder.
  fs::create_directory_symlink(root + "/deep/cwd", root + "/link");
  const std::string data =
      "<preloader_data target_url=\"tgt.swf\" >\n<bg_image enable=\"true\" src=\"pictures/sky.png\" />\n"
      "<imports selection=\"-1\" >\n<imports src=\"./pictures/../clip.swf\" />\n</imports>\n</preloader_data>\n";
  // Both proj and deep/proj get an identical project and identical files. Which one the system
  // found is told only by the whole paths written on save.
  for (const char* project : {"proj", "deep/proj"}) {
    WriteText(root + "/" + project + "/p.plw", FileWith(data));
    for (const char* file : {"tgt.swf", "clip.swf", "pictures/sky.png"})
      WriteText(root + "/" + project + "/" + file, projecttest::MovieWithVersion(6));
  }
  const struct {
    std::string folder;  // the working folder
    std::string opened;  // the project's path as opened
    std::string found;   // the folder that holds the project the system finds
  } cases[] = {
      {root + "/cwd", "../proj/p.plw", root + "/proj"},
      {root + "/cwd", root + "/cwd/../proj/p.plw", root + "/proj"},
      {root + "/cwd", "./../proj/./p.plw", root + "/proj"},
      {root, "link/../proj/p.plw", root + "/deep/proj"},
      {root + "/cwd", root + "/link/../proj/p.plw", root + "/deep/proj"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opened + " from " + c.folder);
    PreloaderData p;
    {
      // The working folder applies only to the open and the save; it is back to its previous value
      // before the saved file is read.
      const testutil::WorkingFolder here(c.folder);
      ASSERT_TRUE(OpenProjectFile(Utf8ToWide(c.opened), p));
      ASSERT_TRUE(SaveProjectFile(Utf8ToWide(c.opened), p));
    }
    // The saved file is read from the folder the system actually reached. For the link cases that
    // is deep/proj, not proj.
    const std::string text = ReadText(c.found + "/p.plw");
    EXPECT_NE(text.find("target_url=\"" + c.found + "/tgt.swf\""), std::string::npos) << text;
    EXPECT_NE(text.find("src=\"" + c.found + "/pictures/sky.png\""), std::string::npos) << text;
    EXPECT_NE(text.find("src=\"" + c.found + "/clip.swf\""), std::string::npos) << text;
    // No "/../" or "/./" may remain in the saved document.
    EXPECT_EQ(text.find("/../"), std::string::npos) << text;
    EXPECT_EQ(text.find("/./"), std::string::npos) << text;
    // Read again from anywhere, it names the same files, which are there.
    const testutil::WorkingFolder away("/");
    PreloaderData again;
    ASSERT_TRUE(OpenProjectFile(Utf8ToWide(c.found + "/p.plw"), again));
    EXPECT_EQ(WideToUtf8(again.GetTargetUrl()), c.found + "/tgt.swf");
    ASSERT_EQ(again.GetImportCount(), 1);
    EXPECT_TRUE(fs::exists(WideToUtf8(again.GetImport(0)->GetPath())));
    // Restores the relative document, because the first three cases share proj and the last two
    // share deep/proj.
    WriteText(c.found + "/p.plw", FileWith(data));
  }
  // Paths held with such segments, or relative to the working folder, are written whole.
  {
    const testutil::WorkingFolder here(root + "/cwd");
    PreloaderData p;
    // A held whole path with "nosuch/.." and "./" segments must be written without them.
    ASSERT_TRUE(p.SetTargetUrl(Utf8ToWide(root + "/nosuch/../proj/./tgt.swf")));
    // A held path relative to the working folder, root/cwd, resolves to root/proj when saved.
    p.GetBackgroundImage().SetPath(L"../proj/pictures/sky.png");
    auto item = std::make_unique<ImportItem>();
    // Through "link/..", which leads to deep, this path is written as deep/proj/clip.swf.
    item->SetPath(Utf8ToWide(root + "/link/../proj/clip.swf"));
    p.InsertImport(std::move(item), 0);
    ASSERT_TRUE(SaveProjectFile(Utf8ToWide(root + "/held.plw"), p));
  }
  const std::string text = ReadText(root + "/held.plw");
  // The three checks cover the target URL, the background source and the import source after
  // saving held paths whole.
  EXPECT_NE(text.find("target_url=\"" + root + "/proj/tgt.swf\""), std::string::npos) << text;
  EXPECT_NE(text.find("src=\"" + root + "/proj/pictures/sky.png\""), std::string::npos) << text;
  EXPECT_NE(text.find("src=\"" + root + "/deep/proj/clip.swf\""), std::string::npos) << text;
}

// --- failures ---

TEST(ProjectDocument, UnreadableOrMalformedFilesLeaveTheProjectAsItWas) {
  ScratchDir dir;
  PreloaderData p;
  ChangeEverything(p);
  // The text of a good save supplies the truncated inputs below.
  const std::string good = ProjectText(p, dir, "good.plw");
  const std::string before = Describe(p);

  // Each entry is a label and the exact bytes to write; the binary entry gives its length because
  // it contains a NUL.
  std::vector<std::pair<std::string, std::string>> bad = {
      {"empty", ""},
      {"no XML", "this is not a project"},
      {"binary", std::string("\x00\xff\xfe\x01<plenwick>", 14)},
      {"no project root", "<xml version=\"1.0\" encoding=\"UTF-8\">\n<preloader_data percent=\"1\" />\n</xml>\n"},
      {"mismatched tags", FileWith("<preloader_data >\n<imports >\n</load_messages>\n</preloader_data>\n")},
      {"unquoted attribute", FileWith("<preloader_data percent=1 />\n")},
      {"bad UTF-8", FileWith("<preloader_data target_url=\"\xc3\x28\" />\n")},
      {"entity declaration",
       "<!DOCTYPE xml [<!ENTITY a \"aaaaaaaaaa\">]>\n<xml>\n<plenwick>\n<preloader_data target_url=\"&a;\" />\n"
       "</plenwick>\n</xml>\n"},
      {"undefined entity", FileWith("<preloader_data target_url=\"&nope;\" />\n")},
  };
  // Every truncation of a good file.
  const size_t end = good.rfind("</xml>");
  ASSERT_NE(end, std::string::npos);
  // Every prefix up to 200 bytes, then every seventh. The longest is end + 4 bytes, so the closing
  // xml tag is never complete in any input.
  for (size_t length = 0; length < end + 5; length += (length < 200 ? 1 : 7))
    bad.emplace_back("truncated at " + std::to_string(length), good.substr(0, length));

  for (const auto& [what, bytes] : bad) {
    WriteText(dir.Native("bad.plw"), bytes);
    std::string error;
    EXPECT_FALSE(OpenProjectFile(dir.Path("bad.plw"), p, &error)) << what;
    EXPECT_FALSE(error.empty()) << what;
    // ASSERT stops at the first input that changes the project, since later inputs would then be
    // compared against altered state.
    ASSERT_EQ(Describe(p), before) << what;
    // That input has the snapshot layout, preloader_data directly under xml, so it is left out of
    // the snapshot check.
    if (what != "no project root") {
      EXPECT_FALSE(ReadProjectSnapshot(dir.Path("bad.plw"), p)) << what;
    }
  }
  EXPECT_FALSE(OpenProjectFile(dir.Path("missing.plw"), p));
  // Opening a folder path fails like a missing file.
  EXPECT_FALSE(OpenProjectFile(Utf8ToWide(dir.Native("")), p)) << "a folder";
  EXPECT_EQ(Describe(p), before);
}

TEST(ProjectDocument, FailedSaveReportsAndKeepsThePreviousFile) {
  ScratchDir dir;
  PreloaderData p;
  ASSERT_TRUE(SaveProjectFile(dir.Path("p.plw"), p));
  // The text of a saved default project, which must survive the failed save.
  const std::string previous = ReadText(dir.Native("p.plw"));
  ChangeEverything(p);

  // The file system refuses the bytes: a file-size limit below the document's size.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // With SIGXFSZ ignored, a write past the size limit fails with an error instead of ending the
  // process.
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // 512 bytes is below the size of the changed project's document, so the save cannot complete.
  small.rlim_cur = 512;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool saved_ok = SaveProjectFile(dir.Path("p.plw"), p, &error);
  // The limit and handler are restored right after the call, before any expectation can fail, so
  // later tests keep the process's original limits.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved_ok);
  EXPECT_FALSE(error.empty());
  // The earlier file is intact byte for byte, so the destination was not truncated by the failed
  // attempt.
  EXPECT_EQ(ReadText(dir.Native("p.plw")), previous);

  // The destination is a folder.
  std::filesystem::create_directory(dir.Native("folder.plw"));
  EXPECT_FALSE(SaveProjectFile(dir.Path("folder.plw"), p));
  // The folder in the way is left as a folder.
  EXPECT_TRUE(std::filesystem::is_directory(dir.Native("folder.plw")));
  // The folder does not exist.
  EXPECT_FALSE(SaveProjectFile(dir.Path("no/such/p.plw"), p));

  // Nothing was left behind but the two files.
  int entries = 0;
  // Counts every entry in the scratch folder. Any leftover file from the three failed saves would
  // raise the count above p.plw and folder.plw.
  for (const auto& e : std::filesystem::directory_iterator(dir.Native(""))) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 2);
}

}  // namespace
