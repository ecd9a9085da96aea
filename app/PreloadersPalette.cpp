#include "app/PreloadersPalette.h"

#include <cwctype>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "app/MainWindow.h"
#include "app/PictureWindows.h"
#include "app/Signatures.h"
#include "host/ui/Control.h"
#include "host/ui/DataBrowser.h"
#include "host/ui/Event.h"
#include "host/ui/FolderWatcher.h"
#include "platform/FileSystem.h"
#include "platform/WideTextBuffer.h"
#include "preloader/PreloaderData.h"
#include "preloader/PreloaderDisplay.h"
#include "ui/Buttons.h"
#include "ui/MessageFormat.h"

namespace {

constexpr size_t kMaxTitleLength = 32;
constexpr int kDisplayIconId = 2100;
// The note over an empty list, with the folders looked in.
constexpr int kLibraryNoteText = 10020;
// The title: how many preloader movies are listed, or that none are.
constexpr int kTitleCountText = 10026, kTitleNoneText = 10027;

// The numbered text with its arguments in place, or `fallback` where it can't be had.
std::wstring NumberedOr(int number, std::span<const ui::MessageArg> args, std::wstring fallback) {
  WideTextBuffer text;
  std::wstring out;
  if (!text.LoadLocalizedString(number) || text.GetText() == nullptr || !ui::FormatMessage(text.GetText(), args, out))
    return fallback;
  return out;
}

std::vector<WideString>& LibraryFolders() {
  static std::vector<WideString> folders;
  return folders;
}

}  // namespace

