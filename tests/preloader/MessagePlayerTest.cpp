// Messages played in a real player (Ruffle in Chromium), in full previews: the progress texts
// show the loader's values on every pass, a load message comes and goes at its percents, each
// text effect animates its letters, and the texts appear in their fonts and colours where the
// project puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "media/FontCollection.h"
#include "media/GlyphOutline.h"
#include "preloader/Messages.h"
#include "preloader/PreloaderBuilder.h"
#include "preloader/PreloaderData.h"
#include "preloader/TextEffect.h"
#include "swf/ActionPush.h"
#include "swf/ControlTags.h"
#include "swf/DoActionTag.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/SimpleActions.h"
#include "swf/SwfFileWriter.h"
#include "swf/TextTags.h"
#include "tests/preloader/PlayerProbe.h"
#include "tests/preloader/ProjectTestSupport.h"
#include "tests/preloader/ShapedText.h"
#include "tests/support/PlayerRunner.h"
#include "tests/support/TestFonts.h"

namespace {

double MessageNumber(const std::string& text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  double value = 0;
  in >> value;
  return in.fail() ? std::nan("") : value;
}

constexpr int kMessagePlayLimitMs = 180000;

FontSpec Font(int32_t size) {
  FontSpec font;
  EXPECT_TRUE(font.SetFontByName(L"DejaVu Sans"));
  font.SetSize(size);
  return font;
}

class MessagePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(playertest::PlayerUnavailableReason(), "");
    ASSERT_TRUE(testfonts::UseTestFonts());
    project.SetTargetUrl(L"http://example.com/target.swf");
    project.SetTargetFps(60.0f);
    project.SetPreviewMode(true, false);
  }

  LoadMessage* AddLoadMessage(const wchar_t* text, const wchar_t* effect, int32_t x, int32_t y) {
    auto message = std::make_unique<LoadMessage>();
    message->SetAlignToDoc(false);
    message->SetFont(Font(20));
    message->SetText(text);
    message->SetX(x);
    message->SetY(y);
    message->SetTextEffect(project.GetTextEffectLibrary().FindByName(effect));
    LoadMessage* added = message.get();
    project.InsertLoadMessage(std::move(message), 1000);
    return added;
  }
  ProgressMessage* AddProgressMessage(const wchar_t* text, int32_t x, int32_t y) {
    auto message = std::make_unique<ProgressMessage>();
    message->SetAlignToDoc(false);
    message->SetFont(Font(16));
    message->SetText(text);
    message->SetX(x);
    message->SetY(y);
    ProgressMessage* added = message.get();
    project.InsertProgressMessage(std::move(message), 1000);
    return added;
  }
  // A real build, not a preview, of a white stage of 300 x 200 pixels, whose target "slow.swf"
  // is written here: played by SlowTargetMovie, it arrives slowly, so the progress texts stand.
  void BuildForASlowTarget() {
    auto padding = std::make_unique<DoActionTag>();
    padding->AddAction(std::make_unique<ActionPush>(WideString(60000, L'x')));
    padding->AddAction(std::make_unique<ActionPop>());
    projecttest::WriteActionMovie(dir.Native("slow.swf"), 300 * 20, 200 * 20, 30.0f, 6, std::move(padding));
    project.SetPreviewMode(false, false);
    project.SetTargetUrl(dir.Path("slow.swf"));
    ASSERT_TRUE(project.SetTargetSize(300, 200));
    project.SetBackgroundColor(0xFFFFFF);
  }
  // The movie built as `name`.swf, played for 20 frames with its target arriving over 200 of
  // them, and its screenshot taken as `name`.png.
  playertest::Movie SlowTargetMovie(const std::string& name) const {
    playertest::Movie movie{name, dir.Native(name + ".swf"), dir.Native(""), 20, kMessagePlayLimitMs};
    movie.screenshot = dir.Native(name + ".png");
    movie.slowFile = "slow.swf";
    movie.slowFrames = 200;
    return movie;
  }

  // Words of a script in a font, as the shaper tests show them.
  struct Words {
    const char* name;
    const wchar_t* family;
    int32_t size;
    const char32_t* text;
  };
  // Builds the project with `words` as its one progress message, at (20, 110), warned of nothing,
  // and writes <name>-shaped.swf beside it, which draws HarfBuzz's glyphs for the words where
  // HarfBuzz puts them.
  void BuildWordsAndTheirShaping(const Words& words);

  projecttest::ScratchDir dir;
  PreloaderData project;
};

