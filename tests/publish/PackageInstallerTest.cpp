/*
 * Builds small install packages on disk, either by packing a real folder tree with
 * InstallerPackage or by writing an installer.dat description by hand, then installs one item with
 * PackageInstaller and checks what reached the disk. Every test works under one temporary root
 * holding a home folder for the locator, the package folder, and a custom folder handed to Install
 * as the caller's destination. Data files named by a hand-written description are compressed with
 * Deflate unless marked otherwise. Install overwrites its folder argument with the destination it
 * used, and failures are read from its false result, the text of Error and a listing of the tree.
 */
#include "publish/PackageInstaller.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/FinderInfo.h"
#include "host/ResourceFork.h"
#include "platform/Checksum.h"
#include "tests/publish/InstallerScratch.h"

namespace {

using installertest::ListTree;
using installertest::ReadBytes;
using installertest::Scratch;
using installertest::WriteBytes;

// Produces the compressed form that package data files are read in by default. CompressToNewBuffer
// sets length to the compressed size, and out owns the buffer, so the bytes are copied into the
// string before out frees them at return.
std::string Deflate(const std::string& bytes) {
  size_t length = 0;
  auto out = CompressToNewBuffer(bytes.data(), bytes.size(), length);
  return std::string(reinterpret_cast<char*>(out.get()), length);
}

// A temporary root with a home folder (the locator's), a package folder and a folder for
// "custom" items.
class PackageInstallerTest : public ::testing::Test {
 protected:
  // The three folders exist before any test body runs, so each test starts from an existing home,
  // package folder and custom folder.
  PackageInstallerTest() : locator_(root_ / "home", "") {
    std::filesystem::create_directories(root_ / "home");
    std::filesystem::create_directories(root_ / "pkg");
    std::filesystem::create_directories(root_ / "custom");
  }

  // Reads a description written by hand (names and all) into the package.
  void Describe(const std::string& items) {
    WriteBytes(root_ / "pkg/installer.dat", "<installer>" + items + "</installer>");
    // A failed ASSERT_TRUE here ends only Describe, not the calling test, which then goes on with
    // whatever description package_ last held.
    ASSERT_TRUE(package_.ReadDescription(Utf8ToWide(root_ / "pkg/installer.dat")));
  }
  WideString Pkg() { return Utf8ToWide(root_ / "pkg"); }

