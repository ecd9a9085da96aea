/*
 * Builds the entries of a chooser's type popup and runs the host file chooser, turning
 * FileDialogOptions into a host::ui::ChooserSpec whose callbacks decide which files are listed and
 * how a typed name changes on a popup choice. The chooser's paths are then copied into a
 * FileDialogResult. A relocation chooser lists only files named as the missing one. Folders where
 * relocated files turned up are kept program-wide and searched in the order they were remembered.
 * A FileTypeFilterList owns its entries, and At lends pointers that stay valid only while the list
 * holds them.
 */
#include "ui/FileDialog.h"

#include <cwctype>

#include "host/ui/FileChooser.h"
#include "platform/FileTypeTable.h"
#include "platform/Paths.h"

namespace ui {
namespace {

// A function-local static, created on first use and shared by RememberRelocationFolder,
// FindInRelocationFolders and ClearRelocationFolders.
std::vector<WideString>& RelocationFolders() {
  static std::vector<WideString> folders;
  return folders;
}

// Lengths are compared first, then each character after towlower under the current C locale: "JPG"
// and "jpg" match, but "jpeg" and "jpg" differ already in size.
bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(wint_t(a[i])) != std::towlower(wint_t(b[i]))) return false;
  }
  return true;
}

// A type whose extension list can't be looked up gets no extensions, so its record can match a
// file only by Mac type.
std::vector<WideString> ExtensionsOf(OSType type) {
  WideString list;
  if (!GetFileTypeExtensionList(type, list)) return {};
  return SplitExtensionList(list);
}

}  // namespace

