/*
 * Tests the preferences store, which keeps typed key/value entries in an XML file under the folder
 * named by XDG_CONFIG_HOME. The fixture points that variable at a fresh scratch folder and
 * restores it afterwards, so each test starts without a file. Tests open the store, set or read
 * values and close it, which writes the file. Reopening with a second store shows what was saved.
 * A corrupt file must be moved aside rather than overwritten, and a file that cannot be moved must
 * be left intact.
 */
#include "platform/PreferencesStore.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/Scratch.h"

namespace {

class PreferencesStoreTest : public ::testing::Test {
 protected:
  // The old value is saved before it is overridden, because TearDown must restore it whether or
  // not it was set.
  void SetUp() override {
    dir_ = scratch_.Path();
    const char* old = std::getenv("XDG_CONFIG_HOME");
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (hadOld_) {
      ::setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
  }
  // The file the store is expected to write under the config folder.
  std::string File() const { return dir_ + "/Plenwick/Plenwick.xml"; }
  static std::string Read(const std::string& path) { return testutil::ReadFile(path); }
  testutil::ScratchFolder scratch_{"plenwick-prefs"};
  std::string dir_, old_;
  bool hadOld_ = false;
};

TEST_F(PreferencesStoreTest, ValuesSurviveSaveAndReload) {
  // 28 bytes of 0x01, stored as a binary value.
  const std::string data(28, '\x01');
  // A backslash, XML markup characters, quotes, a character outside the Basic Multilingual Plane
  // and a newline must all survive the XML round trip.
  const wchar_t* text = L"C:\\<path> & \"quotes\" \U0001F600\u00E9\nline";
  {
    PreferencesStore p;
    // A null name opens the same file as the explicit name used when reopening below.
    ASSERT_TRUE(p.Open(nullptr, PreferencesStore::kCurrentUserScope));
    EXPECT_TRUE(p.SetInt(L"main_window_x", -40));
    EXPECT_TRUE(p.SetLong(L"big", 1L << 40));
    EXPECT_TRUE(p.SetBool(L"check_software_updates", true));
    EXPECT_TRUE(p.SetString(L"last_folder", text));
    EXPECT_TRUE(p.SetData(L"font", data.data(), data.size()));
    EXPECT_TRUE(p.SetString(L"key \u00E9 with <markup>", L""));
    // Close writes the changes.
    EXPECT_TRUE(p.Close());
  }
  struct stat st {};
  ASSERT_EQ(::stat(File().c_str(), &st), 0);
  // The on-disk form is checked directly: a typed element with key and value attributes.
  EXPECT_NE(Read(File()).find("<int key=\"main_window_x\" value=\"-40\" />"), std::string::npos) << Read(File());

  PreferencesStore p;
  ASSERT_TRUE(p.Open(L"Plenwick", 1));
  int i = 0;
  EXPECT_TRUE(p.GetInt(L"main_window_x", i));
  EXPECT_EQ(i, -40);
  // 1<<40 is 1099511627776, which does not fit in an int, so GetInt fails and leaves i at -40.
  EXPECT_FALSE(p.GetInt(L"big", i));  // not representable as an int
  EXPECT_EQ(i, -40);
  long l = 0;
  EXPECT_TRUE(p.GetLong(L"big", l));
  EXPECT_EQ(l, 1L << 40);
  // b starts at 7, so the check proves GetBool stored exactly 1.
  uint8_t b = 7;
  EXPECT_TRUE(p.GetBool(L"check_software_updates", b));
  EXPECT_EQ(b, 1);
  WideString s;
  EXPECT_TRUE(p.GetString(L"last_folder", s));
  EXPECT_EQ(s, text);
  EXPECT_TRUE(p.GetString(L"key \u00E9 with <markup>", s));
  EXPECT_EQ(s, L"");
  char buf[28];
  // With a buffer smaller than the stored 28 bytes, GetData returns 0 rather than a partial
  // length.
  EXPECT_EQ(p.GetData(L"font", buf, 27), 0u);
  EXPECT_EQ(p.GetData(L"font", buf, 28), 28u);
  EXPECT_EQ(std::string(buf, 28), data);
  // Missing keys and other types leave the destination alone.
  EXPECT_FALSE(p.GetInt(L"missing", i));
  EXPECT_FALSE(p.GetBool(L"main_window_x", b));
  EXPECT_FALSE(p.GetString(L"main_window_x", s));
  EXPECT_EQ(i, -40);
}

TEST_F(PreferencesStoreTest, GetStringIsBoundedByTheBufferSize) {
  PreferencesStore p;
  ASSERT_TRUE(p.Open(nullptr, 1));
  ASSERT_TRUE(p.SetString(L"name", L"abcdef"));
  wchar_t buf[6];
  for (wchar_t& c : buf) c = L'#';
  EXPECT_TRUE(p.GetString(L"name", buf, 5));  // capacity 5: four letters and the terminator
  EXPECT_EQ(std::wstring(buf), L"abcd");
  // The element after the terminator is untouched, so nothing was written beyond the capacity.
  EXPECT_EQ(buf[5], L'#');
  EXPECT_TRUE(p.GetString(L"name", buf, 6));
  EXPECT_EQ(std::wstring(buf), L"abcde");
  // A zero capacity or a null buffer fails.
  EXPECT_FALSE(p.GetString(L"name", buf, 0));
  EXPECT_FALSE(p.GetString(L"name", nullptr, 6));
}

TEST_F(PreferencesStoreTest, OpenAndCloseWithoutWritesWritesNothing) {
  PreferencesStore p;
  // Scope 2 is refused.
  EXPECT_FALSE(p.Open(nullptr, 2));
  ASSERT_TRUE(p.Open(nullptr, 1));
  // Closing with no writes returns false and writes no file.
  EXPECT_FALSE(p.Close());
  EXPECT_FALSE(p.IsOpen());
  struct stat st {};
  EXPECT_NE(::stat(File().c_str(), &st), 0);
  // A failed setter records its code; an earlier success still gets written.
  ASSERT_TRUE(p.Open(nullptr, 1));
  EXPECT_TRUE(p.SetInt(L"a", 1));
  // An empty key fails with the number-key code and a null string value with the string-value
  // code. Each failure replaces the previous LastError.
  EXPECT_FALSE(p.SetInt(L"", 2));
  EXPECT_EQ(p.LastError(), PreferencesStore::kErrNumberKey);
  EXPECT_FALSE(p.SetString(L"s", nullptr));
  EXPECT_EQ(p.LastError(), PreferencesStore::kErrStringValue);
  // The earlier successful SetInt is still saved despite the failures.
  EXPECT_TRUE(p.Close());
  EXPECT_EQ(::stat(File().c_str(), &st), 0);
}

TEST_F(PreferencesStoreTest, ACorruptFileIsMovedAsideAndDefaultsAreUsed) {
  std::filesystem::create_directories(dir_ + "/Plenwick");
  // None of these can be read as preferences: cut-off XML, binary garbage, the wrong root element,
  // and a DOCTYPE that declares an entity.
  const char* broken[] = {
      "<preferences><int key=\"a\" value=\"1\"></preferences",  // cut off
      "\x00\x01garbage",
      "<other><int key=\"a\" value=\"1\" /></other>",
      "<!DOCTYPE p [<!ENTITY x \"y\">]><preferences/>",
  };
  for (const char* content : broken) {
    ASSERT_TRUE(testutil::WriteFile(File(), content));
    PreferencesStore p;
    ASSERT_TRUE(p.Open(nullptr, 1)) << content;
    int i = 5;
    EXPECT_FALSE(p.GetInt(L"a", i));
    // The original is moved to a sibling file whose name contains .unreadable- and keeps its exact
    // content.
    ASSERT_FALSE(p.MovedAsidePath().empty());
    EXPECT_FALSE(p.KeepsUnreadableFile());
    EXPECT_NE(p.MovedAsidePath().find("Plenwick.xml.unreadable-"), std::string::npos);
    EXPECT_EQ(Read(p.MovedAsidePath()), content);
    // After the move, a new file is written and reads back normally.
    EXPECT_TRUE(p.SetInt(L"a", 2));
    EXPECT_TRUE(p.Close());
    PreferencesStore q;
    ASSERT_TRUE(q.Open(nullptr, 1));
    EXPECT_TRUE(q.GetInt(L"a", i));
    EXPECT_EQ(i, 2);
    // The moved file is removed before the next case.
    std::filesystem::remove(p.MovedAsidePath());
  }
}

// The folder is made read-only. Root passes over folder permissions by its capabilities, so the
// store runs in a child process that has given up every capability: as root or not, the folder
// then refuses both the move aside and the new file.
TEST_F(PreferencesStoreTest, AFileThatCantBeMovedAsideIsNeverOverwritten) {
  std::filesystem::create_directories(dir_ + "/Plenwick");
  ASSERT_TRUE(testutil::WriteFile(File(), "<broken"));
  // 0500 lets the folder be read and entered but not written, so neither a rename nor a new file
  // can succeed there.
  ASSERT_EQ(::chmod((dir_ + "/Plenwick").c_str(), 0500), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Version 3 with pid 0 addresses this process, and zeroed data empties the effective,
    // permitted and inheritable sets.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    // Each failure exits with its own code, which the parent's message explains.
    if (::syscall(SYS_capset, &header, none) != 0) ::_exit(10);
    PreferencesStore p;
    // Open must still succeed and report that the unreadable file is kept in place. The set is
    // accepted, but Close must fail with the synchronize error.
    if (!p.Open(nullptr, 1)) ::_exit(11);
    if (!p.KeepsUnreadableFile() || !p.MovedAsidePath().empty()) ::_exit(15);
    if (!p.SetInt(L"a", 1)) ::_exit(12);
    if (p.Close()) ::_exit(13);
    ::_exit(p.LastError() == PreferencesStore::kErrSynchronize ? 0 : 14);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::chmod((dir_ + "/Plenwick").c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: capabilities not dropped; 11: not opened; 12: value refused; "
                                       "13: the save reported success; 14: wrong error; 15: not said to be kept";
  // The broken file is unchanged.
  EXPECT_EQ(Read(File()), "<broken");
}

TEST_F(PreferencesStoreTest, AShorterListLeavesNoStaleEntries) {
  {
    PreferencesStore p;
    ASSERT_TRUE(p.Open(nullptr, 1));
    // Five entries, plus two keys that share the prefix but are not numbered entries.
    EXPECT_TRUE(p.SetStringList(L"recent_projects", {L"/a", L"/b", L"/c", L"/d", L"/e"}));
    EXPECT_TRUE(p.SetString(L"recent_projects_max", L"not a list entry"));
    EXPECT_TRUE(p.SetString(L"recent_projects_x", L"kept"));
    EXPECT_TRUE(p.Close());
  }
  {
    PreferencesStore p;
    ASSERT_TRUE(p.Open(nullptr, 1));
    // Shortening the list to two must remove the old numbered entries 3 to 5.
    EXPECT_TRUE(p.SetStringList(L"recent_projects", {L"/x", L"/y"}));
    EXPECT_TRUE(p.Close());
  }
  PreferencesStore p;
  ASSERT_TRUE(p.Open(nullptr, 1));
  // The second argument caps how many entries are read: 5 here, 1 below.
  EXPECT_EQ(p.GetStringList(L"recent_projects", 5), (std::vector<WideString>{L"/x", L"/y"}));
  EXPECT_FALSE(p.HasKey(L"recent_projects_3"));
  EXPECT_FALSE(p.HasKey(L"recent_projects_5"));
  EXPECT_TRUE(p.HasKey(L"recent_projects_max"));
  EXPECT_TRUE(p.HasKey(L"recent_projects_x"));
  EXPECT_EQ(p.GetStringList(L"recent_projects", 1).size(), 1u);
  // Removing the first entry leaves the list empty, so reading stops at the first gap instead of
  // skipping it.
  EXPECT_TRUE(p.RemoveKey(L"recent_projects_1"));
  EXPECT_TRUE(p.GetStringList(L"recent_projects", 5).empty());
}

}  // namespace
