/*
 * Tests that ScreenSaverSettings::BuildInstaller turns a saver template, an installer template and
 * a movie into an installer application. The fixture lays out small fake templates and input files
 * in a scratch folder, and each test builds, then inspects the resulting tree, its config byte,
 * its package description and its progress reports. Each build is given a path ending in ".saver",
 * but its output appears beside it as a ".app" of the same stem. The ".saver" itself is not left
 * behind. Builds write over an existing application only when the options ask for overwriting.
 */
#include "publish/SaverInstaller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/PrivateFolder.h"
#include "publish/InstallerPackage.h"
#include "publish/ScreenSaverSettings.h"
#include "swf/SwfCompression.h"
#include "tests/publish/InstallerScratch.h"

namespace {

using installertest::ListTree;
using installertest::Overwriting;
using installertest::ReadBytes;
using installertest::Scratch;
using installertest::WriteBytes;

// Each test starts from the same inputs, with neither the read-me nor the licence switched on.
class SaverInstallerBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string saverTemplate = scratch_ / "saver";
    std::filesystem::create_directories(saverTemplate + "/English.lproj");
    std::filesystem::create_directories(saverTemplate + "/Flash Player.plugin");
    WriteBytes(saverTemplate + "/English.lproj/s", "s");
    WriteBytes(saverTemplate + "/Flash Player.plugin/p", "p");
    WriteBytes(saverTemplate + "/fprx", "f");
    WriteBytes(saverTemplate + "/fssx", "QXSSXXXXXXXXXXXXXXXXZZZZZZZZ");
    installer_ = scratch_ / "installer";
    std::filesystem::create_directories(installer_ + "/English.lproj");
    std::filesystem::create_directories(installer_ + "/French.lproj");
    WriteBytes(installer_ + "/English.lproj/Localizable.strings", "en");
    WriteBytes(installer_ + "/French.lproj/Localizable.strings", "fr");
    WriteBytes(installer_ + "/Installer", "#!/bin/sh\n");
    WriteBytes(installer_ + "/installer.icns", "icns");
    // This file is absent from the expected resource listing, so it shows that only known template
    // entries are copied.
    WriteBytes(installer_ + "/notes.md", "not copied");
    // The explicit length of 15 is needed because the literal holds NUL bytes, which would
    // otherwise end the string early.
    WriteBytes(scratch_ / "movie.swf", std::string("FWS\x06\x0F\0\0\0\0\0\x0C\x01\0\0\0", 15));
    WriteBytes(scratch_ / "readme.txt", "read me");
    WriteBytes(scratch_ / "license.txt", "licence");
    // SetTemplateFolders points the build at these scratch templates rather than at the bundle's
    // own.
    settings_.SetTemplateFolders(Utf8ToWide(saverTemplate), Utf8ToWide(installer_));
    // SetMovie returns false when it cannot take the movie, so every test stops here if the movie
    // is refused.
    ASSERT_TRUE(settings_.SetMovie(Utf8ToWide(scratch_ / "movie.swf")));
    settings_.installerReadMeSource = Utf8ToWide(scratch_ / "readme.txt");
    settings_.installerLicenseSource = Utf8ToWide(scratch_ / "license.txt");
  }
  Scratch scratch_;
  std::string installer_;
  ScreenSaverSettings settings_;
};

TEST_F(SaverInstallerBuild, TheConfigurationFlagsFollowTheTexts) {
  struct Case {
    bool readMe, license;
    uint8_t flags;
  };
  // Each text adds its own bit to the base 0x60: the read-me adds 0x02 and the licence adds 0x04,
  // so with both on the flag is 0x66.
  for (const Case& c :
       std::vector<Case>{{false, false, 0x60}, {true, false, 0x62}, {false, true, 0x64}, {true, true, 0x66}}) {
    settings_.installerReadMe = c.readMe;
    settings_.installerLicense = c.license;
    settings_.SetName(L"Sky");
    // Overwriting is required because every pass rebuilds the same Sky.app, and a build without it
    // refuses an existing application.
    ASSERT_TRUE(settings_.BuildInstaller(Utf8ToWide(scratch_ / "Sky.saver"), Overwriting())) << settings_.Error();
    const std::string res = scratch_ / "Sky.app/Contents/Resources";
    // icd0.dat is 16 bytes: the flag byte followed by 15 zero bytes.
    EXPECT_EQ(ReadBytes(res + "/icd0.dat"), std::string(1, static_cast<char>(c.flags)) + std::string(15, '\0'));
    EXPECT_EQ(std::filesystem::exists(res + "/ReadMe.txt"), c.readMe);
    EXPECT_EQ(std::filesystem::exists(res + "/License.txt"), c.license);
  }
}

