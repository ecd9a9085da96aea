// The program's document window, "IDD_MAIN_DIALOG": the open project and the five tab pages
// that edit it, the tool bar, the recent-project and recent-movie submenus, the preloaders
// palette and the undo history. It carries out every menu, tool-bar and key command (the
// application hands them over, Application::SetMainWindow).
//
// "Modified" means the project differs from what was last opened, saved or started: the
// serialised project is compared with that baseline, so no sequence of edits, undos and
// saves can give up a changed project without asking.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/PreloadersPalette.h"
#include "app/TabPages.h"
#include "app/UndoHistory.h"
#include "platform/WideString.h"
#include "preloader/PreloaderData.h"
#include "ui/DialogWindow.h"
#include "ui/Menus.h"
#include "ui/RecentFiles.h"
#include "ui/TabControl.h"
#include "ui/ToolBar.h"

class BuildProcess;

// Starts a separate player on a built preview movie; the preview command builds the movie
// and hands it over.
class PreviewLauncher {
 public:
  virtual ~PreviewLauncher() = default;
  virtual bool Launch(const WideString& moviePath) = 0;
};

class MainWindow : public DialogWindow, public UndoSink {
 public:
  // Submenus of the File menu (0-based items) and their first command numbers.
  static constexpr int kFileMenu = 1000, kEditMenu = 1001;
  static constexpr int kRecentProjectsItem = 7, kRecentMoviesItem = 8;
  static constexpr int kRecentProjectsMenu = 3000, kRecentMoviesMenu = 3001;
  static constexpr uint32_t kFirstRecentProject = 5000, kFirstRecentMovie = 5500;

  MainWindow();
  ~MainWindow() override;

  // Makes the window from the bundle's interface files (hidden); false when it can't be made.
  bool Create();

  bool OnInitDialog() override;
  bool OnClose() override;
  bool OnCommand(uint32_t command, UiEvent& event) override;
  // A document handed to the program: the close question, then the open. The project that
  // is open already is only brought to the front.
  bool OnOpenDocument(const WideString& path) override;
  // Whether the path names the open project's file.
  bool IsOpenDocument(const WideString& path) const;
  // The window of the open project in front.
  void ShowOpenDocument();

  bool OnNew();
  bool OnOpen();
  // False, with a message and the open project untouched, when the file is missing, is no
  // XML or holds no project. What the opening has to say of the project (numbers read otherwise
  // than written, values out of range, a missing target) is said over the window: opened before
  // the window shows (a document of the command line), it waits for SayOpeningNotes.
  bool OpenDocument(const WideString& path);
  // The openings from now on keep what they have to say until SayOpeningNotes: the start opens
  // the documents of its command line before it shows the window.
  void HoldOpeningNotes() { holdOpeningNotes_ = true; }
  // Says what the openings held back have to say (the last one's), now over the window.
  void SayOpeningNotes();
  bool OnSave();
  bool OnSaveAs();
  // False, with a message, when the file could not be written; the old file then stays.
  bool SaveDocument(const WideString& path);
  // Whether the open project may be given up: true without a question when it is not
  // modified; otherwise Save (true when saved), Cancel (false) or Don't Save (true).
  bool ConfirmClose();
  bool IsModified() const;

  bool OnUndo();
  bool OnRedo();
  void PushUndoAction(std::unique_ptr<UndoAction> action) override;

  bool OnBuildSwf();
  bool OnExportFla();
  bool OnPreview();
  // Builds the project in the builder program into a temporary file beside the path and puts
  // it in place when the build succeeded; false (the path untouched) otherwise, the reason in
  // GetBuildError. A build that takes more than a moment shows its progress in a modal window
  // that can cancel it; the window goes on painting meanwhile.
  bool BuildMovie(const WideString& path);

  // The close question, then the window's place and the recent lists into the preferences
  // and the end of the event loop. True.
  bool OnQuit();
  // A request to end from outside (a signal): no question, whatever dialog is open; the
  // project's file stays as it was last saved, and unsaved changes are said on the standard
  // error. The window's place and the recent lists go into the preferences as at a quit.
  void OnTermination();
  // Once the quit was agreed to: the windows then close without further questions.
  bool IsQuitting() const { return quitting_; }
  bool ShowAbout();
  bool ShowPreferences();

  // From the palette: the type (null for none) goes to the Display page.
  bool SelectDisplayType(PreloaderDisplay* display);
  bool AddRecentMovie(const WideString& path);
  bool AddRecentProject(const WideString& path);
  // "Plenwick: <path>", or "Plenwick: Untitled" without one, marked while the project has
  // unsaved changes.
  void SetDocumentTitle(const WideString* path);

  // Every page's controls into the project; stops at the first page that refuses.
  bool CommitPages(bool requireTarget);
  // The text typed into a field and not yet taken (the field left by a command, a menu or a
  // key rather than by a click or Tab) is taken as that field's own edit, named as its edits
  // are, and the pages show it. False when a value was refused (the page said why).
  bool TakeTypedValues();
  void RefreshPages();