const char* const kProbe = R"(
var l = _root.ldr;
if (l.pl0 == undefined) {
  trace("none");
} else {
  var m = l.msg0;
  var inner = undefined;
  for (k in m) {
    if (typeof(m[k]) == "movieclip") inner = m[k];
  }
  trace("p=" + l.btl / 100 + "|pl0=" + l.pl0.text + "|pl1=" + l.pl1.text +
        "|pl2=" + l.pl2.text + "|kb=" + Math.floor(l.btl / 1024) + "|fr=" + l.frl + "|b0=" + l.bmsg0 +
        "|cf0=" + m._currentframe + "|c0=" + inner.ltr_0.ltr.dummyletter + "|c1=" + inner.ltr_1.ltr.dummyletter +
        "|x0=" + inner.ltr_0._x + "|x1=" + inner.ltr_1._x +
        "|fade=" + l.msg1.ltr_0.ltr._alpha + "|flicker=" + l.msg2.ltr_0.ltr._alpha +
        "|throb=" + l.msg3.ltr_0.ltr._alpha +
        "|d0=" + l.msg4.ltr_2.ltr._alpha + "|d1=" + l.msg4.ltr_3.ltr._alpha + "|d2=" + l.msg4.ltr_4.ltr._alpha +
        "|e0=" + l.msg5.ltr_2.ltr._alpha + "|e2=" + l.msg5.ltr_4.ltr._alpha + "|ec=" + l.msg5.ltr_4.ltr.dummyletter +
        "|fc=" + l.msg1.ltr_1.ltr.dummyletter + "|b6=" + l.bmsg6);
}
)";

TEST_F(MessagePlayerTest, TextsFollowTheLoadAndEffectsAnimateTheirLetters) {
  AddProgressMessage(L"Loaded:%percent%%", 10, 10);
  AddProgressMessage(L"%kbytes/%totalkbytes KB", 10, 40);
  AddProgressMessage(L"%frames of %totalframes", 10, 70);
  LoadMessage* late = AddLoadMessage(L"Wait", L"None", 100, 120);
  late->SetStartType(kStartPercent);
  late->SetStartPercent(30);
  late->SetEndType(kEndPercent);
  late->SetEndPercent(30);  // counted from the start: gone past 60 percent
  // Half a second at 60 frames a second: a fade of 30 frames.
  ASSERT_TRUE(AddLoadMessage(L"Fade", L"Fade In", 100, 160)->SetEffectSpeed(500));
  AddLoadMessage(L"Flick", L"Flicker", 100, 200);
  AddLoadMessage(L"Throb", L"Throb", 100, 240);
  AddLoadMessage(L"Go", L"Trail Dots", 100, 280);
  AddLoadMessage(L"On", L"Trail Dots 2", 100, 320);
  // Starts after a time and ends 20 percent after it started.
  LoadMessage* mixed = AddLoadMessage(L"Mixed", L"None", 100, 360);
  mixed->SetStartTime(300);
  mixed->SetEndType(kEndPercent);
  mixed->SetEndPercent(20);
  PreloaderBuilder builder;
  ASSERT_TRUE(builder.Build(dir.Path("messages.swf"), project, true)) << builder.GetError();
  playerprobe::AddProbe(dir.Native("messages.swf"), kProbe);
  const playertest::PlayRun run =
      playertest::Play({{"messages", dir.Native("messages.swf"), dir.Native(""), 90, kMessagePlayLimitMs}});
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), 1u);
  const playertest::MovieResult& result = run.results[0];
  EXPECT_EQ(result.error, "");

  std::vector<std::map<std::string, std::string>> samples;
  for (const std::string& line : result.trace) {
    // Before the loader's first pass its texts are not set yet.
    if (line == "none" || (samples.empty() && line.find("|pl0=undefined|") != std::string::npos)) continue;
    samples.push_back(playerprobe::Fields(line));
  }
  ASSERT_GT(samples.size(), 70u) << playertest::TraceText(result.trace);
  const std::string log = playertest::TraceText(result.trace);

  bool started = false, ended = false;
  int mixedStart = -1, mixedEnd = -1;
  std::vector<double> fade, flicker, throb;
  int dotsAllHidden = 0, firstDotOnly = 0, trail2Complete = 0;
  for (const auto& s : samples) {
    // The preview loads a hundredth a pass: 100 of its 10000 bytes. The percent shown is
    // that count exactly on every pass, not a rounding error below it.
    const int p = static_cast<int>(MessageNumber(s.at("p")));
    EXPECT_EQ(MessageNumber(s.at("p")), p) << log;
    // The progress texts show what the loader's variables hold.
    EXPECT_EQ(s.at("pl0"), "Loaded:" + std::to_string(p) + "%") << log;
    EXPECT_EQ(s.at("pl1"), s.at("kb") + "/9 KB") << log;
    EXPECT_EQ(s.at("pl2"), s.at("fr") + " of 100") << log;
    // The late message waits, shows its text in its wrapper's second frame, then goes.
    const std::string state = s.at("b0");
    if (p < 30) {
      EXPECT_EQ(state, "0") << log;
    }
    if (p > 31 && p < 60) {
      EXPECT_EQ(state, "1") << log;
    }
    if (p > 61) {
      EXPECT_EQ(state, "2") << log;
    }
    if (state == "0") {
      EXPECT_EQ(s.at("cf0"), "1") << log;
    }
    if (state == "1") {
      started = true;
      EXPECT_EQ(s.at("cf0"), "2") << log;
      EXPECT_EQ(s.at("c0") + s.at("c1"), "Wa") << log;
      EXPECT_LT(MessageNumber(s.at("x0")), MessageNumber(s.at("x1"))) << log;
    }
    if (state == "2") {
      ended = true;
      EXPECT_EQ(s.at("c0"), "undefined") << log;
    }
    EXPECT_EQ(s.at("fc"), "a") << log;
    fade.push_back(MessageNumber(s.at("fade")));
    flicker.push_back(MessageNumber(s.at("flicker")));
    throb.push_back(MessageNumber(s.at("throb")));
    const double d0 = MessageNumber(s.at("d0")), d1 = MessageNumber(s.at("d1")), d2 = MessageNumber(s.at("d2"));
    // The dots come one after the other and go together.
    if (d2 > 0) {
      EXPECT_GT(d1, 0) << log;
    }
    if (d1 > 0) {
      EXPECT_GT(d0, 0) << log;
    }
    if (d0 == 0 && d2 == 0) ++dotsAllHidden;
    if (d0 > 0 && d1 == 0) ++firstDotOnly;
    if (s.at("ec") == ".") ++trail2Complete;
    if (mixedStart < 0 && s.at("b6") == "1") mixedStart = p;
    if (mixedEnd < 0 && s.at("b6") == "2") mixedEnd = p;
  }
  EXPECT_TRUE(started) << log;
  EXPECT_TRUE(ended) << log;
  EXPECT_GT(dotsAllHidden, 0) << log;
  EXPECT_GT(firstDotOnly, 0) << log;
  EXPECT_GT(trail2Complete, 0) << log;
  ASSERT_GE(mixedStart, 0) << log;
  ASSERT_GE(mixedEnd, 0) << log;
  EXPECT_GE(mixedEnd - mixedStart, 19) << log;
  EXPECT_LE(mixedEnd - mixedStart, 22) << log;

  // Fade In: rises over the message's half second (30 frames) to full and stays.
  ASSERT_GT(fade.size(), 40u);
  for (size_t i = 1; i < fade.size(); ++i) EXPECT_GE(fade[i], fade[i - 1]) << log;
  EXPECT_LT(fade.front(), 100) << log;
  EXPECT_NEAR(fade.back(), 100, 0.5) << log;
  const auto rising = std::count_if(fade.begin(), fade.end(), [](double a) { return a > 0.5 && a < 99.5; });
  EXPECT_GE(rising, 22) << log;
  EXPECT_LE(rising, 30) << log;
  // Flicker: visible one frame in three.
  for (size_t i = 0; i + 3 <= flicker.size(); ++i) {
    int shown = 0;
    for (size_t k = i; k < i + 3; ++k) shown += flicker[k] > 99 ? 1 : 0;
    EXPECT_EQ(shown, 1) << i << "\n" << log;
  }
  // Throb: pulses between hidden and full, in small steps.
  double low = 100, high = 0;
  for (size_t i = 0; i < throb.size(); ++i) {
    low = std::min(low, throb[i]);
    high = std::max(high, throb[i]);
    if (i > 0) {
      EXPECT_LT(std::abs(throb[i] - throb[i - 1]), 10) << log;
    }
  }
  EXPECT_LT(low, 1) << log;
  EXPECT_GT(high, 99) << log;
}

}  // namespace

