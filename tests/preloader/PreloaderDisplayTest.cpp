// Displays from library movies: which movies serve as displays and why others do not, the
// library read from its folders, and a display built into a preloader (its artwork moved past
// the ids in use, recoloured, wrapped and placed; the bar types' own changes and scripts).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "preloader/AnimatedDisplays.h"
#include "preloader/BarDisplays.h"
#include "preloader/BuildContext.h"
#include "preloader/DisplayArtwork.h"
#include "preloader/DisplayTypes.h"
#include "preloader/PieDisplay.h"
#include "preloader/PoleAndRotateDisplays.h"
#include "preloader/PreloaderBuilder.h"
#include "preloader/PreloaderData.h"
#include "preloader/PreloaderFolders.h"
#include "preloader/ProjectDocument.h"
#include "preloader/SegmentsDisplay.h"
#include "swf/ActionConstantPool.h"
#include "swf/ControlTags.h"
#include "swf/DefineShapeTag.h"
#include "swf/DefineSpriteTag.h"
#include "swf/DoActionTag.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/SwfBitWriter.h"
#include "swf/SwfFileWriter.h"
#include "swf/SwfReader.h"
#include "swf/SwfTagList.h"
#include "tests/preloader/DisplayTestSupport.h"
#include "tests/preloader/ProjectTestSupport.h"
#include "tests/support/ActionChecker.h"
#include "tests/support/Corpus.h"

