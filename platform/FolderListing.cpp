/*
 * Lists folders for the rest of the program. ReadFolderNames reads a folder's names in byte order.
 * ListFolder turns those names into full paths with a folder flag and drops resource-fork side
 * files, and both the shared iteration and the case-insensitive tree search are built on it.
 * FindFirstFolderItem stores a whole listing in g_listing and hands out its first item, then
 * FindNextFolderItem walks that stored copy, so changes to the folder are not seen until the next
 * FindFirstFolderItem. PathList keeps dropped paths in absolute form and sorts them by file name.
 */
#include "platform/FolderListing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cwctype>
#include <optional>
#include <set>
#include <string>

#include "host/ResourceFork.h"
#include "platform/Paths.h"

int ReadFolderNames(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = ::opendir(folder.c_str());
  // names was cleared above, so on failure the caller gets an empty list along with the error
  // number.
  if (dir == nullptr) return errno;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  // std::sort on std::string compares bytes, so "B" sorts before "a" and UTF-8 names sort by code
  // point.
  std::sort(names.begin(), names.end());
  return 0;
}

namespace {

struct Item {
  std::string path;  // UTF-8, without a trailing '/'
  bool isFolder = false;
};

// Items of a folder in name order, side files left out. nullopt when it can't be listed.
std::optional<std::vector<Item>> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  if (ReadFolderNames(folder, names) != 0) return std::nullopt;
  const std::set<std::string> all(names.begin(), names.end());
  // Keeps items of the root from getting "//name" paths.
  const std::string prefix = folder == "/" ? folder : folder + "/";
  std::vector<Item> items;
  for (const std::string& name : names) {
    // A side file is dropped only when the name left after its first two characters is also in
    // this folder, as with "._a.txt" beside "a.txt"; a side file with no such partner is still
    // listed.
    if (host::fs::IsSideFileName(name) && all.count(name.substr(2)) != 0) continue;
    Item item{prefix + name, false};
    struct stat st {};
    // stat follows links, so a link to a folder counts as a folder here; an item that can't be
    // stat'ed counts as a file.
    item.isFolder = ::stat(item.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    items.push_back(std::move(item));
  }
  return items;
}

std::string NativeFolder(const WideString& folder) {
  // Trailing slashes are removed so that ListFolder can add exactly one; the root "/" is kept.
  std::string native = WideToUtf8(MakeAbsolutePath(folder, kPosixPathStyle));
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  return native;
}

WideString ItemPath(const Item& item) {
  WideString path = Utf8ToWide(item.path);
  if (item.isFolder) EnsureTrailingSlash(path);
  return path;
}

struct Listing {
  std::vector<Item> items;
  size_t next = 0;
};
std::optional<Listing> g_listing;

bool EqualIgnoringCase(const WideString& a, const WideString& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) return false;
  }
  return true;
}

bool SearchTree(const WideString& name, const std::string& folder, WideString& out, int depth) {
  // Bounds the recursion: a tree deeper than this ends the search as not found.
  if (depth > 256) return false;
  const auto items = ListFolder(folder);
  if (!items) return false;
  for (const Item& item : *items) {
    struct stat st {};
    // Unlike ListFolder's stat, lstat reports a link as a link, so links to folders are not
    // entered; they also fail the isFolder test below and are never matched.
    if (::lstat(item.path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (SearchTree(name, item.path, out, depth + 1)) return true;
    } else if (!item.isFolder && EqualIgnoringCase(GetFileName(Utf8ToWide(item.path)), name)) {
      out = Utf8ToWide(item.path);
      return true;
    }
  }
  return false;
}

}  // namespace

bool FindFirstFolderItem(const WideString& folder, WideString& outPath, bool& outIsFolder, const WideString&) {
  // An empty or unreadable folder still leaves no listing open, so a following FindNextFolderItem
  // returns false.
  FindCloseFolderItems();
  auto items = ListFolder(NativeFolder(folder));
  if (!items || items->empty()) return false;
  g_listing = Listing{std::move(*items), 0};
  return FindNextFolderItem(outPath, outIsFolder);
}

bool FindNextFolderItem(WideString& outPath, bool& outIsFolder) {
  if (!g_listing || g_listing->next >= g_listing->items.size()) return false;
  // next moves past the item handed out; once it reaches the item count, every call returns false
  // until a new listing is opened.
  const Item& item = g_listing->items[g_listing->next++];
  outPath = ItemPath(item);
  outIsFolder = item.isFolder;
  return true;
}

bool FindCloseFolderItems() {
  g_listing.reset();
  return true;
}

bool FindFileInFolderTree(const WideString& name, const WideString& folder, WideString& outPath) {
  return SearchTree(name, NativeFolder(folder), outPath, 0);
}

void PathList::AddAbsolute(const WideString& path) {
  paths_.push_back(std::make_unique<WideString>(MakeAbsolutePath(path, kPosixPathStyle)));
}

void PathList::SortByName() {
  // stable_sort keeps equal names such as "A.swf" and "a.swf" in the order they were added; a name
  // that is a prefix of another sorts first.
  std::stable_sort(paths_.begin(), paths_.end(), [](const auto& a, const auto& b) {
    const WideString x = GetFileName(*a);
    const WideString y = GetFileName(*b);
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](wchar_t p, wchar_t q) {
      return std::towlower(static_cast<wint_t>(p)) < std::towlower(static_cast<wint_t>(q));
    });
  });
}