namespace {

// A progress text longer than one script action carries reaches the player whole in a preview:
// the pieces it travels in are joined again.
TEST_F(MessagePlayerTest, APreviewShowsALongProgressTextWhole) {
  const std::wstring text = L"<" + std::wstring(10000, L'p') + L"|" + std::wstring(10000, L'q') + L">";
  AddProgressMessage(text.c_str(), 10, 10);
  PreloaderBuilder builder;
  ASSERT_TRUE(builder.Build(dir.Path("long.swf"), project, true)) << builder.GetError();
  playerprobe::AddProbe(dir.Native("long.swf"), R"(
var t = _root.ldr.pl0.text;
if (t != undefined) trace("n=" + t.length + "|head=" + t.substr(0, 3) + "|mid=" + t.substr(10000, 3) + "|tail=" + t.substr(t.length - 3));
)");
  const playertest::PlayRun run =
      playertest::Play({{"long", dir.Native("long.swf"), dir.Native(""), 10, kMessagePlayLimitMs}});
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), 1u);
  EXPECT_EQ(run.results[0].error, "");
  ASSERT_FALSE(run.results[0].trace.empty());
  for (const std::string& line : run.results[0].trace)
    EXPECT_EQ(line, "n=" + std::to_string(text.size()) + "|head=<pp|mid=p|q|tail=qq>");
}

// The progress text as the player holds it, and each load message's letters as the player
// places them, read from left to right.
const char* const kReadingProbe = R"(
var l = _root.ldr;
if (l.pl0 == undefined || l.pl0.text == undefined) {
  trace("none");
} else {
  var out = "p=" + l.btl / 100 + "|pl0=" + l.pl0.text;
  for (var j = 0; j < 2; j++) {
    var m = l["msg" + j];
    var n = 0;
    while (m["ltr_" + n] != undefined) n++;
    var shown = "";
    var last = -1000000;
    for (var a = 0; a < n; a++) {
      var best = undefined;
      for (var i = 0; i < n; i++) {
        var c = m["ltr_" + i];
        if (c._x > last && (best == undefined || c._x < best._x)) best = c;
      }
      shown += best.ltr.dummyletter;
      last = best._x;
    }
    out += "|m" + j + "=" + shown;
  }
  trace(out);
}
)";