namespace {

namespace fs = std::filesystem;
using displaytest::Fixture;
using displaytest::Shipped;

// True when the display's dynamic type is T or a class derived from T; each instantiation serves
// as the isType pointer of a table row below.
template <typename T>
bool IsA(PreloaderDisplay* display) {
  return dynamic_cast<T*>(display) != nullptr;
}

// Each shipped library movie must load and report its name, concrete display class, natural size,
// stored width and anm flag; the library may then hold no file beyond the rows of the table.
TEST(PreloaderDisplayTest, EveryShippedMovieIsAccepted) {
  struct Case {
    const char* file;
    const wchar_t* name;
    // Points at an IsA instantiation, so a row checks the class without naming it twice.
    bool (*isType)(PreloaderDisplay*);
    int width, height;
    bool anm;
    int storedWidth = 0;  // when the display starts wider than its natural size
  };
  // For the two segment rows the stored width is 70, five times the natural width 14; every other
  // row leaves storedWidth at 0 and so expects its natural width.
  const Case cases[] = {{"Bars/classic-bar.swf", L"Classic Bar", IsA<HBarDisplay>, 200, 16, false},
                        {"Bars/slim-bar.swf", L"Slim Bar", IsA<HBarDisplay>, 300, 4, false},
                        {"Bars/segment-bar.swf", L"Segment Bar", IsA<BarSegDisplay>, 200, 16, false},
                        {"Animations/orbit.swf", L"Orbit", IsA<AnimationDisplay>, 64, 64, true},
                        {"Frames/battery.swf", L"Battery", IsA<FrameBasedDisplay>, 96, 44, false},
                        {"Frames/dot-ring.swf", L"Dot Ring", IsA<FrameBasedDisplay>, 64, 64, false},
                        {"Pies/pie.swf", L"Pie", IsA<PieDisplay>, 120, 120, false},
                        {"Poles/barber-pole.swf", L"Barber Pole", IsA<PoleDisplay>, 200, 16, false},
                        {"Dials/dial.swf", L"Dial", IsA<RotateDisplay>, 80, 80, false},
                        // A row of five: 12-pixel segments 2 apart, then the natural size's rest.
                        {"Segments/led-row.swf", L"LED Row", IsA<SegmentsDisplay>, 14, 20, false, 70},
                        {"Segments/pop-segments.swf", L"Pop Segments", IsA<SegmentsDisplay>, 14, 20, true, 70}};
  for (const Case& c : cases) {
    std::string why;
    // On refusal the loader returns null and writes its reason into why, which the assertion below
    // prints.
    std::unique_ptr<PreloaderDisplay> display = LoadPreloaderDisplay(Utf8ToWide(Shipped(c.file)), &why);
    // ASSERT rather than EXPECT: the lines after it dereference display, so a refused movie ends
    // the test here.
    ASSERT_NE(display, nullptr) << c.file << ": " << why;
    EXPECT_EQ(display->GetName(), c.name);
    EXPECT_TRUE(c.isType(display.get())) << c.file;
    EXPECT_EQ(display->GetBaseWidth(), c.width) << c.file;
    EXPECT_EQ(display->GetBaseHeight(), c.height) << c.file;
    // A zero storedWidth is the table's default, read as "same as the natural width".
    EXPECT_EQ(display->GetStoredWidth(), c.storedWidth != 0 ? c.storedWidth : c.width) << c.file;
    EXPECT_EQ(display->HasAnmVariable(), c.anm) << c.file;
  }
  // Every movie of the shipped library is one of those above.
  int count = 0;
  // Counts regular files in every sub-folder; folders themselves are not counted, and the bool
  // adds 0 or 1.
  for (const auto& entry : fs::recursive_directory_iterator(PLENWICK_PRELOADERS_DIR)) count += entry.is_regular_file();
  // A movie added to the library without a matching row fails here, as does a row whose file is
  // gone.
  EXPECT_EQ(count, static_cast<int>(std::size(cases)));
}

// Every file in the malformed folder must be refused, and its reason must contain the text mapped
// to its file name.
TEST(PreloaderDisplayTest, EveryMalformedMovieIsRefusedWithItsReason) {
  const std::map<std::string, std::string> cases = {
      {"not-a-movie.swf", "cannot be read as a SWF movie"},
      {"no-format.swf", "does not declare the format \"plenwick\""},
      {"foreign-format.swf", "does not declare the format \"plenwick\""},
      {"no-type.swf", "declares no display type"},
      {"unknown-type.swf", "display type \"spiral\" is not one"},
      {"zero-base-width.swf", "base_width and base_height must lie within 1 to 5000"},
      {"negative-seg-width.swf", "seg_width must lie within 1 to 5000"},
      {"no-preloader.swf", "has no instance named \"Preloader\""},
      {"preloader-is-a-shape.swf", "places no sprite"},
      {"missing-character.swf", "uses characters the movie does not define"}};
  int seen = 0;
  // Not recursive, and in no set order, which is why expectations are looked up by file name.
  for (const auto& entry : fs::directory_iterator(Fixture("malformed"))) {
    const std::string file = entry.path().filename().string();
    // A new fixture file without an expectation stops the test instead of passing unchecked.
    ASSERT_EQ(cases.count(file), 1u) << "no expectation for " << file;
    std::string why;
    EXPECT_EQ(LoadPreloaderDisplay(Utf8ToWide(entry.path().string()), &why), nullptr) << file;
    // A substring match, so the reason may carry more text, such as the path or the offending
    // value.
    EXPECT_NE(why.find(cases.at(file)), std::string::npos) << file << ": " << why;
    ++seen;
  }
  // Together with the lookup above, this ties files and expectations one to one: an expectation
  // whose file is missing lowers seen.
  EXPECT_EQ(seen, static_cast<int>(cases.size()));
}

// A movie whose declarations use other letter cases still loads as an hbar with its name and all
// three colours.
TEST(PreloaderDisplayTest, DescriptionOfAMovieInOtherLetterCases) {
  std::string why;
  std::unique_ptr<PreloaderDisplay> display = LoadPreloaderDisplay(Utf8ToWide(Fixture("valid/letter-case.swf")), &why);
  ASSERT_NE(display, nullptr) << why;
  auto* bar = dynamic_cast<HBarDisplay*>(display.get());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetName(), L"Letter Case");
  // Colours are taken as written: red in the low byte, the preview background included.
  EXPECT_TRUE(bar->IsFgRecolored());
  EXPECT_TRUE(bar->IsBgRecolored());
  // These raw values are the ones the build test below turns into colour multipliers.
  EXPECT_EQ(bar->GetFgColor(), 0x0000FFu);
  EXPECT_EQ(bar->GetBgColor(), 0x00FF00u);
  EXPECT_EQ(bar->GetBackgroundColor(), 0x332211u);
  // The slim bar declares only its foreground.
  display = LoadPreloaderDisplay(Utf8ToWide(Shipped("Bars/slim-bar.swf")), &why);
  // Reassigning the unique_ptr frees the first display; a refused movie leaves bar null and the
  // ASSERT stops.
  bar = dynamic_cast<HBarDisplay*>(display.get());
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->IsFgRecolored());
  EXPECT_FALSE(bar->IsBgRecolored());
  // Although not recoloured, the background still reports 0x555555.
  EXPECT_EQ(bar->GetBgColor(), 0x555555u);
}

// SetSkew sets both angles but must count one modification, and none when both already hold the
// value.
TEST(PreloaderDisplayTest, SetSkewChangesBothAnglesAsOneChange) {
  PreloaderDisplay display;
  display.SetSkew1(10.0);
  // The flag and the counter are cleared after SetSkew1 so that only SetSkew's effect is measured.
  display.SetChanged(false);
  ResetModificationCount();
  // Skew1 is already 10 and skew0 is not, so only one angle actually changes.
  display.SetSkew(10.0);  // the first angle differs
  EXPECT_EQ(PeekModificationCount(), 1);
  EXPECT_TRUE(display.IsChanged());
  EXPECT_EQ(display.GetSkew0(), 10.0);
  EXPECT_EQ(display.GetSkew1(), 10.0);
  display.SetChanged(false);
  // Both angles already equal 10: no new modification and the changed flag stays clear.
  display.SetSkew(10.0);
  EXPECT_EQ(PeekModificationCount(), 1);
  EXPECT_FALSE(display.IsChanged());
}

