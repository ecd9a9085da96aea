/*
 * Checks reading resources from the bundle's main resource file and from a file's resource fork,
 * and patching the two sizes into a 'SIZE' resource. A resource that is found fills both the data
 * and the size outputs, and one that is missing leaves them as they were. Paths that are missing,
 * or that hold something other than a resource map, cannot be opened. SetSizeResource succeeds
 * only when the fork exists and the resource is long enough.
 */
#include "platform/ResourceFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "host/ResourceFork.h"
#include "tests/support/Scratch.h"

TEST(ResourceFile, MainRsrcOfTheBundleHoldsTheSplashPicture) {
  std::string data = "untouched";
  size_t size = 12345;
  // Both outputs start with known junk, so the asserts below prove they were overwritten.
  ASSERT_TRUE(GetMainRsrcResource(host::rsrc::FourCC("GfXX"), 128, data, &size));
  EXPECT_EQ(size, data.size());
  EXPECT_EQ(data.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // The splash picture is 400 x 240 (the IHDR chunk follows the signature).
  ASSERT_GE(data.size(), 24u);
  // Offset 12 skips the 8-byte PNG signature and the 4-byte chunk length, which lands on the IHDR
  // chunk type and the start of its width and height fields.
  EXPECT_EQ(data.substr(12, 12), std::string("IHDR\0\0\x01\x90\0\0\0\xf0", 12));
  EXPECT_TRUE(ReleaseMainRsrcResource(data));
  EXPECT_TRUE(data.empty());

  // A missing resource leaves the outputs alone.
  data = "untouched";
  size = 12345;
  // The cached lookup uses the same type with an id that the bundle does not hold.
  EXPECT_FALSE(GetMainRsrcResourceCached(host::rsrc::FourCC("GfXX"), 9999, data, &size));
  EXPECT_EQ(data, "untouched");
  EXPECT_EQ(size, 12345u);
}

TEST(ResourceFile, RefusesFilesThatAreNotResourceFiles) {
  ResourceFile file;
  EXPECT_FALSE(file.Open(L"/nonexistent/main.rsrc"));
  // The file exists but is not in resource-map format, so Open still fails and the object stays
  // closed.
  EXPECT_FALSE(file.Open(Utf8ToWide(std::string(PLENWICK_BUNDLE_DIR) + "/Resources/Localizable.strings")));
  EXPECT_FALSE(file.IsOpen());
  std::string data;
  EXPECT_FALSE(file.GetResource(host::rsrc::FourCC("GfXX"), 128, data));
}

TEST(ResourceFile, SetSizeResourceWritesTheSizesIntoTheFork) {
  testutil::ScratchFolder scratch("plenwick-rsrc");
  const std::string app = scratch / "Projector";
  ASSERT_TRUE(testutil::WriteFile(app, "code"));
  const WideString path = Utf8ToWide(app);
  // The file has data content only and no resource fork, so there is nothing to patch.
  EXPECT_FALSE(SetSizeResource(path, 0x700000, 0x100000));  // no fork

  host::rsrc::ResourceMap map;
  map.Set({host::rsrc::FourCC("SIZE"), -1, "", false, 0, std::string(10, '\xAA')});
  map.Set({host::rsrc::FourCC("SIZE"), 0, "", false, 0, std::string(4, '\xAA')});
  std::string fork;
  ASSERT_TRUE(map.Serialize(fork));
  ASSERT_EQ(host::fs::WriteResourceFork(app, fork), 0);
  ASSERT_TRUE(SetSizeResource(path, 0x700000, 0x100000));

  ResourceFile file;
  ASSERT_TRUE(file.Open(path)) << file.LastError();  // the fork, not the content "code"
  std::string size;
  ASSERT_TRUE(file.GetResource(host::rsrc::FourCC("SIZE"), -1, size));
  // The first two bytes keep the fill value. The value 0x700000 lands big-endian in bytes 2 to 5
  // as 00 70 00 00, and 0x100000 in bytes 6 to 9 as 00 10 00 00.
  EXPECT_EQ(size, std::string("\xAA\xAA\x00\x70\x00\x00\x00\x10\x00\x00", 10));

  // A 'SIZE' too short for the two sizes is refused, not overrun.
  map.Remove(host::rsrc::FourCC("SIZE"), -1);
  // Six bytes are fewer than the 2 + 4 + 4 the write needs.
  map.Set({host::rsrc::FourCC("SIZE"), -1, "", false, 0, std::string(6, '\0')});
  ASSERT_TRUE(map.Serialize(fork));
  ASSERT_EQ(host::fs::WriteResourceFork(app, fork), 0);
  EXPECT_FALSE(SetSizeResource(path, 1, 2));
}
