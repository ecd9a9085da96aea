/*
 * Tests path-based file system helpers on a scratch folder: folder checks, creating, deleting and
 * renaming paths, backup and unique names, and locating bundle resources. Deletes and renames must
 * carry a file's "._" resource-fork side file along. Recursive deletes must remove links without
 * following them. A rename onto an existing file is watched through inotify. FolderListing's tests
 * cover a listing opened by FindFirstFolderItem, advanced by FindNextFolderItem and ended by
 * FindCloseFolderItems, with no handle passed between calls. They also cover a case-insensitive
 * tree search and a name-sorted path list.
 */
#include "platform/FileSystem.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "host/ResourceFork.h"
#include "platform/FolderListing.h"
#include "tests/support/Scratch.h"

namespace {
namespace file_system_test {

using testutil::Exists;
using testutil::ReadFile;
using testutil::WriteFile;

// Converts UTF-8 test paths to the WideString the helpers take.
WideString W(const std::string& utf8) { return Utf8ToWide(utf8); }

TEST(FileSystem, PathIsFolder) {
  testutil::ScratchFolder dir;
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0700), 0);
  ASSERT_TRUE(WriteFile(dir / "file", "x"));
  ASSERT_EQ(::symlink("sub", (dir / "link").c_str()), 0);
  // A link to a folder counts as a folder, and a trailing slash is accepted. A missing path, a
  // path under a missing folder, and the empty string are not folders.
  const struct {
    std::string path;
    bool folder;
  } cases[] = {
      {dir / "sub", true},           {dir / "sub/", true}, {dir / "file", false}, {dir / "link", true},
      {dir / "missing", false},  // its parent is a folder, the path names nothing
      {dir / "sub/missing/", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(PathIsFolder(W(c.path)), c.folder) << c.path;
}

TEST(FileSystem, CreateFolderAtPath) {
  testutil::ScratchFolder dir;
  // On success the path is rewritten with a trailing slash, the form folder paths take throughout
  // these tests.
  WideString path = W(dir / "new");
  ASSERT_TRUE(CreateFolderAtPath(path));
  EXPECT_EQ(path, W(dir / "new/"));
  EXPECT_TRUE(PathIsFolder(path));
  EXPECT_TRUE(CreateFolderAtPath(path)) << "an existing folder is success";
  WideString nested = W(dir / "a/b");
  // Only the last path element is created, so a missing parent fails.
  EXPECT_FALSE(CreateFolderAtPath(nested)) << "only the last level is created";
  ASSERT_TRUE(WriteFile(dir / "file", "x"));
  WideString onFile = W(dir / "file");
  EXPECT_FALSE(CreateFolderAtPath(onFile));
}

TEST(FileSystem, DeleteFileTakesTheResourceForkAlong) {
  testutil::ScratchFolder dir;
  const std::string file = dir / "f.bin";
  ASSERT_TRUE(WriteFile(file, "data"));
  ASSERT_EQ(host::fs::WriteResourceFork(file, "fork"), 0);
  // Writing a fork creates the side file, which the delete must then remove too.
  ASSERT_TRUE(Exists(dir / "._f.bin"));
  EXPECT_TRUE(DeleteFileAtPath(W(file)));
  EXPECT_FALSE(Exists(file));
  EXPECT_FALSE(Exists(dir / "._f.bin"));
  // A path that names nothing counts as already deleted.
  EXPECT_TRUE(DeleteFileAtPath(W(file))) << "nothing there is success";
  ASSERT_EQ(::mkdir((dir / "empty").c_str(), 0700), 0);
  EXPECT_TRUE(DeleteFileAtPath(W(dir / "empty")));
  ASSERT_EQ(::mkdir((dir / "full").c_str(), 0700), 0);
  ASSERT_TRUE(WriteFile(dir / "full/x", "x"));
  // Without recursion, only an empty folder can be removed.
  EXPECT_FALSE(DeleteFileAtPath(W(dir / "full")));
}

// A recursive delete removes links inside the tree as links: folders and files they point
// to outside the tree survive.
TEST(FileSystem, RecursiveDeleteNeverFollowsLinksOutOfTheFolder) {
  testutil::ScratchFolder dir;
  const std::string outside = dir / "outside";
  ASSERT_EQ(::mkdir(outside.c_str(), 0700), 0);
  ASSERT_TRUE(WriteFile(outside + "/precious.txt", "keep me"));
  const std::string tree = dir / "tree";
  ASSERT_EQ(::mkdir(tree.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((tree + "/sub").c_str(), 0700), 0);
  ASSERT_TRUE(WriteFile(tree + "/sub/a.txt", "a"));
  ASSERT_TRUE(WriteFile(tree + "/locked.txt", "l"));
  // This read-only file, and below it a folder without write permission, must still be emptied and
  // removed.
  ASSERT_EQ(::chmod((tree + "/locked.txt").c_str(), 0444), 0);
  ASSERT_EQ(::symlink(outside.c_str(), (tree + "/sub/to-folder").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "/precious.txt").c_str(), (tree + "/to-file").c_str()), 0);
  // Points back at tree itself, so following it would loop.
  ASSERT_EQ(::symlink("..", (tree + "/sub/loop").c_str()), 0);
  ASSERT_EQ(::chmod((tree + "/sub").c_str(), 0500), 0);  // a read-only folder

  EXPECT_TRUE(DeleteFolderAtPath(W(tree), true));
  EXPECT_FALSE(Exists(tree));
  EXPECT_EQ(ReadFile(outside + "/precious.txt"), "keep me");
  EXPECT_EQ(testutil::ListNames(outside), std::vector<std::string>{"precious.txt"});
  // Only outside remains beside where tree was, so no part of the tree, links included, was left
  // behind.
  EXPECT_EQ(testutil::ListNames(dir.Path()), std::vector<std::string>{"outside"});
}

TEST(FileSystem, DeletingALinkToAFolderDeletesOnlyTheLink) {
  testutil::ScratchFolder dir;
  ASSERT_EQ(::mkdir((dir / "real").c_str(), 0700), 0);
  ASSERT_TRUE(WriteFile(dir / "real/x", "x"));
  ASSERT_EQ(::symlink("real", (dir / "link").c_str()), 0);
  // Only the link goes; real and its file stay.
  EXPECT_TRUE(DeleteFolderAtPath(W(dir / "link"), true));
  EXPECT_FALSE(Exists(dir / "link"));
  EXPECT_EQ(ReadFile(dir / "real/x"), "x");
  // DeleteObjectTree rejects a plain file and a link to a folder alike with kDirNotFoundErr.
  EXPECT_EQ(DeleteObjectTree(FileRef{dir / "real/x"}), host::kDirNotFoundErr);
  EXPECT_EQ(DeleteObjectTree(FileRef{dir / "link"}), host::kDirNotFoundErr);
  EXPECT_FALSE(DeleteFolderAtPath(W(dir / "real"), false)) << "not empty, not recursive";
  EXPECT_TRUE(Exists(dir / "real/x"));
}

// Renaming over an existing file swaps the files in one step: the folder never sees the
// old file deleted (a delete-then-rename would show IN_DELETE for it).
TEST(FileSystem, RenamePathReplacesWithoutDeletingTheTargetFirst) {
  testutil::ScratchFolder dir;
  ASSERT_TRUE(WriteFile(dir / "doc.plw", "old"));
  ASSERT_TRUE(WriteFile(dir / "new.tmp", "new"));
  // Non-blocking, so the later read returns whatever is queued instead of waiting.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0) GTEST_SKIP() << "inotify is not available: " << std::strerror(errno);
  // Watches only deletions and renames into the scratch folder.
  ASSERT_GE(::inotify_add_watch(watch, dir.Path().c_str(), IN_DELETE | IN_MOVED_TO), 0);
  WideString path = W(dir / "new.tmp");
  // The new name is taken relative to the file's folder, and path is updated to the full new path.
  ASSERT_TRUE(RenamePath(path, L"doc.plw"));
  EXPECT_EQ(path, W(dir / "doc.plw"));
  EXPECT_EQ(ReadFile(dir / "doc.plw"), "new");
  // Aligned so that each record can be read in place through an inotify_event pointer.
  alignas(inotify_event) char buffer[4096];
  // If nothing was queued, the non-blocking read returns -1 and the assertion below fails.
  const ssize_t n = ::read(watch, buffer, sizeof buffer);
  ::close(watch);
  ASSERT_GT(n, 0);
  bool deleted = false;
  bool moved = false;
  // Records vary in length: each is the fixed header plus len bytes of padded name, so the walk
  // advances by both.
  for (ssize_t at = 0; at < n;) {
    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
    // Only events naming doc.plw count; events without a name have len 0.
    if (event->len > 0 && std::string(event->name) == "doc.plw") {
      deleted = deleted || (event->mask & IN_DELETE) != 0;
      moved = moved || (event->mask & IN_MOVED_TO) != 0;
    }
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  EXPECT_TRUE(moved);
  EXPECT_FALSE(deleted) << "the old file was deleted before the new one took its place";
}

TEST(FileSystem, RenamePathCases) {
  testutil::ScratchFolder dir;
  ASSERT_TRUE(WriteFile(dir / "a.txt", "a"));
  ASSERT_EQ(host::fs::WriteResourceFork(dir / "a.txt", "fork"), 0);
  WideString path = W(dir / "a.txt");
  ASSERT_TRUE(RenamePath(path, L"b.txt"));
  EXPECT_EQ(path, W(dir / "b.txt"));
  EXPECT_TRUE(host::fs::HasResourceFork(dir / "b.txt")) << "the fork moves with the file";
  // The old side file must be gone rather than left behind without its file.
  EXPECT_FALSE(Exists(dir / "._a.txt"));

  // A folder that holds things is not replaced; both stay.
  ASSERT_EQ(::mkdir((dir / "f1").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((dir / "f2").c_str(), 0700), 0);
  ASSERT_TRUE(WriteFile(dir / "f2/keep", "k"));
  WideString folder = W(dir / "f1");
  // f2 holds keep, so renaming f1 onto it fails and both folders stay.
  EXPECT_FALSE(RenamePath(folder, L"f2"));
  EXPECT_TRUE(Exists(dir / "f1"));
  EXPECT_EQ(ReadFile(dir / "f2/keep"), "k");
  ASSERT_TRUE(RenamePath(folder, L"f3"));
  // A renamed folder's path gets a trailing slash.
  EXPECT_EQ(folder, W(dir / "f3/"));

  WideString missing = W(dir / "missing");
  EXPECT_FALSE(RenamePath(missing, L"x"));
  WideString bad = W(dir / "b.txt");
  // A new name that reaches outside the folder is refused, and b.txt stays where it was.
  EXPECT_FALSE(RenamePath(bad, L"../escape"));
  EXPECT_TRUE(Exists(dir / "b.txt"));
}

TEST(FileSystem, RenameToBackupName) {
  testutil::ScratchFolder dir;
  ASSERT_TRUE(WriteFile(dir / "doc.plw", "v2"));
  WideString out;
  // The backup name appends "~". The original is moved rather than copied, so doc.plw no longer
  // exists.
  ASSERT_TRUE(RenameToBackupName(out, W(dir / "doc.plw"), false));
  EXPECT_EQ(out, W(dir / "doc.plw~"));
  EXPECT_EQ(ReadFile(dir / "doc.plw~"), "v2");
  EXPECT_FALSE(Exists(dir / "doc.plw"));

  ASSERT_TRUE(WriteFile(dir / "doc.plw", "v3"));
  // Fails because the backup exists and may not be replaced; the new doc.plw is left as it was.
  EXPECT_FALSE(RenameToBackupName(out, W(dir / "doc.plw"), false)) << "backup taken, no replace";
  EXPECT_EQ(ReadFile(dir / "doc.plw"), "v3");
  ASSERT_TRUE(RenameToBackupName(out, W(dir / "doc.plw"), true));
  EXPECT_EQ(ReadFile(dir / "doc.plw~"), "v3");
  // The previous call moved doc.plw away, so there is nothing left to back up.
  EXPECT_FALSE(RenameToBackupName(out, W(dir / "doc.plw"), true)) << "nothing to back up";
}

TEST(FileSystem, MakeUniqueFilePath) {
  testutil::ScratchFolder dir;
  WideString out;
  // A free name gets "__" inserted before the extension. Once that is taken a number from 0 to 999
  // follows, so with photo__ and photo__0 taken the result is photo__1.png.
  ASSERT_TRUE(MakeUniqueFilePath(out, W(dir / "photo.png")));
  EXPECT_EQ(out, W(dir / "photo__.png"));
  ASSERT_TRUE(WriteFile(dir / "photo__.png", ""));
  ASSERT_TRUE(WriteFile(dir / "photo__0.png", ""));
  ASSERT_TRUE(MakeUniqueFilePath(out, W(dir / "photo.png")));
  EXPECT_EQ(out, W(dir / "photo__1.png"));
  // A name without an extension takes the suffix at its end.
  ASSERT_TRUE(MakeUniqueFilePath(out, W(dir / "README")));
  EXPECT_EQ(out, W(dir / "README__"));
  ASSERT_TRUE(WriteFile(dir / "README__", ""));
  ASSERT_TRUE(MakeUniqueFilePath(out, W(dir / "README")));
  EXPECT_EQ(out, W(dir / "README__0"));
  // Every numbered name from 0 to 999 and the bare "x__.a" are taken, so the search runs out.
  for (int n = 0; n <= 999; ++n) ASSERT_TRUE(WriteFile(dir / ("x__" + std::to_string(n) + ".a"), ""));
  ASSERT_TRUE(WriteFile(dir / "x__.a", ""));
  EXPECT_FALSE(MakeUniqueFilePath(out, W(dir / "x.a")));
  // After a failure, out still holds the last name tried.
  EXPECT_EQ(out, W(dir / "x__999.a"));
}

TEST(FileSystem, BundleAndApplicationFolder) {
  WideString out;
  ASSERT_TRUE(GetBundleResourcePath(out, L"Localizable.strings"));
  // Resources are looked up in the Resources folder under PLENWICK_BUNDLE_DIR, and a missing one
  // fails.
  EXPECT_EQ(out, W(std::string(PLENWICK_BUNDLE_DIR) + "/Resources/Localizable.strings"));
  EXPECT_FALSE(GetBundleResourcePath(out, L"no such resource"));
  ASSERT_TRUE(GetAppFolderItemPath(out, L"Preloaders"));
  // The parent of the app folder item's path, plus the bundle name, must equal the bundle folder
  // itself.
  EXPECT_EQ(GetParentFolderPath(out, true) + L"Plenwick.app", W(std::string(PLENWICK_BUNDLE_DIR)));
}

TEST(FolderListing, ListsInNameOrderWithoutSideFiles) {
  testutil::ScratchFolder dir;
  // ._a.txt has a partner file and is hidden, while ._orphan has none and is listed like any file.
  for (const char* name : {"b.txt", "A.txt", "c", "a.txt", "._a.txt", "._orphan"})
    ASSERT_TRUE(WriteFile(dir / name, ""));
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
  WideString path;
  bool isFolder = true;
  std::vector<std::pair<std::string, bool>> seen;
  // The loop stops at the first false, which marks the end of the listing.
  for (bool ok = FindFirstFolderItem(W(dir.Path()), path, isFolder); ok; ok = FindNextFolderItem(path, isFolder)) {
    seen.emplace_back(WideToUtf8(path), isFolder);
  }
  EXPECT_TRUE(FindCloseFolderItems());
  // The order is by byte: '.' sorts before 'A', and 'A' before 'a'. The folder gets a trailing
  // slash and isFolder true.
  const std::vector<std::pair<std::string, bool>> expected = {
      {dir / "._orphan", false}, {dir / "A.txt", false}, {dir / "a.txt", false},
      {dir / "b.txt", false},    {dir / "c", false},     {dir / "folder/", true},
  };
  EXPECT_EQ(seen, expected);
  // After the close, no listing is open.
  EXPECT_FALSE(FindNextFolderItem(path, isFolder)) << "closed";

  // A new listing replaces one still open.
  ASSERT_TRUE(FindFirstFolderItem(W(dir.Path()), path, isFolder));
  // An empty folder yields no first item, and the following Next finds nothing either, so the
  // earlier listing is not resumed.
  ASSERT_TRUE(FindFirstFolderItem(W(dir / "folder"), path, isFolder) == false);  // empty folder
  EXPECT_FALSE(FindNextFolderItem(path, isFolder));
  EXPECT_FALSE(FindFirstFolderItem(W(dir / "missing"), path, isFolder));
  // The result is ignored; this only closes any listing still open.
  FindCloseFolderItems();
}

TEST(FolderListing, FindFileInFolderTree) {
  testutil::ScratchFolder dir;
  ASSERT_EQ(::mkdir((dir / "a").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((dir / "b").c_str(), 0700), 0);
  ASSERT_TRUE(WriteFile(dir / "b/Target.swf", ""));
  ASSERT_TRUE(WriteFile(dir / "a/target.SWF", ""));
  ASSERT_EQ(::symlink("..", (dir / "a/loop").c_str()), 0);  // a cycle that must not be entered
  WideString out;
  // The name matches regardless of case. Folder a is searched before b, so a/target.SWF is found
  // although b also holds a match.
  ASSERT_TRUE(FindFileInFolderTree(L"TARGET.swf", W(dir.Path()), out));
  EXPECT_EQ(out, W(dir / "a/target.SWF")) << "depth first in name order";
  EXPECT_FALSE(FindFileInFolderTree(L"none", W(dir.Path()), out));
}

TEST(FolderListing, PathListSortsByFileNameIgnoringCase) {
  PathList list;
  list.AddAbsolute(L"/x/beta.png");
  list.AddAbsolute(L"/y/Alpha.png");
  list.AddAbsolute(L"/a/gamma.png");
  // A relative path is stored under the main bundle path, as At(1) shows.
  list.AddAbsolute(L"rel/alpha.png");
  // The sort compares file names only, ignoring case and folders. Alpha ties with alpha, and the
  // test expects /y/Alpha.png ahead of rel/alpha.png.
  list.SortByName();
  ASSERT_EQ(list.Count(), 4u);
  EXPECT_EQ(list.At(0), WideString(L"/y/Alpha.png"));
  EXPECT_EQ(list.At(1), GetMainBundlePath() + L"rel/alpha.png");
  EXPECT_EQ(list.At(2), WideString(L"/x/beta.png"));
  EXPECT_EQ(list.At(3), WideString(L"/a/gamma.png"));
}

}  // namespace file_system_test
}  // namespace