// Results are -1, 0 or 1; a string that is a prefix of the other sorts first, and "_" matches only
// itself.
TEST(PreloaderDisplayTest, CompareWideNoCaseFoldsOnlyLetters) {
  EXPECT_EQ(CompareWideNoCase(L"PlenWick", L"plenwick"), 0);
  EXPECT_EQ(CompareWideNoCase(L"hbar", L"hbars"), -1);
  EXPECT_EQ(CompareWideNoCase(L"bar_seg", L"BAR_SEG"), 0);
  EXPECT_EQ(CompareWideNoCase(L"b", L"A"), 1);
}

// The library of a folder tree: files before sub-folders, names in byte order; a display name
// met twice keeps the first; links to folders and files without ".swf" are passed over.
TEST(PreloaderDisplayTest, LibraryReadFromAFolderTree) {
  // A temporary folder for the tree built below.
  projecttest::ScratchDir dir;
  const fs::path root = dir.Native("Preloaders");
  fs::create_directories(root / "Bars");
  fs::create_directories(root / "Zed");
  fs::create_directories(dir.Native("elsewhere"));
  fs::copy_file(Shipped("Bars/classic-bar.swf"), root / "Bars/classic-bar.swf");
  fs::copy_file(Shipped("Bars/slim-bar.swf"), root / "Bars/slim-bar.swf");
  fs::copy_file(Shipped("Bars/segment-bar.swf"), root / "Zed/segment-bar.swf");
  // Lies in the top folder and declares the name "Classic Bar", so it is read before
  // Bars/classic-bar.swf and that later file is refused as a duplicate.
  fs::copy_file(Fixture("valid/duplicate-name.swf"), root / "b.swf");
  // Refused for its format and reported, but does not stop the rest of Zed being read.
  fs::copy_file(Fixture("malformed/no-format.swf"), root / "Zed/broken.swf");
  fs::copy_file(Fixture("valid/letter-case.swf"), fs::path(dir.Native("elsewhere")) / "letter-case.swf");
  // A folder link to a valid movie; "Letter Case" is absent from the names below, so the link is
  // not followed.
  fs::create_directory_symlink(dir.Native("elsewhere"), root / "Linked");
  // Passed over silently: refused below holds only two entries.
  projecttest::WriteText((root / "readme.txt").string(), "not a movie");

  PreloaderLibrary library;
  PreloaderScan scan;
  // Fills both the library of accepted displays and the scan report of folders and refusals.
  ScanPreloaderFolder(Utf8ToWide(root.string()), library, scan);
  std::vector<std::wstring> names;
  for (int i = 0; i < library.GetCount(); ++i) names.push_back(library.Get(i)->GetName());
  // Listed by display name, not read order: the read order would be b.swf, then Bars/slim-bar.swf,
  // then Zed/segment-bar.swf.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Classic Bar", L"Segment Bar", L"Slim Bar"}));
  // The first "Classic Bar" read is the one in the top folder.
  EXPECT_EQ(library.FindByName(L"Classic Bar")->GetPath(), Utf8ToWide((root / "b.swf").string()));

  std::vector<std::wstring> folders;
  for (const PreloaderFolder& f : scan.folders) folders.push_back(f.GetName());
  // The top folder first, then its sub-folders in byte order; each is reported by its last path
  // component, and the link is missing.
  EXPECT_EQ(folders, (std::vector<std::wstring>{L"Preloaders", L"Bars", L"Zed"}));
  // Bars keeps only Slim Bar, since its classic-bar.swf lost to the top folder's copy.
  ASSERT_EQ(scan.folders[1].displayNames.size(), 1u);
  EXPECT_EQ(scan.folders[1].displayNames[0], L"Slim Bar");

  std::map<std::string, std::string> refused;
  // Keyed by file name alone, so the assertions need not build full paths.
  for (const RefusedPreloader& r : scan.refused) refused[fs::path(WideToUtf8(r.path)).filename().string()] = r.reason;
  ASSERT_EQ(refused.size(), 2u);
  // The refusal names the display already held, so a user can tell which file won.
  EXPECT_NE(refused["classic-bar.swf"].find("named \"Classic Bar\" already"), std::string::npos);
  EXPECT_NE(refused["broken.swf"].find("plenwick"), std::string::npos);
}

// The user's library folder is the last of the folder paths: under XDG_DATA_HOME when set,
// otherwise under HOME/.local/share.
TEST(PreloaderDisplayTest, TheUsersLibraryFolderFollowsTheDataFolder) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied, because the pointer getenv returned may not survive the setenv call below.
  const std::string saved = old != nullptr ? old : "";
  ::setenv("XDG_DATA_HOME", "/data/home", 1);
  std::vector<WideString> paths = GetPreloaderFolderPaths();
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.back(), L"/data/home/Plenwick/Preloaders");
  ::unsetenv("XDG_DATA_HOME");
  paths = GetPreloaderFolderPaths();
  const char* home = std::getenv("HOME");
  // HOME is checked only when set to an absolute path; otherwise the fallback case is skipped.
  if (home != nullptr && home[0] == '/') {
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.back(), Utf8ToWide(std::string(home) + "/.local/share/Plenwick/Preloaders"));
  }
  // Restores the variable only if it was set at the start; otherwise it stays unset as found.
  if (old != nullptr) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