TEST_F(MessagePlayerTest, RightToLeftTextsReadInOrderInThePlayer) {
  // Hebrew with the percentage inside; Hebrew and Arabic letters of load messages.
  AddProgressMessage(L"\u05D8\u05D5\u05E2\u05DF %percent%%", 10, 10);
  AddLoadMessage(L"\u05E9\u05DC\u05D5\u05DD, 50%", L"None", 150, 120);
  AddLoadMessage(L"\u0633\u0644\u0627\u0645", L"Fade In", 150, 180);
  PreloaderBuilder builder;
  ASSERT_TRUE(builder.Build(dir.Path("rtl.swf"), project, true)) << builder.GetError();
  playerprobe::AddProbe(dir.Native("rtl.swf"), kReadingProbe);
  const playertest::PlayRun run =
      playertest::Play({{"rtl", dir.Native("rtl.swf"), dir.Native(""), 30, kMessagePlayLimitMs}});
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), 1u);
  const playertest::MovieResult& result = run.results[0];
  EXPECT_EQ(result.error, "");
  const std::string log = playertest::TraceText(result.trace);
  int samples = 0;
  for (const std::string& line : result.trace) {
    if (line == "none" || line.find("|pl0=|") != std::string::npos) continue;
    const std::map<std::string, std::string> s = playerprobe::Fields(line);
    if (s.count("m1") == 0) continue;
    ++samples;
    // The number first, then the percent sign and the word reversed: the order it is read in
    // from right to left.
    const int p = static_cast<int>(MessageNumber(s.at("p")));
    EXPECT_EQ(s.at("pl0"), std::to_string(p) + WideToUtf8(L"% \u05DF\u05E2\u05D5\u05D8")) << log;
    EXPECT_EQ(s.at("m0"), WideToUtf8(L"50% ,\u05DD\u05D5\u05DC\u05E9")) << log;
    // Meem alone, lam-alef final, seen initial.
    EXPECT_EQ(s.at("m1"), WideToUtf8(L"\u0645\uFEFC\uFEB3")) << log;
  }
  EXPECT_GT(samples, 5) << log;
}

TEST_F(MessagePlayerTest, TextsShowInTheirFontsAndColoursWhereTheProjectPutsThem) {
  ASSERT_TRUE(project.SetTargetSize(300, 200));
  project.SetBackgroundColor(0xFFFFFF);
  // Full blocks fill their advance and the font's height: a solid patch of the text's colour.
  ProgressMessage* progress = AddProgressMessage(L"\u2588\u2588\u2588", 20, 20);
  progress->SetFont(Font(30));
  progress->SetColor(0xFF0000);  // blue (0x00BBGGRR)
  LoadMessage* load = AddLoadMessage(L"\u2588\u2588", L"None", 200, 130);
  load->SetFont(Font(40));
  load->SetColor(0x0000FF);  // red
  PreloaderBuilder builder;
  ASSERT_TRUE(builder.Build(dir.Path("colours.swf"), project, true)) << builder.GetError();
  const std::vector<playertest::Movie> movies = {
      {"colours", dir.Native("colours.swf"), dir.Native(""), 20, kMessagePlayLimitMs}};
  // Inside the progress text's blocks (left-aligned at x 20, about 69 pixels wide) and inside
  // the load message's (centred both ways on 200, 130, about 62 by 47 pixels); then points
  // beside them, which stay the background.
  const std::vector<std::pair<double, double>> points = {{40, 38},  {200, 130}, {5, 5},     {290, 190}, {12, 38},
                                                         {100, 38}, {160, 130}, {240, 130}, {200, 100}};
  const playertest::PlayRun run = playertest::Play(movies, {{0, dir.Native("colours.png"), points}});
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), 1u);
  ASSERT_EQ(run.results[0].error, "");
  const std::vector<uint32_t>& pixels = run.results[0].pixels;
  ASSERT_EQ(pixels.size(), points.size());
  EXPECT_TRUE(playertest::NearColour(pixels[0], 0x0000FF, 8)) << std::hex << pixels[0];
  EXPECT_TRUE(playertest::NearColour(pixels[1], 0xFF0000, 8)) << std::hex << pixels[1];
  for (size_t i = 2; i < pixels.size(); ++i) {
    EXPECT_TRUE(playertest::NearColour(pixels[i], 0xFFFFFF, 2)) << i << " " << std::hex << pixels[i];
  }
}