// The test start <= size keeps a last part that has no trailing ';'. Trace "jpg;;jpeg;": "jpg"
// (0..3), an empty part at 4 is skipped, "jpeg" (5..9), an empty part at 10 is skipped, then start
// 11 ends the loop. An empty list gives no parts.
std::vector<WideString> SplitExtensionList(const WideString& list) {
  std::vector<WideString> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(L';', start);
    if (end == std::wstring::npos) end = list.size();
    if (end > start) out.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

void FileTypeFilterList::Insert(std::unique_ptr<FileTypeFilter> filter, int index) {
  if (index < 0)
    filters_.insert(filters_.begin(), std::move(filter));
  else if (size_t(index) < filters_.size())
    filters_.insert(filters_.begin() + index, std::move(filter));
  else
    filters_.push_back(std::move(filter));
}

// An index out of range gives nullptr, which FileFilterShows treats as hiding every file.
const FileTypeFilter* FileTypeFilterList::At(int index) const {
  return index >= 0 && size_t(index) < filters_.size() ? filters_[size_t(index)].get() : nullptr;
}

bool FileTypeFilterList::AddAllFilesFilter(int index) {
  auto f = std::make_unique<FileTypeFilter>();
  f->label = L"All Files";
  // The record's type is kAnyFileType, so FileFilterShows accepts every file by type before it
  // reads the "*" extension.
  f->records.push_back({kAnyFileType, {L"*"}});
  Insert(std::move(f), index);
  return true;
}

bool FileTypeFilterList::AddFileTypeFilter(OSType type, const wchar_t* label, int index) {
  auto f = std::make_unique<FileTypeFilter>();
  // An explicit label wins; when the description lookup fails, the label is cleared so that
  // nothing half-written is left in it.
  if (label != nullptr)
    f->label = label;
  else if (!GetFileTypeDescription(type, f->label))
    f->label.clear();
  f->records.push_back({type, ExtensionsOf(type)});
  Insert(std::move(f), index);
  return true;
}

bool FileTypeFilterList::AddFilterGroup(const wchar_t* label, int count, const OSType* types, int index) {
  auto f = std::make_unique<FileTypeFilter>();
  f->label = label;
  // A null types pointer or a count of 0 or less adds the entry with no records, and such an entry
  // hides every file.
  for (int i = 0; i < count && types != nullptr; ++i) f->records.push_back({types[i], ExtensionsOf(types[i])});
  Insert(std::move(f), index);
  return true;
}

void FileTypeFilterList::AddSwfMovieFilters() {
  // Count() as the index appends, so the entries keep the order of the calls.
  AddFileTypeFilter(MakeFourCC("SWFL"), nullptr, int(Count()));
  AddAllFilesFilter(int(Count()));
}

void FileTypeFilterList::AddImageFilters() {
  const OSType images[] = {MakeFourCC("BMPf"), MakeFourCC("GIFf"), MakeFourCC("JPEG"), MakeFourCC("PICT"),
                           MakeFourCC("PNGf"), MakeFourCC("8BPS"), MakeFourCC("TIFF"), MakeFourCC("TPIC")};
  // The count 8 must equal the size of the images array.
  AddFilterGroup(L"All Images", 8, images, int(Count()));
  for (OSType t : images) AddFileTypeFilter(t, nullptr, int(Count()));
  AddAllFilesFilter(int(Count()));
}

// The last dot splits off the extension: "a.tar.gz" is read as "gz". Example: "Photo.JPG" against
// a record {JPEG, {"jpg","jpeg"}} with macType 0 fails on type, then "jpg" matches "JPG" ignoring
// case. A name without a dot can match only by type.
bool FileFilterShows(const FileTypeFilterList* list, int index, const WideString& name, bool isFolder, OSType macType) {
  if (isFolder || list == nullptr || list->Count() == 0) return true;
  const FileTypeFilter* entry = list->At(index);
  if (entry == nullptr) return false;
  const size_t dot = name.rfind(L'.');
  const std::wstring extension = dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
  for (const FileTypeRecord& r : entry->records) {
    if (r.type == kAnyFileType || (macType != 0 && r.type == macType)) return true;
    if (dot == std::wstring::npos) continue;
    for (const WideString& e : r.extensions) {
      if (SameIgnoringCase(e, extension)) return true;
    }
  }
  return false;
}

bool RelocationFilterShows(const WideString& wantedName, const WideString& name, bool isFolder) {
  return isFolder || SameIgnoringCase(wantedName, name);
}

// Only index -1 changes the name, through ChangeNameExtension with the default extension. Any
// other index leaves the typed name as it is.
void FileDialog::NameForFilterChoice(int index, const wchar_t* defaultExtension, WideString& name) {
  if (index == -1 && defaultExtension != nullptr) ChangeNameExtension(name, defaultExtension);
}

bool FileDialog::Run(FileDialogResult& reply, WindowRef parent, const FileDialogOptions* options) {
  reply.chosen = false;
  // The options are copied into options_, so a later Run given null reuses them. Their string and
  // filter pointers are borrowed and must outlive the chooser, because the callbacks below capture
  // them.
  if (options != nullptr) options_ = *options;
  host::ui::ChooserSpec spec;
  spec.kind = kind_ == kSave         ? host::ui::ChooserKind::kSave
              : kind_ == kOpenFile   ? host::ui::ChooserKind::kOpenFile
              : kind_ == kChooseFile ? host::ui::ChooserKind::kChooseFile
                                     : host::ui::ChooserKind::kChooseFolder;
  auto text = [](const wchar_t* t) { return t != nullptr ? std::wstring(t) : std::wstring(); };
  spec.title = text(options_.title);
  spec.actionLabel = text(options_.actionLabel);
  spec.cancelLabel = text(options_.cancelLabel);
  spec.message = text(options_.message);
  spec.defaultName = text(options_.defaultName);
  spec.folder = text(options_.folder);
  // The default suffix, the required flag and the refuse check are given only to a save chooser.
  if (kind_ == kSave) {
    spec.defaultSuffix = text(options_.defaultExtension);
    spec.suffixRequired = options_.extensionRequired;
    if (options_.refuses)
      spec.refuses = [refuses = options_.refuses](const std::wstring& path) { return refuses(path); };
  }
  spec.allowMultiple = options_.allowMultiple;
  spec.filterIndex = options_.selectedFilter;
  const FileTypeFilterList* filters = options_.filters;
  // Only save and open choosers get popup labels.
  if (filters != nullptr && (kind_ == kSave || kind_ == kOpenFile)) {
    for (size_t i = 0; i < filters->Count(); ++i) spec.filterLabels.push_back(filters->At(int(i))->label);
  }
  // A save chooser lists the files of the entry chosen too: those a new file would join.
  if (kind_ == kSave || kind_ == kOpenFile || kind_ == kChooseFile) {
    spec.accept = [filters](const std::wstring& path, const std::wstring& name, int index) {
      FileTypeCreator tc;
      // The Mac type is 0 when it can't be read or is unknown, and then only extensions decide.
      const OSType type = GetFileTypeCreator(path, tc) && tc.type != kUnknownFileType ? tc.type : 0;
      return FileFilterShows(filters, index, name, false, type);
    };
  }
  const wchar_t* defaultExtension = options_.defaultExtension;
  spec.onFilterChanged = [defaultExtension](int index, std::wstring& typed) {
    WideString name(typed);
    NameForFilterChoice(index, defaultExtension, name);
    typed = name;
  };
  const host::ui::ChooserResult result = host::ui::RunFileChooser(spec, parent);
  if (!result.chosen) return false;
  // The filter index is copied only once something was chosen.
  reply.filterIndex = result.filterIndex;
  reply.count = 0;
  reply.morePaths.clear();
  bool allPaths = true;
  for (const std::wstring& p : result.paths) {
    // An empty path is skipped and makes Run return false, while the other paths still fill the
    // reply.
    if (p.empty()) {
      allPaths = false;
      continue;
    }
    // The first non-empty path goes to path and the rest to morePaths; count counts only non-empty
    // paths.
    if (reply.count == 0) {
      reply.path = p;
      // "name" typed for a save is "name.ext"; a name with an extension of its own stays.
      if (kind_ == kSave && defaultExtension != nullptr && *defaultExtension != 0 &&
          GetFileName(reply.path, true) == GetFileName(reply.path) && !reply.path.empty() && reply.path.back() != L'/')
        reply.path += L"." + WideString(defaultExtension);
    } else {
      reply.morePaths.emplace_back(p);
    }
    ++reply.count;
    reply.chosen = true;
  }
  // reply.chosen can be true while Run returns false, when some path came back empty.
  return reply.chosen && allPaths;
}

bool RelocateFileDialog::Run(const WideString& wanted, WideString& out, WindowRef parent) {
  wanted_ = wanted;
  host::ui::ChooserSpec spec;
  spec.kind = host::ui::ChooserKind::kChooseFile;
  const WideString wantedName = GetFileName(wanted);
  spec.title = L"Please Relocate: " + wantedName;
  // The host passes a chosen item's path, name and filter index; here only the name is compared
  // with the wanted file's name.
  spec.accept = [wantedName](const std::wstring&, const std::wstring& name, int) {
    return RelocationFilterShows(wantedName, name, false);
  };
  const host::ui::ChooserResult result = host::ui::RunFileChooser(spec, parent);
  // Only the first path is used, and an empty one counts as no choice.
  if (!result.chosen || result.paths.empty() || result.paths[0].empty()) return false;
  out = result.paths[0];
  return true;
}

void RememberRelocationFolder(const WideString& path) {
  // The parent folder is appended without checking for duplicates; a repeated folder changes
  // nothing, because the search stops at its first hit.
  RelocationFolders().push_back(GetParentFolderPath(path, false));
}

// Example: for "/old/img/logo.png" with "/new/assets" remembered, the candidate is
// "/new/assets/logo.png", built from the folder made absolute. The first candidate that exists
// wins.
bool FindInRelocationFolders(const WideString& path, WideString& out) {
  const WideString name = GetFileName(path);
  for (const WideString& folder : RelocationFolders()) {
    WideString candidate;
    AppendPathComponent(candidate, name, MakeAbsolutePath(folder));
    if (PathExists(candidate)) {
      out = candidate;
      return true;
    }
  }
  return false;
}

void ClearRelocationFolders() { RelocationFolders().clear(); }

}  // namespace ui