// --- built into a preloader ------------------------------------------------------------------

// The strings of the constant pool that starts the script of the loader's frame 3.
std::vector<WideString> Frame3Pool(const SwfTagList& tags) {
  // Empty when there is no "ldr" instance, when it places no sprite, or when its third frame
  // starts no script with a constant pool.
  std::vector<WideString> strings;
  PlaceObject2Tag* ldr = FindPlaceObject2ByName(L"ldr", tags);
  auto* loader = ldr ? dynamic_cast<DefineSpriteTag*>(FindTagByCharacterId(ldr->characterId, tags)) : nullptr;
  if (loader == nullptr) return strings;
  int frame = 0;
  for (const auto& child : loader->Children()) {
    // Tag code 1 ends a frame, so after two of them frame is 2 and the tags belong to the third
    // frame.
    if (child->TagCode() == 1) ++frame;
    auto* actions = dynamic_cast<DoActionTag*>(child.get());
    if (frame != 2 || actions == nullptr || actions->ActionCount() == 0) continue;
    // Only the first action of each script is checked; a later script in the same frame overwrites
    // the strings.
    if (auto* pool = dynamic_cast<ActionConstantPool*>(actions->ActionAt(0))) strings = pool->Strings();
  }
  return strings;
}

using DisplayBuildTest = displaytest::DisplayBuildFixture;

// Each id is defined once, and every placement and bitmap fill names a defined character.
void ExpectIdsDefinedOnce(const SwfTagList& tags) {
  // First pass: every id a tag defines, flagging any id met twice. Second pass: the references
  // must all be in that set.
  std::set<uint16_t> defined;
  // Only the top-level tag list is searched, so definitions inside sprites do not count.
  for (const auto& tag : tags) {
    uint16_t id = 0;
    if (GetDefinedCharacterId(*tag, id)) {
      EXPECT_TRUE(defined.insert(id).second) << "id " << id << " defined twice";
    }
  }
  for (const auto& tag : tags) {
    if (auto* shape = dynamic_cast<DefineShapeTag*>(tag.get())) {
      for (uint16_t bitmap : shape->BitmapIds()) EXPECT_EQ(defined.count(bitmap), 1u) << bitmap;
    }
    if (auto* sprite = dynamic_cast<DefineSpriteTag*>(tag.get())) {
      for (const auto& child : sprite->Children()) {
        auto* place = dynamic_cast<PlaceObject2Tag*>(child.get());
        // A placement without a character changes an object already at its depth and names no id.
        if (place != nullptr && place->hasCharacter) {
          EXPECT_EQ(defined.count(place->characterId), 1u) << place->characterId;
        }
      }
    }
  }
}

