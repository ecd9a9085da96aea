// Removal effects and the skip button in a real player (Ruffle in Chromium): a probe clip
// traces the main timeline's frame and the loader's position and alpha every frame, so each
// exit frame is checked against the tween at its frame number; the skip button, clicked where
// it stands, ends the loader at once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "preloader/Messages.h"
#include "preloader/PreloaderBuilder.h"
#include "preloader/PreloaderData.h"
#include "preloader/PreloaderDisplay.h"
#include "script/ScriptCompiler.h"
#include "swf/ActionPush.h"
#include "swf/ControlTags.h"
#include "swf/DisplayListTags.h"
#include "swf/DoActionTag.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/SimpleActions.h"
#include "swf/SwfFileWriter.h"
#include "tests/preloader/DisplayTestSupport.h"
#include "tests/preloader/PlayerProbe.h"
#include "tests/preloader/ProjectTestSupport.h"
#include "tests/support/PlayerRunner.h"
#include "tests/support/TestFonts.h"

namespace {

namespace fs = std::filesystem;

// Adds to frame 1 of the movie a clip at depth 16000 that traces every frame
// "f=<main frame> x=<ldr._x> y=<ldr._y> a=<ldr._alpha>".
void AddLoaderProbe(const std::string& path) {
  playerprobe::AddProbeWith(path, [](std::vector<std::unique_ptr<SwfTag>>&, uint8_t, ClipActionRecord& record) {
    auto push = [&record](std::initializer_list<const wchar_t*> texts) {
      auto p = std::make_unique<ActionPush>();
      for (const wchar_t* t : texts) p->AddString(t);
      record.AddAction(std::move(p));
    };
    auto member = [&](const wchar_t* object, const wchar_t* name) {
      push({L"_root"});
      record.AddAction(std::make_unique<ActionGetVariable>());
      if (object != nullptr) {
        push({object});
        record.AddAction(std::make_unique<ActionGetMember>());
      }
      push({name});
      record.AddAction(std::make_unique<ActionGetMember>());
      record.AddAction(std::make_unique<ActionAdd2>());
    };
    push({L"f="});
    member(nullptr, L"_currentframe");
    push({L" x="});
    record.AddAction(std::make_unique<ActionAdd2>());
    member(L"ldr", L"_x");
    push({L" y="});
    record.AddAction(std::make_unique<ActionAdd2>());
    member(L"ldr", L"_y");
    push({L" a="});
    record.AddAction(std::make_unique<ActionAdd2>());
    member(L"ldr", L"_alpha");
    record.AddAction(std::make_unique<ActionTrace>());
  });
}

struct Probe {
  double x = 0, y = 0, alpha = 0;
  bool loader = false;  // whether "ldr" was there
};

// The value after `name` up to the next space (empty when the line lacks it).
std::string Field(const std::string& line, const std::string& name) {
  const size_t at = line.find(name);
  if (at == std::string::npos) return {};
  const size_t start = at + name.size();
  return line.substr(start, line.find(' ', start) - start);
}

// The last line the probe traced for each main-timeline frame. A missing loader reads as
// "undefined", or before version 7 as the empty text.
std::map<int, Probe> ByFrame(const std::vector<std::string>& trace) {
  std::map<int, Probe> frames;
  for (const std::string& line : trace) {
    if (line.rfind("f=", 0) != 0) continue;
    Probe p;
    const std::string x = Field(line, " x=");
    p.loader = x != "undefined" && !x.empty();
    if (p.loader) {
      p.x = std::atof(x.c_str());
      p.y = std::atof(Field(line, " y=").c_str());
      p.alpha = std::atof(Field(line, " a=").c_str());
    }
    frames[std::atoi(line.c_str() + 2)] = p;
  }
  return frames;
}

class EffectsPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(playertest::PlayerUnavailableReason(), ""); }
  fs::path Build(PreloaderData& project, const std::string& name) {
    PreloaderBuilder builder;
    EXPECT_TRUE(builder.Build(dir.Path(name), project, true)) << builder.GetError();
    EXPECT_TRUE(builder.GetWarnings().empty());
    return dir.Native(name);
  }
  // Chooses the project's removal effect of that name, lasting `ms` milliseconds.
  static void ChooseRemovalEffect(PreloaderData& project, const wchar_t* name, int32_t ms) {
    RemovalEffect* effect = project.GetRemovalEffectLibrary().FindByName(name);
    ASSERT_NE(effect, nullptr) << WideToUtf8(name);
    effect->SetDuration(ms);
    project.SetRemovalEffect(effect);
  }
  projecttest::ScratchDir dir;
};

