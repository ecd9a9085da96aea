#include "app/MainWindow.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "app/AppPreferences.h"
#include "app/BuildProcess.h"
#include "app/BuildProgressDialog.h"
#include "app/CommandTable.h"
#include "app/PictureWindows.h"
#include "app/PreferencesDialog.h"
#include "app/Signatures.h"
#include "app/ValuesOutOfRange.h"
#include "host/XmlTree.h"
#include "host/ui/Alert.h"
#include "host/ui/Application.h"
#include "host/ui/Control.h"
#include "host/ui/Event.h"
#include "host/ui/InputHold.h"
#include "host/ui/Menu.h"
#include "host/ui/Window.h"
#include "platform/FileSystem.h"
#include "platform/HelpBook.h"
#include "platform/Paths.h"
#include "platform/TempFolder.h"
#include "platform/XmlDocument.h"
#include "preloader/PreloaderBuilder.h"
#include "preloader/ProjectDocument.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/NibReference.h"

namespace {

using host::ui::FourCC;
namespace fs = std::filesystem;

constexpr int kFirstPane = 1000;
constexpr int kPaletteNumber = 2000;
constexpr int kPrefsNumber = 2003;

// Numbered texts.
constexpr int kNotXmlText = 101, kNoProjectText = 102, kSaveFailedText = 103, kMissingFileText = 112;
constexpr int kBuiltHeading = 151, kBuiltText = 152, kBuildFailedText = 153, kFlaFailedText = 154;
constexpr int kBuiltWithWarningsText = 167;
constexpr int kSavedHeading = 180, kSavedWithoutTargetText = 181;
constexpr int kMissingTargetHeading = 182, kMissingTargetText = 183;
constexpr int kHelpHeading = 190, kHelpText = 191;
// The help's opener is asked how it fared this often, for this long (milliseconds). xdg-open
// may give up only after seconds, or run as long as the browser it starts: one still running
// at the end has shown the page.
constexpr int kHelpOpenerPollMs = 200, kHelpOpenerWatchMs = 60000;
constexpr int kPreviewFailedText = 193, kPlayerFailedText = 194;
constexpr int kNumbersReadHeading = 195, kNumbersReadText = 196;
constexpr int kValuesOutOfRangeHeading = 240, kValuesOutOfRangeText = 241;
// Settings a quit could not write: what was set in the run is lost.
constexpr int kSettingsNotKeptHeading = 10096, kSettingsNotWrittenText = 10024;
// A build that ends within this many milliseconds shows no progress window.
constexpr int kQuietBuildMs = 250;
constexpr int kRecentGoneHeading = 184, kRecentGoneText = 185, kProjectGoneHeading = 186, kProjectGoneText = 187;
// Headings that say what is wrong; a failed build takes the builder's own when it gives one.
constexpr int kProjectNotFoundHeading = 184, kProjectUnreadableHeading = 10081, kProjectNotSavedHeading = 10082;
constexpr int kBuildFailedHeading = 10083, kFlaFailedHeading = 10084, kPreviewFailedHeading = 10085;
constexpr int kPlayerFailedHeading = 10086;

std::wstring Wide(const std::string& text) { return Utf8ToWide(text); }

// The FLA writer is not part of the program: the export reports failure.
constexpr bool kWritesFla = false;
bool BuildPreloaderFla(PreloaderBuilder&, const WideString&, PreloaderData&, bool) { return kWritesFla; }

// A name for the build's temporary file beside the output, unique to this process and call.
WideString TemporarySibling(const WideString& path) {
  static std::atomic<unsigned> counter{0};
  const fs::path target(WideToUtf8(path));
  const std::string name = '.' + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                           std::to_string(counter.fetch_add(1)) + ".part";
  return Utf8ToWide((target.parent_path() / name).string());
}

// The desktop could not open the help: the user is told where it is.
void SayWhereTheHelpIs(WindowRef window) {
  ui::ShowMessageBoxById(window, ui::kStyleCaution | ui::kStyleOk, kHelpHeading, kHelpText,
                         {std::wstring(GetHelpBookPath())});
}

}  // namespace

// Polls the latest help opener; a failure shows where the help is. A new opener takes the
// place of one still watched (it runs on, unwatched). The watch lives as long as the window.
struct MainWindow::HelpOpenerWatch {
  explicit HelpOpenerWatch(MainWindow& owner) : owner(owner), timer([this] { Poll(); }) {}

  void Watch(host::process::DetachedProgram started) {
    opener = std::move(started);
    deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHelpOpenerWatchMs);
    timer.Start(0, kHelpOpenerPollMs);
  }

  void Poll() {
    using State = host::process::DetachedProgram::State;
    const State state = opener.Poll();
    if (state == State::kRunning && std::chrono::steady_clock::now() < deadline) return;
    timer.Stop();
    opener = {};  // a program still running is left alone: it is not our child
    // The box runs an event loop of its own; a Help in it watches a new opener here.
    if (state == State::kFailed) SayWhereTheHelpIs(owner.GetWindowRef());
  }

  MainWindow& owner;
  host::process::DetachedProgram opener;
  std::chrono::steady_clock::time_point deadline;
  host::ui::Timer timer;
};

