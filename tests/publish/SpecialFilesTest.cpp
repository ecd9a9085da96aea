// FIFOs, folders and devices named where a file is read: each reader refuses them at once with a
// reason, instead of waiting for a writer that never comes or reading a device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

#include "host/StringTable.h"
#include "platform/PreferencesStore.h"
#include "platform/WideString.h"
#include "preloader/PreloaderData.h"
#include "preloader/ProjectDocument.h"
#include "publish/InstallerArchive.h"
#include "publish/ProjectorReader.h"
#include "tests/publish/Scratch.h"

namespace {

// What a reader says of the path: "accepted" when it reads it, else its reason ("" when it
// gives none).
using Reader = std::function<std::string(const std::string& path)>;

std::string Project(const std::string& path) {
  PreloaderData project;
  std::string error;
  return OpenProjectFile(Utf8ToWide(path), project, &error) ? "accepted" : error;
}

std::string ProjectorMovie(const std::string& path) {
  std::string movie, error;
  return ReadProjectorMovie(path, movie, error) ? "accepted" : error;
}

std::string Archive(const std::string& path) {
  InstallerArchive archive;
  return archive.Open(Utf8ToWide(path)) ? "accepted" : archive.OpenError();
}

std::string ArchiveSource(const std::string& path) {
  std::string bytes, why;
  return ReadArchiveSourceFile(Utf8ToWide(path), bytes, &why) ? "accepted" : why;
}

std::string Strings(const std::string& path) {
  const host::strings::StringTable table = host::strings::StringTable::Load(path);
  return table.problems().empty() ? "accepted" : table.problems().front().message;
}

TEST(SpecialFilesTest, FifosFoldersAndDevicesAreRefusedAtOnce) {
  publishtest::ScratchFolder scratch;
  const std::string fifo = (scratch / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = (scratch / "folder").string();
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  struct Case {
    const char* reader;
    Reader read;
    std::string path;
    const char* reason;  // a part of the reason given
  } cases[] = {
      {"project", Project, fifo, "not a regular file"},
      {"project", Project, folder, "folder"},
      {"project", Project, "/dev/zero", "not a regular file"},
      {"projector movie", ProjectorMovie, fifo, "is not a regular file"},
      {"projector movie", ProjectorMovie, folder, "is a folder"},
      {"projector movie", ProjectorMovie, "/dev/zero", "is not a regular file"},
      {"installer archive", Archive, fifo, "not a regular file"},
      {"installer archive", Archive, folder, "folder"},
      {"installer archive", Archive, "/dev/zero", "not a regular file"},
      {"installer archive", Archive, (scratch / "missing").string(), "No such file"},
      {"archive source file", ArchiveSource, fifo, "not a regular file"},
      {"archive source file", ArchiveSource, folder, "it is a folder, not a file"},
      {"archive source file", ArchiveSource, "/dev/zero", "not a regular file"},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.reader) + " " + c.path;
    auto result = std::async(std::launch::async, c.read, c.path);
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << what << ": still waiting";
      // A writer that opens and closes the FIFO lets the reader go.
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
      result.wait();
      continue;
    }
    const std::string said = result.get();
    EXPECT_NE(said, "accepted") << what;
    EXPECT_NE(said.find(c.reason), std::string::npos) << what << ": " << said;
  }
}

// Every file that cannot be read is reported with the reason: the system's (missing, not a
// folder on the way, a loop of links...) or what the file is instead of a regular one.
TEST(SpecialFilesTest, FilesThatCannotBeReadAreReportedWithTheReason) {
  publishtest::ScratchFolder scratch;
  const std::string folder = (scratch / "folder").string();
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string file = (scratch / "file").string();
  ASSERT_EQ(::close(::open(file.c_str(), O_WRONLY | O_CREAT, 0600)), 0);
  const std::string loop = (scratch / "loop").string();
  ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
  const std::string missing = (scratch / "missing").string();
  const std::string throughFile = file + "/inside";
  struct Case {
    const char* reader;
    Reader read;
    std::string path;
    std::string says;  // the whole message, or the part that gives the reason
  } cases[] = {
      {"archive source file", ArchiveSource, missing, "No such file or directory"},
      {"archive source file", ArchiveSource, throughFile, "Not a directory"},
      {"archive source file", ArchiveSource, loop, "Too many levels of symbolic links"},
      {"archive source file", ArchiveSource, std::string(5000, 'n'), "File name too long"},
      {"archive source file", ArchiveSource, file, "accepted"},
      {"string table", Strings, missing, "cannot open " + missing + ": No such file or directory"},
      {"string table", Strings, throughFile, "cannot open " + throughFile + ": Not a directory"},
      {"string table", Strings, folder, "cannot read " + folder + ": Is a directory"},
      {"projector movie", ProjectorMovie, missing, "cannot open " + missing + ": No such file or directory"},
      {"installer archive", Archive, loop, "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    const std::string said = c.read(c.path);
    EXPECT_NE(said.find(c.says), std::string::npos) << c.reader << " " << c.path << ": " << said;
  }
}

// The settings are read when the program starts, before any window: a FIFO in their place
// is not waited on, and the program starts from the defaults.
TEST(SpecialFilesTest, AFifoAsTheSettingsFileIsNotWaitedOn) {
  publishtest::ScratchFolder scratch;
  ASSERT_EQ(::mkdir((scratch / "Plenwick").c_str(), 0700), 0);
  const std::string fifo = (scratch / "Plenwick" / "Plenwick.xml").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("XDG_CONFIG_HOME", scratch.Path().c_str(), 1);
  auto result = std::async(std::launch::async, [] {
    PreferencesStore store;
    return store.Open(nullptr, PreferencesStore::kCurrentUserScope);
  });
  const bool done = result.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  if (!done) {
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  result.wait();
  if (old != nullptr)
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_TRUE(done) << "the settings' reader waited on the FIFO";
}

}  // namespace
