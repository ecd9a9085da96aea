#include "app/Application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/AppPreferences.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/PictureWindows.h"
#include "app/Signatures.h"
#include "app/UpdateCheck.h"
#include "host/Bundle.h"
#include "host/ui/Alert.h"
#include "host/ui/Application.h"
#include "host/ui/Event.h"
#include "platform/PreferencesStore.h"
#include "preloader/PreloaderData.h"
#include "preloader/ProjectDocument.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

using host::ui::FourCC;

int g_exitCode = -1;
void RecordExit(int code) { g_exitCode = code; }

using testutil::ReadFile;

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_exitCode = -1;
    SetExitFunction(RecordExit);
  }
  void TearDown() override {
    SetExitFunction(nullptr);
    SetMediaLibraryCheck(nullptr);
    UpdateCheck::SetDefaultServer("");
    Application::DestroyInstance();
  }
  // Writes a settings file of one value (main_window_x 120) into the settings folder, and gives
  // its bytes.
  void WriteSettings(const std::string& folder, std::string& written) {
    std::filesystem::create_directories(folder);
    PreferencesStore first;
    ASSERT_TRUE(first.Open(nullptr, 1));
    ASSERT_TRUE(first.SetInt(L"main_window_x", 120));
    ASSERT_TRUE(first.Close());
    written = ReadFile(scratch_.PreferencesFile());
  }
  // Starts the program without its update check and runs it until the quit command, given a
  // second after the start.
  void RunUntilQuitSoon() {
    Application& app = Application::Instance();
    ASSERT_TRUE(app.InitToolbox());
    ASSERT_TRUE(AppInit());
    AppPreferences::Instance().checkForUpdates = false;
    apptest::Soon([&app] { app.Handler().OnCommand(commands::kQuit); }, 1000);
    EXPECT_TRUE(AppRun());
  }
  apptest::AppScratch scratch_;
};

// Options are options wherever they stand, "--" makes every later word a document, the
// toolkit's own options are kept for it with their values (one dash or two, the value after a
// space or an '='), and a word that looks like an option neither knows is refused, never
// opened as a project.
TEST(CommandLineTest, OptionsAndDocuments) {
  struct Case {
    std::vector<const char*> words;
    bool help, version;
    std::vector<std::string> documents;
    std::vector<std::string> toolkit;
    bool refused;
  };
  const Case cases[] = {
      {{"B.plw"}, false, false, {"B.plw"}, {}, false},
      {{"--help"}, true, false, {}, {}, false},
      {{"-h"}, true, false, {}, {}, false},
      {{"--version", "B.plw"}, false, true, {"B.plw"}, {}, false},
      {{"B.plw", "--version"}, false, true, {"B.plw"}, {}, false},
      {{"--", "-reverse", "--help"}, false, false, {"-reverse", "--help"}, {}, false},
      {{"-reverse", "B.plw"}, false, false, {"B.plw"}, {"-reverse"}, false},
      {{"-style", "fusion", "B.plw", "--display", ":3"},
       false,
       false,
       {"B.plw"},
       {"-style", "fusion", "--display", ":3"},
       false},
      {{"-platform", "offscreen", "--style=fusion", "-stylesheet", "my.qss", "-name", "plw", "-session", "s1"},
       false,
       false,
       {},
       {"-platform", "offscreen", "--style=fusion", "-stylesheet", "my.qss", "-name", "plw", "-session", "s1"},
       false},
      // The value of a toolkit option is never a document, whatever it looks like.
      {{"-title", "B.plw", "-geometry", "640x480+0+0"},
       false,
       false,
       {},
       {"-title", "B.plw", "-geometry", "640x480+0+0"},
       false},
      {{"B.plw", "-style"}, false, false, {"B.plw"}, {}, true},
      {{"-styles", "fusion"}, false, false, {"fusion"}, {}, true},
      {{"--frobnicate"}, false, false, {}, {}, true},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"plenwick"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    const CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    std::string name;
    for (const char* w : c.words) name += std::string(w) + " ";
    EXPECT_EQ(line.help, c.help) << name;
    EXPECT_EQ(line.version, c.version) << name;
    EXPECT_EQ(line.documents, c.documents) << name;
    EXPECT_EQ(line.toolkit, c.toolkit) << name;
    EXPECT_EQ(!line.error.empty(), c.refused) << name;
  }
}