  // Declared first because locator_ is built from its path: members are constructed in declaration
  // order and destroyed in reverse, so the folder outlives the locator and the package.
  Scratch root_;
  XdgFolderLocator locator_;
  InstallerPackage package_;
};

// Packs a real bundle holding a plist, a 10000-byte file and an empty file with a resource fork.
// It writes the package and then reads the description back into package_, the same way a
// hand-written one is read.
TEST_F(PackageInstallerTest, APackedBundleIsInstalledIntoTheUsersScreenSavers) {
  const std::string src = root_ / "src/Movie.saver";
  std::filesystem::create_directories(src + "/Contents/MacOS");
  WriteBytes(src + "/Contents/Info.plist", "<plist/>");
  WriteBytes(src + "/Contents/MacOS/fssx", std::string(10000, 'x'));
  WriteBytes(src + "/Contents/Icon", "");
  // The fork sits on a file whose data is empty, so packing and installing must carry the fork
  // separately from the zero-length data.
  ASSERT_EQ(host::fs::WriteResourceFork(src + "/Contents/Icon", "icon fork"), 0);
  InstallerPackage built;
  InstallItem* item = built.AddItem(InstallLocation::kScreenSaver, InstallDomain::kCurrentUser);
  ASSERT_TRUE(built.AddPath(Utf8ToWide(src), item));
  ASSERT_TRUE(built.WritePackage(Pkg()));
  ASSERT_TRUE(package_.ReadDescription(Utf8ToWide(root_ / "pkg/installer.dat")));

  int calls = 0;
  std::vector<std::string> treeAtLastCall;
  PackageInstaller installer(locator_, Pkg());
  // The second argument, 77, comes back as the word on every call. Each call snapshots the
  // installed tree, so the test can see what existed when progress was last reported.
  installer.SetProgressHook(
      [&](uint32_t word) {
        EXPECT_EQ(word, 77u);
        ++calls;
        treeAtLastCall = ListTree(root_ / "home/.local/share/Screen Savers");
      },
      77);
  // Although custom is passed in, a screensaver item goes to the locator's Screen Savers folder
  // under home. Install rewrites folder to that destination with a trailing slash and leaves
  // custom empty.
  WideString folder = Utf8ToWide(root_ / "custom");
  ASSERT_TRUE(installer.Install(*package_.Items().at(0), folder)) << installer.Error();
  const std::string savers = root_ / "home/.local/share/Screen Savers";
  EXPECT_EQ(WideToUtf8(folder), savers + "/");
  // The resource fork shows up on disk as a ._Icon file beside Icon; this is the only entry that
  // does not come straight from the source tree.
  const std::vector<std::string> expected = {"Movie.saver/",
                                             "Movie.saver/Contents/",
                                             "Movie.saver/Contents/._Icon",
                                             "Movie.saver/Contents/Icon",
                                             "Movie.saver/Contents/Info.plist",
                                             "Movie.saver/Contents/MacOS/",
                                             "Movie.saver/Contents/MacOS/fssx"};
  EXPECT_EQ(ListTree(savers), expected);
  EXPECT_EQ(ReadBytes(savers + "/Movie.saver/Contents/Info.plist"), "<plist/>");
  EXPECT_EQ(ReadBytes(savers + "/Movie.saver/Contents/MacOS/fssx"), std::string(10000, 'x'));
  EXPECT_EQ(ReadBytes(savers + "/Movie.saver/Contents/Icon"), "");
  std::string fork;
  bool exists = false;
  ASSERT_EQ(host::fs::ReadResourceFork(savers + "/Movie.saver/Contents/Icon", fork, exists), 0);
  EXPECT_EQ(fork, "icon fork");
  // One call per node (the item, three folders, three files), the last after everything.
  EXPECT_EQ(calls, 7);
  EXPECT_EQ(treeAtLastCall, expected);
  EXPECT_TRUE(ListTree(root_ / "custom").empty());
}

// Type and creator codes of any value reach the installed file's Finder information as the
// packed file had them, codes of 0x80000000 and above (a first character beyond ASCII) too.
TEST_F(PackageInstallerTest, TypeAndCreatorCodesReachTheInstalledFile) {
  // The three files cover a code below 0x80000000 and codes with the top bit set, up to all bits
  // set. Any sign or byte-order slip between packing and writing back would change them.
  const std::string src = root_ / "src/Codes";
  std::filesystem::create_directories(src);
  const struct {
    const char* name;
    uint32_t type, creator;
  } files[] = {
      {"text", 0x54455854u, 0x74747874u}, {"high", 0xA5534146u, 0x80000000u}, {"all", 0xFFFFFFFFu, 0xC4E9F8FFu}};
  for (const auto& f : files) {
    WriteBytes(src + "/" + f.name, f.name);
    host::fs::FinderInfoBytes info{};
    host::fs::PutU32(info, host::fs::kFileTypeOffset, f.type);
    host::fs::PutU32(info, host::fs::kFileCreatorOffset, f.creator);
    // GTEST_SKIP returns from the whole test body, so on a file system without extended attributes
    // no package is built at all.
    if (host::fs::WriteFinderInfo(src + "/" + f.name, info) == host::fs::AttrResult::kUnsupported) {
      GTEST_SKIP() << "the file system keeps no extended attributes";
    }
  }
  InstallerPackage built;
  InstallItem* item = built.AddItem(InstallLocation::kScreenSaver, InstallDomain::kCurrentUser);
  ASSERT_TRUE(built.AddPath(Utf8ToWide(src), item));
  ASSERT_TRUE(built.WritePackage(Pkg()));
  ASSERT_TRUE(package_.ReadDescription(Utf8ToWide(root_ / "pkg/installer.dat")));
  PackageInstaller installer(locator_, Pkg());
  WideString folder;
  ASSERT_TRUE(installer.Install(*package_.Items().at(0), folder)) << installer.Error();
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    // The attribute as the file system holds it, in its big-endian layout.
    const std::string installed = root_ / "home/.local/share/Screen Savers/Codes/" + f.name;
    // The attribute is 32 bytes, with type in bytes 0 to 3 and creator in bytes 4 to 7. For
    // "high", bytes 0 to 3 hold A5 53 41 46, and at(0) rebuilds 0xA5534146.
    unsigned char bytes[32] = {};
    ASSERT_EQ(::getxattr(installed.c_str(), host::fs::kFinderInfoAttribute, bytes, sizeof bytes), 32);
    const auto at = [&](int i) {
      return (uint32_t{bytes[i]} << 24) | (uint32_t{bytes[i + 1]} << 16) | (uint32_t{bytes[i + 2]} << 8) | bytes[i + 3];
    };
    EXPECT_EQ(at(0), f.type);
    EXPECT_EQ(at(4), f.creator);
  }
}