// Each effect in a preview at 24 frames per second, 500 ms: once the simulated load ends, the
// main timeline plays the 12 exit frames (2 to 13), each showing the loader where the tween
// puts it at that frame, then "loaderdone" (frame 14) without the loader.
TEST_F(EffectsPlayerTest, EachRemovalEffectRunsOverItsDurationBeforeLoaderdone) {
  struct Case {
    const wchar_t* effect;
    double dx, dy;  // pixels at the end, on a 300 x 200 stage
    bool eased;     // ease-in; Fade Out steps linearly
  } cases[] = {{L"Exit Bottom", 0, 100, true},
               {L"Exit Left", -150, 0, true},
               {L"Exit Right", 150, 0, true},
               {L"Exit Top", 0, -100, true},
               {L"Fade Out", 0, 0, false}};
  std::vector<playertest::Movie> movies;
  for (const Case& c : cases) {
    PreloaderData project;
    project.SetTargetUrl(dir.Path("target.swf"));
    project.SetPreviewMode(true, false);
    project.SetPercent(3);
    project.SetTargetFps(24.0f);
    ASSERT_NO_FATAL_FAILURE(ChooseRemovalEffect(project, c.effect, 500));
    const std::string name = WideToUtf8(c.effect);
    const fs::path swf = Build(project, name + ".swf");
    AddLoaderProbe(swf.string());
    movies.push_back({name, swf, dir.Native(""), 40});
  }
  const playertest::PlayRun run = playertest::Play(movies);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), movies.size());
  for (size_t k = 0; k < movies.size(); ++k) {
    const auto& r = run.results[k];
    const Case& c = cases[k];
    EXPECT_EQ(r.error, "") << r.name;
    const std::map<int, Probe> frames = ByFrame(r.trace);
    ASSERT_TRUE(frames.count(1)) << r.name << "\n" << playertest::TraceText(r.trace);
    EXPECT_TRUE(frames.at(1).loader);
    EXPECT_EQ(frames.at(1).alpha, 100) << r.name;
    for (int f = 2; f <= 13; ++f) {
      ASSERT_TRUE(frames.count(f)) << r.name << " frame " << f << "\n" << playertest::TraceText(r.trace);
      const Probe& p = frames.at(f);
      const double t = (f - 1) / 12.0;
      const double share = c.eased ? t * t : t;  // of the way, at this frame
      ASSERT_TRUE(p.loader) << r.name << " frame " << f;
      // Positions are whole twips (a twentieth of a pixel); alpha is stored in 256ths.
      EXPECT_NEAR(p.x, c.dx * share, 0.05 + 1e-9) << r.name << " frame " << f;
      EXPECT_NEAR(p.y, c.dy * share, 0.05 + 1e-9) << r.name << " frame " << f;
      EXPECT_NEAR(p.alpha, 100 * (1 - share), 100.0 / 256 + 1e-9) << r.name << " frame " << f;
    }
    ASSERT_TRUE(frames.count(14)) << r.name << "\n" << playertest::TraceText(r.trace);
    EXPECT_FALSE(frames.at(14).loader) << r.name;
    // The preview stops at "loaderdone".
    EXPECT_EQ(frames.rbegin()->first, 14) << r.name << "\n" << playertest::TraceText(r.trace);
  }
}