  // The player the preview command starts (not owned); null: the preview only builds.
  void SetPreviewLauncher(PreviewLauncher* launcher) { launcher_ = launcher; }

  PreloaderData& GetProject() { return project_; }
  UndoHistory& GetUndoHistory() { return undo_; }
  PreloadersPalette& GetPalette() { return palette_; }
  DocumentPage& GetDocumentPage() { return document_; }
  DisplayPage& GetDisplayPage() { return display_; }
  MessagePage& GetMessagePage() { return message_; }
  const WideString& GetDocumentPath() const { return documentPath_; }
  const WideString& GetPreviewMoviePath() const { return previewMoviePath_; }
  RecentFilesMenu& GetRecentProjects() { return recentProjects_; }
  RecentFilesMenu& GetRecentMovies() { return recentMovies_; }
  const ToolBar& GetToolBar() const { return toolBar_; }
  const std::string& GetBuildError() const { return buildError_; }
  const std::vector<std::string>& GetBuildWarnings() const { return buildWarnings_; }

 private:
  bool AttachRecentMenus();
  void ClearDocument();
  // The project forgets everything but its libraries; the palette its selection.
  void ResetProject();
  void UpdateUndoMenu();
  // The project after an undo or redo, in the pages and the palette.
  void ShowRestoredProject();
  void OnProjectChanging(PreloaderData* project);
  void OnProjectChanged(PreloaderData* project);
  // The serialised project: false when it could not be written.
  bool ProjectState(std::string& state) const;
  // The project as it stands becomes the unmodified one.
  void TakeBaseline();
  // The title's mark follows whether the project differs from its file.
  void UpdateModifiedMark();
  // The project file's name, or "Untitled".
  WideString DocumentName() const;
  // Runs a save chooser for the project, in the folder when one is given and else in the
  // project's own; false when nothing was chosen.
  bool ChooseProjectPath(const WideString& defaultName, WideString& path, const WideString& folder = WideString());
  // The folder of the project's file when it exists; empty otherwise.
  WideString ProjectFolder() const;

  bool BuildCommand(bool fla);
  // Whether a build may write its movie to the path: false, with the builder's reason and its
  // heading, for an output the builder refuses whatever else the project holds
  // (PreloaderBuilder::CheckOutput).
  bool OutputAllowed(const WideString& path, std::string& why, std::string& heading);
  // The box of a failed build or preview: the numbered detail with the reason, headed by what
  // the builder said is wrong, or by the numbered heading when it said nothing of that.
  void ShowBuildFailure(int headingNumber, const std::string& heading, int detail, const std::string& why);
  // After a build of a command that failed: true when nothing more is to be said (the build
  // was cancelled, or the program ends), and then a quit asked for during the build goes on.
  bool EndOfBuildCommand();
  // Gives the window the keys again after a chooser or a build's window went.
  void TakeBackFocus();
  // The window's place, the palette and the recent lists into the preferences, and the end
  // of the event loop.
  void EndProgram();

  PreloaderData project_;
  ToolBar toolBar_;
  TabControl tabs_;
  DocumentPage document_;
  DisplayPage display_;
  ProgressPage progress_;
  MessagePage message_;
  ImportsPage imports_;
  MenuBar menuBar_;
  Menu editMenu_;
  RecentFilesMenu recentProjects_;
  RecentFilesMenu recentMovies_;
  PreloadersPalette palette_;
  WideString previewMoviePath_;
  WideString documentPath_;
  UndoHistory undo_;
  std::string baseline_;
  bool baselineValid_ = false;
  PreviewLauncher* launcher_ = nullptr;
  bool quitting_ = false;
  // The window's places and the recent lists into the preferences.
  void TakePreferences();
  // The preferences written as a quit begins; where they can't be (a folder made read-only or a
  // disk filled while the program ran), the box says the run's settings are lost. False then.
  bool KeepSettings();
  // The boxes of an opening made while the window was hidden, shown by SayOpeningNotes.
  std::vector<std::function<void()>> openingNotes_;
  bool holdOpeningNotes_ = false;
  // Builds and saves under way: a save's busy line says what it is doing, a build's window
  // (BuildProgressDialog) how far it has got.
  int busy_ = 0;
  class BusyLine {
   public:
    BusyLine(MainWindow& window, const WideString& text);
    ~BusyLine();
    BusyLine(const BusyLine&) = delete;
    BusyLine& operator=(const BusyLine&) = delete;

   private:
    MainWindow& window_;
  };
  uint64_t lastWrittenSize_ = 0;
  // The build under way (null when none), and what was asked of it.
  BuildProcess* build_ = nullptr;
  bool buildCancelled_ = false;
  bool quitAfterBuild_ = false;
  std::string buildError_;
  std::string buildErrorHeading_;
  std::vector<std::string> buildWarnings_;
  // The desktop's opener of the help page, watched on the event loop until it ends (Help).
  struct HelpOpenerWatch;
  std::unique_ptr<HelpOpenerWatch> helpOpener_;
};