MainWindow::MainWindow()
    : document_(*this, project_),
      display_(*this, project_),
      progress_(*this, project_),
      message_(*this, project_),
      imports_(*this, project_),
      palette_(*this) {}

MainWindow::~MainWindow() {
  helpOpener_.reset();  // no message about the help once the window goes
  if (!previewMoviePath_.empty()) DeleteFileAtPath(previewMoviePath_, false);
  undo_.Clear();
  palette_.Destroy();
  // The preview's plug-in may have a view inside the window: it goes before the window.
  display_.ReleasePreview();
  Destroy();
}

bool MainWindow::Create() { return CreateModeless(GetMainNib(), L"IDD_MAIN_DIALOG", nullptr, 0); }

bool MainWindow::OnInitDialog() {
  SetDocumentTitle(nullptr);

  // The tool bar: the icons in order, then the buttons (a button without its control in
  // the window is left out).
  toolBar_.AttachToWindow(GetWindowRef());
  toolBar_.Create();
  const struct {
    uint32_t command;
    int icon;
    uint32_t key;
    bool separatorAfter;
  } buttons[] = {{commands::kNew, 1000, FourCC("iNew"), false},     {commands::kOpen, 1001, FourCC("iOpn"), false},
                 {commands::kSave, 1002, FourCC("iSav"), true},     {commands::kPalette, 1003, FourCC("iPrl"), true},
                 {commands::kPreview, 1004, FourCC("iPva"), false}, {commands::kBuild, 1005, FourCC("iExs"), true},
                 {commands::kHelp, 1007, FourCC("iHlp"), false}};
  for (const auto& b : buttons) toolBar_.AddIcon(b.icon, b.key);
  int index = 0;
  for (const auto& b : buttons) {
    toolBar_.AddButton(L"", b.command, index++, 0, 0);
    if (b.separatorAfter) toolBar_.AddSeparator();
  }

  NibReference& nib = GetMainNib();
  if (AttachControl(main_window::kPageTabs, tabs_)) {
    DialogWindow* pages[] = {&document_, &display_, &progress_, &message_, &imports_};
    for (int i = 0; i < 5; ++i) {
      pages[i]->AttachToPane(nib, kFirstPane + i, GetWindowRef(), kFirstPane + i);
      tabs_.AddPane(this, kFirstPane + i);
    }
    tabs_.SelectTab(0, true);
  }

  palette_.CreateModeless(nib, L"IDD_PRELOADERS", GetWindowRef(), kPaletteNumber);
  if (!GetTempFilePath(previewMoviePath_, L"preview.swf", true)) previewMoviePath_.clear();

  ShowMenuBarInWindow(GetWindowRef());
  // The menu keys act from the palette as from the window whose menus they are.
  if (palette_.GetWindowRef() != nullptr) host::ui::ShareMenuKeys(*palette_.GetWindowRef());
  AttachRecentMenus();
  editMenu_.Attach(menuBar_.GetMenu(kEditMenu));

  const AppPreferences& prefs = AppPreferences::Instance();
  MoveTo(prefs.mainWindowX, prefs.mainWindowY);
  palette_.MoveTo(prefs.paletteX, prefs.paletteY);
  palette_.SetSize(prefs.paletteWidth, prefs.paletteHeight);
  // A palette that would open over the window opens beside it where the screen has room.
  if (palette_.GetWindowRef() != nullptr && GetWindowRef() != nullptr)
    palette_.GetWindowRef()->MoveBeside(*GetWindowRef());
  palette_.Show(prefs.paletteVisible);

  RefreshPages();
  // The window opens with the focus in the first page's first field, where it shows.
  if (std::shared_ptr<host::ui::Control> target = GetWindowRef()->FindControl(document_page::kTargetPath, kFirstPane))
    target->Focus();
  project_.BeforeStageSizeChange().Connect(this, &MainWindow::OnProjectChanging);
  project_.AfterStageSizeChange().Connect(this, &MainWindow::OnProjectChanged);

  undo_.Clear();
  UpdateUndoMenu();
  TakeBaseline();
  return true;
}

bool MainWindow::AttachRecentMenus() {
  Menu file(menuBar_.GetMenu(kFileMenu));
  const AppPreferences& prefs = AppPreferences::Instance();
  if (!recentProjects_.AttachSubmenu(file, kRecentProjectsItem, kRecentProjectsMenu, kFirstRecentProject)) return false;
  recentProjects_.SetList(prefs.recentProjects);
  recentProjects_.Rebuild();
  if (!recentMovies_.AttachSubmenu(file, kRecentMoviesItem, kRecentMoviesMenu, kFirstRecentMovie)) return false;
  recentMovies_.SetList(prefs.recentMovies);
  recentMovies_.Rebuild();
  return true;
}

bool MainWindow::OnClose() {
  // The end of the event loop closes every window: the window then just goes.
  if (quitting_) return false;
  // A close asked for during a build stops it and then quits; during a save it waits.
  if (build_ != nullptr) return OnQuit();
  if (busy_ > 0) return true;
  OnQuit();
  return true;
}

