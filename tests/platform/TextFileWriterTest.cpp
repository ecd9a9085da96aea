/*
 * Tests TextFileWriter and the ForkStream classes beneath it on real files in scratch folders. The
 * writer's rule is that the target changes only when Close succeeds: the tests check that the old
 * file survives a refused replace, a writer dropped without Close and a disk that fills mid-write,
 * and that no other name is left in the folder. The ForkStream tests check which std::ios open
 * modes grant reading or writing, and that write errors surface at Close.
 */
#include "platform/TextFileWriter.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include "platform/ForkStream.h"
#include "tests/support/Scratch.h"

namespace {
namespace text_file_writer_test {

using testutil::ReadFile;
using testutil::WriteFile;

// Test paths are built as UTF-8, and W turns them into the wide paths the writer takes.
WideString W(const std::string& utf8) { return Utf8ToWide(utf8); }

TEST(TextFileWriter, WritesChainedTextAndNumbersInUtf8) {
  testutil::ScratchFolder dir;
  const std::string path = dir / "page.html";
  TextFileWriter writer;
  ASSERT_TRUE(writer.Create(W(path), nullptr, false));
  // Each write returns the writer so calls chain; numbers go out as decimal text, and characters
  // as UTF-8, including the 4-byte form above U+FFFF.
  writer.WriteText(L"a\nb ").WriteNumber(-42).WriteText(L" \u00e9\U0001F600").WriteNumber(0);
  // 0x110000 lies past the Unicode range and must come out as the replacement character's UTF-8
  // bytes, EF BF BD.
  writer.WriteText(WideString(1, static_cast<wchar_t>(0x110000)) + L"!");  // not a character
  ASSERT_TRUE(writer.Close());
  EXPECT_EQ(ReadFile(path),
            "a\nb -42 \xc3\xa9\xf0\x9f\x98\x80"
            "0\xef\xbf\xbd!");
  EXPECT_FALSE(writer.Close()) << "nothing open";

  // Type and creator of a text file, where the file system keeps them.
  char raw[32];
  // Only a full 32-byte read is checked; its first 8 bytes hold the type and then the creator.
  if (::getxattr(path.c_str(), "user.com.apple.FinderInfo", raw, sizeof raw) == 32) {
    EXPECT_EQ(std::string(raw, 8), "TEXTttex");
  }
  EXPECT_EQ(testutil::ListNames(dir.Path()), std::vector<std::string>{"page.html"});
}

TEST(TextFileWriter, TheOldFileStaysUntilCloseAndAfterAnAbandonedWrite) {
  testutil::ScratchFolder dir;
  const std::string path = dir / "index.html";
  ASSERT_TRUE(WriteFile(path, "old page"));
  {
    TextFileWriter writer;
    // With replace false an existing target fails Create; with replace true Create succeeds, yet
    // the old content still reads back until Close.
    EXPECT_FALSE(writer.Create(W(path), nullptr, false)) << "exists, no replace";
    FileTypeCreator html(MakeFourCC("MSIE"), MakeFourCC("TEXT"));
    ASSERT_TRUE(writer.Create(W(path), &html, true));
    writer.WriteText(L"new page");
    EXPECT_EQ(ReadFile(path), "old page");
  }  // destroyed without Close
  EXPECT_EQ(ReadFile(path), "old page");
  // Only the target name remains, so a dropped writer also removes what it had written.
  EXPECT_EQ(testutil::ListNames(dir.Path()), std::vector<std::string>{"index.html"});

  TextFileWriter writer;
  ASSERT_TRUE(writer.Create(W(path), nullptr, true));
  writer.WriteText(L"new page");
  ASSERT_TRUE(writer.Close());
  EXPECT_EQ(ReadFile(path), "new page");

  // A path ending in a slash and a path naming a folder both fail at Create, even with replace
  // allowed.
  EXPECT_FALSE(writer.Create(W(dir / "folder/"), nullptr, true));
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
  EXPECT_FALSE(writer.Create(W(dir / "folder"), nullptr, true));
}

TEST(TextFileWriter, AFullDiskIsAFailedCloseAndKeepsTheOldFile) {
  std::string why;
  // The body runs on a 32 KB tmpfs; each return code names the step that failed, and a negative
  // result means no mount could be made, so the test is skipped.
  const int result = testutil::RunOnFreshMount(
      "tmpfs", "size=32k",
      [](const std::string& mnt) {
        const std::string path = mnt + "/page.html";
        if (!WriteFile(path, "old page")) return 10;
        TextFileWriter writer;
        if (!writer.Create(Utf8ToWide(path), nullptr, true)) return 11;
        const WideString line(1000, L'x');
        // 200 lines of 1000 'x' come to about 200 KB, far past 32 KB, so some write must fail and
        // Close has to report it.
        for (int i = 0; i < 200; ++i) writer.WriteText(line);
        if (writer.Close()) return 12;
        if (ReadFile(path) != "old page") return 13;
        if (testutil::ListNames(mnt) != std::vector<std::string>{"page.html"}) return 14;
        return 0;
      },
      why);
  if (result < 0) GTEST_SKIP() << why;
  EXPECT_EQ(result, 0) << "12: a full disk was reported as success; 13: old file damaged; 14: leftovers";
}

TEST(ForkStream, WriteErrorsReachClose) {
  // /dev/full accepts the open and answers every write with ENOSPC.
  ForkOutputStream stream;
  // Writes are buffered, so the failure can wait until Close, which must still report it and keep
  // ENOSPC as the buffer's last error.
  stream.Open(L"/dev/full", std::ios::out);
  if (!stream.IsOpen()) GTEST_SKIP() << "/dev/full can't be opened here";
  stream << "some text that never reaches a disk";
  EXPECT_FALSE(stream.Close());
  EXPECT_TRUE(stream.fail());
  EXPECT_EQ(stream.Buffer().LastError(), ENOSPC);
}

TEST(ForkStream, OpenModesPickTheAccess) {
  testutil::ScratchFolder dir;
  using std::ios;
  // Each row opens a file holding "abc", appends 'Z' and reads from the start: kRead rows must
  // read but fail at Close, kWrite rows must close cleanly but not read, kReadWrite rows do both,
  // and kFails rows must not open.
  enum Access { kFails, kRead, kWrite, kReadWrite };
  const struct {
    ios::openmode mode;
    Access access;
  } cases[] = {
      {ios::in, kRead},
      {ios::in | ios::binary, kRead},
      {ios::in | ios::out, kRead},
      {ios::out, kWrite},
      {ios::out | ios::app, kWrite},
      {ios::out | ios::trunc, kWrite},
      {ios::out | ios::binary, kReadWrite},
      {ios::out | ios::app | ios::binary, kReadWrite},
      {ios::in | ios::out | ios::binary, kReadWrite},
      {ios::out | ios::trunc | ios::binary, kReadWrite},
      {ios::in | ios::out | ios::trunc, kReadWrite},
      {ios::in | ios::out | ios::trunc | ios::binary, kReadWrite},
      {ios::out | ios::ate, kWrite},
      {ios::in | ios::app, kFails},
      {ios::trunc, kFails},
      {ios::binary, kFails},
  };
  // Each row gets its own file, and since the counter is raised when the path is built, failure
  // messages number the rows from 1.
  int row = 0;
  for (const auto& c : cases) {
    const std::string path = dir / ('f' + std::to_string(row++));
    ASSERT_TRUE(WriteFile(path, "abc"));
    ForkStreamBuf buffer;
    const bool opened = buffer.Open(W(path), c.mode);
    EXPECT_EQ(opened, c.access != kFails) << row;
    if (!opened) continue;
    buffer.pubseekoff(0, ios::end);
    buffer.sputc('Z');
    buffer.pubseekoff(0, ios::beg);
    const bool canRead = buffer.sgetc() != std::char_traits<char>::eof();
    const bool wrote = buffer.Close();
    EXPECT_EQ(canRead, c.access == kRead || c.access == kReadWrite) << row;
    EXPECT_EQ(wrote, c.access != kRead) << row;
  }
  // A missing file is created; ate starts at the end; app appends; plain out truncates.
  ForkStreamBuf buffer;
  ASSERT_TRUE(buffer.Open(W(dir / "new"), ios::out));
  buffer.sputn("12345", 5);
  ASSERT_TRUE(buffer.Close());
  ASSERT_TRUE(buffer.Open(W(dir / "new"), ios::in | ios::out | ios::binary | ios::ate));
  buffer.sputn("67", 2);
  ASSERT_TRUE(buffer.Close());
  EXPECT_EQ(ReadFile(dir / "new"), "1234567");
  ASSERT_TRUE(buffer.Open(W(dir / "new"), ios::out | ios::app));
  buffer.sputn("8", 1);
  ASSERT_TRUE(buffer.Close());
  EXPECT_EQ(ReadFile(dir / "new"), "12345678");
  ASSERT_TRUE(buffer.Open(W(dir / "new"), ios::out));
  buffer.sputn("x", 1);
  ASSERT_TRUE(buffer.Close());
  EXPECT_EQ(ReadFile(dir / "new"), "x") << "a shorter text leaves no tail of the old one";
  // A second Close with nothing open returns false.
  EXPECT_FALSE(buffer.Close());
}

TEST(ForkStream, TextInMacRomanKeepsWhatItCanCarry) {
  testutil::ScratchFolder dir;
  TextFileOutputStream stream;
  // With Mac Roman as the encoding, é becomes the byte 0x8E, a character with no Mac Roman byte
  // becomes '?', and a null text writes nothing.
  ASSERT_TRUE(stream.Open(W(dir / "t"), std::ios::out, host::cf::Encoding::kMacRoman));
  WriteWideTextToStream(stream, L"caf\u00e9 \u4e2d!");
  WriteWideTextToStream(stream, static_cast<const wchar_t*>(nullptr));
  ASSERT_TRUE(stream.Close());
  EXPECT_EQ(ReadFile(dir / "t"), "caf\x8e ?!");
}

}  // namespace text_file_writer_test
}  // namespace