// Each case writes a one-file item with the given location and domain. It then checks where the
// file lands, or that an unusable domain is refused with nothing written.
TEST_F(PackageInstallerTest, DomainsAndLocationsLeadWhereTheyMeanSomething) {
  WriteBytes(root_ / "pkg/data1.dat", Deflate("payload"));
  struct Case {
    const char* location;
    const char* domain;
    const char* installedAt;  // under the root; "" for a refusal
  };
  const std::vector<Case> cases = {
      {"screensaver", "current_user", "home/.local/share/Screen Savers/f"},
      {"application", "current_user", "home/Applications/f"},
      {"custom", "current_user", "custom/f"},
      {"desktop", "system", "custom/f"},  // no folder of its own: the caller's, whatever the domain
      {"screensaver", "system", ""},
      {"screensaver", "all_users", ""},
      {"application", "network", ""},
      {"application", "classic", ""},
  };
  // home and custom are rebuilt each round so a file left by an earlier case cannot satisfy a
  // later check. The Screen Savers and Applications folders must therefore be created by Install
  // itself.
  for (const Case& c : cases) {
    std::filesystem::remove_all(root_ / "home");
    std::filesystem::remove_all(root_ / "custom");
    std::filesystem::create_directories(root_ / "home");
    std::filesystem::create_directories(root_ / "custom");
    Describe(std::string("<install_item location=\"") + c.location + "\" domain=\"" + c.domain +
             "\"><install_file name=\"f\" dname=\"data1.dat\" /></install_item>");
    PackageInstaller installer(locator_, Pkg());
    WideString folder = Utf8ToWide(root_ / "custom");
    const bool ok = installer.Install(*package_.Items().at(0), folder);
    // An empty installedAt marks a refusal. The error must mention the domain, and neither home
    // nor custom may gain any entry, not even an empty destination folder.
    if (*c.installedAt == '\0') {
      EXPECT_FALSE(ok) << c.location << " " << c.domain;
      EXPECT_NE(installer.Error().find("domain"), std::string::npos) << installer.Error();
      EXPECT_TRUE(ListTree(root_ / "home").empty()) << c.domain;
      EXPECT_TRUE(ListTree(root_ / "custom").empty()) << c.domain;
    } else {
      ASSERT_TRUE(ok) << c.location << " " << c.domain << ": " << installer.Error();
      // The returned folder may end with '/', so it is joined with the file name and normalised
      // before the compare. For example, application under current_user must come out as the
      // root's home/Applications/f.
      EXPECT_EQ(ReadBytes(root_ / c.installedAt), "payload") << c.location;
      // The folder argument holds the destination used (the caller's own for "custom").
      EXPECT_EQ((std::filesystem::path(WideToUtf8(folder)) / "f").lexically_normal(),
                std::filesystem::path(root_ / c.installedAt))
          << c.location;
    }
  }
}