// --help lists every option and starts nothing; an unknown option is said in one line on the
// standard error and starts nothing either, the project named after it included.
TEST_F(ApplicationTest, HelpListsTheOptionsAndAnUnknownOneIsRefused) {
  std::vector<std::string> words = {"plenwick", "--help"};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunPlenwick(static_cast<int>(argv.size()), argv.data()), 0);
  const std::string help = testing::internal::GetCapturedStdout();
  for (const char* option : {"--help", "-h", "--version", "--"})
    EXPECT_NE(help.find(option), std::string::npos) << option;

  words = {"plenwick", "-frobnicate", scratch_.Path("B.plw")};
  argv.clear();
  for (std::string& w : words) argv.push_back(w.data());
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunPlenwick(static_cast<int>(argv.size()), argv.data()), 2);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("unknown option \"-frobnicate\""), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_TRUE(Application::Instance().StartDocuments().empty());
}

// Before the main window exists nothing is handled: commands go on, documents wait; the
// system's quit is never consumed.
TEST_F(ApplicationTest, WithoutAMainWindowNothingIsHandled) {
  Application& app = Application::Instance();
  ASSERT_TRUE(app.InitToolbox());
  EXPECT_TRUE(app.IsHandlerInstalled());
  EXPECT_FALSE(app.Handler().OnCommand(commands::kAbout));
  EXPECT_FALSE(app.Handler().OpenDocuments({L"/tmp/a.plw"}));
  EXPECT_FALSE(app.Handler().OnQuit());
  host::ui::Event quit;
  quit.eventClass = FourCC("appl");
  quit.kind = 3;
  EXPECT_EQ(host::ui::ApplicationTarget().Send(quit), host::ui::kEventNotHandled);
}

// Media libraries other than those the program was built for stop the start with their
// message; neither the main window nor the exit hook follow.
TEST_F(ApplicationTest, AFailingStartUpCheckShowsItsMessageAndQuits) {
  SetMediaLibraryCheck([] { return false; });
  Application& app = Application::Instance();
  ASSERT_TRUE(app.InitToolbox());
  ASSERT_TRUE(AppInit());
  EXPECT_FALSE(AppRun());
  EXPECT_EQ(g_exitCode, 1);
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].icon, host::ui::AlertIcon::kStop);
  EXPECT_EQ(scratch_.Alerts()[0].heading, L"Media libraries not as built for");
  EXPECT_EQ(scratch_.Alerts()[0].detail, apptest::Numbered(10017));
  EXPECT_EQ(app.Handler().GetMainWindow(), nullptr);
}

// A bundle whose window files are missing stops the start with its message too. (The
// interface files are opened once per process, so this test runs in a process of its own.)
TEST_F(ApplicationTest, MissingWindowFilesShowTheirMessageAndQuit) {
  const std::string bundle = scratch_.Path("Broken.app");
  std::filesystem::create_directories(bundle + "/Resources");
  std::filesystem::copy_file(std::string(PLENWICK_BUNDLE_DIR) + "/Resources/Localizable.strings",
                             bundle + "/Resources/Localizable.strings");
  host::bundle::SetBundlePathForTesting(bundle);
  Application& app = Application::Instance();
  ASSERT_TRUE(app.InitToolbox());
  ASSERT_TRUE(AppInit());
  EXPECT_FALSE(AppRun());
  host::bundle::SetBundlePathForTesting("");
  EXPECT_EQ(g_exitCode, 1);
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].heading, L"Window files missing");
  EXPECT_EQ(scratch_.Alerts()[0].detail, apptest::Numbered(10015));
  EXPECT_EQ(app.Handler().GetMainWindow(), nullptr);
}