bool MainWindow::OnCommand(uint32_t command, UiEvent& event) {
  (void)event;
  // A command leaves the field being typed in, as a click elsewhere does. The edit commands
  // work on the field's text instead, and Undo and Redo on the steps taken: typing not yet
  // taken is the field's own to undo, as the keys there do (a menu opened has taken it).
  const bool onText = command == commands::kCut || command == commands::kCopy || command == commands::kPaste ||
                      command == commands::kSelectAll || command == commands::kUndo || command == commands::kRedo;
  if (!onText && !TakeTypedValues()) return true;
  if (const WideString* path = recentProjects_.PathForCommand(command)) {
    const WideString chosen = *path;
    if (IsOpenDocument(chosen)) {
      ShowOpenDocument();
      return true;
    }
    // A project that is gone is said so before anything else, and may leave the list.
    if (!PathExists(chosen)) {
      const ui::MessageResult answer =
          ui::ShowMessageBoxById(GetWindowRef(), ui::kStyleCaution | ui::kStyleYesNo, kRecentGoneHeading,
                                 kRecentGoneText, {std::wstring(chosen)});
      if (answer == ui::kResultOk) recentProjects_.RemovePath(chosen);
      return true;
    }
    if (ConfirmClose()) OpenDocument(chosen);
    return true;
  }
  if (const WideString* path = recentMovies_.PathForCommand(command)) {
    const WideString chosen = *path;
    bool read = false;
    {
      EditTransaction edit(*this, project_, L"Target Movie");
      read = document_.ReadTargetInfo(chosen, true);
    }
    if (read) AddRecentMovie(chosen);
    return true;
  }
  using host::ui::TextEdit;
  static constexpr struct {
    uint32_t command;
    void (*run)(MainWindow& window);
  } kCommands[] = {
      {commands::kNew, [](MainWindow& w) { w.OnNew(); }},
      {commands::kOpen, [](MainWindow& w) { w.OnOpen(); }},
      {commands::kSave, [](MainWindow& w) { w.OnSave(); }},
      {commands::kSaveAs, [](MainWindow& w) { w.OnSaveAs(); }},
      {commands::kBuild, [](MainWindow& w) { w.OnBuildSwf(); }},
      {commands::kExportFla, [](MainWindow& w) { w.OnExportFla(); }},
      {commands::kPreview, [](MainWindow& w) { w.OnPreview(); }},
      {commands::kQuit, [](MainWindow& w) { w.OnQuit(); }},
      {commands::kUndo, [](MainWindow& w) { w.OnUndo(); }},
      {commands::kRedo, [](MainWindow& w) { w.OnRedo(); }},
      // The edit commands work on the focused field; without one they do nothing.
      {commands::kCut, [](MainWindow&) { host::ui::EditFocusedText(TextEdit::kCut); }},
      {commands::kCopy, [](MainWindow&) { host::ui::EditFocusedText(TextEdit::kCopy); }},
      {commands::kPaste, [](MainWindow&) { host::ui::EditFocusedText(TextEdit::kPaste); }},
      {commands::kSelectAll, [](MainWindow&) { host::ui::EditFocusedText(TextEdit::kSelectAll); }},
      {commands::kPrefs, [](MainWindow& w) { w.ShowPreferences(); }},
      {commands::kPalette,
       [](MainWindow& w) {
         // The palette comes to the front with the keyboard's focus in its list.
         w.palette_.Show(true);
         w.palette_.BringToFront();
         w.palette_.Activate(true);
         if (ControlRef list = w.palette_.GetList().GetControlRef()) list->Focus();
       }},
      {commands::kHelp,
       [](MainWindow& w) {
         // The desktop may have nothing that opens the page: the user is told where it is, at
         // once when there is no opener, or when the opener gives up, which it may do only
         // seconds later. Its end is awaited on the event loop, never here.
         host::process::DetachedProgram opener;
         if (!ShowHelpPage(nullptr, nullptr, &opener)) {
           SayWhereTheHelpIs(w.GetWindowRef());
           return;
         }
         if (!w.helpOpener_) w.helpOpener_ = std::make_unique<HelpOpenerWatch>(w);
         w.helpOpener_->Watch(std::move(opener));
       }},
      {commands::kAbout, [](MainWindow& w) { w.ShowAbout(); }},
  };
  const auto* row = FindCommand(kCommands, command);
  if (row == nullptr) return false;
  row->run(*this);
  return true;
}

bool MainWindow::OnOpenDocument(const WideString& path) {
  // The project that is open already is shown, with its changes and its history.
  if (IsOpenDocument(path)) {
    ShowOpenDocument();
    return true;
  }
  if (ConfirmClose()) OpenDocument(path);
  return true;
}

bool MainWindow::IsOpenDocument(const WideString& path) const {
  if (documentPath_.empty() || path.empty()) return false;
  std::error_code ec;
  return fs::equivalent(fs::path(WideToUtf8(path)), fs::path(WideToUtf8(documentPath_)), ec) && !ec;
}

void MainWindow::ShowOpenDocument() {
  Show(true);
  Activate(true);
  BringToFront();
}

// --- the project and its pages ---

bool MainWindow::TakeTypedValues() {
  WindowRef window = GetWindowRef();
  if (window == nullptr) return true;
  const int alerts = host::ui::AlertsRun();
  window->CommitTypedText();
  return host::ui::AlertsRun() == alerts;
}

