#include "app/Application.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>

#include <unistd.h>

#include "app/AppPreferences.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/PictureWindows.h"
#include "app/UndoHistory.h"
#include "app/UpdateCheck.h"
#include "host/Bundle.h"
#include "host/Locale.h"
#include "host/MediaFile.h"
#include "host/PrivateFolder.h"
#include "host/SingleInstance.h"
#include "host/ui/Application.h"
#include "host/ui/Event.h"
#include "platform/FileSystem.h"
#include "platform/HelpBook.h"
#include "platform/Paths.h"
#include "platform/TempFolder.h"
#include "publish/PreviewProjector.h"
#include "ui/Menus.h"
#include "ui/MessageBox.h"
#include "ui/NibReference.h"

#ifndef PLENWICK_VERSION
#define PLENWICK_VERSION "unknown"
#endif

namespace {

using host::ui::FourCC;

constexpr uint32_t kClassApplication = FourCC("appl");
constexpr uint32_t kApplicationQuit = 3;
constexpr uint32_t kHotKeyPressed = 5;

// The start-up messages, each under a heading that says what is wrong.
constexpr int kNoInterfaceHeading = 10091;
constexpr int kNoInterfaceText = 10015;
constexpr int kNoMediaLibrariesHeading = 10092;
constexpr int kNoMediaLibrariesText = 10017;
// The settings file that could not be read: moved aside, or left where it is.
constexpr int kSettingsMovedHeading = 10097, kSettingsMovedText = 10018;
constexpr int kSettingsKeptHeading = 10098, kSettingsKeptText = 10019;
// The settings read from a folder that can't be written: what is set is not kept.
constexpr int kSettingsNotKeptHeading = 10096, kSettingsNotKeptText = 10022, kFolderNotMadeText = 10023;

Application* g_application = nullptr;
ExitFunction g_exit = nullptr;
LibraryCheck g_mediaCheck = nullptr;
std::unique_ptr<SplashWindow> g_splash;

void ExitToShell(int code) {
  if (g_exit != nullptr) {
    g_exit(code);
    return;
  }
  std::fflush(nullptr);
  std::_Exit(code);
}

// Shows a start-up failure and ends the process; false when a test's exit returns.
bool FailStartUp(int heading, int text) {
  host::ui::SetArrowCursor();
  ui::ShowErrorBoxById(nullptr, heading, text);
  ExitToShell(1);
  return false;
}

std::vector<WideString> AbsolutePaths(const std::vector<std::string>& documents) {
  std::vector<WideString> paths;
  std::string cwd;
  if (char* here = ::getcwd(nullptr, 0)) {
    cwd = here;
    std::free(here);
  }
  for (std::string path : documents) {
    if (path.empty()) continue;
    if (path[0] != '/' && !cwd.empty()) path = cwd + "/" + path;
    // Whole, as the window shows and saves it: "../proj/p.plw" opened from a sibling folder is
    // "/…/proj/p.plw".
    paths.push_back(MakeWholePath(Utf8ToWide(path)));
  }
  return paths;
}

// Says what became of a settings file the start could not read, once, in the start that met
// it: the settings, the window places and the recent lists are the defaults now, for a reason.
// Settings read from a folder that can't be written are said once too: what the person sets in
// this run is lost when it ends.
void SaySettingsTrouble(WindowRef parent) {
  const AppPreferences& prefs = AppPreferences::Instance();
  if (!prefs.MovedAsidePath().empty()) {
    ui::ShowMessageBoxById(parent, ui::kStyleCaution | ui::kStyleOk, kSettingsMovedHeading, kSettingsMovedText,
                           {Utf8ToWide(prefs.MovedAsidePath())});
  } else if (!prefs.UnreadablePath().empty()) {
    const std::string& file = prefs.UnreadablePath();
    ui::ShowMessageBoxById(parent, ui::kStyleCaution | ui::kStyleOk, kSettingsKeptHeading, kSettingsKeptText,
                           {Utf8ToWide(file), Utf8ToWide(std::filesystem::path(file).parent_path().string())});
  } else if (!prefs.FileInPlaceOfFolder().empty()) {
    // Not a folder that may not be written: one that can't be made, and why.
    ui::ShowMessageBoxById(parent, ui::kStyleCaution | ui::kStyleOk, kSettingsNotKeptHeading, kFolderNotMadeText,
                           {Utf8ToWide(prefs.UnwritableFolder()), Utf8ToWide(prefs.FileInPlaceOfFolder())});
  } else if (!prefs.UnwritableFolder().empty()) {
    ui::ShowMessageBoxById(parent, ui::kStyleCaution | ui::kStyleOk, kSettingsNotKeptHeading, kSettingsNotKeptText,
                           {Utf8ToWide(prefs.UnwritableFolder())});
  }
}

// Launches the full preview: the previous preview quits first (events keep flowing while it
// goes), then the movie plays in a projector of its own.
class ProjectorPreview : public PreviewLauncher {
 public:
  bool Launch(const WideString& moviePath) override {
    return projector_.Start(moviePath, [] { host::ui::ProcessPendingEvents(); });
  }