// The skip button of a preview whose simulated load would take 100 passes (200 frames): a
// click on it after frame 10 ends the loader at once, through the exit frames of the removal
// effect when there is one ("Remove" stands a frame as it is). Without a click the loader is
// still there at frame 40.
TEST_F(EffectsPlayerTest, ClickingTheSkipButtonEndsTheLoaderAtOnce) {
  struct Case {
    const char* name;
    const char* fixture;
    const wchar_t* effect;
    int held;        // frames the loader stands as it is first
    int exitFrames;  // 250 ms at 24 frames per second
    bool click;
  } cases[] = {{"button", "skip/button.swf", L"Remove", 1, 0, true},
               {"button in a sprite, Fade Out", "skip/button-in-sprite.swf", L"Fade Out", 0, 6, true},
               {"not clicked", "skip/button.swf", L"Remove", 1, 0, false}};
  std::vector<playertest::Movie> movies;
  for (const Case& c : cases) {
    PreloaderData project;
    project.SetTargetUrl(dir.Path("target.swf"));
    project.SetPreviewMode(true, false);
    project.SetTargetFps(24.0f);
    project.GetSkipButtonList().Add(std::make_unique<SkipButton>(Utf8ToWide(displaytest::Fixture(c.fixture))));
    project.SetSkipButton(project.GetSkipButtonList().Get(0));
    project.SetSkipButtonEnabled(true);
    ASSERT_NO_FATAL_FAILURE(ChooseRemovalEffect(project, c.effect, 250));
    const fs::path swf = Build(project, std::string("skip-") + std::to_string(movies.size()) + ".swf");
    AddLoaderProbe(swf.string());
    playertest::Movie movie{c.name, swf, dir.Native(""), 40};
    // The button's 60 x 30 pixels stand at the loader's origin, the stage's top left corner.
    if (c.click) movie.clicks.push_back({10, 30, 15});
    movies.push_back(movie);
  }
  const playertest::PlayRun run = playertest::Play(movies);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), movies.size());
  for (size_t k = 0; k < movies.size(); ++k) {
    const auto& r = run.results[k];
    const Case& c = cases[k];
    EXPECT_EQ(r.error, "") << r.name;
    const std::string trace = playertest::TraceText(r.trace);
    // The button's own action was replaced.
    EXPECT_EQ(trace.find("own action"), std::string::npos) << r.name;
    ASSERT_GE(r.trace.size(), 30u) << r.name << "\n" << trace;
    // The probe traces once a frame from frame 2 on: line n is frame n + 2.
    for (size_t n = 0; n < 9; ++n) EXPECT_EQ(r.trace[n].rfind("f=1 ", 0), 0u) << r.name << "\n" << trace;
    if (!c.click) {
      EXPECT_EQ(r.trace.back().rfind("f=1 ", 0), 0u) << r.name << "\n" << trace;
      continue;
    }
    // The frame after the click plays the main timeline on: its exit frames, then "loaderdone".
    size_t left = 0;
    while (left < r.trace.size() && r.trace[left].rfind("f=1 ", 0) == 0) ++left;
    EXPECT_EQ(left, 9u) << r.name << "\n" << trace;
    const std::map<int, Probe> frames = ByFrame(r.trace);
    for (int f = 2; f < 2 + c.held + c.exitFrames; ++f) {
      ASSERT_TRUE(frames.count(f)) << r.name << " frame " << f << "\n" << trace;
      EXPECT_TRUE(frames.at(f).loader) << r.name;
      const double alpha = f < 2 + c.held ? 100.0 : 100.0 * (1 - (f - 1 - c.held) / 6.0);
      EXPECT_NEAR(frames.at(f).alpha, alpha, 100.0 / 256 + 1e-9) << r.name << " frame " << f;
    }
    const int loaderdone = 2 + c.held + c.exitFrames;
    ASSERT_TRUE(frames.count(loaderdone)) << r.name << "\n" << trace;
    EXPECT_FALSE(frames.at(loaderdone).loader) << r.name;
    EXPECT_EQ(frames.rbegin()->first, loaderdone) << r.name << "\n" << trace;
  }
}

// Built for export, a movie with a removal effect hands over to its target in every target
// type. (A player that has the whole target when the loader first measures it, as this one
// has with local files, goes from the loader's second frame straight to "loaderdone", past
// the exit frames, as the loader is made to do for a target that is complete already.)
TEST_F(EffectsPlayerTest, AMovieWithARemovalEffectHandsOverToItsTarget) {
  {
    SwfFileWriter writer;
    writer.SetMovieParameters(6000, 4000, 24.0f, 6);
    ASSERT_TRUE(writer.Open(dir.Path("target.swf"), true));
    for (int f = 1; f <= 3; ++f) {
      auto actions = std::make_unique<DoActionTag>();
      actions->AddAction(std::make_unique<ActionPush>(WideString(L"T" + std::to_wstring(f))));
      actions->AddAction(std::make_unique<ActionTrace>());
      if (f == 1) {  // past 1024 bytes, which the loader takes for a size not known yet
        actions->AddAction(std::make_unique<ActionPush>(WideString(3000, L'x')));
        actions->AddAction(std::make_unique<ActionPop>());
      }
      if (f == 3) actions->AddAction(std::make_unique<ActionStop>());
      writer.AddTag(std::move(actions));
      writer.AddTag(std::make_unique<ShowFrameTag>());
    }
    writer.AddTag(std::make_unique<EndTag>());
    ASSERT_NE(writer.Close(), 0u);
  }
  const TargetType types[] = {kTargetExternal7, kTargetExternal, kTargetMerge};
  const wchar_t* effects[] = {L"Exit Left", L"Fade Out", L"Exit Bottom"};
  std::vector<playertest::Movie> movies;
  for (size_t k = 0; k < 3; ++k) {
    PreloaderData project;
    project.SetTargetUrl(dir.Path("target.swf"));
    project.SetTargetType(types[k]);
    project.SetTargetFps(24.0f);
    ASSERT_NO_FATAL_FAILURE(ChooseRemovalEffect(project, effects[k], 250));
    const fs::path swf = Build(project, "export" + std::to_string(k) + ".swf");
    AddLoaderProbe(swf.string());
    movies.push_back({WideToUtf8(effects[k]) + ", type " + std::to_string(types[k]), swf, dir.Native(""), 20});
  }
  const playertest::PlayRun run = playertest::Play(movies);
  ASSERT_EQ(run.error, "");
  for (const auto& r : run.results) {
    EXPECT_EQ(r.error, "") << r.name;
    // Once the target has started, the loader is gone.
    std::vector<std::string> target;
    for (const std::string& line : r.trace) {
      if (line.rfind("T", 0) == 0) {
        target.push_back(line);
      } else if (!target.empty()) {
        const auto frames = ByFrame({line});
        ASSERT_EQ(frames.size(), 1u) << line;
        EXPECT_FALSE(frames.begin()->second.loader) << r.name << ": the loader beside the target\n"
                                                    << playertest::TraceText(r.trace);
      }
    }
    EXPECT_EQ(target, (std::vector<std::string>{"T1", "T2", "T3"})) << r.name << "\n" << playertest::TraceText(r.trace);
  }
}