// A hbar that is not aligned to the stage is placed once, in the loader's third frame, inside a
// wrapper sprite, and its two parts carry the declared colours.
TEST_F(DisplayBuildTest, TheDisplayIsWrappedAndPlacedInTheLoader) {
  PreloaderDisplay* display = displaytest::ShowDisplay(project, Fixture("valid/letter-case.swf"));
  ASSERT_NE(display, nullptr);
  // Not aligned to the stage: at its own x and y.
  display->SetAlignToDoc(false);
  ASSERT_TRUE(display->SetX(30));
  ASSERT_TRUE(display->SetY(40));
  ASSERT_TRUE(display->SetWidth(150));
  // Built by the fixture's builder from the project holding the shown display.
  const SwfTagList tags = Build();
  ASSERT_FALSE(tags.empty());
  ExpectIdsDefinedOnce(tags);

  // The loader's frame 3 places the wrapper at the display's centre, unscaled: an hbar sizes
  // itself.
  PlaceObject2Tag* ldr = FindPlaceObject2ByName(L"ldr", tags);
  ASSERT_NE(ldr, nullptr);
  auto* loader = dynamic_cast<DefineSpriteTag*>(FindTagByCharacterId(ldr->characterId, tags));
  ASSERT_NE(loader, nullptr);
  std::vector<PlaceObject2Tag*> placed;
  int frame = 0;
  for (const auto& child : loader->Children()) {
    if (child->TagCode() == 1) ++frame;
    if (auto* p = dynamic_cast<PlaceObject2Tag*>(child.get())) {
      // The frame counter is zero-based, so 2 is the third frame.
      EXPECT_EQ(frame, 2) << "placed outside frame 3";
      placed.push_back(p);
    }
  }
  ASSERT_EQ(placed.size(), 1u);
  ASSERT_NE(placed[0]->matrix, nullptr);
  // Twips: x 30 plus half the width 150, that is 105 pixels, times 20 gives 2100.
  EXPECT_EQ(placed[0]->matrix->translateX, (30 + 75) * 20);
  EXPECT_EQ(placed[0]->matrix->translateY, (40 + 5) * 20);
  // Passes when there is no scale or when the x scale is 65536, which is 1.0 in 16.16 fixed point.
  EXPECT_FALSE(placed[0]->matrix->hasScale && placed[0]->matrix->scaleX != 65536);
  auto* wrapper = dynamic_cast<DefineSpriteTag*>(FindTagByCharacterId(placed[0]->characterId, tags));
  ASSERT_NE(wrapper, nullptr);
  // The wrapper's first child places the display's sprite and carries two clip actions, with event
  // flags 1 and 2 in that order.
  auto* inner = dynamic_cast<PlaceObject2Tag*>(wrapper->Children().at(0).get());
  ASSERT_NE(inner, nullptr);
  ASSERT_EQ(inner->ClipActions().size(), 2u);
  EXPECT_EQ(inner->ClipActions()[0]->eventFlags, 1u);
  EXPECT_EQ(inner->ClipActions()[1]->eventFlags, 2u);
  EXPECT_NE(dynamic_cast<DefineSpriteTag*>(FindTagByCharacterId(inner->characterId, tags)), nullptr);

  // The colours multiply the white artwork: blue 0x0000FF is red 256 (red in the low byte).
  struct Expect {
    const wchar_t* name;
    int red, green, blue;
  };
  // Multipliers are 8.8 fixed point: a channel of 0xFF gives 256, that is 1.0, and a channel of 0
  // gives 0, so green 0x00FF00 yields a green multiplier of 256.
  for (const Expect& e : {Expect{L"ldrfg", 256, 0, 0}, Expect{L"ldrbg", 0, 256, 0}}) {
    PlaceObject2Tag* part = FindPlaceObject2ByName(e.name, tags);
    ASSERT_NE(part, nullptr);
    ASSERT_NE(part->colorTransformAlpha, nullptr) << e.name;
    EXPECT_TRUE(part->colorTransformAlpha->hasMult);
    EXPECT_FALSE(part->colorTransformAlpha->hasAdd);
    EXPECT_EQ(part->colorTransformAlpha->redMult, e.red) << e.name;
    EXPECT_EQ(part->colorTransformAlpha->greenMult, e.green) << e.name;
    EXPECT_EQ(part->colorTransformAlpha->blueMult, e.blue) << e.name;
    // Alpha is never changed, and no add terms are set.
    EXPECT_EQ(part->colorTransformAlpha->alphaMult, 256);
  }
}

// The display preview centres the display on a stage 20 pixels larger than itself, without
// moving the display or counting a change of the project.
TEST_F(DisplayBuildTest, TheDisplayPreviewCentresTheDisplayWithoutMovingIt) {
  // Preview of a 100 by 50 display placed far off stage, at -300 and 700.
  PreloaderDisplay* display = displaytest::ShowDisplay(project, Shipped("Bars/classic-bar.swf"));
  ASSERT_NE(display, nullptr);
  ASSERT_TRUE(display->SetWidth(100));
  ASSERT_TRUE(display->SetHeight(50));
  ASSERT_TRUE(display->SetX(-300));
  ASSERT_TRUE(display->SetY(700));
  project.SetPreviewMode(true, true);
  // Cleared just before the build, so any change the preview makes would show up below.
  display->SetChanged(false);
  ResetModificationCount();
  const SwfTagList tags = Build();
  ASSERT_FALSE(tags.empty());
  // The stage is the display's size plus 20 each way: 120 by 70 pixels, in twips.
  EXPECT_EQ(reader.GetFrameWidth(), 120 * 20);
  EXPECT_EQ(reader.GetFrameHeight(), 70 * 20);
  PlaceObject2Tag* ldr = FindPlaceObject2ByName(L"ldr", tags);
  auto* loader = dynamic_cast<DefineSpriteTag*>(FindTagByCharacterId(ldr->characterId, tags));
  ASSERT_NE(loader, nullptr);
  const PlaceObject2Tag* wrapper = nullptr;
  for (const auto& child : loader->Children()) {
    // The last placement in the loader wins; the earlier test shows there is only one.
    if (auto* p = dynamic_cast<PlaceObject2Tag*>(child.get())) wrapper = p;
  }
  ASSERT_TRUE(wrapper != nullptr && wrapper->matrix != nullptr);
  // The centre of the 120 by 70 stage: 60 and 35 pixels, 1200 and 700 twips.
  EXPECT_EQ(wrapper->matrix->translateX, 60 * 20);
  EXPECT_EQ(wrapper->matrix->translateY, 35 * 20);
  // The preview places the wrapper on its own; the display's stored position and its changed flag
  // are left alone.
  EXPECT_EQ(display->GetX(), -300);
  EXPECT_EQ(display->GetY(), 700);
  EXPECT_EQ(PeekModificationCount(), 0);
  EXPECT_FALSE(display->IsChanged());
}

