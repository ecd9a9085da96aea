/*
 * Tests the HTML page writer and the XML form of its settings. Each page test starts from Plain's
 * settings, writes a page into a fresh scratch folder through PageFor and reads it back. It then
 * compares the whole page, or a slice cut out by Between, with the markup expected. Table rows
 * change the plain settings through small lambdas, so each row shows only what it changes. The
 * remaining tests cover replacing an existing page, paths that cannot be written, the attribute
 * order of WriteXml, and the words for every value of each enumerated setting.
 */
#include "publish/HtmlPageWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/XmlWriter.h"
#include "publish/HtmlSettings.h"
#include "tests/publish/Scratch.h"

namespace {

using publishtest::ReadBytes;
using publishtest::ScratchFolder;

// Gives the writer its WideString path, converted through the UTF-8 form of the filesystem path.
WideString W(const std::filesystem::path& path) { return Utf8ToWide(path.string()); }

// The page's OBJECT and EMBED markup for the settings, as written to a file.
std::string PageFor(const HtmlSettings& settings) {
  // A fresh folder for each call means a write that may not replace a page never finds one in its
  // way.
  ScratchFolder dir;
  const auto path = dir / "page.html";
  EXPECT_TRUE(WriteHtmlPage(W(path), settings, false));
  return ReadBytes(path);
}

// The slice starts at `from` and runs up to, but not into, the first `to` after it. For example,
// "<BODY" to ">" on the page gives "<BODY bgcolor=\"#123456\"". If `to` is missing, the slice runs
// to the end. If `from` is missing, a marker comes back that no expected string equals, so the
// check fails with a readable value.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  const size_t start = text.find(from);
  if (start == std::string::npos) return "<no " + from + ">";
  const size_t end = text.find(to, start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Only the size and the movie are set; everything else keeps its default, which the whole-page
// test shows writes quality "low" and no play, loop or menu PARAM.
HtmlSettings Plain() {
  HtmlSettings s;
  s.width = 550;
  s.height = 400;
  s.movieName = L"movie.swf";
  return s;
}

TEST(HtmlPageWriter, PlainSettingsWriteTheWholePage) {
  HtmlSettings s = Plain();
  s.backgroundColor = 0x563412;
  // The plugin hosts come from the writer's own constants, so only the markup around them is fixed
  // here.
  const std::string expected =
      "<HTML>\n<HEAD>\n<SCRIPT language=\"JavaScript\">\n"
      "function QX_Popup(theURL, winName, winFeatures) {newWin=window.open(theURL, winName, winFeatures); }\n"
      "</SCRIPT>\n<TITLE></TITLE>\n</HEAD>\n<BODY bgcolor=\"#123456\">\n"
      "<OBJECT classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\" codebase=\"" +
      WideToUtf8(kHtmlPluginDownloadHost) +
      "/pub/shockwave/cabs/flash/swflash.cab#version=5,0,0,0\" WIDTH=\"550\" HEIGHT=\"400\">\n"
      "<PARAM NAME=movie VALUE=\"movie.swf\">\n"
      "<PARAM NAME=quality VALUE=\"low\">\n"
      "<EMBED src=\"movie.swf\" quality=\"low\" WIDTH=\"550\" HEIGHT=\"400\""
      " TYPE=\"application/x-shockwave-flash\" PLUGINSPAGE=\"" +
      WideToUtf8(kHtmlPluginWebHost) +
      "/shockwave/download/index.cgi?P1_Prod_Version=ShockwaveFlash\">\n"
      "</EMBED>\n</OBJECT>\n</BODY>\n</HTML>";
  EXPECT_EQ(PageFor(s), expected);
}

TEST(HtmlPageWriter, BackgroundColourIsWrittenRedFirst) {
  struct Row {
    uint32_t stored;
    const char* written;
  };
  // The stored colour's low byte is written first, as red: 0x563412 gives 12, 34, 56. The last row
  // shows that the top byte of 0xFF0000FF is dropped and its low FF leads.
  const Row rows[] = {{0, "#000000"}, {0x563412, "#123456"}, {0xFFFFFF, "#ffffff"}, {0xFF0000FF, "#ff0000"}};
  for (const Row& row : rows) {
    HtmlSettings s = Plain();
    s.backgroundColor = row.stored;
    EXPECT_EQ(Between(PageFor(s), "<BODY", ">"), std::string("<BODY bgcolor=\"") + row.written + "\"")
        << std::hex << row.stored;
  }
}

// Each row changes a few settings from the plain page and lists the PARAMs the OBJECT then
// has after its movie PARAM, and the EMBED's attributes between src and WIDTH.
TEST(HtmlPageWriter, SettingsTable) {
  struct Row {
    const char* what;
    void (*change)(HtmlSettings&);
    const char* params;
    const char* embed;
  };
  // Play, loop and menu appear only when they are false, and then in that order before quality.
  // The quality PARAM is written on every page.
  const Row rows[] = {
      {"plain", [](HtmlSettings&) {}, "<PARAM NAME=quality VALUE=\"low\">\n", " quality=\"low\""},
      {"auto play, loop and menu off", [](HtmlSettings& s) { s.autoPlay = s.loop = s.displayMenu = false; },
       "<PARAM NAME=play VALUE=false>\n<PARAM NAME=loop VALUE=false>\n<PARAM NAME=menu VALUE=false>\n"
       "<PARAM NAME=quality VALUE=\"low\">\n",
       " play=false loop=false menu=false quality=\"low\""},
      {"only loop off", [](HtmlSettings& s) { s.loop = false; },
       "<PARAM NAME=loop VALUE=false>\n<PARAM NAME=quality VALUE=\"low\">\n", " loop=false quality=\"low\""},
      {"best quality", [](HtmlSettings& s) { s.quality = 5; }, "<PARAM NAME=quality VALUE=\"best\">\n",
       " quality=\"best\""},
      {"quality out of range", [](HtmlSettings& s) { s.quality = 6; }, "<PARAM NAME=quality VALUE=\"\">\n",
       " quality=\"\""},
      {"every option",
       [](HtmlSettings& s) {
         s.quality = 4;
         s.scale = 1;
         s.htmlAlign = 2;
         s.flashAlign = 8;
         s.windowMode = 2;
         s.deviceFont = true;
       },
       "<PARAM NAME=quality VALUE=\"high\">\n<PARAM NAME=scale VALUE=noborder>\n<PARAM NAME=align VALUE=r>\n"
       "<PARAM NAME=salign VALUE=br>\n<PARAM NAME=wmode VALUE=transparent>\n<PARAM NAME=devicefont VALUE=true>\n",
       " quality=\"high\" scale=noborder align=r salign=br wmode=transparent devicefont=true"},
      {"exact fit, top, top left, opaque",
       [](HtmlSettings& s) {
         s.quality = 2;
         s.scale = 2;
         s.htmlAlign = 3;
         s.flashAlign = 5;
         s.windowMode = 1;
       },
       "<PARAM NAME=quality VALUE=\"autohigh\">\n<PARAM NAME=scale VALUE=exactfit>\n<PARAM NAME=align VALUE=t>\n"
       "<PARAM NAME=salign VALUE=tl>\n<PARAM NAME=wmode VALUE=opaque>\n",
       " quality=\"autohigh\" scale=exactfit align=t salign=tl wmode=opaque"},
      {"values past the ends write no word",
       [](HtmlSettings& s) {
         // Scale 3, htmlAlign 5, flashAlign 9 and windowMode 3 still write their PARAMs, but with
         // a bare empty value. Quality 6 instead writes an empty quoted value.
         s.scale = 3;
         s.htmlAlign = 5;
         s.flashAlign = 9;
         s.windowMode = 3;
       },
       "<PARAM NAME=quality VALUE=\"low\">\n<PARAM NAME=scale VALUE=>\n<PARAM NAME=align VALUE=>\n"
       "<PARAM NAME=salign VALUE=>\n<PARAM NAME=wmode VALUE=>\n",
       " quality=\"low\" scale= align= salign= wmode="},
      {"left, bottom and bottom left",
       [](HtmlSettings& s) {
         s.htmlAlign = 4;
         s.flashAlign = 7;
       },
       "<PARAM NAME=quality VALUE=\"low\">\n<PARAM NAME=align VALUE=b>\n<PARAM NAME=salign VALUE=bl>\n",
       " quality=\"low\" align=b salign=bl"},
  };
  for (const Row& row : rows) {
    HtmlSettings s = Plain();
    row.change(s);
    const std::string page = PageFor(s);
    // Both slices begin at the movie: the PARAMs run up to "<EMBED", and the EMBED's attributes
    // run up to " WIDTH=".
    EXPECT_EQ(Between(page, "<PARAM NAME=movie VALUE=\"movie.swf\">\n", "<EMBED"),
              std::string("<PARAM NAME=movie VALUE=\"movie.swf\">\n") + row.params)
        << row.what;
    EXPECT_EQ(Between(page, "<EMBED src=\"movie.swf\"", " WIDTH="), std::string("<EMBED src=\"movie.swf\"") + row.embed)
        << row.what;
  }
}

TEST(HtmlPageWriter, SizesCarryAPercentSignOnlyForPercentDimensions) {
  // Types 0 and 1 write the numbers bare; only type 2 adds the percent sign. The OBJECT and EMBED
  // tags are each cut at their first ">\n" so that every tag is checked on its own.
  for (int type : {0, 1, 2}) {
    HtmlSettings s = Plain();
    s.dimensionType = type;
    s.width = 100;
    s.height = 80;
    const std::string page = PageFor(s);
    const std::string sign = type == 2 ? "%" : "";
    const std::string size = "WIDTH=\"100" + sign + "\" HEIGHT=\"80" + sign + "\"";
    EXPECT_NE(Between(page, "<OBJECT", ">\n").find(size), std::string::npos) << type;
    EXPECT_NE(Between(page, "<EMBED", ">\n").find(size), std::string::npos) << type;
  }
}

// The movie name is an address relative to the page: every byte of its UTF-8 form but the
// unreserved characters and the folder separator is percent-encoded, markup characters too.
TEST(HtmlPageWriter, TheMovieNameIsWrittenAsAnAddress) {
  struct Row {
    const wchar_t* name;
    const char* written;
  };
  // Each character outside the kept set becomes one %XX per UTF-8 byte, in uppercase hex. For
  // example, é is C3 A9, giving %C3%A9. Letters, digits, hyphen, underscore, tilde and the slash
  // pass unchanged.
  const Row rows[] = {
      {L"intro 2.swf", "intro%202.swf"},
      {L"a\"b.swf", "a%22b.swf"},
      {L"<x>&y.swf", "%3Cx%3E%26y.swf"},
      {L"caf\u00e9.swf", "caf%C3%A9.swf"},
      {L"\u0434\u4e2d\u0100.swf", "%D0%B4%E4%B8%AD%C4%80.swf"},
      {L"a#1.swf", "a%231.swf"},
      {L"what?.swf", "what%3F.swf"},
      {L"100%.swf", "100%25.swf"},
      {L"c:d.swf", "c%3Ad.swf"},
      {L"movies/Intro-2_x~.swf", "movies/Intro-2_x~.swf"},
  };
  for (const Row& row : rows) {
    HtmlSettings s = Plain();
    s.movieName = row.name;
    const std::string page = PageFor(s);
    EXPECT_NE(page.find(std::string("<PARAM NAME=movie VALUE=\"") + row.written + "\">\n"), std::string::npos)
        << row.written;
    EXPECT_NE(page.find(std::string("<EMBED src=\"") + row.written + "\""), std::string::npos) << row.written;
  }
}

// Without the replace flag the write fails and the old bytes stay. With the flag the page is
// rewritten, and rfind at position 0 tests that it starts with "<HTML>". The count of one entry
// shows that nothing else is left in the folder.
TEST(HtmlPageWriter, AnExistingFileIsReplacedOnlyWhenAsked) {
  ScratchFolder dir;
  const auto path = dir / "page.html";
  ASSERT_TRUE(publishtest::WriteBytes(path, "old page"));
  EXPECT_FALSE(WriteHtmlPage(W(path), Plain(), false));
  EXPECT_EQ(ReadBytes(path), "old page");
  EXPECT_TRUE(WriteHtmlPage(W(path), Plain(), true));
  EXPECT_EQ(ReadBytes(path).rfind("<HTML>\n", 0), 0u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1)
      << "no temporary file is left beside the page";
}

// A folder standing at the page's path and a path into a missing folder both fail even with
// replace allowed, and the missing folder is not created.
TEST(HtmlPageWriter, APageThatCannotBeCreatedIsAFailure) {
  ScratchFolder dir;
  std::filesystem::create_directory(dir / "folder.html");
  EXPECT_FALSE(WriteHtmlPage(W(dir / "folder.html"), Plain(), true));
  EXPECT_FALSE(WriteHtmlPage(W(dir / "missing" / "page.html"), Plain(), true));
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(HtmlSettings, XmlFormListsEveryAttributeInOrder) {
  ScratchFolder dir;
  const auto path = dir / "settings.xml";
  XmlWriterOptions options;
  options.writeHeader = false;
  HtmlSettings s;
  s.movieName = L"a<b>.swf";
  s.sourceWidth = 550;
  s.sourceHeight = 400;
  s.width = -1;
  s.height = 100;
  // An all-ones colour is written as its unsigned decimal, 4294967295, not as a hex colour or a
  // negative number.
  s.backgroundColor = 0xFFFFFFFF;
  s.autoPlay = false;
  s.loop = true;
  s.displayMenu = false;
  s.deviceFont = true;
  s.popupFunction = true;
  s.dimensionType = 2;
  s.quality = 3;
  s.windowMode = 1;
  s.htmlAlign = 4;
  s.scale = 2;
  s.flashAlign = 6;
  {
    XmlWriter w;
    ASSERT_TRUE(w.Open(W(path), options, true));
    EXPECT_TRUE(s.WriteXml(w));
    ASSERT_TRUE(w.Close());
  }
  // The movie name is XML-escaped, the enumerated settings are written as words, and with the
  // header off the file holds only the element and two line ends.
  EXPECT_EQ(ReadBytes(path),
            "<html_swf swf=\"a&lt;b&gt;.swf\" orig_width=\"550\" orig_height=\"400\" width=\"-1\" height=\"100\""
            " bgcolor=\"4294967295\" auto_play=\"false\" loop=\"true\" display_menu=\"false\" device_font=\"true\""
            " popup_function=\"true\" dimension_type=\"percent\" quality=\"medium\" window_mode=\"opaque\""
            " html_align=\"bottom\" scale=\"exactfit\" flash_align=\"topright\" />\n\n");
}

TEST(HtmlSettings, XmlWordsOfEveryValueAndEmptyOutsideTheRange) {
  using namespace htmlwords;
  struct Row {
    std::wstring_view (*words)(int32_t);
    std::vector<std::wstring_view> expected;
  };
  const Row rows[] = {
      {XmlDimensionType, {L"matchmovie", L"pixels", L"percent"}},
      {Quality, {L"low", L"autolow", L"autohigh", L"medium", L"high", L"best"}},
      {XmlWindowMode, {L"window", L"opaque", L"transparent"}},
      {XmlHtmlAlign, {L"default", L"left", L"right", L"top", L"bottom"}},
      {XmlScale, {L"showall", L"noborder", L"exactfit"}},
      {XmlFlashAlign,
       {L"default", L"left", L"right", L"top", L"bottom", L"topleft", L"topright", L"bottomleft", L"bottomright"}},
  };
  // The first word of each row names it in failure messages.
  for (const Row& row : rows) {
    const std::string first = WideToUtf8(std::wstring(row.expected[0]));
    for (size_t i = 0; i < row.expected.size(); ++i)
      EXPECT_TRUE(row.words(static_cast<int32_t>(i)) == row.expected[i]) << first << " " << i;
    // One below the range and one past it, at index size(), must each give an empty word.
    EXPECT_TRUE(row.words(-1).empty()) << first;
    EXPECT_TRUE(row.words(static_cast<int32_t>(row.expected.size())).empty()) << first;
  }
}

}  // namespace