TEST_F(SaverInstallerBuild, TheApplicationHoldsThePackageOfTheSaver) {
  // The slashes turn into underscores, which gives ".._My_Sky" as checked below.
  settings_.SetName(L"../My/Sky");  // becomes one plain component
  ASSERT_TRUE(settings_.BuildInstaller(Utf8ToWide(scratch_ / "out.saver"), {})) << settings_.Error();
  const std::string app = scratch_ / "out.app";
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "out.saver"));
  // The top-level Installer is a link into Contents/MacOS, so reading it yields the template's
  // script.
  EXPECT_EQ(std::filesystem::read_symlink(app + "/Installer"), "Contents/MacOS/Installer");
  EXPECT_EQ(ReadBytes(app + "/Installer"), "#!/bin/sh\n");
  EXPECT_EQ(ReadBytes(app + "/Contents/PkgInfo"), "APPLQXmk");
  EXPECT_EQ(ReadBytes(app + "/Contents/Info.plist"), InstallerInfoPlist());
  // Folders are listed with a trailing slash, and neither ReadMe.txt nor License.txt appears,
  // since both texts are off.
  const std::vector<std::string> resources = ListTree(app + "/Contents/Resources");
  const std::vector<std::string> expected = {"English.lproj/", "English.lproj/Localizable.strings",
                                             "French.lproj/",  "French.lproj/Localizable.strings",
                                             "data1.dat",      "data2.dat",
                                             "data3.dat",      "data4.dat",
                                             "data5.dat",      "data6.dat",
                                             "icd0.dat",       "installer.dat",
                                             "installer.icns"};
  EXPECT_EQ(resources, expected);

  InstallerPackage package;
  // Reading installer.dat back checks that the build wrote a description that InstallerPackage can
  // parse.
  ASSERT_TRUE(package.ReadDescription(Utf8ToWide(app + "/Contents/Resources/installer.dat")));
  ASSERT_EQ(package.Items().size(), 1u);
  const InstallItem& item = *package.Items()[0];
  EXPECT_EQ(item.location, InstallLocation::kScreenSaver);
  EXPECT_EQ(item.domain, InstallDomain::kCurrentUser);
  // The first child of the item is the saver's folder, and its first child is Contents.
  const auto& saver = dynamic_cast<const InstallFolder&>(*item.Children().at(0));
  EXPECT_EQ(saver.name, L".._My_Sky.saver");
  EXPECT_EQ(dynamic_cast<const InstallFolder&>(*saver.Children().at(0)).name, L"Contents");

  // An existing installer without overwrite: refused, untouched.
  WriteBytes(app + "/Contents/PkgInfo", "old");
  EXPECT_FALSE(settings_.BuildInstaller(Utf8ToWide(scratch_ / "out.saver"), {}));
  EXPECT_EQ(ReadBytes(app + "/Contents/PkgInfo"), "old");
  // A failed build with overwrite leaves it too.
  std::filesystem::remove(installer_ + "/installer.icns");
  // With installer.icns removed the build fails, even though overwriting is allowed.
  EXPECT_FALSE(settings_.BuildInstaller(Utf8ToWide(scratch_ / "out.saver"), Overwriting()));
  EXPECT_EQ(ReadBytes(app + "/Contents/PkgInfo"), "old");
  // Nothing is left beside it.
  std::vector<std::string> top;
  // Only the fixture's inputs and out.app remain, so the failed builds left no scratch output next
  // to the application.
  for (const auto& e : std::filesystem::directory_iterator(scratch_.Path())) top.push_back(e.path().filename());
  std::sort(top.begin(), top.end());
  EXPECT_EQ(top, (std::vector<std::string>{"installer", "license.txt", "movie.swf", "out.app", "readme.txt", "saver"}));
}

TEST_F(SaverInstallerBuild, ProgressTextsAreShownInTheirOrder) {
  settings_.SetName(L"Sky");
  std::vector<int> shown;
  SaverBuildOptions options = Overwriting();
  options.progress = [&shown](int number) { shown.push_back(number); };
  ASSERT_TRUE(settings_.BuildInstaller(Utf8ToWide(scratch_ / "Sky.saver"), options)) << settings_.Error();
  // 8038, 8040 and 8041 are missing here, and they appear once the read-me, licence and picture
  // are switched on below.
  EXPECT_EQ(shown, (std::vector<int>{8030, 8031, 8032, 8033, 8034, 8035, 8036, 8037, 8039, 8042, 8043, 8044, 8045}));

  // With every part of the installer switched on, all sixteen.
  settings_.installerReadMe = true;
  settings_.installerLicense = true;
  settings_.installerCustomPicture = true;
  settings_.installerCustomPictureSource =
      Utf8ToWide(std::string(PLENWICK_BUNDLE_DIR) + "/Resources/desktop/plenwick.png");
  shown.clear();
  ASSERT_TRUE(settings_.BuildInstaller(Utf8ToWide(scratch_ / "Sky.saver"), options)) << settings_.Error();
  std::vector<int> all;
  // The numbers run without gaps from 8030 to 8045, which makes sixteen.
  for (int number = kSaverProgressCreatingSaver; number <= kSaverProgressInstallerCompleted; ++number) {
    all.push_back(number);
  }
  EXPECT_EQ(shown, all);

  // A build that fails never says it completed.
  std::filesystem::remove(installer_ + "/installer.icns");
  shown.clear();
  EXPECT_FALSE(settings_.BuildInstaller(Utf8ToWide(scratch_ / "Sky.saver"), options));
  // The failing build reports up to 8039 and then stops, so 8045 never shows.
  EXPECT_EQ(shown, (std::vector<int>{8030, 8031, 8032, 8033, 8034, 8035, 8036, 8037, 8038, 8039}));
}

TEST_F(SaverInstallerBuild, ALongNameIsCutBetweenCharacters) {
  // One byte, then 150 two-byte characters: the saver's folder name keeps the 99 that fit in
  // 200 bytes, not half of the 100th.
  settings_.SetName(L"a" + std::wstring(150, L'\u00e9'));
  ASSERT_TRUE(settings_.BuildInstaller(Utf8ToWide(scratch_ / "long.saver"), {})) << settings_.Error();
  InstallerPackage package;
  ASSERT_TRUE(package.ReadDescription(Utf8ToWide(scratch_ / "long.app/Contents/Resources/installer.dat")));
  ASSERT_EQ(package.Items().size(), 1u);
  const auto& saver = dynamic_cast<const InstallFolder&>(*package.Items()[0]->Children().at(0));
  // Counted in UTF-8 bytes, 1 + 99 × 2 gives 199, within 200, while a 100th character would make
  // 201.
  EXPECT_EQ(saver.name, L"a" + std::wstring(99, L'\u00e9') + L".saver");
}

}  // namespace