// A font this machine lacks: the build uses the system font for the messages that name it and
// says so, the texts show in the movie, and the project still names the font it had.
TEST_F(MessagePlayerTest, AMissingFontIsReplacedWithAWarning) {
  ASSERT_TRUE(project.SetTargetSize(300, 200));
  project.SetBackgroundColor(0xFFFFFF);
  FontSpec missing = Font(30);
  ASSERT_TRUE(missing.SetFontByName(L"Plenwick Missing Sans"));
  ASSERT_FALSE(missing.IsInstalled());
  ProgressMessage* progress = AddProgressMessage(L"\u2588\u2588\u2588", 20, 20);
  progress->SetFont(missing);
  LoadMessage* load = AddLoadMessage(L"\u2588\u2588", L"None", 200, 130);
  load->SetFont(missing);
  const int32_t before = project.GetModificationCount(false);
  PreloaderBuilder builder;
  ASSERT_TRUE(builder.Build(dir.Path("fallback.swf"), project, true)) << builder.GetError();
  const std::vector<std::string>& warnings = builder.GetWarnings();
  ASSERT_EQ(warnings.size(), 2u);
  for (const std::string& warning : warnings) {
    EXPECT_NE(warning.find("\"Plenwick Missing Sans\""), std::string::npos) << warning;
    EXPECT_NE(warning.find("is not installed"), std::string::npos) << warning;
  }
  EXPECT_EQ(progress->GetFont().GetName(), L"Plenwick Missing Sans");
  EXPECT_EQ(load->GetFont().GetName(), L"Plenwick Missing Sans");
  EXPECT_EQ(progress->GetFont().GetSize(), 30);
  EXPECT_EQ(project.GetModificationCount(false), before);
  const std::vector<playertest::Movie> movies = {
      {"fallback", dir.Native("fallback.swf"), dir.Native(""), 20, kMessagePlayLimitMs}};
  // Inside the blocks of both texts, and beside them.
  const std::vector<std::pair<double, double>> points = {{40, 38}, {200, 130}, {5, 5}, {290, 190}};
  const playertest::PlayRun run = playertest::Play(movies, {{0, dir.Native("fallback.png"), points}});
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), 1u);
  ASSERT_EQ(run.results[0].error, "");
  const std::vector<uint32_t>& pixels = run.results[0].pixels;
  ASSERT_EQ(pixels.size(), points.size());
  EXPECT_TRUE(playertest::NearColour(pixels[0], 0x000000, 8)) << std::hex << pixels[0];
  EXPECT_TRUE(playertest::NearColour(pixels[1], 0x000000, 8)) << std::hex << pixels[1];
  EXPECT_TRUE(playertest::NearColour(pixels[2], 0xFFFFFF, 2)) << std::hex << pixels[2];
  EXPECT_TRUE(playertest::NearColour(pixels[3], 0xFFFFFF, 2)) << std::hex << pixels[3];
}

}  // namespace

namespace {

// The dark pixels of a screenshot of a white stage; the bars the player's box shows beside a
// stage of another shape (rows or columns dark from end to end) are left out.
struct InkMask {
  int width = 0;
  int height = 0;
  std::vector<bool> dark;
  std::vector<std::pair<int, int>> points;
  int left = 0, top = 0;  // the top left corner of the ink's bounds (the height when there is none)
  int Pixels() const { return static_cast<int>(points.size()); }
  bool At(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && dark[y * width + x]; }
  // Ink here or at a neighbouring pixel.
  bool Near(int x, int y) const {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (At(x + dx, y + dy)) return true;
    return false;
  }
};
InkMask MaskOf(const playertest::Image& image) {
  const auto dark = [&](int x, int y) {
    const uint8_t* p = image.At(x, y);
    return p[0] + p[1] + p[2] < 3 * 128;
  };
  std::vector<bool> barRow(static_cast<size_t>(image.height), true), barColumn(static_cast<size_t>(image.width), true);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (dark(x, y)) continue;
      barRow[y] = false;
      barColumn[x] = false;
    }
  }
  InkMask mask{image.width, image.height, std::vector<bool>(static_cast<size_t>(image.width * image.height)),
               {},          image.width,  image.height};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (barRow[y] || barColumn[x] || !dark(x, y)) continue;
      mask.dark[y * image.width + x] = true;
      mask.points.emplace_back(x, y);
      mask.left = std::min(mask.left, x);
      mask.top = std::min(mask.top, y);
    }
  }
  return mask;
}

// Real words with their marks show them in the player: each word draws more than its bare
// letters, and the marks above an Arabic letter rise above it.
TEST_F(MessagePlayerTest, TheMarksOfRealWordsShowInThePlayer) {
  struct Case {
    const char* name;
    const wchar_t* marked;
    const wchar_t* bare;
    bool above;  // marks rise above the highest letter
  };
  const Case cases[] = {
      {"lam-fatha-shadda", L"\u0644\u064E\u0651", L"\u0644", true},
      {"muhammad", L"\u0645\u064F\u062D\u064E\u0645\u0651\u064E\u062F\u064C", L"\u0645\u062D\u0645\u062F", false},
      {"shin", L"\u05E9\u05B4\u05C1", L"\u05E9", false},
      {"bereshit", L"\u05D1\u05BC\u05B0\u05E8\u05B5\u05D0\u05E9\u05C1\u05B4\u05D9\u05EA",
       L"\u05D1\u05E8\u05D0\u05E9\u05D9\u05EA", false},
  };
  ASSERT_NO_FATAL_FAILURE(BuildForASlowTarget());
  std::vector<playertest::Movie> movies;
  for (const Case& c : cases) {
    for (const bool marked : {true, false}) {
      while (project.GetProgressMessageCount() > 0) project.DeleteProgressMessage(0);
      AddProgressMessage(marked ? c.marked : c.bare, 60, 110)->SetFont(Font(60));
      const std::string name = std::string(c.name) + (marked ? "-marked" : "-bare");
      PreloaderBuilder builder;
      ASSERT_TRUE(builder.Build(dir.Path(name + ".swf"), project, true)) << builder.GetError();
      EXPECT_EQ(builder.GetWarnings(), std::vector<std::string>{}) << name;
      movies.push_back(SlowTargetMovie(name));
    }
  }
  const playertest::PlayRun run = playertest::Play(movies);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), movies.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const playertest::MovieResult& marked = run.results[2 * i];
    const playertest::MovieResult& bare = run.results[2 * i + 1];
    ASSERT_EQ(marked.error, "");
    ASSERT_EQ(bare.error, "");
    ASSERT_GT(marked.screenshot.width, 0);
    ASSERT_GT(bare.screenshot.width, 0);
    const InkMask withMarks = MaskOf(marked.screenshot), without = MaskOf(bare.screenshot);
    ASSERT_GT(without.Pixels(), 100);
    // Every mark is a few dozen pixels at this size.
    EXPECT_GT(withMarks.Pixels(), without.Pixels() + 30) << withMarks.Pixels() << " against " << without.Pixels();
    if (c.above) {
      EXPECT_LT(withMarks.top, without.top - 3) << withMarks.top << " against " << without.top;
    }
  }
}