// The bitmap of this artwork has an id above every id its movie places: the ids handed out
// after the artwork still lie above it.
TEST_F(DisplayBuildTest, IdsOfTheArtworkNeverCollideWithLaterOnes) {
  // Build fails if the artwork's bitmap id collides with an id handed out later;
  // ExpectIdsDefinedOnce catches the duplicate.
  ASSERT_NE(displaytest::ShowDisplay(project, Fixture("valid/unplaced-bitmap.swf")), nullptr);
  const SwfTagList tags = Build();
  ASSERT_FALSE(tags.empty());
  ExpectIdsDefinedOnce(tags);
}

// A display whose library movie went away after the library was read is left out of the movie
// with a warning that says why; the loader then waits for no anm of the display.
TEST_F(DisplayBuildTest, ALibraryMovieThatIsGoneIsLeftOutWithAWarning) {
  // Copied into the scratch folder so the test can delete it after the library has read it.
  fs::copy_file(Fixture("valid/anm-bar.swf"), dir.Native("bar.swf"));
  PreloaderDisplay* display = displaytest::ShowDisplay(project, dir.Native("bar.swf"));
  ASSERT_NE(display, nullptr);
  ASSERT_TRUE(display->HasAnmVariable());
  // The tag count with the artwork present serves as the baseline for the build after removal.
  const size_t shownCount = Build().size();
  ASSERT_GT(shownCount, 0u);
  // The helper's list is empty before the removal, so the single warning later comes from the
  // removal.
  ASSERT_EQ(projecttest::PastWebTargetWarning(builder.GetWarnings()), std::vector<std::string>{});
  fs::remove(dir.Native("bar.swf"));
  const SwfTagList tags = Build();
  ASSERT_FALSE(tags.empty());
  const std::string name = WideToUtf8(display->GetName());
  const std::vector<std::string> warnings = projecttest::PastWebTargetWarning(builder.GetWarnings());
  ASSERT_EQ(warnings.size(), 1u);
  const std::string& warning = warnings[0];
  // rfind from position 0 matches only at the start: a prefix check.
  EXPECT_EQ(warning.rfind("The display \"" + name + "\" is left out of the movie: ", 0), 0u) << warning;
  EXPECT_NE(warning.find("bar.swf was not found"), std::string::npos) << warning;
  // With the artwork gone the movie has fewer tags than the baseline.
  EXPECT_LT(tags.size(), shownCount) << "no artwork of the display is written";
  const std::vector<WideString> pool = Frame3Pool(tags);
  ASSERT_FALSE(pool.empty());
  // The display is dropped from the loader's end test too, so "anm" is not in the pool.
  EXPECT_EQ(std::count(pool.begin(), pool.end(), L"anm"), 0);
}

// A shown display that declares "var_anm" makes the loader's end test wait for anm; the same
// display not shown does not.
TEST_F(DisplayBuildTest, TheLoaderWaitsForAnmOnlyWhenAShownDisplayDeclaresIt) {
  PreloaderDisplay* display = displaytest::ShowDisplay(project, Fixture("valid/anm-bar.swf"));
  ASSERT_NE(display, nullptr);
  EXPECT_TRUE(display->HasAnmVariable());
  // Builds once shown and once hidden; each Build starts afresh from the project.
  for (bool shown : {true, false}) {
    project.SetDisplayEnabled(shown);
    const std::vector<WideString> pool = Frame3Pool(Build());
    ASSERT_FALSE(pool.empty());
    // Exactly one "anm" in the pool while shown, none while hidden.
    EXPECT_EQ(std::count(pool.begin(), pool.end(), L"anm"), shown ? 1 : 0) << shown;
  }
}