// An existing Box holding old.txt and f meets an install of Box with files f and g. With never,
// the existing folder and both old files are kept. With always and if_newer, this setup replaces
// the folder whole, so old.txt is gone rather than merely f overwritten.
TEST_F(PackageInstallerTest, ReplacePoliciesKeepOrReplaceWhatExists) {
  WriteBytes(root_ / "pkg/data1.dat", Deflate("new"));
  struct Case {
    const char* replace;  // the nodes' policy
    bool keeps;
  };
  const std::vector<Case> cases = {{"never", true}, {"always", false}, {"if_newer", false}};
  for (const Case& c : cases) {
    const std::string dest = root_ / "custom";
    std::filesystem::remove_all(dest);
    std::filesystem::create_directories(dest + "/Box");
    WriteBytes(dest + "/Box/old.txt", "old");
    WriteBytes(dest + "/Box/f", "old f");
    // Folders and files read from a description carry "always"; the policy is set on them here.
    Describe(
        "<install_item location=\"custom\"><install_folder name=\"Box\"><install_file name=\"f\" "
        "dname=\"data1.dat\" /><install_file name=\"g\" dname=\"data1.dat\" /></install_folder></install_item>");
    const InstallItem& item = *package_.Items().at(0);
    ReplacePolicy policy = ReplacePolicy::kAlways;
    ASSERT_TRUE(ParseReplacePolicy(Utf8ToWide(c.replace), policy));
    // Items hands out the nodes as const only. The casts write the parsed policy onto the Box
    // folder node and onto each of its two file nodes.
    const_cast<InstallItem&>(*item.Children()[0]).replace = policy;
    for (const auto& file : item.Children()[0]->Children()) const_cast<InstallItem&>(*file).replace = policy;

    PackageInstaller installer(locator_, Pkg());
    WideString folder = Utf8ToWide(dest);
    ASSERT_TRUE(installer.Install(item, folder)) << c.replace << ": " << installer.Error();
    EXPECT_EQ(ReadBytes(dest + "/Box/g"), "new") << c.replace;  // children installed either way
    if (c.keeps) {
      EXPECT_EQ(ReadBytes(dest + "/Box/old.txt"), "old") << c.replace;
      EXPECT_EQ(ReadBytes(dest + "/Box/f"), "old f") << c.replace;
    } else {
      EXPECT_FALSE(std::filesystem::exists(dest + "/Box/old.txt")) << c.replace;
      EXPECT_EQ(ReadBytes(dest + "/Box/f"), "new") << c.replace;
    }
  }
}

// secret.dat lies in the root, outside the package folder, so a dname that climbs there with ../
// must be refused rather than read.
TEST_F(PackageInstallerTest, NamesThatLeaveTheirFolderAreRefused) {
  WriteBytes(root_ / "pkg/data1.dat", Deflate("x"));
  WriteBytes(root_ / "secret.dat", Deflate("secret"));
  // Covers names with a parent step, a slash, an absolute path, an empty value, a dot or no name
  // at all, on both files and folders. It also covers data references that leave the package
  // folder or give an absolute path.
  const std::vector<std::string> nodes = {
      "<install_file name=\"../escaped\" dname=\"data1.dat\" />",
      "<install_file name=\"sub/x\" dname=\"data1.dat\" />",
      "<install_file name=\"\" dname=\"data1.dat\" />",
      "<install_file name=\"..\" dname=\"data1.dat\" />",
      "<install_file dname=\"data1.dat\" />",
      "<install_folder name=\"..\"><install_file name=\"escaped\" dname=\"data1.dat\" /></install_folder>",
      "<install_folder name=\".\" />",
      "<install_folder name=\"\" />",
      "<install_folder name=\"/abs\" />",
      "<install_file name=\"ok\" dname=\"../secret.dat\" />",
      "<install_file name=\"ok\" rname=\"/etc/passwd\" />",
  };
  for (const std::string& node : nodes) {
    // The destination is custom/inner, so a name stepping one level up would land in custom, where
    // the first listing would show it.
    const std::string dest = root_ / "custom/inner";
    std::filesystem::remove_all(root_ / "custom");
    std::filesystem::create_directories(dest);
    WriteBytes(dest + "/keep", "keep");
    Describe("<install_item location=\"custom\">" + node + "</install_item>");
    PackageInstaller installer(locator_, Pkg());
    WideString folder = Utf8ToWide(dest);
    EXPECT_FALSE(installer.Install(*package_.Items().at(0), folder)) << node;
    EXPECT_NE(installer.Error().find("not a plain name"), std::string::npos) << node << ": " << installer.Error();
    EXPECT_EQ(ListTree(root_ / "custom"), (std::vector<std::string>{"inner/", "inner/keep"})) << node;
    // The whole root is listed as well, so no new entry may appear anywhere: not an escaped file,
    // not a copy of secret.dat. The one pre-existing file, keep, must stay.
    EXPECT_EQ(ListTree(root_.Path()),
              (std::vector<std::string>{"custom/", "custom/inner/", "custom/inner/keep", "home/", "pkg/",
                                        "pkg/data1.dat", "pkg/installer.dat", "secret.dat"}))
        << node;
  }
}