// The ink pixels of each mask with no ink of the other within a pixel, the other laid over it
// where the two agree best (their ink's corners together, then up to 8 pixels either way): a
// glyph out of place by more than a pixel or two shows as such pixels.
int StrayInk(const InkMask& a, const InkMask& b) {
  int best = static_cast<int>(a.points.size() + b.points.size());
  for (int sy = -8; sy <= 8; ++sy) {
    for (int sx = -8; sx <= 8; ++sx) {
      const int ox = b.left - a.left + sx, oy = b.top - a.top + sy;  // a's pixel (x, y) is b's (x + ox, y + oy)
      int stray = 0;
      for (const auto& [x, y] : a.points)
        if (!b.Near(x + ox, y + oy)) ++stray;
      for (const auto& [x, y] : b.points)
        if (!a.Near(x - ox, y - oy)) ++stray;
      best = std::min(best, stray);
    }
  }
  return best;
}

// A movie of the stage's size that draws each glyph HarfBuzz gives the text in the font where
// HarfBuzz puts it, black on white: a static text of one record per glyph, each at its own
// place, the glyphs embedded under the characters the font's face names them by.
void WriteShapedReference(const std::string& path, const FontSpec& font, const std::u32string& text, int32_t width,
                          int32_t height) {
  const auto face = font.GetFace();
  ASSERT_NE(face, nullptr);
  struct Placed {
    char32_t code;
    int64_t x, y;  // font units from the line's start, y up
  };
  std::vector<Placed> placed;
  WideString codes;
  int64_t pen = 0;
  for (const shapedtext::Cluster& cluster : shapedtext::Shape(face->FilePath(), text)) {
    for (const shapedtext::Glyph& glyph : cluster.glyphs) {
      const char32_t code = face->CodeForGlyph(glyph.glyph, 0);
      ASSERT_NE(code, 0u) << glyph.glyph;
      ASSERT_EQ(face->GlyphOfCode(code), glyph.glyph);
      placed.push_back({code, pen + glyph.x, glyph.y});
      codes.push_back(static_cast<wchar_t>(code));
    }
    pen += cluster.advance;
  }
  codes = SortUniqueCharacters(codes);
  WideString error;
  std::unique_ptr<DefineFont2Tag> fontTag = GlyphShapeBuilder::MakeDefineFont2(font, codes, 1, false, &error);
  ASSERT_NE(fontTag, nullptr) << WideToUtf8(error);

  const int64_t textHeight = static_cast<int64_t>(font.GetSize()) * 20;
  const double twipsPerUnit = static_cast<double>(textHeight) / face->UnitsPerEm();
  auto tag = std::make_unique<DefineText2Tag>();
  tag->Init(2, std::make_unique<SwfRect>(0, 0, width * 20, height * 20), std::make_unique<SwfMatrix>(), 0, 0);
  bool first = true;
  for (const Placed& p : placed) {
    auto style = std::make_unique<TextStyleRecord>(TextStyleRecord::kRecordType, false);
    if (first) {
      style->SetFontId(1);
      style->SetColor(std::make_unique<SwfRgba>(0, 0, 0, 255));
      style->SetTextHeight(static_cast<uint16_t>(textHeight));
      first = false;
    }
    style->SetOffsets(static_cast<int16_t>(std::lround(static_cast<double>(p.x) * twipsPerUnit)),
                      static_cast<int16_t>(-std::lround(static_cast<double>(p.y) * twipsPerUnit)));
    tag->AddRecord(std::move(style));
    auto glyphs = std::make_unique<TextGlyphRecord>(0, false);
    GlyphEntry entry;
    entry.glyphIndex = static_cast<uint32_t>(codes.find(static_cast<wchar_t>(p.code)));
    entry.advance = 0;
    glyphs->entries.push_back(entry);
    tag->AddRecord(std::move(glyphs));
  }

  SwfFileWriter writer;
  writer.SetMovieParameters(width * 20, height * 20, 30.0f, 8);
  ASSERT_TRUE(writer.Open(Utf8ToWide(path), true));
  writer.AddTag(std::make_unique<SetBackgroundColorTag>(255, 255, 255));
  writer.AddTag(std::move(fontTag));
  writer.AddTag(std::move(tag));
  auto place = std::make_unique<PlaceObject2Tag>();
  place->SetCharacterId(2);
  place->depth = 1;
  auto matrix = std::make_unique<SwfMatrix>();
  matrix->translateX = 40 * 20;
  matrix->translateY = (height / 2) * 20;
  place->SetMatrix(std::move(matrix));
  writer.AddTag(std::move(place));
  writer.AddTag(std::make_unique<ShowFrameTag>());
  writer.AddTag(std::make_unique<EndTag>());
  ASSERT_NE(writer.Close(), 0u);
}