// The segment bar repeats one segment to cover the width set, and scales its mask to that width.
TEST_F(DisplayBuildTest, SegmentsFillTheWidthChosen) {
  PreloaderDisplay* display = displaytest::ShowDisplay(project, Shipped("Bars/segment-bar.swf"));
  ASSERT_NE(display, nullptr);
  auto* segments = dynamic_cast<BarSegDisplay*>(display);
  ASSERT_NE(segments, nullptr);
  struct Case {
    int width, count;
  };
  // Segments of 8 pixels, 10 apart; a width below the pitch still shows one.
  for (const Case c : {Case{100, 10}, Case{101, 11}, Case{200, 20}, Case{5, 1}, Case{333, 34}}) {
    ASSERT_TRUE(display->SetWidth(c.width));
    const SwfTagList tags = Build();
    ASSERT_FALSE(tags.empty());
    // Read after Build, which is where the count is worked out for the new width.
    EXPECT_EQ(segments->GetSegCount(), c.count) << c.width;
    PlaceObject2Tag* segsPlace = FindPlaceObject2ByName(L"segs", tags);
    ASSERT_NE(segsPlace, nullptr);
    auto* segs = dynamic_cast<DefineSpriteTag*>(FindTagByCharacterId(segsPlace->characterId, tags));
    ASSERT_NE(segs, nullptr);
    std::map<std::wstring, PlaceObject2Tag*> byName;
    std::set<uint16_t> depths;
    for (const auto& child : segs->Children()) {
      if (auto* p = dynamic_cast<PlaceObject2Tag*>(child.get())) {
        byName[p->name] = p;
        // Every placement in the segments sprite needs its own depth, or a copy would replace
        // another.
        EXPECT_TRUE(depths.insert(p->depth).second) << c.width << ": depth " << p->depth << " twice";
      }
    }
    // Names must be unique too: seg1 to segN, one per segment.
    ASSERT_EQ(byName.size(), static_cast<size_t>(c.count)) << c.width;
    const PlaceObject2Tag* first = byName.at(L"seg1");
    for (int m = 1; m < c.count; ++m) {
      const PlaceObject2Tag* copy = byName.at(L"seg" + std::to_wstring(m + 1));
      // Copy m sits at depth 200 + m: seg2 at 201, seg3 at 202.
      EXPECT_EQ(copy->depth, 200 + m);
      EXPECT_EQ(copy->characterId, first->characterId);
      // 200 twips is the 10-pixel pitch, so seg3 lies 20 pixels right of seg1.
      EXPECT_EQ(copy->matrix->translateX, first->matrix->translateX + m * 200);
      EXPECT_EQ(copy->matrix->translateY, first->matrix->translateY);
    }
    // The mask, the first placement with a clip depth in "progress", spans the width.
    PlaceObject2Tag* progressPlace = FindPlaceObject2ByName(L"progress", tags);
    auto* progress = dynamic_cast<DefineSpriteTag*>(FindTagByCharacterId(progressPlace->characterId, tags));
    ASSERT_NE(progress, nullptr);
    auto* mask = dynamic_cast<PlaceObject2Tag*>(progress->Children().at(0).get());
    ASSERT_TRUE(mask != nullptr && mask->hasClipDepth);
    EXPECT_TRUE(mask->matrix->hasScale);
    // The width over the natural 200 pixels, in 16.16 fixed point and rounded: width 100 gives
    // 0.5, that is 32768.
    EXPECT_EQ(mask->matrix->scaleX, static_cast<int32_t>(c.width / 200.0 * 65536 + 0.5)) << c.width;
    EXPECT_EQ(mask->matrix->scaleY, 65536);
  }
}

// The segments' loop jumps by fixed offsets: each lands on an action, the loop's exit at the
// end of the list and its back jump at the loop's head.
TEST(BarScriptTest, TheSegmentLoopBranchesLandOnActions) {
  // The segment bar's script must assemble into a valid action list whose four branches land where
  // the loop needs them.
  BarSegDisplay display;
  PlaceObject2Tag place;
  uint16_t ids = 0;
  display.AttachScript(place, BuildContext(6, ids));
  ASSERT_EQ(place.ClipActions().size(), 2u);
  SwfBitWriter writer(6);
  // Only the second clip action, the one holding the loop, is written out and checked.
  place.ClipActions()[1]->actions->WriteActions(writer, false);
  const std::vector<uint8_t>& bytes = writer.GetBytes();
  const actioncheck::CheckResult check = actioncheck::CheckActionList(bytes);
  ASSERT_TRUE(check.Ok()) << check.Report();
  std::vector<size_t> branchTargets;
  for (const auto& a : check.actions) {
    if (a.code == 0x99 || a.code == 0x9D) {
      // Jump (0x99) and If (0x9D) carry a signed 16-bit little-endian offset after the code byte
      // and the two-byte length, counted from the start of the next action.
      const int16_t offset = static_cast<int16_t>(bytes[a.offset + 3] | (bytes[a.offset + 4] << 8));
      branchTargets.push_back(a.offset + a.size + offset);
    }
  }
  ASSERT_EQ(branchTargets.size(), 4u);
  // The loop head is the Push after "i = 1": the fifth action.
  EXPECT_EQ(branchTargets[0], check.endOffset);
  // The last branch is the back jump; it lands on the action at index 15 of the checked list.
  EXPECT_EQ(branchTargets[3], check.actions.at(15).offset);
}