// A target that arrives while the loader shows, at 2 frames per second: whatever the removal
// effect, "Remove" and effects too short for a frame of their own included, the loader stands
// at 100 % for a frame before it goes. The player tells the target's size only once all of it
// is there, so the bar goes from empty to full in one pass. Each movie is looked at after each
// of the frames around the arrival; in one of them the bar is full up to its right end and
// the progress text has its three digits, and nothing of the target shows yet; the last shows
// the target alone.
TEST_F(EffectsPlayerTest, TheLoaderStandsAtAHundredPercentBeforeAnyEffectTakesItAway) {
  ASSERT_TRUE(testfonts::UseTestFonts());
  constexpr int kWidth = 240, kHeight = 120;
  constexpr int kArrivalFrames = 6;
  {
    // Its first frame covers the stage in blue; past 1024 bytes.
    SwfFileWriter writer;
    writer.SetMovieParameters(kWidth * 20, kHeight * 20, 2.0f, 6);
    ASSERT_TRUE(writer.Open(dir.Path("slow.swf"), true));
    std::unique_ptr<DoActionTag> first = CompileScriptToDoAction(
        L"this.beginFill(0x0000FF, 100); this.moveTo(0, 0); this.lineTo(240, 0); this.lineTo(240, 120); "
        L"this.lineTo(0, 120); this.endFill(); trace(\"T1\");",
        6);
    ASSERT_NE(first, nullptr);
    first->AddAction(std::make_unique<ActionPush>(WideString(20000, L'x')));
    first->AddAction(std::make_unique<ActionPop>());
    writer.AddTag(std::move(first));
    writer.AddTag(std::make_unique<ShowFrameTag>());
    auto second = std::make_unique<DoActionTag>();
    second->AddAction(std::make_unique<ActionStop>());
    writer.AddTag(std::move(second));
    writer.AddTag(std::make_unique<ShowFrameTag>());
    writer.AddTag(std::make_unique<EndTag>());
    ASSERT_NE(writer.Close(), 0u);
  }
  struct Case {
    const wchar_t* effect;
    int32_t ms;
    TargetType type;
  } cases[] = {{L"Remove", 0, kTargetExternal7},
               {L"Remove", 0, kTargetExternal},
               {L"Fade Out", 400, kTargetExternal7},  // no frame at 2 frames per second
               {L"Exit Top", 500, kTargetExternal}};  // one frame, in which the loader is gone
  constexpr int kFirstLook = kArrivalFrames, kLastLook = kArrivalFrames + 6;
  std::vector<playertest::Movie> movies;
  for (const Case& c : cases) {
    PreloaderData project;
    project.SetTargetUrl(dir.Path("slow.swf"));
    project.SetTargetType(c.type);
    project.SetTargetFps(2.0f);
    ASSERT_TRUE(project.SetTargetWidth(kWidth));
    ASSERT_TRUE(project.SetTargetHeight(kHeight));
    project.SetBackgroundColor(0xFFFFFF);
    ASSERT_NO_FATAL_FAILURE(ChooseRemovalEffect(project, c.effect, c.ms));
    PreloaderDisplay* display = displaytest::ShowDisplay(project, displaytest::Shipped("Bars/classic-bar.swf"));
    ASSERT_NE(display, nullptr);
    display->SetAlignToDoc(false);
    ASSERT_TRUE(display->SetWidth(200));
    ASSERT_TRUE(display->SetHeight(20));
    ASSERT_TRUE(display->SetX(20));
    ASSERT_TRUE(display->SetY(20));
    auto* pair = dynamic_cast<ColorPairDisplay*>(display);
    ASSERT_NE(pair, nullptr);
    pair->SetFgColor(0x0000FF);  // red
    pair->SetBgColor(0x00FF00);  // green
    auto text = std::make_unique<ProgressMessage>();
    FontSpec font;
    ASSERT_TRUE(font.SetFontByName(L"DejaVu Sans"));
    font.SetSize(24);
    text->SetFont(font);
    text->SetText(L"%percent");
    text->SetAlignToDoc(false);
    ASSERT_TRUE(text->SetX(20));
    ASSERT_TRUE(text->SetY(60));
    project.InsertProgressMessage(std::move(text), 0);
    const std::string name = "full" + std::to_string(movies.size() / (kLastLook - kFirstLook + 1));
    const fs::path swf = Build(project, name + ".swf");
    for (int frames = kFirstLook; frames <= kLastLook; ++frames) {
      const std::string look = name + "-" + std::to_string(frames);
      movies.push_back(
          {WideToUtf8(c.effect) + ", type " + std::to_string(c.type) + ", after frame " + std::to_string(frames), swf,
           dir.Native(""), frames});
      movies.back().slowFile = "slow.swf";
      movies.back().slowFrames = kArrivalFrames;
      movies.back().screenshot = dir.Native(look + ".png");
    }
  }
  const playertest::PlayRun run = playertest::Play(movies);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), movies.size());
  const double scale = std::min(550.0 / kWidth, 400.0 / kHeight);
  const double left = (550.0 - kWidth * scale) / 2, top = (400.0 - kHeight * scale) / 2;
  // The colour at a point of the stage.
  const auto at = [&](const playertest::Image& image, double x, double y) -> uint32_t {
    const int px = static_cast<int>(left + x * scale), py = static_cast<int>(top + y * scale);
    if (px < 0 || py < 0 || px >= image.width || py >= image.height) return 0xFFFFFFFF;
    const uint8_t* p = image.At(px, py);
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  };
  // Dark pixels where a third digit of the text stands.
  const auto thirdDigit = [&](const playertest::Image& image) {
    int dark = 0;
    for (double y = 62; y < 88; y += 1 / scale) {
      for (double x = 52; x < 68; x += 1 / scale) dark += (at(image, x, y) & 0x808080) == 0;
    }
    return dark;
  };
  const size_t looks = kLastLook - kFirstLook + 1;
  for (size_t k = 0; k < std::size(cases); ++k) {
    std::string seen;
    bool full = false;
    for (size_t n = 0; n < looks; ++n) {
      const playertest::MovieResult& r = run.results[k * looks + n];
      ASSERT_EQ(r.error, "") << r.name;
      ASSERT_GT(r.screenshot.width, 0) << r.name;
      // The bar's right end as its start shows it once the fill is there, not in the track's green.
      const uint32_t barEnd = at(r.screenshot, 212, 30), barStart = at(r.screenshot, 28, 30);
      const uint32_t target = at(r.screenshot, 5, 110);
      const int digit = thirdDigit(r.screenshot);
      seen += r.name + ": bar start " + playertest::ColourHex(barStart) + ", end " + playertest::ColourHex(barEnd) +
              ", target " + playertest::ColourHex(target) + ", third digit " + std::to_string(digit) + "\n";
      full = full || (playertest::NearColour(barEnd, barStart, 16) && !playertest::NearColour(barEnd, 0x00FF00, 64) &&
                      digit > 10 && playertest::NearColour(target, 0xFFFFFF, 8));
    }
    EXPECT_TRUE(full) << seen;
    const playertest::MovieResult& last = run.results[k * looks + looks - 1];
    EXPECT_TRUE(playertest::NearColour(at(last.screenshot, 5, 110), 0x0000FF, 16)) << seen;
    EXPECT_TRUE(playertest::NearColour(at(last.screenshot, 212, 30), 0x0000FF, 16)) << seen;
  }
}

}  // namespace