void MessagePlayerTest::BuildWordsAndTheirShaping(const Words& words) {
  const std::string name = words.name;
  WideString text;
  for (const char32_t* p = words.text; *p != 0; ++p) text.push_back(static_cast<wchar_t>(*p));
  while (project.GetProgressMessageCount() > 0) project.DeleteProgressMessage(0);
  FontSpec font = Font(words.size);
  ASSERT_TRUE(font.SetFontByName(words.family));
  font.SetSize(words.size);
  AddProgressMessage(text.c_str(), 20, 110)->SetFont(font);
  PreloaderBuilder builder;
  ASSERT_TRUE(builder.Build(dir.Path(name + ".swf"), project, true)) << builder.GetError();
  EXPECT_EQ(builder.GetWarnings(), std::vector<std::string>{}) << name;
  ASSERT_NO_FATAL_FAILURE(WriteShapedReference(dir.Native(name + "-shaped.swf"), font, words.text, 300, 200));
}

// Words that need the shaper, in a real build whose target arrives slowly: the progress text the
// player shows is, pixel for pixel within a pixel, the glyphs HarfBuzz gives the words where it
// puts them. Drawn unshaped, the Devanagari vowel sign i stands after its letter and the
// conjunct falls apart, the Thai tone marks sink into the vowels above, the Vietnamese acute
// sits on the circumflex, the Arabic letters stand apart and the Arabic and Hebrew marks lie
// beside their letters.
TEST_F(MessagePlayerTest, WordsThatNeedTheShaperShowAsItLaysThemOut) {
  const Words cases[] = {
      {"hindi", L"FreeSerif", 60, U"\u0939\u093F\u0928\u094D\u0926\u0940"},
      {"thai", L"FreeSerif", 60, U"\u0E17\u0E35\u0E48\u0E19\u0E35\u0E48"},
      {"vietnamese", L"DejaVu Sans", 48, U"Tie\u0302\u0301ng Vie\u0323\u0302t"},
      {"arabic", L"DejaVu Sans", 60, U"\u0645\u064F\u062D\u064E\u0645\u0651\u064E\u062F\u064C"},
      {"hebrew", L"DejaVu Sans", 48, U"\u05D1\u05BC\u05B0\u05E8\u05B5\u05D0\u05E9\u05C1\u05B4\u05D9\u05EA"},
  };
  ASSERT_NO_FATAL_FAILURE(BuildForASlowTarget());
  std::vector<playertest::Movie> movies;
  for (const Words& c : cases) {
    const std::string name = c.name;
    ASSERT_NO_FATAL_FAILURE(BuildWordsAndTheirShaping(c));
    movies.push_back(SlowTargetMovie(name));
    movies.push_back({name + "-shaped", dir.Native(name + "-shaped.swf"), dir.Native(""), 2, kMessagePlayLimitMs});
    movies.back().screenshot = dir.Native(name + "-shaped.png");
  }
  const playertest::PlayRun run = playertest::Play(movies);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), movies.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const playertest::MovieResult& built = run.results[2 * i];
    const playertest::MovieResult& shaped = run.results[2 * i + 1];
    ASSERT_EQ(built.error, "");
    ASSERT_EQ(shaped.error, "");
    const InkMask drawn = MaskOf(built.screenshot), expected = MaskOf(shaped.screenshot);
    const int inked = static_cast<int>(expected.points.size());
    ASSERT_GT(inked, 200);
    const int stray = StrayInk(drawn, expected);
    EXPECT_LE(stray, inked / 100) << stray << " stray of " << drawn.points.size() << " drawn and " << inked
                                  << " shaped";
  }
}

// The pixels dark in one screenshot and light in the other, taken where both draw the same
// stage at the same place: a glyph left hollow where its parts overlap shows as such pixels
// inside its strokes, where edges drawn a little apart show too but few.
int UnlikePixels(const playertest::Image& a, const playertest::Image& b) {
  int unlike = 0;
  for (int y = 0; y < std::min(a.height, b.height); ++y) {
    for (int x = 0; x < std::min(a.width, b.width); ++x) {
      const uint8_t* p = a.At(x, y);
      const uint8_t* q = b.At(x, y);
      const int pa = p[0] + p[1] + p[2], qb = q[0] + q[1] + q[2];
      if ((pa < 3 * 64 && qb > 3 * 192) || (qb < 3 * 64 && pa > 3 * 192)) ++unlike;
    }
  }
  return unlike;
}