// A whole run: the preferences are read, the main window opens where they say with the
// first document of the command line, an update the server offers is told, the Quit command
// ends the loop, and the exit hook writes the window's place and empties the recent lists.
TEST_F(ApplicationTest, AWholeRunFromStartToQuit) {
  {
    PreferencesStore store;
    ASSERT_TRUE(store.Open(L"Plenwick", PreferencesStore::kCurrentUserScope));
    ASSERT_TRUE(store.SetInt(L"main_window_x", 120));
    ASSERT_TRUE(store.SetInt(L"main_window_y", 90));
    ASSERT_TRUE(store.Close());
  }
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start());
  server.SetReply({200, "1.300"});
  UpdateCheck::SetDefaultServer(server.Url(""));

  const WideString first = Utf8ToWide(scratch_.Path("first.plw"));
  const WideString second = Utf8ToWide(scratch_.Path("second.plw"));
  {
    PreloaderData project;
    project.SetPercent(55);
    ASSERT_TRUE(SaveProjectFile(first, project));
    ASSERT_TRUE(SaveProjectFile(second, project));
  }
  Application& app = Application::Instance();
  app.SetStartDocuments({first, second});
  ASSERT_TRUE(app.InitToolbox());
  ASSERT_TRUE(AppInit());
  bool checked = false;
  apptest::Soon(
      [&] {
        MainWindow* window = app.Handler().GetMainWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->IsVisible());
        EXPECT_EQ(window->GetDocumentPath(), first);
        EXPECT_EQ(window->GetProject().GetPercent(), 55);
        int x = 0, y = 0;
        window->GetPosition(&x, &y);
        UiRect bounds;
        window->GetContentBounds(&bounds);
        EXPECT_EQ(bounds.left, 120);
        EXPECT_EQ(bounds.top, 90);
        ASSERT_NE(GetSplashWindow(), nullptr);
        EXPECT_FALSE(GetSplashWindow()->IsVisible());
        window->MoveTo(140, 100);
        checked = true;
        EXPECT_TRUE(app.Handler().OnCommand(commands::kQuit));
      },
      1500);
  EXPECT_TRUE(AppRun());
  EXPECT_TRUE(checked);
  EXPECT_EQ(g_exitCode, -1);
  EXPECT_EQ(GetSplashWindow(), nullptr);

  bool told = false;
  for (const apptest::ShownAlert& alert : scratch_.Alerts())
    told = told || (alert.heading == apptest::Numbered(11007) && alert.detail == apptest::Numbered(11008));
  EXPECT_TRUE(told) << "the newer version was not told";

  AppPreferences::Instance().recentProjects.Add(Utf8ToWide(scratch_.Root()));
  EXPECT_TRUE(AppExit());
  EXPECT_EQ(AppPreferences::Instance().recentProjects.Count(), 0);
  const std::string file = ReadFile(scratch_.PreferencesFile());
  EXPECT_NE(file.find("140"), std::string::npos) << file;
  EXPECT_NE(file.find("app_path"), std::string::npos);
}

// A terminating signal while the project has unsaved changes and the Preferences dialog is
// open: the program ends without a question, its file keeps what was saved, the standard error
// names the document whose changes were given up, and the window's place is written.
TEST_F(ApplicationTest, ASignalEndsTheRunWithoutAQuestion) {
  const WideString path = Utf8ToWide(scratch_.Path("unsaved.plw"));
  {
    PreloaderData project;
    project.SetPercent(55);
    ASSERT_TRUE(SaveProjectFile(path, project));
  }
  const std::string saved = ReadFile(WideToUtf8(path));
  Application& app = Application::Instance();
  app.SetStartDocuments({path});
  ASSERT_TRUE(app.InitToolbox());
  ASSERT_TRUE(AppInit());
  AppPreferences::Instance().checkForUpdates = false;
  bool dialogEnded = false;
  apptest::Soon(
      [&] {
        MainWindow* window = app.Handler().GetMainWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->GetProject().SetPercent(56));
        window->RefreshPages();
        ASSERT_TRUE(window->IsModified());
        window->MoveTo(150, 110);
        apptest::Soon([] { std::raise(SIGTERM); }, 300);
        window->ShowPreferences();
        dialogEnded = true;
      },
      1000);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(AppRun());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(dialogEnded);
  EXPECT_TRUE(scratch_.Alerts().empty()) << "a question was asked";
  EXPECT_EQ(ReadFile(WideToUtf8(path)), saved);
  EXPECT_NE(said.find("unsaved.plw"), std::string::npos) << said;
  EXPECT_TRUE(AppExit());
  const std::string file = ReadFile(scratch_.PreferencesFile());
  EXPECT_NE(file.find("150"), std::string::npos) << file;
  EXPECT_NE(file.find("unsaved.plw"), std::string::npos) << "the recent project" << file;
}