// Movies made by other tools: none is a library movie, each is refused with a reason; and the
// sprite of each one's first named sprite instance, imported as a display's artwork is, lands
// in a movie whose ids are its own, past the ones in use.
TEST(DisplayArtworkCorpusTest, ArtworkOfOtherToolsMoviesImportsPastTheIdsInUse) {
  // The test runs only where the corpus of other tools' movies is available.
  PLENWICK_NEED_CORPUS("");
  projecttest::ScratchDir dir;
  int movies = 0, imported = 0, refused = 0;
  for (const auto& entry : fs::recursive_directory_iterator(corpustest::Root())) {
    if (!entry.is_regular_file() || entry.path().extension() != ".swf") continue;
    ++movies;
    const WideString path = Utf8ToWide(entry.path().string());
    std::string why;
    // None of these movies is a library movie; each must be refused, and always with a reason.
    EXPECT_EQ(LoadPreloaderDisplay(path, &why), nullptr) << entry.path();
    EXPECT_FALSE(why.empty()) << entry.path();

    SwfReader reader;
    // A movie the reader cannot load still counts toward movies, but has no artwork to import.
    if (!reader.LoadFileWithOptions(path, true, 0, true)) continue;
    // The first named instance of a sprite, on the main timeline or in a sprite.
    WideString instance;
    // Keeps the first named placement whose character is a sprite; once instance is set, later
    // tags are ignored.
    auto consider = [&](const SwfTag& tag) {
      auto* place = dynamic_cast<const PlaceObject2Tag*>(&tag);
      if (!instance.empty() || place == nullptr || !place->hasName || !place->hasCharacter) return;
      SwfTag* placed = FindTagByCharacterId(place->characterId, reader.GetTags());
      if (placed != nullptr && placed->TagCode() == kSwfTagDefineSprite) instance = place->name;
    };
    // Main timeline tags in order, each sprite's children straight after the sprite itself.
    for (const auto& tag : reader.GetTags()) {
      consider(*tag);
      if (auto* sprite = dynamic_cast<DefineSpriteTag*>(tag.get())) {
        for (const auto& child : sprite->Children()) consider(*child);
      }
    }
    if (instance.empty()) continue;

    DisplayArtwork artwork;
    // A refusal at load or write must explain itself; both count as refused.
    if (!artwork.Load(path, why, instance)) {
      EXPECT_FALSE(why.empty()) << entry.path();
      ++refused;
      continue;
    }
    const std::string out = dir.Native("artwork.swf");
    // Stands for the ids already in use: the artwork must define ids above it, and Write raises it
    // past every id it hands out.
    uint16_t lastId = 100;
    uint16_t spriteId = 0;
    {
      SwfFileWriter writer;
      // 11000 by 8000 twips is a 550 by 400 pixel stage at 12 frames a second, in the source
      // movie's version.
      writer.SetMovieParameters(11000, 8000, 12.0f, reader.GetHeader().version);
      ASSERT_TRUE(writer.Open(Utf8ToWide(out), true));
      // Returns the id of the artwork's sprite, or 0 with a reason.
      spriteId = artwork.Write(writer, lastId, why);
      writer.AddTag(std::make_unique<EndTag>());
      ASSERT_NE(writer.Close(), 0u) << entry.path();
    }
    if (spriteId == 0) {
      EXPECT_FALSE(why.empty()) << entry.path();
      ++refused;
      continue;
    }
    ++imported;
    SwfReader back;
    ASSERT_TRUE(back.LoadFileWithOptions(Utf8ToWide(out), true, 0, true)) << entry.path();
    std::set<uint16_t> defined;
    for (const auto& tag : back.GetTags()) {
      uint16_t id = 0;
      if (!GetDefinedCharacterId(*tag, id)) continue;
      EXPECT_TRUE(defined.insert(id).second) << entry.path() << ": id " << id << " twice";
      // Every id defined lies above 100 and at most lastId, so later ids cannot collide with the
      // artwork.
      EXPECT_GT(id, 100) << entry.path();
      EXPECT_LE(id, lastId) << entry.path();
    }
    EXPECT_EQ(defined.count(spriteId), 1u) << entry.path();
    // lastId covers the largest id in the written movie.
    EXPECT_GE(lastId, GetLargestCharacterIdPresent(back.GetTags())) << entry.path();
  }
  std::printf("%d corpus movies: every one refused as a library movie; a named sprite of %d imported, of %d refused\n",
              movies, imported, refused);
  // Floors that guard against a corpus that was not found or only partly read.
  EXPECT_GT(movies, 400);
  EXPECT_GT(imported, 20);
}

// A display name holding quotes, an ampersand and angle brackets is saved in the project file and
// reopened to an identical project.
TEST(PreloaderDisplayXmlTest, ANameWithMarkupSurvivesSaveAndReopen) {
  projecttest::ScratchDir dir;
  PreloaderData saved;
  PreloaderDisplay* display = displaytest::ShowDisplay(saved, Fixture("valid/markup-name.swf"));
  ASSERT_NE(display, nullptr);
  ASSERT_EQ(display->GetName(), L"Quote \"A\" & <B> 'C'");
  ASSERT_TRUE(display->SetWidth(77));
  std::string error;
  ASSERT_TRUE(SaveProjectFile(dir.Path("p.plw"), saved, &error)) << error;

  PreloaderData reopened;
  // The reopened project is given a library holding the same movie before opening, so the display
  // the file names has an entry to match.
  std::unique_ptr<PreloaderDisplay> entry = LoadPreloaderDisplay(Utf8ToWide(Fixture("valid/markup-name.swf")));
  ASSERT_NE(entry, nullptr);
  reopened.GetPreloaderLibrary().Insert(entry);
  ASSERT_TRUE(OpenProjectFile(dir.Path("p.plw"), reopened, &error)) << error;
  // On failure, prints the saved file to show how the name was written.
  ASSERT_NE(reopened.GetDisplay(), nullptr) << projecttest::ReadText(dir.Native("p.plw"));
  // Describe covers the whole project, so the width 77 set above must come back as well.
  EXPECT_EQ(projecttest::Describe(reopened), projecttest::Describe(saved));
}

}  // namespace