int CompareNoCase(const WideString& a, const WideString& b) {
  size_t i = 0;
  for (;; ++i) {
    const bool endA = i >= a.size(), endB = i >= b.size();
    if (endA || endB) return endA && endB ? 0 : (endA ? -1 : 1);
    const wint_t ca = std::towlower(static_cast<wint_t>(a[i])), cb = std::towlower(static_cast<wint_t>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
}

FileListControl::~FileListControl() { RemoveAllRows(); }

void FileListControl::RemoveAllRows() {
  // The rows point at the items: the tree goes first.
  RemoveAllItems();
  items_.clear();
}

TreeListNode* FileListControl::AddRow(std::unique_ptr<FileListItem> item, const WideString& text, int icon,
                                      TreeListNode* parent) {
  TreeListItem row;
  row.parent = parent;
  row.flags = kTreeItemText | kTreeItemIcon | kTreeItemUser | kTreeItemKind;
  row.text = text;
  row.icon = icon;
  row.kind = item->kind;
  row.user = item.get();
  TreeListNode* node = TreeListView::AddItem(row);
  if (node != nullptr) items_.push_back(std::move(item));
  return node;
}

TreeListNode* FileListControl::AddItem(PreloaderDisplay* display, TreeListNode* parent) {
  if (display == nullptr) return nullptr;
  auto item = std::make_unique<FileListItem>();
  item->display = display;
  item->kind = FileListItem::kDisplay;
  return AddRow(std::move(item), display->GetName(), kFileIcon, parent);
}

TreeListNode* FileListControl::AddFolderNode(std::unique_ptr<PreloaderFolder> folder, TreeListNode* parent) {
  if (!folder) return nullptr;
  auto item = std::make_unique<FileListItem>();
  const WideString name = folder->GetName();
  item->folder = std::move(folder);
  item->kind = FileListItem::kFolder;
  return AddRow(std::move(item), name, kFolderIcon, parent);
}

TreeListNode* FileListControl::FindItemByName(const WideString& name) const {
  // Depth first: a row's children before its next sibling.
  std::vector<TreeListNode*> pending;
  for (TreeListNode* n = GetFirstChild(nullptr); n != nullptr; n = GetNextSibling(n)) pending.push_back(n);
  std::vector<TreeListNode*> order(pending.rbegin(), pending.rend());
  while (!order.empty()) {
    TreeListNode* n = order.back();
    order.pop_back();
    const auto* item = static_cast<const FileListItem*>(n->user);
    if (item != nullptr && item->kind == FileListItem::kDisplay && item->display != nullptr &&
        CompareNoCase(item->display->GetName(), name) == 0)
      return n;
    std::vector<TreeListNode*> children;
    for (TreeListNode* c = GetFirstChild(n); c != nullptr; c = GetNextSibling(c)) children.push_back(c);
    order.insert(order.end(), children.rbegin(), children.rend());
  }
  return nullptr;
}

bool FileListControl::SelectItem(const PreloaderDisplay& display) {
  TreeListNode* node = FindItemByName(display.GetName());
  if (node == nullptr) return false;
  // A row inside a closed folder is shown first.
  std::vector<TreeListNode*> ancestors;
  for (TreeListNode* p = node->parent; p != nullptr; p = p->parent) ancestors.push_back(p);
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) ExpandItem(*it, 2);
  SetSelecting(true);
  const bool selected = TreeListView::SelectItem(node);
  SetSelecting(false);
  return selected;
}

void FileListControl::OnItemSelected(TreeListNode* node) {
  selection_.Emit(node != nullptr ? static_cast<FileListItem*>(node->user) : nullptr);
}

PreloadersPalette::PreloadersPalette(MainWindow& window) : main_(window) {}
PreloadersPalette::~PreloadersPalette() = default;

void PreloadersPalette::SetLibraryFolders(std::vector<WideString> folders) { LibraryFolders() = std::move(folders); }

std::vector<WideString> PreloadersPalette::GetLibraryFolders() {
  return LibraryFolders().empty() ? GetPreloaderFolderPaths() : LibraryFolders();
}

bool PreloadersPalette::OnInitDialog() {
  AttachControl(preloaders_palette::kPreloaderList, list_);
  AttachControl(preloaders_palette::kLibraryNote, note_);
  // The row icons in the order of their indexes: folder, open folder, display type.
  WideString folder;
  if (!GetBundleResourcePath(folder, L"icons/folder.svg")) folder.clear();
  list_.AddIcon("folder", folder);
  list_.AddIcon("folder-open", folder);
  const BundleIcon* display = FindBundleIcon(kDisplayIconId);
  list_.AddIcon(nullptr, display != nullptr ? BundleIconPath(*display) : WideString());
  // A display added to or taken from the library folders while the program runs shows in
  // the list once the folders are quiet again.
  constexpr int kQuietMilliseconds = 300;
  watcher_ = std::make_unique<host::ui::FolderWatcher>(
      [this] {
        // A palette closed for good reads nothing more.
        if (GetWindowRef() != nullptr) LoadLibrary();
      },
      kQuietMilliseconds);
  LoadLibrary();
  list_.Selection().Connect(this, &PreloadersPalette::OnSelection);
  GetContentBounds(&initialWindow_);
  list_.GetBounds(&initialList_);
  note_.GetBounds(&initialNote_);
  return true;
}

bool PreloadersPalette::OnClose() {
  // At the end of the program the palette closes for good.
  if (main_.IsQuitting()) return false;
  Hide();
  return true;
}

bool PreloadersPalette::OnSize(int width, int height) {
  list_.Resize(width - initialWindow_.Width() + initialList_.Width(),
               height - initialWindow_.Height() + initialList_.Height());
  note_.Resize(width - initialWindow_.Width() + initialNote_.Width(),
               height - initialWindow_.Height() + initialNote_.Height());
  return true;
}

bool PreloadersPalette::LoadLibrary() {
  const std::vector<WideString> roots = GetLibraryFolders();
  // The folders are read into a library of their own; the project's takes what changed, so
  // that the displays that stay keep their objects and settings.
  PreloaderLibrary found;
  std::vector<PreloaderScan> scans;
  std::vector<std::string> watched;
  std::string seen;
  for (const WideString& root : roots) {
    const std::filesystem::path rootPath(WideToUtf8(root));
    std::error_code ec;
    if (!std::filesystem::is_directory(rootPath, ec)) {
      // A library folder made later is seen from the nearest folder above it that exists.
      for (std::filesystem::path up = rootPath.parent_path(); !up.empty(); up = up.parent_path()) {
        if (std::filesystem::is_directory(up, ec)) {
          watched.push_back(up.string());
          break;
        }
        if (up == up.root_path()) break;
      }
      continue;
    }
    PreloaderScan& scan = scans.emplace_back();
    // The splash shown while the program starts names each display as it is read.
    scan.onDisplay = [](const WideString& name) {
      if (SplashWindow* splash = GetSplashWindow()) splash->ShowStatus(name);
    };
    ScanPreloaderFolder(root, found, scan);
    seen += WideToUtf8(root) + '\n';
    for (const PreloaderFolder& folder : scan.folders) {
      watched.push_back(WideToUtf8(folder.GetPath()));
      seen += WideToUtf8(folder.GetPath()) + '\n';
      for (const WideString& name : folder.displayNames) {
        const PreloaderDisplay* display = found.FindByName(name);
        seen += '\t' + WideToUtf8(name) + '\t' + (display != nullptr ? WideToUtf8(display->GetPath()) : "") + '\n';
      }
    }
    for (const RefusedPreloader& refused : scan.refused) seen += "-\t" + WideToUtf8(refused.path) + '\n';
  }
  if (watcher_) watcher_->Watch(watched);
  const bool any = !scans.empty();
  // Folders that read as before leave the list as it stands, its open groups and selection too.
  if (listed_ && seen == lastSeen_) {
    // A movie may still have been put back or replaced under its name.
    main_.GetDisplayPage().OnLibraryChanged();
    return any;
  }
  lastSeen_ = seen;
  listed_ = true;

  PreloaderLibrary& library = main_.GetProject().GetPreloaderLibrary();
  library.Update(found, {main_.GetProject().GetDisplay(), main_.GetDisplayPage().GetShownDisplay()});
  // The shown display's movie may have gone or come back.
  main_.GetDisplayPage().OnLibraryChanged();
  list_.RemoveAllRows();
  typeCount_ = 0;
  refused_.clear();
  for (const PreloaderScan& scan : scans) {
    // Folders come before their sub-folders: each parent's row exists when a child needs it.
    std::map<std::string, TreeListNode*> rows;
    for (size_t i = 0; i < scan.folders.size(); ++i) {
      const PreloaderFolder& folder = scan.folders[i];
      const std::string path = WideToUtf8(folder.GetPath());
      TreeListNode* row = nullptr;
      // The first folder is the library folder itself: its types are the top rows.
      if (i > 0) {
        const auto parent = rows.find(std::filesystem::path(path).parent_path().string());
        auto entry = std::make_unique<PreloaderFolder>();
        entry->SetPath(folder.GetPath());
        row = list_.AddFolderNode(std::move(entry), parent != rows.end() ? parent->second : nullptr);
      }
      rows[path] = row;
      for (const WideString& name : folder.displayNames) {
        if (list_.AddItem(library.FindByName(name), row) != nullptr) ++typeCount_;
      }
    }
    refused_.insert(refused_.end(), scan.refused.begin(), scan.refused.end());
  }
  UpdateLibraryNote(roots);
  UpdateTitle();
  if (!any) return false;
  list_.SortItems();
  // The project's display keeps its row selected.
  SelectDisplayType(main_.GetProject().GetDisplay());
  return true;
}

void PreloadersPalette::UpdateLibraryNote(const std::vector<WideString>& roots) {
  if (list_.GetFirstChild(nullptr) != nullptr) {
    note_.Hide();
    note_.Clear(true);
    return;
  }
  // One folder a line. A path breaks after any of its slashes where the palette is narrower.
  WideString folders;
  for (const WideString& root : roots) {
    if (!folders.empty()) folders += L'\n';
    for (const wchar_t c : root) {
      folders += c;
      if (c == L'/') folders += L'\u200B';
    }
  }
  const ui::MessageArg args[] = {std::wstring(folders)};
  std::wstring note = NumberedOr(kLibraryNoteText, args, folders);
  note_.SetText(note, true);
  // Read out as written: the breaks after the slashes are for the eye only.
  std::erase(note, L'\u200B');
  if (ControlRef control = note_.GetControlRef()) control->SetAccessibleName(note);
  note_.Show(true);
}

void PreloadersPalette::UpdateTitle() {
  std::vector<ui::MessageArg> args;
  if (typeCount_ > 0) args.emplace_back(static_cast<long long>(typeCount_));
  std::wstring title = NumberedOr(typeCount_ > 0 ? kTitleCountText : kTitleNoneText, args, L"Preloaders");
  if (title.size() > kMaxTitleLength) title.resize(kMaxTitleLength);
  SetTitle(title);
}

WideString PreloadersPalette::GetLibraryNote() const {
  WideString note = note_.GetText();
  std::erase(note, L'\u200B');
  return note;
}

void PreloadersPalette::SelectDisplayType(const PreloaderDisplay* display) {
  if (display == nullptr) {
    // No row: the browser clears its selection.
    list_.SetSelecting(true);
    if (list_.Browser() != nullptr) list_.Browser()->SetSelection(0, false);
    list_.SetSelecting(false);
    return;
  }
  list_.SelectItem(*display);
}

void PreloadersPalette::OnSelection(FileListItem* item) {
  if (item == nullptr) return;
  main_.SelectDisplayType(item->kind == FileListItem::kDisplay ? item->display : nullptr);
}
