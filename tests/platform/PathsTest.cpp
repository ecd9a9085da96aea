/*
 * Checks the path helpers that work on wide strings. They classify colon-separated (HFS) and
 * slash-separated paths, normalize separators and trailing slashes, resolve paths against the main
 * bundle folder, and split out names and extensions. They also resolve dots textually and on disk,
 * compute relative paths, and make file references to objects on disk. Most tests are tables of
 * input and expected output run through one helper. The disk tests first build a scratch folder
 * with subfolders, a file and symbolic links, since their answers depend on what exists there.
 */
#include "platform/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/Scratch.h"

namespace {

TEST(Paths, PathStyle) {
  const struct {
    const wchar_t* path;
    int style;
  } cases[] = {
      {L"Macintosh HD:Users:me", kHfsPathStyle},
      {L"/Users/me", kPosixPathStyle},
      {L"file:///x:y", kPosixPathStyle},
      {L"a:b/c", kPosixPathStyle},
      {L"", kPosixPathStyle},
  };
  // A colon alone does not make a path HFS: a file URL, a path with both colons and slashes, and
  // an empty path all count as POSIX.
  for (const auto& c : cases) EXPECT_EQ(GetPathStyle(c.path), c.style) << WideToUtf8(c.path);
}

TEST(Paths, TrailingSlashAndSeparators) {
  const struct {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {{L"/a/b", L"/a/b/"}, {L"/a/b//\\", L"/a/b/"}, {L"", L""}, {L"//", L"/"}, {L"\\", L"/"}};
  for (const auto& c : cases) {
    WideString path = c.in;
    EnsureTrailingSlash(path);
    EXPECT_EQ(path, WideString(c.out)) << WideToUtf8(c.in);
  }
  // Colons and backslashes both become slashes.
  EXPECT_EQ(NormalizePathSeparators(L"a:b\\c/d"), WideString(L"a/b/c/d"));
  EXPECT_TRUE(IsRelativePath(L"images/a.png"));
  EXPECT_FALSE(IsRelativePath(L"/a"));
  EXPECT_FALSE(IsRelativePath(L"\\a"));
  // The empty path does not count as relative, so it is not joined to a folder.
  EXPECT_FALSE(IsRelativePath(L""));
}

TEST(Paths, AbsolutePathsAreRelativeToTheBundle) {
  const WideString bundle = GetMainBundlePath();
  ASSERT_FALSE(bundle.empty());
  EXPECT_EQ(bundle.back(), L'/');
  // Relative paths are joined to the bundle path, which already ends in a slash.
  EXPECT_EQ(MakeAbsolutePath(L"images/a.png"), bundle + L"images/a.png");
  // Paths starting with a slash or backslash come back unchanged, dots included, and an empty path
  // stays empty.
  EXPECT_EQ(MakeAbsolutePath(L"\\x"), WideString(L"\\x"));
  EXPECT_EQ(MakeAbsolutePath(L"/a/../b"), WideString(L"/a/../b"));
  EXPECT_EQ(MakeAbsolutePath(L""), WideString());
  WideString out;
  AssignAbsolutePath(out, L"x");
  EXPECT_EQ(out, bundle + L"x");
}

TEST(Paths, TakingPathsApart) {
  // With true the result keeps its trailing separator. A trailing slash on the input is ignored,
  // so /a/b/ gives /a. HFS paths split at colons, and the parent of /a is root.
  EXPECT_EQ(GetParentFolderPath(L"/a/b/c.png", false), WideString(L"/a/b"));
  EXPECT_EQ(GetParentFolderPath(L"/a/b/c.png", true), WideString(L"/a/b/"));
  EXPECT_EQ(GetParentFolderPath(L"/a/b/", false), WideString(L"/a"));
  EXPECT_EQ(GetParentFolderPath(L"/a", true), WideString(L"/"));
  EXPECT_EQ(GetParentFolderPath(L"HD:Users:me", false), WideString(L"HD:Users"));
  EXPECT_EQ(GetParentFolderPath(L"HD:Users:me", true), WideString(L"HD:Users:"));
  EXPECT_EQ(GetParentFolderPath(L"", true), WideString());

  EXPECT_EQ(GetFileName(L"/a/b.tar.gz"), WideString(L"b.tar.gz"));
  // true strips only the last extension: b.tar.gz becomes b.tar.
  EXPECT_EQ(GetFileName(L"/a/b.tar.gz", true), WideString(L"b.tar"));
  // The trailing slash is skipped so that the folder's own name is returned.
  EXPECT_EQ(GetFileName(L"/a/folder/"), WideString(L"folder"));
  EXPECT_EQ(GetFileName(L""), WideString());
  EXPECT_EQ(GetPathExtension(L"/a/b.tar.gz"), WideString(L"gz"));
  // true keeps the dot in the result.
  EXPECT_EQ(GetPathExtension(L"/a/b.tar.gz", true), WideString(L".gz"));
  EXPECT_EQ(GetPathExtension(L"/a/README"), WideString());
  EXPECT_EQ(GetPathExtension(L"/a.d/README"), WideString()) << "a dot in a folder name is no extension";

  // The new extension is given with its dot. A path without an extension gets it appended, and an
  // empty extension removes the old one.
  EXPECT_EQ(ReplacePathExtension(L"/a/movie.fla", L".swf"), WideString(L"/a/movie.swf"));
  EXPECT_EQ(ReplacePathExtension(L"/a/movie", L".swf"), WideString(L"/a/movie.swf"));
  EXPECT_EQ(ReplacePathExtension(L"/a/movie.fla", L""), WideString(L"/a/movie"));
  // A trailing slash means the path names a folder, so the name is added inside it instead of
  // replacing the last component.
  EXPECT_EQ(ReplaceFileName(L"/a/b/", L"c"), WideString(L"/a/b/c"));
  EXPECT_EQ(ReplaceFileName(L"/a/b", L"c"), WideString(L"/a/c"));
  EXPECT_EQ(ReplaceFileName(L"", L"c"), WideString(L"c"));
  WideString out;
  // Extra trailing slashes on the folder collapse before the name is joined.
  AppendPathComponent(out, L"x.png", L"/a/b//");
  EXPECT_EQ(out, WideString(L"/a/b/x.png"));
  // A relative folder is taken from the bundle, so res/x ends up under it.
  EXPECT_TRUE(MakePathInFolder(out, L"x", L"res"));
  EXPECT_EQ(out, GetMainBundlePath() + L"res/x");
}

TEST(Paths, PathsDifferIgnoresCase) {
  // Letter case is ignored, but a trailing slash still counts as a difference.
  EXPECT_FALSE(PathsDiffer(L"/A/b", L"/a/B"));
  EXPECT_TRUE(PathsDiffer(L"/a/b", L"/a/c"));
  EXPECT_TRUE(PathsDiffer(L"/a/b", L"/a/b/"));
}

TEST(Paths, NormalizePathResolvesDotsWithoutTheDisk) {
  const struct {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"/a/b/../c", L"/a/c"},
      {L"/a/./b//c/", L"/a/b/c/"},
      {L"/..", L"/"},
      {L"/a/b/..", L"/a/"},
      {L"a/../../b", L"../b"},
      {L"./x", L"x"},
      {L"/", L"/"},
      {L".", L"."},
  };
  // Dots are resolved as text: .. at root stays at root, and a trailing slash survives. For
  // a/../../b, a cancels the first .., while the second has nothing left to cancel and stays,
  // giving ../b.
  for (const auto& c : cases) EXPECT_EQ(NormalizePath(c.in), WideString(c.out)) << WideToUtf8(c.in);
}

// A whole path names what the system names by the path as written: ".." after a link climbs
// from where the link leads; after a folder, a file or a name that is not there it takes that
// name away.
TEST(Paths, WholePathsNameWhatTheSystemFinds) {
  testutil::ScratchFolder scratch;
  char real[4096];
  // realpath gives the scratch folder with no links in it, so the expected results compare equal
  // to what the helper returns.
  ASSERT_NE(::realpath(scratch.Path().c_str(), real), nullptr);
  const std::string d = real;
  ASSERT_EQ(::mkdir((d + "/sub").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((d + "/deep").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((d + "/deep/in").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((d + "/deep/in/leaf").c_str(), 0700), 0);
  ASSERT_TRUE(testutil::WriteFile(d + "/file.txt", "x"));
  // link is an absolute link to deep/in, link2 is a relative link that goes through link, and
  // dangling points at nothing.
  ASSERT_EQ(::symlink((d + "/deep/in").c_str(), (d + "/link").c_str()), 0);
  ASSERT_EQ(::symlink("link", (d + "/link2").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (d + "/dangling").c_str()), 0);
  // Compare link/leaf/..: leaf is a real folder, so .. removes it and link stays unresolved. In
  // link/.., the .. instead climbs from deep/in to deep.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {d + "/sub/../x.swf", d + "/x.swf"},
      {d + "/nosuch/../x.swf", d + "/x.swf"},
      {d + "/nosuch/more/../../x.swf", d + "/x.swf"},
      {d + "/file.txt/../x.swf", d + "/x.swf"},
      {d + "/dangling/../x.swf", d + "/x.swf"},
      {d + "/link/../x.swf", d + "/deep/x.swf"},
      {d + "/link2/../x.swf", d + "/deep/x.swf"},
      {d + "/link/leaf/../x.swf", d + "/link/x.swf"},
      {d + "/link/../../x.swf", d + "/x.swf"},
      {d + "/./sub//x.swf", d + "/sub/x.swf"},
      {d + "/sub/", d + "/sub/"},
      {d + "/sub/..", d + "/"},
      {d + "/link", d + "/link"},
      {"/..", "/"},
      {"/../a", "/a"},
      {"/", "/"},
      {"a/../../b", "../b"},
      {"", ""},
  };
  // Each case goes from UTF-8 to wide text and back.
  for (const auto& c : cases) EXPECT_EQ(WideToUtf8(MakeWholePath(Utf8ToWide(c.in))), c.out) << c.in;
}

TEST(Paths, RelativePaths) {
  // The base is a document file, and results are relative to its folder. They are written with ./
  // when the target is in that folder or below it.
  const wchar_t* base = L"/Users/me/work/doc.plw";
  const struct {
    const wchar_t* base;
    const wchar_t* target;
    const wchar_t* relative;
  } cases[] = {
      {base, L"/Users/me/work/a.png", L"./a.png"},
      {base, L"/Users/me/work/img/a.png", L"./img/a.png"},
      {base, L"/Users/me/a.png", L"../a.png"},
      {base, L"/Users/me/other/a.png", L"../other/a.png"},
      {base, L"/a.png", L"../../../a.png"},
      {base, L"/Users/me/workshop/a.png", L"../workshop/a.png"},
      {base, L"/Users/me/work/", L"."},
      {base, L"", L""},
      // Dots in either path are resolved before the paths are compared.
      {L"/Users/me/x/../work/doc.plw", L"/Users/me/work/a.png", L"./a.png"},
      {L"/Users/me/work/./doc.plw", L"/Users/me/work/img/../a.png", L"./a.png"},
      {base, L"/Users/me/work/../other/a.png", L"../other/a.png"},
      // Components compare case-sensitively.
      {base, L"/Users/me/Work/a.png", L"../Work/a.png"},
  };
  // For /Users/me/workshop/a.png, workshop shares only the leading text of work, not the
  // component. The result therefore goes up one level and down into workshop.
  for (const auto& c : cases) {
    EXPECT_EQ(ComputeRelativePath(c.base, c.target), WideString(c.relative))
        << WideToUtf8(c.base) << " -> " << WideToUtf8(c.target);
  }
  // MakeRelativePath takes the base first, while RelativizePath takes the target first; both give
  // the same answer here.
  EXPECT_EQ(MakeRelativePath(base, L"/Users/me/a.png"), WideString(L"../a.png"));
  EXPECT_EQ(RelativizePath(L"/Users/me/a.png", base), WideString(L"../a.png"));
}

TEST(Paths, ReferencesToObjectsOnDisk) {
  testutil::ScratchFolder dir;
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0700), 0);
  ASSERT_TRUE(testutil::WriteFile(dir / "sub/f.txt", "x"));
  ASSERT_EQ(::symlink("sub/f.txt", (dir / "alias").c_str()), 0);
  ASSERT_EQ(::symlink("alias", (dir / "alias2").c_str()), 0);

  FileRef ref;
  // The stored reference path drops the trailing slash, and the slash comes back when a folder is
  // turned back into a path.
  EXPECT_TRUE(PathToFSRef(Utf8ToWide(dir / "sub/"), ref));
  EXPECT_EQ(ref.path, dir / "sub");
  EXPECT_EQ(PathFromFSRef(ref), Utf8ToWide(dir / "sub/"));
  EXPECT_TRUE(PathToFSRef(Utf8ToWide(dir / "sub/f.txt"), ref));
  EXPECT_EQ(PathFromFSRef(ref), Utf8ToWide(dir / "sub/f.txt"));

  // A missing object: false, with the reference naming its folder for the creation helpers.
  EXPECT_FALSE(PathToFSRef(Utf8ToWide(dir / "sub/missing.txt"), ref));
  EXPECT_EQ(ref.path, dir / "sub");
  // PathToFSSpec gives a null reference for a missing object or an empty path.
  EXPECT_TRUE(PathToFSSpec(Utf8ToWide(dir / "sub/missing.txt")).IsNull());
  EXPECT_TRUE(PathToFSSpec(L"").IsNull());
  // The parent folder reference is found even though the file itself is missing.
  EXPECT_TRUE(ParentFolderFSRef(Utf8ToWide(dir / "sub/missing.txt"), ref));
  EXPECT_EQ(ref.path, dir / "sub");

  // Links stand for alias files: the reference names the link, resolving follows chains.
  const FileRef alias = PathToFSSpec(Utf8ToWide(dir / "alias2"));
  EXPECT_EQ(PathFromFSRef(alias), Utf8ToWide(dir / "alias2"));
  char real[4096];
  ASSERT_NE(::realpath((dir / "sub/f.txt").c_str(), real), nullptr);
  // realpath follows both links, so this is the file under sub.
  EXPECT_EQ(ResolveAliasFSRef(alias).path, std::string(real));
  // A reference that is not a link resolves to itself.
  EXPECT_EQ(ResolveAliasFSRef(ref), ref);

  EXPECT_TRUE(PathExists(Utf8ToWide(dir / "sub/f.txt")));
  EXPECT_TRUE(PathExists(Utf8ToWide(dir / "sub/")));
  EXPECT_FALSE(PathExists(Utf8ToWide(dir / "nothing")));
  // An empty path does not exist.
  EXPECT_FALSE(PathExists(L""));
  // Names are UTF-8 on disk.
  ASSERT_TRUE(testutil::WriteFile(dir / "\xce\xb1\xce\xb2.txt", "x"));
  // The file written with UTF-8 bytes is found through the wide form of the same two characters.
  EXPECT_TRUE(PathExists(Utf8ToWide(dir.Path()) + L"/\u03b1\u03b2.txt"));
}

}  // namespace