// Glyphs whose parts overlap (a letter with the marks the shaper put on it, which the build
// embeds as one glyph) are filled where the parts overlap in the player's canvas renderer, which
// fills a shape by the even-odd rule, as in its WebGL renderer and as HarfBuzz lays the glyphs
// out: Lao, stacked Latin marks and the Devanagari vowel sign i show no hollow parts.
TEST_F(MessagePlayerTest, GlyphsWhosePartsOverlapAreFilledInEveryRenderer) {
  const Words cases[] = {
      {"lao-36", L"DejaVu Sans", 36, U"\u0E99\u0EB5\u0EC9"},
      {"lao-24", L"DejaVu Sans", 24, U"\u0E99\u0EB5\u0EC9"},
      {"latin-marks", L"DejaVu Sans", 36, U"q\u0323\u0307 \u022D \u1EB5 x\u030C\u0303"},
      {"devanagari", L"FreeSerif", 36, U"\u0939\u093F \u0915\u093F"},
  };
  ASSERT_NO_FATAL_FAILURE(BuildForASlowTarget());
  std::vector<playertest::Movie> movies;
  for (const Words& c : cases) {
    const std::string name = c.name;
    ASSERT_NO_FATAL_FAILURE(BuildWordsAndTheirShaping(c));
    movies.push_back(SlowTargetMovie(name));
    movies.back().renderer = "canvas";
    movies.push_back(SlowTargetMovie(name));
    movies.back().renderer = "webgl";
    movies.back().screenshot = dir.Native(name + "-webgl.png");
    movies.push_back({name + "-shaped", dir.Native(name + "-shaped.swf"), dir.Native(""), 2, kMessagePlayLimitMs});
    movies.back().screenshot = dir.Native(name + "-shaped.png");
    movies.back().renderer = "webgl";
  }
  const playertest::PlayRun run = playertest::Play(movies);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), movies.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const playertest::MovieResult& canvas = run.results[3 * i];
    const playertest::MovieResult& webgl = run.results[3 * i + 1];
    const playertest::MovieResult& shaped = run.results[3 * i + 2];
    ASSERT_EQ(canvas.error, "");
    ASSERT_EQ(webgl.error, "");
    ASSERT_EQ(shaped.error, "");
    ASSERT_GT(canvas.screenshot.width, 0);
    ASSERT_GT(webgl.screenshot.width, 0);
    const InkMask drawn = MaskOf(canvas.screenshot), expected = MaskOf(shaped.screenshot);
    const int inked = static_cast<int>(expected.points.size());
    ASSERT_GT(inked, 100);
    const int stray = StrayInk(drawn, expected);
    EXPECT_LE(stray, inked / 100) << stray << " stray of " << drawn.points.size() << " drawn and " << inked
                                  << " shaped";
    const int unlike = UnlikePixels(canvas.screenshot, webgl.screenshot);
    EXPECT_LE(unlike, inked / 200) << unlike << " pixels unlike between the renderers, of " << inked << " inked";
  }
}

// A letter with marks is drawn in the player as it is alone where another message of its font
// holds the whole private-use area, which the font lacks: those characters show nothing (never
// a glyph the build made, nor one of the font's unnamed glyphs), and the letter, whose code now
// lies past the private-use area, keeps its marks where the shaper put them.
TEST_F(MessagePlayerTest, ALetterWithMarksShowsAsAloneBesideEveryPrivateUseCharacterTyped) {
  WideString privateUse;
  for (wchar_t c = 0xE000; c <= 0xF8FF; ++c) privateUse.push_back(c);
  ASSERT_NO_FATAL_FAILURE(BuildForASlowTarget());
  FontSpec font;
  ASSERT_TRUE(font.SetFontByName(L"FreeSerif"));
  font.SetSize(60);
  struct Kind {
    const char* name;
    const wchar_t* letter;
    bool beside;  // with the message of private-use characters
  };
  const Kind kinds[] = {
      {"alone", L"\u0644\u064E\u0651", false}, {"beside", L"\u0644\u064E\u0651", true}, {"bare", L"\u0644", false}};
  std::vector<playertest::Movie> movies;
  for (const Kind& kind : kinds) {
    while (project.GetProgressMessageCount() > 0) project.DeleteProgressMessage(0);
    AddProgressMessage(kind.letter, 60, 110)->SetFont(font);
    if (kind.beside) AddProgressMessage(privateUse.c_str(), 10, 20)->SetFont(font);
    PreloaderBuilder builder;
    ASSERT_TRUE(builder.Build(dir.Path(std::string(kind.name) + ".swf"), project, true)) << builder.GetError();
    // The characters the font lacks are named; nothing else is said.
    EXPECT_EQ(builder.GetWarnings().size(), kind.beside ? 1u : 0u) << ::testing::PrintToString(builder.GetWarnings());
    movies.push_back(SlowTargetMovie(kind.name));
  }
  const playertest::PlayRun run = playertest::Play(movies);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), movies.size());
  for (const playertest::MovieResult& result : run.results) {
    ASSERT_EQ(result.error, "");
    ASSERT_GT(result.screenshot.width, 0);
  }
  const InkMask alone = MaskOf(run.results[0].screenshot), beside = MaskOf(run.results[1].screenshot),
                bare = MaskOf(run.results[2].screenshot);
  ASSERT_GT(bare.Pixels(), 100);
  // The marks show, above the letter.
  EXPECT_GT(alone.Pixels(), bare.Pixels() + 30) << alone.Pixels() << " against " << bare.Pixels();
  EXPECT_LT(alone.top, bare.top - 3) << alone.top << " against " << bare.top;
  // Beside the private-use characters it is drawn as alone, and they add nothing.
  EXPECT_NEAR(beside.Pixels(), alone.Pixels(), 10);
  EXPECT_EQ(beside.top, alone.top);
}

}  // namespace