// A terminating signal while the program starts (here during its check of the media
// libraries, before the window exists): the start goes on to its window, the run then ends
// without an event loop or a question, and the exit writes the preferences.
TEST_F(ApplicationTest, ASignalDuringTheStartEndsTheRunOnceTheWindowIsThere) {
  const WideString path = Utf8ToWide(scratch_.Path("start.plw"));
  {
    PreloaderData project;
    ASSERT_TRUE(SaveProjectFile(path, project));
  }
  Application& app = Application::Instance();
  app.SetStartDocuments({path});
  ASSERT_TRUE(app.InitToolbox());
  ASSERT_TRUE(AppInit());
  AppPreferences::Instance().checkForUpdates = false;
  SetMediaLibraryCheck([] { return std::raise(SIGTERM) == 0; });
  EXPECT_TRUE(AppRun());
  EXPECT_EQ(g_exitCode, -1);
  EXPECT_TRUE(app.Handler().Terminated());
  EXPECT_TRUE(scratch_.Alerts().empty());
  EXPECT_TRUE(AppExit());
  const std::string file = ReadFile(scratch_.PreferencesFile());
  EXPECT_NE(file.find("main_window_x"), std::string::npos) << file;
  EXPECT_NE(file.find("start.plw"), std::string::npos) << "the recent project" << file;
}

// With the update check switched off no request reaches the server.
TEST_F(ApplicationTest, NoUpdateQueryWhenItIsSwitchedOff) {
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start());
  server.SetReply({200, "1.300"});
  UpdateCheck::SetDefaultServer(server.Url(""));
  ASSERT_NO_FATAL_FAILURE(RunUntilQuitSoon());
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_TRUE(scratch_.Alerts().empty());
}

// A settings file the start cannot read is moved aside, and the start says so once, naming
// where it went: the settings are the defaults. The file the run writes is read by the next
// start, which has nothing to say.
TEST_F(ApplicationTest, ASettingsFileThatCantBeReadIsSaidAndWhereItWent) {
  const std::string folder = scratch_.Path("config/Plenwick");
  std::filesystem::create_directories(folder);
  const std::string broken = "<preferences><int key=\"main_window_x\" value=\"120\" /";
  ASSERT_TRUE(testutil::WriteFile(scratch_.PreferencesFile(), broken));
  ASSERT_NO_FATAL_FAILURE(RunUntilQuitSoon());
  std::vector<std::string> aside;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().starts_with("Plenwick.xml.unreadable-")) aside.push_back(entry.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadFile(aside[0]), broken);
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].icon, host::ui::AlertIcon::kCaution);
  EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(10097));
  EXPECT_EQ(scratch_.Alerts()[0].detail, apptest::Filled(10018, {Utf8ToWide(aside[0])}));
  EXPECT_TRUE(AppExit());
  AppPreferences next;
  EXPECT_TRUE(next.Load());
  EXPECT_TRUE(next.MovedAsidePath().empty());
  EXPECT_TRUE(next.UnreadablePath().empty());
}

// A settings file read from a folder that can't be written: the start says once that the
// settings can't be kept and names the folder; the run's end says nothing more, and the file is
// as it was.
TEST_F(ApplicationTest, SettingsInAFolderThatCantBeWrittenAreSaidNotKept) {
  const std::string folder = scratch_.Path("config/Plenwick");
  std::string written;
  ASSERT_NO_FATAL_FAILURE(WriteSettings(folder, written));
  std::optional<apptest::ReadOnlyFolder> readOnly(std::in_place, folder);
  if (!readOnly->Made()) GTEST_SKIP() << readOnly->Why();
  Application& app = Application::Instance();
  ASSERT_TRUE(app.InitToolbox());
  ASSERT_TRUE(AppInit());
  EXPECT_EQ(AppPreferences::Instance().mainWindowX, 120);
  AppPreferences::Instance().checkForUpdates = false;
  AppPreferences::Instance().mainWindowX = 200;
  apptest::Soon([&] { app.Handler().OnCommand(commands::kQuit); }, 1000);
  EXPECT_TRUE(AppRun());
  EXPECT_TRUE(AppExit());
  readOnly.reset();
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].icon, host::ui::AlertIcon::kCaution);
  EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(10096));
  EXPECT_EQ(scratch_.Alerts()[0].detail, apptest::Filled(10022, {Utf8ToWide(folder)}));
  EXPECT_EQ(ReadFile(scratch_.PreferencesFile()), written);
}