// Files a, b and c are installed in order. When b fails, a stays on disk, c is never written, and
// the error names the cause.
TEST_F(PackageInstallerTest, AFailingChildStopsItsLaterSiblingsAndIsReported) {
  WriteBytes(root_ / "pkg/data1.dat", Deflate("one"));
  WriteBytes(root_ / "pkg/raw.dat", "stored as it is");
  WriteBytes(root_ / "pkg/bad.dat", "not zlib");
  struct Case {
    const char* second;
    const char* error;
  };
  // bad.dat carries no cmp attribute yet is reported as damaged, so a dname without cmp is read as
  // compressed. raw.dat marked cmp="true" fails the same way. A missing file reports the system
  // error text after its name.
  const std::vector<Case> cases = {
      {"<install_file name=\"b\" dname=\"missing.dat\" />", "missing.dat: No such file or directory"},
      {"<install_file name=\"b\" dname=\"bad.dat\" />", "damaged"},
      {"<install_file name=\"b\" rname=\"bad.dat\" />", "damaged"},
      {"<install_file name=\"b\" dname=\"raw.dat\" cmp=\"true\" />", "damaged"},
  };
  for (const Case& c : cases) {
    const std::string dest = root_ / "custom";
    std::filesystem::remove_all(dest);
    std::filesystem::create_directories(dest);
    Describe(std::string("<install_item location=\"custom\"><install_file name=\"a\" dname=\"data1.dat\" />") +
             c.second + "<install_file name=\"c\" dname=\"data1.dat\" /></install_item>");
    PackageInstaller installer(locator_, Pkg());
    WideString folder = Utf8ToWide(dest);
    EXPECT_FALSE(installer.Install(*package_.Items().at(0), folder)) << c.second;
    EXPECT_NE(installer.Error().find(c.error), std::string::npos) << installer.Error();
    // Only a remains: the install does not roll back siblings that were already written.
    EXPECT_EQ(ListTree(dest), (std::vector<std::string>{"a"})) << c.second;
  }

  // The same data file said to be stored uncompressed installs as it is.
  Describe(
      "<install_item location=\"custom\"><install_file name=\"b\" dname=\"raw.dat\" cmp=\"false\" />"
      "</install_item>");
  PackageInstaller installer(locator_, Pkg());
  WideString folder = Utf8ToWide(root_ / "custom");
  ASSERT_TRUE(installer.Install(*package_.Items().at(0), folder)) << installer.Error();
  EXPECT_EQ(ReadBytes(root_ / "custom/b"), "stored as it is");
}

// custom/f is a link to a file outside and custom/D a link to a folder elsewhere. Installing must
// remove each link and write a real file or folder in its place.
TEST_F(PackageInstallerTest, ALinkInTheWayIsReplacedNotWrittenThrough) {
  WriteBytes(root_ / "pkg/data1.dat", Deflate("new"));
  WriteBytes(root_ / "outside", "outside");
  std::filesystem::create_directories(root_ / "elsewhere");
  ASSERT_EQ(::symlink((root_ / "outside").c_str(), (root_ / "custom/f").c_str()), 0);
  ASSERT_EQ(::symlink((root_ / "elsewhere").c_str(), (root_ / "custom/D").c_str()), 0);
  Describe(
      "<install_item location=\"custom\"><install_file name=\"f\" dname=\"data1.dat\" />"
      "<install_folder name=\"D\"><install_file name=\"g\" dname=\"data1.dat\" /></install_folder>"
      "</install_item>");
  PackageInstaller installer(locator_, Pkg());
  WideString folder = Utf8ToWide(root_ / "custom");
  ASSERT_TRUE(installer.Install(*package_.Items().at(0), folder)) << installer.Error();
  EXPECT_EQ(ReadBytes(root_ / "outside"), "outside");
  EXPECT_TRUE(ListTree(root_ / "elsewhere").empty());
  // ListTree adds '/' only for a real folder, and the directory iterator does not enter links. So
  // "D/" and "D/g" appear only once the link has been replaced by a folder.
  EXPECT_EQ(ListTree(root_ / "custom"), (std::vector<std::string>{"D/", "D/g", "f"}));
  EXPECT_EQ(ReadBytes(root_ / "custom/f"), "new");
}

}  // namespace
