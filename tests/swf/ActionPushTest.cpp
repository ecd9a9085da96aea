/*
 * Checks ActionPush and ActionConstantPool against exact SWF bytes. Each test builds a record or
 * reads one with the shared ReadList helper, writes it back with WriteAction, and compares bytes,
 * sizes and lookups. Push values are appended, or inserted and removed by index, and each call
 * reports the bytes it changed so the payload length stays inside its 16-bit field. Pool strings
 * are looked up by index in insertion order, and an equal string is not added twice. Records that
 * fail to parse are kept as Generic bytes, and read texts keep their bytes unless the text form of
 * the target version differs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "swf/ActionConstantPool.h"
#include "swf/ActionPush.h"
#include "swf/SwfBitWriter.h"
#include "tests/swf/ActionTestUtil.h"

namespace {

// Each Push is code 0x96, a little-endian u16 payload length, then per value a type byte and its
// data: type 7 and four bytes for an integer, type 6 and eight for a double, type 0 and
// NUL-terminated text, type 5 and one byte for a boolean.
TEST(ActionPushTest, ByteTable) {
  ActionPush one(1);
  EXPECT_EQ(WriteAction(one), (Bytes{0x96, 0x05, 0x00, 0x07, 0x01, 0x00, 0x00, 0x00}));
  // Size is the three header bytes plus the payload: 3 + 5 = 8.
  EXPECT_EQ(one.Size(), 8u);

  ActionPush d;
  // AddDouble returns the bytes it added: the type byte plus eight.
  EXPECT_EQ(d.AddDouble(1.5), 9u);
  // 1.5 is 0x3FF8000000000000, and the expected payload puts its upper four bytes (00 00 F8 3F)
  // before the lower four.
  EXPECT_EQ(WriteAction(d), (Bytes{0x96, 0x09, 0x00, 0x06, 0x00, 0x00, 0xF8, 0x3F, 0x00, 0x00, 0x00, 0x00}));

  ActionPush text(L"a");
  text.AddBoolean(true);
  EXPECT_EQ(WriteAction(text), (Bytes{0x96, 0x05, 0x00, 0x00, 0x61, 0x00, 0x05, 0x01}));

  ActionPush all;
  all.AddFloat(1.0f);
  all.AddNull();
  all.AddUndefined();
  all.AddRegister(2);
  all.AddInteger(-2);
  all.AddConstant8(7);
  all.AddConstant16(0x0102);
  // Payload 0x13 = 19: float 5, null 1, undefined 1, register 2, integer 5, one-byte constant 2,
  // two-byte constant 3. -2 appears as FE FF FF FF and 0x0102 as 02 01, both little-endian.
  EXPECT_EQ(WriteAction(all), (Bytes{0x96, 0x13, 0x00, 0x01, 0x00, 0x00, 0x80, 0x3F, 0x02, 0x03, 0x04,
                                     0x02, 0x07, 0xFE, 0xFF, 0xFF, 0xFF, 0x08, 0x07, 0x09, 0x02, 0x01}));
  // 3 header bytes + 19 = 22.
  EXPECT_EQ(all.Size(), 22u);
}

TEST(ActionPushTest, InsertAndRemoveKeepThePayloadLength) {
  ActionPush push(5);
  // The second argument is the insertion index, so the string lands before the integer; 4 = type
  // byte, two characters and the terminator.
  EXPECT_EQ(push.AddString(L"ab", 0), 4u);
  // 5 for the integer plus 4 for the string.
  EXPECT_EQ(push.PayloadLength(), 9u);
  ASSERT_EQ(push.ValueCount(), 2u);
  EXPECT_EQ(push.Values()[0].type, PushValue::kString);
  EXPECT_EQ(WriteAction(push), (Bytes{0x96, 0x09, 0x00, 0x00, 'a', 'b', 0x00, 0x07, 0x05, 0x00, 0x00, 0x00}));

  push.AddUndefined();
  push.AddConstant16(300);
  EXPECT_EQ(push.PayloadLength(), 13u);
  // Removing index 2 shifts the later values down, so the next call at index 2 takes the two-byte
  // constant.
  EXPECT_EQ(push.RemoveValue(2), 1);  // undefined: 1 byte
  EXPECT_EQ(push.PayloadLength(), 12u);
  EXPECT_EQ(push.RemoveValue(2), 1);  // two-byte constant: 3 bytes
  EXPECT_EQ(push.PayloadLength(), 9u);
  // Only two values remain, so index 2 is out of range and nothing is removed.
  EXPECT_EQ(push.RemoveValue(2), 0);
  EXPECT_EQ(push.RemoveValue(0), 1);  // "ab": n + 2
  EXPECT_EQ(push.PayloadLength(), 5u);
}

// AddConstant8 picks the encoding from the index: up to 255 a type 8 with one byte, from 256 a
// type 9 with two. A negative index or one past 65535 adds nothing and returns 0.
TEST(ActionPushTest, ConstantIndexesFrom256OnTakeTwoBytes) {
  ActionPush push;
  EXPECT_EQ(push.AddConstant8(255), 2u);
  EXPECT_EQ(push.AddConstant8(256), 3u);
  EXPECT_EQ(push.AddConstant8(-1), 0u);  // a missing string is never a reference
  EXPECT_EQ(push.AddConstant16(70000), 0u);
  // Payload 5 = 08 FF, then 09 00 01 for 256; the refused values left no bytes.
  EXPECT_EQ(WriteAction(push), (Bytes{0x96, 0x05, 0x00, 0x08, 0xFF, 0x09, 0x00, 0x01}));
}

TEST(ActionPushTest, PayloadNeverOutgrowsItsLengthField) {
  ActionPush push;
  const WideString big(60000, L'x');
  // A string costs its length plus the type byte and the terminator: 60000 + 2.
  EXPECT_EQ(push.AddString(big), 60002u);
  // 60002 + 6002 = 66004 would pass 0xFFFF, so the string is refused and the value count stays at
  // 1; 5002 more gives 65004 and fits.
  EXPECT_EQ(push.AddString(WideString(6000, L'y')), 0u);
  EXPECT_EQ(push.ValueCount(), 1u);
  EXPECT_GT(push.AddString(WideString(5000, L'y')), 0u);
  EXPECT_LE(push.PayloadLength(), 0xFFFFu);
  EXPECT_EQ(WriteAction(push).size(), push.Size());
}

TEST(ActionPushTest, ReadsEveryTypeBackExactly) {
  ActionPush all(L"s");
  all.AddFloat(2.5f);
  all.AddNull();
  all.AddUndefined();
  all.AddRegister(1);
  all.AddBoolean(false);
  all.AddDouble(-0.25);
  all.AddInteger(123456);
  all.AddConstant8(3);
  all.AddConstant16(999);
  const Bytes bytes = WriteAction(all);
  // The appended 0x00 ends the list and is not counted as an action.
  auto list = ReadList(Concat({bytes, {0x00}}));
  ASSERT_EQ(list->ActionCount(), 1u);
  ASSERT_EQ(list->ActionAt(0)->Kind(), ActionKind::Push);
  const auto& read = static_cast<const ActionPush&>(*list->ActionAt(0));
  const std::vector<PushValue> values = read.Values();
  ASSERT_EQ(values.size(), 10u);
  EXPECT_EQ(values[0].text, L"s");
  EXPECT_EQ(values[1].Float(), 2.5f);
  EXPECT_EQ(values[6].number, -0.25);
  EXPECT_EQ(values[7].Integer(), 123456);
  EXPECT_EQ(values[9].bits, 999u);
  EXPECT_EQ(read.Size(), bytes.size());
  // Writing the record read reproduces its bytes exactly.
  EXPECT_EQ(WriteAction(*list->ActionAt(0)), bytes);
}

// A Push read from a movie writes its payload back unchanged into a movie whose texts have
// the same form, and its texts in the other form into the other; the values it gives and
// the ones inserted among them follow the same bytes.
TEST(ActionPushTest, ReadTextsKeepTheirBytesUnlessTheirFormChanges) {
  struct Case {
    const char* name;
    uint8_t readVersion;
    Bytes payload;  // of the Push read
    uint8_t writeVersion;
    Bytes written;  // payload written
    WideString firstText;
  };
  const Case cases[] = {
      {"one byte a character, kept",
       5,
       {0x00, 0xE9, 0x00, 0x07, 1, 0, 0, 0},
       5,
       {0x00, 0xE9, 0x00, 0x07, 1, 0, 0, 0},
       L"\u00e9"},
      {"one byte a character, to UTF-8",
       5,
       {0x00, 0xE9, 0x00, 0x05, 0x02},
       6,
       {0x00, 0xC3, 0xA9, 0x00, 0x05, 0x02},
       L"\u00e9"},
      {"UTF-8, to one byte a character",
       6,
       {0x00, 0xC3, 0xA9, 'x', 0x00, 0x02},
       5,
       {0x00, 0xE9, 'x', 0x00, 0x02},
       L"\u00e9x"},
      {"a byte that is not UTF-8, kept",
       6,
       {0x00, 0xFF, 0x00, 0x00, 0x00},
       7,
       {0x00, 0xFF, 0x00, 0x00, 0x00},
       std::wstring(1, static_cast<wchar_t>(0xDC80 + 0x7F))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The length byte is the payload size; every payload here is under 256 bytes, so the high byte
    // is 0.
    const Bytes push = Concat({{0x96, static_cast<uint8_t>(c.payload.size()), 0x00}, c.payload});
    // Before version 6 texts are one byte a character, from 6 on UTF-8.
    auto list = ReadList(Concat({push, {0x00}}), c.readVersion);
    ASSERT_EQ(list->ActionAt(0)->Kind(), ActionKind::Push);
    auto& read = static_cast<ActionPush&>(*list->ActionAt(0));
    EXPECT_EQ(read.Size(), push.size());
    // In the last case the byte that is not UTF-8 is expected as the single character 0xDC80 +
    // 0x7F, and it is written back as the same byte even into version 7.
    EXPECT_EQ(read.Values().at(0).text, c.firstText);
    EXPECT_EQ(WriteAction(read, c.writeVersion),
              Concat({{0x96, static_cast<uint8_t>(c.written.size()), 0x00}, c.written}));
    // A text inserted between the read values lands between their bytes, in the form read.
    const size_t count = read.ValueCount();
    // é is one byte before version 6 and two in UTF-8, so the inserted string costs 3 or 4 bytes.
    EXPECT_EQ(read.AddString(L"\u00e9", 1), c.readVersion >= 6 ? 4u : 3u);
    const std::vector<PushValue> values = read.Values();
    ASSERT_EQ(values.size(), count + 1);
    EXPECT_EQ(values[0].text, c.firstText);
    EXPECT_EQ(values[1].text, L"\u00e9");
    EXPECT_EQ(read.RemoveValue(1), 1);
    // With the inserted text removed, writing in the read version gives the read bytes back.
    EXPECT_EQ(WriteAction(read, c.readVersion), push);
  }
}

// Each payload fails to parse as Push values, so the record is read as a Generic action holding
// its bytes, and the Stop (0x07) and End after it are still found where the length field says.
TEST(ActionPushTest, UnknownTypesAndOverrunsAreKeptAsBytes) {
  const Bytes cases[] = {
      {0x96, 0x03, 0x00, 0x0A, 0x01, 0x02},  // type 10
      {0x96, 0x03, 0x00, 0x07, 0x01, 0x02},  // integer cut short
      {0x96, 0x03, 0x00, 0x00, 'a', 'b'},    // string without its terminator
      {0x96, 0x02, 0x00, 0x07, 0x01},        // integer past the payload
  };
  for (const Bytes& push : cases) {
    SCOPED_TRACE(::testing::PrintToString(push));
    const Bytes body = Concat({push, {0x07, 0x00}});
    auto list = ReadList(body);
    ASSERT_EQ(list->ActionCount(), 2u);
    EXPECT_EQ(list->ActionAt(0)->Kind(), ActionKind::Generic);
    EXPECT_EQ(WriteList(*list), body);
  }
}

TEST(ActionPushTest, TargetPathRedirectsAbsoluteReferences) {
  ActionPush slash(L"/a");
  // A path starting with '/' gets the target path spliced in front of it, with its '?' dropped, so
  // /a is written as /ptgt/a, pathLength (5) bytes longer.
  slash.targetPath = "?ptgt";
  slash.pathLength = 5;
  EXPECT_EQ(WriteAction(slash), (Bytes{0x96, 0x09, 0x00, 0x00, '/', 'p', 't', 'g', 't', '/', 'a', 0x00}));
  EXPECT_EQ(slash.Size(), 12u);  // 5 more than the plain Push of /a

  ActionPush root(L"_root");
  root.targetPath = "?ptgt";
  root.pathLength = 5;
  const Bytes rooted = WriteAction(root);
  // _root is written as _root.ptgt.
  EXPECT_EQ(rooted, (Bytes{0x96, 0x0C, 0x00, 0x00, '_', 'r', 'o', 'o', 't', '.', 'p', 't', 'g', 't', 0x00}));
  EXPECT_EQ(root.Size(), rooted.size());

  ActionPush other(L"_Root");
  other.targetPath = "?ptgt";
  // _Root is left as it is; pathLength is not set here.
  EXPECT_EQ(WriteAction(other), (Bytes{0x96, 0x07, 0x00, 0x00, '_', 'R', 'o', 'o', 't', 0x00}));
}

TEST(ActionPushTest, CopyKeepsValuesAndPath) {
  ActionPush push(L"x");
  push.AddInteger(3);
  push.targetPath = "?p";
  push.pathLength = 2;
  // The copy must keep both the values and the target path, since the write output depends on
  // both.
  ActionPush copy = push;
  EXPECT_EQ(copy.PayloadLength(), push.PayloadLength());
  EXPECT_EQ(copy.Size(), push.Size());
  EXPECT_EQ(WriteAction(copy), WriteAction(push));
}

TEST(ActionConstantPoolTest, ByteTableAndLookups) {
  ActionConstantPool pool;
  // AddString returns the string's index and gives back the existing index for an equal string.
  EXPECT_EQ(pool.AddString(L"x"), 0);
  EXPECT_EQ(pool.AddString(L"yy"), 1);
  EXPECT_EQ(pool.AddString(L"x"), 0);
  // The payload is a u16 count then NUL-terminated strings: 2 + 2 + 3 = 7.
  EXPECT_EQ(WriteAction(pool), (Bytes{0x88, 0x07, 0x00, 0x02, 0x00, 0x78, 0x00, 0x79, 0x79, 0x00}));
  EXPECT_EQ(pool.Size(), 10u);
  EXPECT_EQ(pool.IndexOf(L"yy"), 1);
  // Lookup is case-sensitive.
  EXPECT_EQ(pool.IndexOf(L"YY"), -1);
  // Inserting at 0 moves yy from index 1 to 2.
  EXPECT_EQ(pool.AddString(L"first", 0), 0);
  EXPECT_EQ(pool.IndexOf(L"yy"), 2);

  WideString s;
  EXPECT_TRUE(pool.GetString(2, s));
  EXPECT_EQ(s, L"yy");
  // Index 3 is past the last string, and an empty pool has no index 0.
  EXPECT_FALSE(pool.GetString(3, s));
  ActionConstantPool empty;
  EXPECT_FALSE(empty.GetString(0, s));
  // An empty pool is just its zero count: payload 2, size 5.
  EXPECT_EQ(WriteAction(empty), (Bytes{0x88, 0x02, 0x00, 0x00, 0x00}));
  EXPECT_EQ(empty.Size(), 5u);
}

// The pool keeps its size and its index as it grows; both follow the strings whatever way
// they came (added, inserted, set, read) and the text version they are measured in.
TEST(ActionConstantPoolTest, SizeAndLookupsFollowTheStrings) {
  struct Case {
    const char* name;
    uint8_t version;
    std::vector<WideString> set;    // given with SetStrings first (duplicates kept)
    std::vector<WideString> added;  // then added in order
    WideString probe;
    int index;  // of the probe
  };
  const Case cases[] = {
      {"appended", 6, {}, {L"a", L"bb", L"a", L"\u00e9t\u00e9"}, L"\u00e9t\u00e9", 2},
      {"measured in a version before UTF-8", 5, {}, {L"\u00e9t\u00e9", L"x"}, L"x", 1},
      {"set with a duplicate: the first one is found", 6, {L"d", L"e", L"d"}, {L"f", L"d"}, L"d", 0},
      {"inserted before the others", 6, {L"b", L"c"}, {}, L"c", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ActionConstantPool pool;
    // textVersion decides how each string is measured: é is one byte before version 6 and two
    // after.
    pool.textVersion = c.version;
    pool.SetStrings(c.set);
    for (const WideString& text : c.added) pool.AddString(text);
    EXPECT_EQ(pool.IndexOf(c.probe), c.index);
    SwfBitWriter writer(c.version);
    // Write returns the bytes it wrote, which must equal the Size the pool keeps.
    EXPECT_EQ(pool.Write(writer), pool.Size());
  }
  // Inserting moves the later strings up one index; a version changed later is measured anew.
  ActionConstantPool pool;
  pool.SetStrings({L"b", L"\u00e9"});
  EXPECT_EQ(pool.AddString(L"a", 0), 0);
  EXPECT_EQ(pool.IndexOf(L"b"), 1);
  EXPECT_EQ(pool.IndexOf(L"\u00e9"), 2);
  // 3 header + 2 count, then a and b at 2 bytes each and é at 3 in UTF-8.
  EXPECT_EQ(pool.Size(), 5u + 2 + 2 + 3);
  pool.textVersion = 5;
  // At version 5 é counts one byte plus its terminator.
  EXPECT_EQ(pool.Size(), 5u + 2 + 2 + 2);
  EXPECT_EQ(pool.TakeStrings().size(), 3u);
  // TakeStrings leaves the pool empty, and the index forgets its strings too.
  EXPECT_EQ(pool.Size(), 5u);
  EXPECT_EQ(pool.IndexOf(L"a"), -1);
}

TEST(ActionConstantPoolTest, ReadKeepsTheStringsOfThePayload) {
  // Count 2, then "a" and an empty string, then Stop and End; the pool and the Stop are the two
  // actions.
  auto list = ReadList({0x88, 0x05, 0x00, 0x02, 0x00, 'a', 0x00, 0x00, 0x07, 0x00});
  ASSERT_EQ(list->ActionCount(), 2u);
  ASSERT_EQ(list->ActionAt(0)->Kind(), ActionKind::ConstantPool);
  const auto& pool = static_cast<const ActionConstantPool&>(*list->ActionAt(0));
  ASSERT_EQ(pool.Strings().size(), 2u);
  EXPECT_EQ(pool.Strings()[0], L"a");
  EXPECT_EQ(pool.Strings()[1], L"");
  // Duplicates in a movie's pool stay where they are.
  auto dup = ReadList({0x88, 0x06, 0x00, 0x02, 0x00, 'a', 0x00, 'a', 0x00, 0x00});
  EXPECT_EQ(static_cast<const ActionConstantPool&>(*dup->ActionAt(0)).Strings().size(), 2u);
}

// Each pool fails to parse, so it is kept as a Generic action and the Stop after it is still
// found.
TEST(ActionConstantPoolTest, BrokenPoolsAreKeptAsBytes) {
  const Bytes cases[] = {
      {0x88, 0x01, 0x00, 0x00},                  // no room for the count
      {0x88, 0x04, 0x00, 0x01, 0x00, 'a', 'b'},  // string crosses the end
      // the count says 5, the payload holds 2 strings
      {0x88, 0x05, 0x00, 0x05, 0x00, 'a', 0x00, 0x00},
  };
  for (const Bytes& pool : cases) {
    const Bytes body = Concat({pool, {0x07, 0x00}});
    auto list = ReadList(body);
    ASSERT_EQ(list->ActionCount(), 2u);
    EXPECT_EQ(list->ActionAt(0)->Kind(), ActionKind::Generic);
    EXPECT_EQ(WriteList(*list), body);
  }
}

TEST(ActionConstantPoolTest, LargePoolsAreReferencedWithTwoByteIndexesAndRefuseOverflow) {
  ActionConstantPool pool;
  for (int i = 0; i < 300; ++i) ASSERT_EQ(pool.AddString(L"v" + std::to_wstring(i)), i);
  ActionPush push;
  push.AddConstant8(pool.IndexOf(L"v255"));
  push.AddConstant8(pool.IndexOf(L"v256"));
  push.AddConstant8(pool.IndexOf(L"v299"));
  // Index 299 is 0x012B, written 2B 01 after type 9; 255 fits in one byte, 256 does not.
  EXPECT_EQ(WriteAction(push), (Bytes{0x96, 0x08, 0x00, 0x08, 0xFF, 0x09, 0x00, 0x01, 0x09, 0x2B, 0x01}));

  // The payload (count and strings) fills its 16-bit length, then refuses.
  ActionConstantPool full;
  int added = 0;
  while (full.AddString(std::to_wstring(added) + WideString(200, L'.')) >= 0) ++added;
  // Size minus the three header bytes is the payload, which never passes 0xFFFF.
  EXPECT_LE(full.Size() - 3, 0xFFFFu);
  EXPECT_EQ(static_cast<int>(full.Strings().size()), added);
  const Bytes bytes = WriteAction(full);
  EXPECT_EQ(bytes.size(), full.Size());
  // The length field and the count field both agree with what was kept.
  EXPECT_EQ(bytes[1] | (bytes[2] << 8), static_cast<int>(bytes.size() - 3));
  EXPECT_EQ(bytes[3] | (bytes[4] << 8), added);
}

TEST(ActionConstantPoolTest, StringCountIsRefusedPastWhatTheFormatCounts) {
  ActionConstantPool pool;
  // SetStrings fills the pool to kMaxStrings; AddString then returns -1 and the count stays at the
  // maximum.
  pool.SetStrings(std::vector<WideString>(ActionConstantPool::kMaxStrings, WideString()));  // 65535 of one byte
  EXPECT_EQ(pool.AddString(L"more"), -1);
  EXPECT_EQ(pool.Strings().size(), ActionConstantPool::kMaxStrings);
}

}  // namespace