// A project named on the command line whose values lie out of range is said over the window
// whose fields it names, once that window is shown, not alone before it.
TEST_F(ApplicationTest, AStartDocumentsValuesOutOfRangeAreSaidOverTheWindow) {
  const std::string path = scratch_.Path("stage.plw");
  ASSERT_TRUE(testutil::WriteFile(path,
                                  "<xml version=\"1.0\" encoding=\"UTF-8\">\n<plenwick>\n<preloader_data "
                                  "target_width=\"0\" target_height=\"99999\" >\n</preloader_data>\n"
                                  "</plenwick>\n</xml>\n"));
  Application::Instance().SetStartDocuments({Utf8ToWide(path)});
  ASSERT_NO_FATAL_FAILURE(RunUntilQuitSoon());
  EXPECT_TRUE(AppExit());
  auto said = scratch_.Alerts();
  std::erase_if(said, [](const auto& alert) { return alert.heading != apptest::Numbered(240); });
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].detail,
            apptest::Filled(241, {Utf8ToWide(path), std::wstring(L"\nStage width: 0 (1 to 5000)\nStage height: "
                                                                 L"99999 (1 to 5000)")}));
  EXPECT_TRUE(said[0].overShownWindow);
}

// Settings that a quit can't write, their folder made read-only while the program ran: the quit
// says that the run's settings are lost, as a start says it, and the file is as it was.
TEST_F(ApplicationTest, SettingsAQuitCantWriteAreSaidNotKept) {
  const std::string folder = scratch_.Path("config/Plenwick");
  std::string written;
  ASSERT_NO_FATAL_FAILURE(WriteSettings(folder, written));
  Application& app = Application::Instance();
  ASSERT_TRUE(app.InitToolbox());
  ASSERT_TRUE(AppInit());
  AppPreferences::Instance().checkForUpdates = false;
  std::optional<apptest::ReadOnlyFolder> readOnly;
  apptest::Soon(
      [&] {
        readOnly.emplace(folder);
        app.Handler().OnCommand(commands::kQuit);
      },
      1000);
  EXPECT_TRUE(AppRun());
  if (!readOnly->Made()) GTEST_SKIP() << readOnly->Why();
  EXPECT_TRUE(AppExit());
  readOnly.reset();
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].icon, host::ui::AlertIcon::kCaution);
  EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(10096));
  EXPECT_EQ(scratch_.Alerts()[0].detail, apptest::Filled(10024, {Utf8ToWide(scratch_.PreferencesFile())}));
  EXPECT_EQ(ReadFile(scratch_.PreferencesFile()), written);
}

// With a file where the settings' folder or a folder above it should be (~/.config a file), the
// start says that the folder can't be made and names the file in its way, not a settings file
// that could not be read.
TEST_F(ApplicationTest, ASettingsFolderThatCantBeMadeIsSaid) {
  const std::string config = scratch_.Path("config");
  std::filesystem::remove_all(config);
  ASSERT_TRUE(testutil::WriteFile(config, "not a folder\n"));
  ASSERT_NO_FATAL_FAILURE(RunUntilQuitSoon());
  EXPECT_TRUE(AppExit());
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].icon, host::ui::AlertIcon::kCaution);
  EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(10096));
  EXPECT_EQ(scratch_.Alerts()[0].detail,
            apptest::Filled(10023, {Utf8ToWide(config + "/Plenwick"), Utf8ToWide(config)}));
  EXPECT_EQ(ReadFile(config), "not a folder\n");
}

}  // namespace