bool MainWindow::CommitPages(bool requireTarget) {
  // A value typed and not yet taken is its field's own step, named as the field's edits are.
  if (!TakeTypedValues()) return false;
  // What the fields hold and the project not yet is stored as one edit.
  EditTransaction edit(*this, project_);
  return document_.Commit(requireTarget) && display_.CommitToProject() && progress_.Commit() && message_.Commit() &&
         imports_.Commit();
}

void MainWindow::RefreshPages() {
  document_.Refresh();
  display_.RefreshFromProject();
  progress_.Refresh();
  message_.Refresh();
  imports_.Refresh();
}

void MainWindow::OnProjectChanging(PreloaderData*) {
  document_.Commit(true);
  display_.CommitToProject();
  progress_.Commit();
  message_.Commit();
  imports_.Commit();
}

void MainWindow::OnProjectChanged(PreloaderData*) { RefreshPages(); }

void MainWindow::ResetProject() {
  project_.Reset();
  palette_.SelectDisplayType(nullptr);
}

void MainWindow::ClearDocument() {
  ResetProject();
  document_.ClearOutputSize();
  display_.Reset();
  RefreshPages();
  SetDocumentTitle(nullptr);
  undo_.Clear();
  UpdateUndoMenu();
  Activate(true);
  BringToFront();
}

