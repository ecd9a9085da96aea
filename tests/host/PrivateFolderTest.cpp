/*
 * Checks host::fs::EnsurePrivateFolder, which returns 0 or an errno value: it makes an absolute
 * folder with mode 0700, accepts one that already exists, and refuses relative paths, symbolic
 * links and folders owned by another user.
 */
#include "host/PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "tests/support/Scratch.h"

namespace {

class PrivateFolderTest : public ::testing::Test {
 protected:
  testutil::ScratchFolder scratch_{"plenwick-host"};
  const std::string root_ = scratch_.Path();
};

TEST_F(PrivateFolderTest, CreatesAndChecks) {
  const std::string folder = root_ + "/p";
  ASSERT_EQ(host::fs::EnsurePrivateFolder(folder), 0);
  struct stat st {};
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  // The 07777 mask keeps the set-id and sticky bits, so the mode must be exactly 0700 with none of
  // them set.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(host::fs::EnsurePrivateFolder(folder), 0) << "an existing private folder is fine";
  EXPECT_EQ(host::fs::EnsurePrivateFolder("relative/p"), EINVAL);
}

TEST_F(PrivateFolderTest, RefusesLinksAndFoldersOfOtherUsers) {
  const std::string folder = root_ + "/p";
  // The link points at a real folder, yet ENOTDIR is expected, so the link itself is refused
  // rather than followed.
  ASSERT_EQ(::symlink("/tmp", folder.c_str()), 0);
  EXPECT_EQ(host::fs::EnsurePrivateFolder(folder), ENOTDIR);
  ASSERT_EQ(::unlink(folder.c_str()), 0);
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  if (::chown(folder.c_str(), ::geteuid() + 1000, static_cast<gid_t>(-1)) != 0) {
    GTEST_SKIP() << "only a privileged user can give a folder to another user";
  }
  EXPECT_EQ(host::fs::EnsurePrivateFolder(folder), EPERM);
}

}  // namespace