 private:
  PreviewProjector projector_;
};

}  // namespace

AppEventHandler::~AppEventHandler() { Remove(); }

void AppEventHandler::RequestDocuments(std::vector<WideString> paths) {
  pending_.push_back(std::move(paths));
  DeliverRequests();
}

void AppEventHandler::DeliverRequests() {
  // Checked again a little later while something modal is up.
  constexpr int kRetryMilliseconds = 200;
  while (!pending_.empty()) {
    if (host::ui::IsModalSessionRunning()) {
      if (!retry_) retry_ = std::make_unique<host::ui::Timer>([this] { DeliverRequests(); });
      if (!retry_->IsRunning()) retry_->Start(kRetryMilliseconds, 0);
      return;
    }
    const std::vector<WideString> paths = std::move(pending_.front());
    pending_.erase(pending_.begin());
    if (!paths.empty()) OpenDocuments(paths);
    if (mainWindow_ != nullptr) mainWindow_->ShowOpenDocument();
  }
}

bool AppEventHandler::Install() {
  if (handlerId_ != 0) return true;
  handlerId_ =
      host::ui::ApplicationTarget().InstallHandler({{host::ui::kClassCommand, host::ui::kCommandProcess},
                                                    {kClassApplication, kApplicationQuit},
                                                    {host::ui::kClassKeyboard, kHotKeyPressed}},
                                                   [this](host::ui::Event& event) {
                                                     if (event.eventClass == host::ui::kClassCommand)
                                                       return OnCommand(event.command) ? 0 : host::ui::kEventNotHandled;
                                                     if (event.eventClass == kClassApplication)
                                                       return OnQuit() ? 0 : host::ui::kEventNotHandled;
                                                     return host::ui::kEventNotHandled;
                                                   });
  return handlerId_ != 0;
}

bool AppEventHandler::Remove() {
  if (handlerId_ != 0) host::ui::ApplicationTarget().RemoveHandler(handlerId_);
  handlerId_ = 0;
  return true;
}

bool AppEventHandler::OnCommand(uint32_t command) {
  if (mainWindow_ == nullptr) return false;
  host::ui::Event event;
  event.eventClass = host::ui::kClassCommand;
  event.kind = host::ui::kCommandProcess;
  event.command = command;
  return mainWindow_->OnCommand(command, event);
}

void AppEventHandler::OnTermination() {
  terminated_ = true;
  if (mainWindow_ != nullptr) {
    mainWindow_->OnTermination();
  } else {
    host::ui::QuitEventLoop();
  }
}

bool AppEventHandler::OpenDocuments(const std::vector<WideString>& paths) {
  // One document window: the first document is opened, the others are not.
  if (mainWindow_ == nullptr || paths.empty()) return false;
  return mainWindow_->OnOpenDocument(paths.front());
}

Application::Application() = default;
Application::~Application() { handler_.Remove(); }

Application& Application::Instance() {
  if (g_application == nullptr) g_application = new Application();
  return *g_application;
}

void Application::DestroyInstance() {
  delete g_application;
  g_application = nullptr;
}

bool Application::InitToolbox() {
  host::ui::EnsureApplication();
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  if (installed_ == nullptr && handler_.Install()) installed_ = &handler_;
  return true;
}

void Application::SetSingleInstance(std::unique_ptr<host::SingleInstance> single) { single_ = std::move(single); }

void SetExitFunction(ExitFunction exit) { g_exit = exit; }
void SetMediaLibraryCheck(LibraryCheck check) { g_mediaCheck = check; }

bool AppInit() {
  // The result is not needed here: every user of the folder asks for it again.
  (void)CreateAppTempFolder(L"_plenwick");
  // Only the one running copy gets here: snapshots left by a run that ended abnormally go.
  DeleteUndoFiles();
  AppPreferences::Instance().Load();
  return true;
}