bool MainWindow::ProjectState(std::string& state) const {
  WideString path;
  if (!GetTempFilePath(path, L"_state.xml", true)) return false;
  const bool written = WriteProjectSnapshot(path, project_);
  if (written) {
    std::ifstream in(WideToUtf8(path), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    state = bytes.str();
  }
  DeleteFileAtPath(path, false);
  return written;
}

void MainWindow::TakeBaseline() {
  baselineValid_ = ProjectState(baseline_);
  SetModifiedMark(!baselineValid_);
}

void MainWindow::UpdateModifiedMark() { SetModifiedMark(IsModified()); }

WideString MainWindow::DocumentName() const {
  return documentPath_.empty() ? WideString(L"Untitled") : GetFileName(documentPath_);
}

bool MainWindow::IsModified() const {
  std::string now;
  // A project that can't be compared counts as changed: the question is asked.
  if (!baselineValid_ || !ProjectState(now)) return true;
  return now != baseline_;
}

// --- documents ---

bool MainWindow::ConfirmClose() {
  // A value typed but not yet confirmed belongs to the project that is given up; one the
  // page refuses (it said why) keeps the project open.
  if (!CommitPages(false)) return false;
  if (!IsModified()) return true;
  BringToFront();
  Activate(true);
  const ui::MessageResult answer =
      ui::ShowMessageSheet(GetWindowRef(), ui::kStyleCaution | ui::kStyleSaveChanges, L"Save changes",
                           L"Save changes to \u201C" + DocumentName() + L"\u201D before closing?");
  if (answer == ui::kResultOk) return OnSave();
  return answer != ui::kResultCancel;
}

bool MainWindow::OnNew() {
  if (!ConfirmClose()) return false;
  documentPath_.clear();
  ClearDocument();
  TakeBaseline();
  return true;
}

bool MainWindow::OnOpen() {
  if (!ConfirmClose()) return false;
  ui::FileTypeFilterList filters;
  filters.AddFileTypeFilter(kProjectFileType, nullptr, 0);
  filters.AddAllFilesFilter(1);
  ui::FileDialogOptions options;
  options.defaultExtension = L"plw";
  options.filters = &filters;
  ui::FileDialogResult reply;
  ui::OpenFileDialog chooser;
  if (!chooser.Run(reply, GetWindowRef(), &options) || !reply.chosen) return false;
  return OpenDocument(reply.path);
}

bool MainWindow::OpenDocument(const WideString& path) {
  if (!PathExists(path)) {
    ui::ShowErrorBoxById(GetWindowRef(), kProjectNotFoundHeading, kMissingFileText, {std::wstring(path)});
    return false;
  }
  // The open project's own file, unchanged since: nothing to read, the history stays.
  if (IsOpenDocument(path) && !IsModified()) {
    ShowOpenDocument();
    return true;
  }
  WaitCursor wait;
  // The file is read completely before anything changes: a file that fails leaves the open
  // project, its path and its history as they were.
  std::string why;
  if (!OpenProjectFile(path, project_, &why)) {
    XmlDocument xml(ProjectDocumentLimits());
    const int text = xml.Load(path) ? kNoProjectText : kNotXmlText;
    ui::ShowErrorBoxById(GetWindowRef(), kProjectUnreadableHeading, text, {std::wstring(path), Wide(why)});
    return false;
  }
  palette_.SelectDisplayType(nullptr);
  display_.Reset();
  document_.ClearOutputSize();
  undo_.Clear();
  UpdateUndoMenu();
  palette_.SelectDisplayType(project_.GetDisplay());
  // The Display page shows the project's display (refreshing it is no edit).
  RefreshPages();
  undo_.Clear();
  UpdateUndoMenu();
  AddRecentProject(path);
  Activate(true);
  BringToFront();
  documentPath_ = MakeAbsolutePath(path);
  SetDocumentTitle(&documentPath_);
  TakeBaseline();
  // Each box is said over the window whose fields it names: an opening before the window shows
  // (HoldOpeningNotes) keeps them for SayOpeningNotes.
  std::vector<std::function<void()>> notes;
  // A file written by hand or by another program may hold numbers the program never writes.
  if (!project_.GetNumberNotes().empty()) {
    std::wstring list;
    for (const projectxml::NumberNote& note : project_.GetNumberNotes()) list += L"\n" + Wide(note.Sentence());
    notes.push_back([this, path = std::wstring(documentPath_), list] {
      ui::ShowMessageBoxById(GetWindowRef(), ui::kStyleCaution | ui::kStyleOk, kNumbersReadHeading, kNumbersReadText,
                             {path, list});
    });
  }
  // Values a field would refuse, said here once, where the pages can mend them: they stay as
  // they are until typed anew and keep no command from working (the build refuses those it
  // can't build with, and says them all before it asks for a name).
  const std::wstring outOfRange = ValuesOutOfRange(project_);
  if (!outOfRange.empty())
    notes.push_back([this, path = std::wstring(documentPath_), outOfRange] {
      ui::ShowMessageBoxById(GetWindowRef(), ui::kStyleCaution | ui::kStyleOk, kValuesOutOfRangeHeading,
                             kValuesOutOfRangeText, {path, outOfRange});
    });
  // A project from another place may name a movie this machine does not have.
  const WideString& target = project_.GetTargetUrl();
  if (!target.empty() && !PathExists(target))
    notes.push_back([this, missing = std::wstring(target)] {
      ui::ShowMessageBoxById(GetWindowRef(), ui::kStyleCaution | ui::kStyleOk, kMissingTargetHeading,
                             kMissingTargetText, {missing});
    });
  // Those of a project opened earlier, never said, gave way to this one's.
  openingNotes_ = std::move(notes);
  if (!holdOpeningNotes_) SayOpeningNotes();
  return true;
}

void MainWindow::SayOpeningNotes() {
  holdOpeningNotes_ = false;
  std::vector<std::function<void()>> notes = std::move(openingNotes_);
  openingNotes_.clear();
  for (const auto& say : notes) say();
}

bool MainWindow::ChooseProjectPath(const WideString& defaultName, WideString& path, const WideString& folder) {
  ui::FileTypeFilterList filters;
  filters.AddFileTypeFilter(kProjectFileType, nullptr, 0);
  filters.AddAllFilesFilter(1);
  ui::FileDialogOptions options;
  options.defaultExtension = L"plw";
  options.filters = &filters;
  options.defaultName = defaultName.c_str();
  const WideString where = folder.empty() ? ProjectFolder() : folder;
  if (!where.empty()) options.folder = where.c_str();
  ui::FileDialogResult reply;
  ui::SaveFileDialog chooser;
  if (!chooser.Run(reply, GetWindowRef(), &options) || !reply.chosen) return false;
  path = reply.path;
  return true;
}

WideString MainWindow::ProjectFolder() const {
  if (documentPath_.empty()) return {};
  const WideString folder = GetParentFolderPath(documentPath_, false);
  return PathExists(folder) ? folder : WideString();
}

bool MainWindow::SaveDocument(const WideString& path) {
  WaitCursor wait;
  std::string why;
  bool saved = false;
  {
    const BusyLine line(*this, L"Saving " + GetFileName(path) + L"\u2026");
    saved = SaveProjectFile(path, project_, &why);
  }
  if (!saved) {
    ui::ShowErrorBoxById(GetWindowRef(), kProjectNotSavedHeading, kSaveFailedText, {std::wstring(path), Wide(why)});
    return false;
  }
  undo_.MarkSaved();
  AddRecentProject(path);
  documentPath_ = MakeAbsolutePath(path);
  SetDocumentTitle(&documentPath_);
  TakeBaseline();
  // Saved all the same: the missing movie only keeps the preloader from being built.
  if (project_.GetTargetType() == kTargetMerge && !PathExists(project_.GetTargetUrl()))
    ui::ShowMessageBoxById(GetWindowRef(), ui::kStyleCaution | ui::kStyleOk, kSavedHeading, kSavedWithoutTargetText,
                           {std::wstring(project_.GetTargetUrl())});
  return true;
}

bool MainWindow::OnSaveAs() {
  if (!CommitPages(false)) return false;
  const WideString name = documentPath_.empty() ? WideString(L"Untitled.plw") : GetFileName(documentPath_);
  WideString path;
  // A chooser left without a file saves nothing, so it is no success.
  return ChooseProjectPath(name, path) && SaveDocument(path);
}

bool MainWindow::OnSave() {
  if (!CommitPages(false)) return false;
  if (!documentPath_.empty() && PathExists(documentPath_)) return SaveDocument(documentPath_);
  WideString path;
  if (documentPath_.empty()) return ChooseProjectPath(L"Untitled.plw", path) && SaveDocument(path);
  // The project's file was moved or deleted since: the user is told, and the chooser offers
  // the project's own name in the folder it was in.
  ui::ShowMessageBoxById(GetWindowRef(), ui::kStyleCaution | ui::kStyleOk, kProjectGoneHeading, kProjectGoneText,
                         {std::wstring(documentPath_)});
  const fs::path previous(WideToUtf8(documentPath_));
  std::error_code ec;
  const WideString folder =
      fs::is_directory(previous.parent_path(), ec) ? Utf8ToWide(previous.parent_path().string()) : WideString();
  return ChooseProjectPath(GetFileName(documentPath_), path, folder) && SaveDocument(path);
}

bool MainWindow::AddRecentProject(const WideString& path) {
  if (!recentProjects_.AddPath(path, true)) return false;
  const WideString absolute = MakeAbsolutePath(path);
  SetDocumentTitle(&absolute);
  return true;
}

bool MainWindow::AddRecentMovie(const WideString& path) {
  recentMovies_.AddPath(path, true);
  return true;
}

void MainWindow::SetDocumentTitle(const WideString* path) {
  // "[*]" is where the title shows unsaved changes.
  SetTitle(L"Plenwick: " + (path != nullptr && !path->empty() ? *path : WideString(L"Untitled")) + L"[*]");
}

// --- undo and redo ---

void MainWindow::UpdateUndoMenu() {
  editMenu_.EnableItem(static_cast<int>(commands::kUndo), false, undo_.CanUndo());
  editMenu_.EnableItem(static_cast<int>(commands::kRedo), false, undo_.CanRedo());
  // The items say what they take back or do again: "Undo Stage Size".
  const WideString undoName = undo_.CanUndo() ? undo_.UndoName() : WideString();
  const WideString redoName = undo_.CanRedo() ? undo_.RedoName() : WideString();
  editMenu_.SetItemText(commands::kUndo, undoName.empty() ? WideString(L"&Undo") : WideString(L"&Undo " + undoName));
  editMenu_.SetItemText(commands::kRedo, redoName.empty() ? WideString(L"&Redo") : WideString(L"&Redo " + redoName));
}

void MainWindow::PushUndoAction(std::unique_ptr<UndoAction> action) {
  undo_.Push(std::move(action));
  UpdateUndoMenu();
  UpdateModifiedMark();
}

void MainWindow::ShowRestoredProject() {
  display_.Reset();
  palette_.SelectDisplayType(project_.GetDisplay());
  RefreshPages();
  UpdateUndoMenu();
  UpdateModifiedMark();
}

bool MainWindow::OnUndo() {
  undo_.Undo();
  ShowRestoredProject();
  return true;
}

bool MainWindow::OnRedo() {
  undo_.Redo();
  ShowRestoredProject();
  return true;
}

bool MainWindow::SelectDisplayType(PreloaderDisplay* display) {
  display_.SelectDisplay(display);
  return true;
}

// --- building ---

MainWindow::BusyLine::BusyLine(MainWindow& window, const WideString& text) : window_(window) {
  ++window_.busy_;
  if (WindowRef w = window_.GetWindowRef()) w->ShowBusyLine(text);
}

MainWindow::BusyLine::~BusyLine() {
  if (WindowRef w = window_.GetWindowRef()) w->ShowBusyLine(L"");
  --window_.busy_;
}

bool MainWindow::BuildMovie(const WideString& path) {
  buildCancelled_ = false;
  buildError_.clear();
  buildErrorHeading_.clear();
  buildWarnings_.clear();
  project_.SetUseRelativeSwfPath(AppPreferences::Instance().useRelativePaths);
  std::error_code ec;
  const fs::path output(WideToUtf8(path));
  // The movie is written beside the output (so relative addresses come out the same) and
  // replaces it only once it is complete: a build cancelled at any moment leaves it as it was.
  const WideString temporary = TemporarySibling(path);
  // The builder is a process of its own, which reads a copy of the project: the window goes on
  // painting and answering, the build can be stopped, and nothing the builder meets ends the
  // window. It refuses an output that is the project's document or a file the project names.
  BuildProcess::Request request;
  request.output = temporary;
  request.chosenOutput = path;
  request.document = documentPath_;
  request.libraryFolders = PreloadersPalette::GetLibraryFolders();
  request.preview = project_.IsPreview();
  BuildProcess build;
  // From its start the build has the keys: the windows take no input, and Escape in any of
  // them stops it, before its window is shown or has the focus too, wherever the focus passes
  // meanwhile; the quit key works in every one of them, and stops the build first.
  BuildProgressDialog progress(build, GetFileName(path));
  host::ui::InputHold hold([this, &progress](host::ui::Event& key) {
    if (key.character == 27 && key.modifiers == 0) progress.Cancel();
    if (key.command == commands::kQuit) {
      progress.Cancel();
      OnQuit();
    }
  });
  progress.SetInputHold(&hold);
  if (!build.Start(project_, request)) {
    buildError_ = build.GetError();
    return false;
  }
  ++busy_;
  build_ = &build;
  // A short build ends before anything is shown; a longer one shows its progress and Cancel.
  BuildProcess::State state = build.Poll();
  for (const auto quick = std::chrono::steady_clock::now() + std::chrono::milliseconds(kQuietBuildMs);
       state == BuildProcess::State::kRunning && !quitting_ && std::chrono::steady_clock::now() < quick;
       state = build.Poll()) {
    host::ui::ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (state == BuildProcess::State::kRunning && !quitting_) state = progress.Run(GetWindowRef());
  build_ = nullptr;
  --busy_;
  // The keys go back to the window the build was started from, wherever the window manager
  // put the focus when the build's window went.
  TakeBackFocus();
  // Its loop ended from outside (the program ends): the build is stopped here.
  if (state == BuildProcess::State::kRunning) {
    build.CancelAndWait();
    state = BuildProcess::State::kCancelled;
  }
  if (state != BuildProcess::State::kSucceeded) {
    // A builder stopped after it had finished the movie leaves it here: it goes too.
    DeleteFileAtPath(temporary, false);
    buildCancelled_ = state == BuildProcess::State::kCancelled;
    buildError_ = buildCancelled_ ? std::string("The build was cancelled.") : build.GetError();
    buildErrorHeading_ = buildCancelled_ ? std::string() : build.GetErrorHeading();
    return false;
  }
  fs::rename(fs::path(WideToUtf8(temporary)), output, ec);
  if (ec) {
    buildError_ = "The movie could not be put in place as " + WideToUtf8(path) + ": " + ec.message() + ".";
    DeleteFileAtPath(temporary, false);
    return false;
  }
  buildWarnings_ = build.GetWarnings();
  lastWrittenSize_ = build.GetWrittenSize();
  return true;
}

void MainWindow::TakeBackFocus() {
  // The commands that build are the main window's own (its menus and keys), so the user was
  // in it.
  WindowRef window = GetWindowRef();
  if (window != nullptr && !quitting_ && window->IsVisible()) window->Activate(true);
}

bool MainWindow::EndOfBuildCommand() {
  const bool cancelled = buildCancelled_;
  buildCancelled_ = false;
  // A quit asked for during the build comes now that the build has stopped.
  if (quitAfterBuild_) {
    quitAfterBuild_ = false;
    if (!quitting_) OnQuit();
    return true;
  }
  return cancelled || quitting_;
}

bool MainWindow::BuildCommand(bool fla) {
  // Said before anything is asked: no name chosen could be written.
  if (fla && !kWritesFla) {
    ui::ShowErrorBoxById(GetWindowRef(), kFlaFailedHeading, kFlaFailedText);
    return false;
  }
  if (!CommitPages(true)) return false;
  // Values the build can't be made with (a file may hold them) are all said before the name is
  // asked for: the build would refuse any name.
  if (const std::vector<std::string> refused = PreloaderBuilder::RefusedValues(project_); !refused.empty()) {
    std::string why;
    for (const std::string& sentence : refused) why += (why.empty() ? "" : "\n") + sentence;
    ShowBuildFailure(kBuildFailedHeading, std::string(), kBuildFailedText, why);
    return false;
  }
  ui::FileTypeFilterList filters;
  filters.AddFileTypeFilter(fla ? MakeFourCC("SPA ") : MakeFourCC("SWFL"), nullptr, 0);
  filters.AddAllFilesFilter(1);
  ui::FileDialogOptions options;
  options.defaultExtension = fla ? L"fla" : L"swf";
  options.extensionRequired = true;
  options.title = fla ? L"Export FLA" : L"Build SWF";
  // The project's own name and folder, when it has them.
  const WideString name =
      (documentPath_.empty() ? WideString(L"Untitled") : GetFileName(documentPath_, true)) + (fla ? L".fla" : L".swf");
  options.defaultName = name.c_str();
  const WideString folder = ProjectFolder();
  if (!folder.empty()) options.folder = folder.c_str();
  options.filters = &filters;
  // An output the build would refuse is refused before anything is asked about it.
  std::string refusal, heading;
  if (!fla)
    options.refuses = [this, &refusal, &heading](const WideString& path) {
      return !OutputAllowed(path, refusal, heading);
    };
  ui::FileDialogResult reply;
  ui::SaveFileDialog chooser;
  if (!chooser.Run(reply, GetWindowRef(), &options) || !reply.chosen) return false;
  // The window manager may give the focus to another of the program's windows (the palette)
  // once the chooser and its question are gone: the window has it again.
  TakeBackFocus();
  if (!fla && !OutputAllowed(reply.path, refusal, heading)) {
    ShowBuildFailure(kBuildFailedHeading, heading, kBuildFailedText, refusal);
    return false;
  }
  project_.SetPreviewMode(false, false);
  if (fla) {
    PreloaderBuilder builder;
    if (!BuildPreloaderFla(builder, reply.path, project_, true)) {
      ui::ShowErrorBoxById(GetWindowRef(), kFlaFailedHeading, kFlaFailedText);
      return false;
    }
  } else if (!BuildMovie(reply.path)) {
    // A cancelled build, or one that a quit stopped, needs no word.
    if (EndOfBuildCommand()) return false;
    ShowBuildFailure(kBuildFailedHeading, buildErrorHeading_, kBuildFailedText, buildError_);
    return false;
  } else {
    // The line tells what the last build wrote (a preview is no build).
    document_.ShowOutputSize(lastWrittenSize_);
  }
  // One box tells the result and what the movie leaves out or takes as it found it.
  if (buildWarnings_.empty()) {
    ui::ShowNoteBoxById(GetWindowRef(), kBuiltHeading, kBuiltText);
  } else {
    std::wstring list;
    for (const std::string& warning : buildWarnings_) list += L"\n" + Wide(warning);
    ui::ShowNoteBoxById(GetWindowRef(), kBuiltHeading, kBuiltWithWarningsText, {list});
  }
  return true;
}

bool MainWindow::OutputAllowed(const WideString& path, std::string& why, std::string& heading) {
  // The builder's own check, on the project as it stands and its document.
  PreloaderBuilder builder;
  builder.SetProjectPath(documentPath_);
  if (builder.CheckOutput(path, project_)) return true;
  why = builder.GetError();
  heading = builder.GetErrorHeading();
  return false;
}

void MainWindow::ShowBuildFailure(int headingNumber, const std::string& heading, int detail, const std::string& why) {
  if (heading.empty())
    ui::ShowErrorBoxById(GetWindowRef(), headingNumber, detail, {Wide(why)});
  else
    ui::ShowErrorBoxById(GetWindowRef(), Wide(heading), detail, {Wide(why)});
}

bool MainWindow::OnBuildSwf() { return BuildCommand(false); }

bool MainWindow::OnExportFla() { return BuildCommand(true); }

bool MainWindow::OnPreview() {
  if (!CommitPages(false)) return false;
  project_.SetPreviewMode(true, false);
  // A preview that can't be shown says why, as a build does.
  if (previewMoviePath_.empty()) buildError_ = "The program's temporary folder can't be used.";
  if (previewMoviePath_.empty() || !BuildMovie(previewMoviePath_)) {
    if (!previewMoviePath_.empty() && EndOfBuildCommand()) return false;
    ShowBuildFailure(kPreviewFailedHeading, buildErrorHeading_, kPreviewFailedText, buildError_);
    return false;
  }
  // Without a player the preview ends with the movie built.
  if (launcher_ == nullptr || launcher_->Launch(previewMoviePath_)) return true;
  ui::ShowErrorBoxById(GetWindowRef(), kPlayerFailedHeading, kPlayerFailedText);
  return false;
}

// --- the rest ---

bool MainWindow::OnQuit() {
  if (quitting_) return true;
  // A build under way stops first; the quit goes on once it has (EndOfBuildCommand).
  if (build_ != nullptr) {
    quitAfterBuild_ = true;
    build_->Cancel();
    return true;
  }
  if (!ConfirmClose()) return true;
  KeepSettings();
  EndProgram();
  return true;
}

void MainWindow::TakePreferences() {
  AppPreferences& prefs = AppPreferences::Instance();
  UiRect bounds;
  if (GetContentBounds(&bounds)) {
    prefs.mainWindowX = bounds.left;
    prefs.mainWindowY = bounds.top;
  }
  if (palette_.GetContentBounds(&bounds)) {
    prefs.paletteX = bounds.left;
    prefs.paletteY = bounds.top;
    prefs.paletteWidth = bounds.Width();
    prefs.paletteHeight = bounds.Height();
  }
  prefs.paletteVisible = palette_.IsVisible();
  recentProjects_.GetList(prefs.recentProjects);
  recentMovies_.GetList(prefs.recentMovies);
}

bool MainWindow::KeepSettings() {
  TakePreferences();
  AppPreferences& prefs = AppPreferences::Instance();
  if (prefs.Save()) return true;
  // A start that found the settings could not be kept said so already.
  if (!prefs.UnwritableFolder().empty() || !prefs.UnreadablePath().empty()) return false;
  ui::ShowMessageBoxById(GetWindowRef(), ui::kStyleCaution | ui::kStyleOk, kSettingsNotKeptHeading,
                         kSettingsNotWrittenText, {Utf8ToWide(prefs.FilePath())});
  return false;
}

void MainWindow::OnTermination() {
  if (quitting_) return;
  // Nobody is at the window to answer: the project's file keeps what was last saved there,
  // and the end says which changes it gives up.
  if (IsModified())
    std::fprintf(stderr, "Plenwick: ended by a signal; the unsaved changes to \"%s\" were not saved\n",
                 WideToUtf8(DocumentName()).c_str());
  EndProgram();
}

void MainWindow::EndProgram() {
  quitting_ = true;
  TakePreferences();
  // Ends every running loop, a dialog's or question's too.
  host::ui::QuitEventLoop();
}

bool MainWindow::ShowAbout() {
  AboutDialogInfo info;
  info.pictureId = 128;
  info.versionMajor = 1;
  info.versionMinor = 210;
  info.textX = 10;
  info.textY = 15;
  AboutDialog about(info);
  return about.DoModal(GetMainNib(), L"IDD_ABOUT", GetWindowRef(), 0) >= 0;
}

bool MainWindow::ShowPreferences() {
  AppPreferences& prefs = AppPreferences::Instance();
  PreferencesDialog dialog(prefs);
  if (dialog.DoModal(GetMainNib(), L"IDD_PREFS", GetWindowRef(), kPrefsNumber) != static_cast<int>(ui::kResultOk))
    return false;
  recentProjects_.SetCapacity(prefs.recentProjects.GetCapacity(), true);
  recentMovies_.SetCapacity(prefs.recentMovies.GetCapacity(), true);
  return true;
}