bool AppRun() {
  host::ui::SetWatchCursor();
  // Asked to end by the session or a terminal, the program ends at once, asking nothing; a
  // request that comes while it starts ends it once its window is there.
  host::ui::WatchTerminationSignals([] { Application::Instance().Handler().OnTermination(); });
  NibReference& nib = GetMainNib();

  SplashInfo info;
  info.versionMajor = UpdateCheck::kMajor;
  info.versionMinor = UpdateCheck::kMinor;
  info.textX = 10;
  info.textY = 20;
  info.statusX = 40;
  info.statusY = 190;
  g_splash = std::make_unique<SplashWindow>(info);
  if (g_splash->CreateModeless(nib, L"IDD_SPLASH", nullptr, 0)) {
    g_splash->Show(true);
    g_splash->OnPaint();
    host::ui::ProcessPendingEvents();
  }

  if (!(g_mediaCheck != nullptr ? g_mediaCheck() : host::av::LibrariesMatch()))
    return FailStartUp(kNoMediaLibrariesHeading, kNoMediaLibrariesText);
  if (!InstallMenuBarFromNib()) return FailStartUp(kNoInterfaceHeading, kNoInterfaceText);

  WideString help;
  if (GetBundleResourcePath(help, L"PlenwickHelp.html")) RegisterHelpBook(help);

  UpdateCheck updates;
  if (AppPreferences::Instance().checkForUpdates) {
    // The answer comes while the program runs; only a newer version is worth a word.
    updates.QueryInBackground(UpdateCheck::kProduct, UpdateCheck::kMajor, UpdateCheck::kMinor,
                              [](bool ok, const UpdateCheck& answered) {
                                if (ok && answered.IsNewerAvailable())
                                  ui::ShowMessageBoxById(nullptr, ui::kStyleNote | ui::kStyleOk, 11007, 11008);
                              });
  }

  // The full preview plays in a projector of its own, a separate player process.
  ProjectorPreview preview;
  auto window = std::make_unique<MainWindow>();
  window->SetPreviewLauncher(&preview);
  if (!window->Create()) return FailStartUp(kNoInterfaceHeading, kNoInterfaceText);
  Application& app = Application::Instance();
  app.SetMainWindow(window.get());
  g_splash->Destroy();
  host::ui::SetArrowCursor();
  // The project named is opened before the window shows, so that one window appears, already
  // holding it (a window shown first would be made again once the project's display preview
  // joined it, and the keys typed into it meanwhile would be lost); after the splash, so that
  // what opening it says is not covered by it.
  window->HoldOpeningNotes();
  app.Handler().OpenDocuments(app.StartDocuments());
  window->Show(true);
  if (host::SingleInstance* single = app.GetSingleInstance()) {
    single->Listen([](std::vector<std::string> paths) {
      std::vector<WideString> documents;
      for (const std::string& path : paths) documents.push_back(Utf8ToWide(path));
      Application::Instance().Handler().RequestDocuments(std::move(documents));
    });
  }

  if (app.Handler().Terminated()) window->OnTermination();
  // What opening the project had to say, over the window whose fields it names.
  if (!window->IsQuitting()) window->SayOpeningNotes();
  if (!window->IsQuitting()) SaySettingsTrouble(window->GetWindowRef());
  if (!window->IsQuitting()) host::ui::RunEventLoop();

  // What the quit copied into the preferences is written before the windows are taken down,
  // so that nothing that goes wrong in their teardown can lose it (the exit writes it again).
  AppPreferences::Instance().Save();
  app.SetMainWindow(nullptr);
  window.reset();
  g_splash.reset();
  return true;
}

bool AppExit() {
  AppPreferences& prefs = AppPreferences::Instance();
  prefs.Save();
  prefs.ClearRecentLists();
  DeleteUndoFiles();
  return true;
}

int RunPlenwick(int argc, char** argv) {
  const CommandLine line = ParseCommandLine(argc, argv);
  if (!line.error.empty()) {
    std::fprintf(stderr, "%s\n", line.error.c_str());
    return 2;
  }
  if (line.help) {
    std::fputs(CommandLineHelp().c_str(), stdout);
    if (std::fflush(stdout) != 0) {
      std::fprintf(stderr, "Plenwick: the output could not be written: %s\n", std::strerror(errno));
      return 1;
    }
    return 0;
  }
  host::locale::SetUpProcessLocale();
  RemoveStaleTempFiles();
  if (host::bundle::BundlePath().empty()) {
    std::fprintf(stderr, "Plenwick: the application bundle (its Resources folder) was not found\n");
    return 1;
  }
  if (line.version) {
    std::printf("Plenwick %s\nBundle: %s\n", PLENWICK_VERSION, host::bundle::BundlePath().c_str());
    if (std::fflush(stdout) != 0) {
      std::fprintf(stderr, "Plenwick: the output could not be written: %s\n", std::strerror(errno));
      return 1;
    }
    return 0;
  }
  Application& app = Application::Instance();
  app.SetStartDocuments(AbsolutePaths(line.documents));
  host::ui::SetToolkitArguments(line.toolkit);

  // A second start hands its documents to the running program and ends.
  auto single = std::make_unique<host::SingleInstance>();
  const std::string folder = host::fs::PrivateTemporaryFolder();
  if (!folder.empty() && !single->Acquire(folder)) {
    std::vector<std::string> paths;
    for (const WideString& path : app.StartDocuments()) paths.push_back(WideToUtf8(path));
    // The first may still be starting: it listens once its window is shown.
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (single->Forward(paths, 5000)) {
        Application::DestroyInstance();
        return 0;
      }
      ::usleep(200 * 1000);
    }
    std::fprintf(stderr, "Plenwick is running already but did not answer\n");
    Application::DestroyInstance();
    return 1;
  }
  app.SetSingleInstance(std::move(single));

  if (app.InitToolbox() && AppInit()) AppRun();
  AppExit();
  Application::DestroyInstance();
  // The web engine's threads (its GPU thread among them) end before the process does: left
  // running, they would meet the process's own teardown.
  host::ui::EndApplication();
  return 0;
}
