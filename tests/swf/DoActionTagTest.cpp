#include <gtest/gtest.h>

#include "swf/ActionBranch.h"
#include "swf/ActionGeneric.h"
#include "swf/ActionPush.h"
#include "swf/OperandActions.h"
#include "swf/SimpleActions.h"
#include "tests/support/ActionChecker.h"
#include "tests/swf/ActionTestUtil.h"

namespace {

// Writes the list and checks its bytes with the independent checker.
Bytes WriteChecked(DoActionTag& list, uint8_t version = 6) {
  Bytes bytes = WriteList(list, version);
  actioncheck::CheckResult r = actioncheck::CheckActionList(bytes);
  EXPECT_TRUE(r.Ok()) << r.Report();
  return bytes;
}

int16_t OffsetAt(const Bytes& bytes, size_t at) { return static_cast<int16_t>(bytes[at + 3] | (bytes[at + 4] << 8)); }

// Appending never moves a branch: a Jump read from a movie and one built with its offset
// both keep the offset they came with, whatever is appended after them.
TEST(DoActionTagTest, AppendedActionsLeaveBranchOffsetsAlone) {
  DoActionTag list;
  SwfReader reader(Bytes{0x99, 0x02, 0x00, 0x01, 0x00, 0x07, 0x00}, 6);
  list.Read(reader);
  list.AddAction(std::make_unique<ActionIf>(-6));  // back to the Stop
  list.AddAction(std::make_unique<ActionPlay>());
  list.AddAction(std::make_unique<ActionPush>(1));
  EXPECT_EQ(static_cast<ActionJump*>(list.ActionAt(0))->offset, 1);
  EXPECT_EQ(static_cast<ActionIf*>(list.ActionAt(2))->offset, -6);
  const Bytes bytes = WriteChecked(list);
  EXPECT_EQ(OffsetAt(bytes, 0), 1);
  EXPECT_EQ(OffsetAt(bytes, 6), -6);
}

TEST(DoActionTagTest, EmptyListsAndHeaders) {
  DoActionTag empty;
  SwfBitWriter w(6);
  EXPECT_EQ(empty.Write(w), 0u);
  EXPECT_EQ(w.GetByteCount(), 0u);
  empty.embedded = true;
  EXPECT_EQ(empty.Write(w), 1u);
  EXPECT_EQ(w.GetBytes(), Bytes{0x00});
  DoActionTag plain;
  EXPECT_EQ(WriteList(plain), Bytes{0x00});

  DoActionTag ten;
  ten.AddAction(std::make_unique<ActionPush>(1));
  ten.AddAction(std::make_unique<ActionStop>());
  ten.AddAction(std::make_unique<ActionPlay>());
  SwfBitWriter tagWriter(6);
  EXPECT_EQ(ten.Write(tagWriter), 17u);
  EXPECT_EQ(tagWriter.GetBytes(), (Bytes{0x3F, 0x03, 0x0B, 0x00, 0x00, 0x00, 0x96, 0x05, 0x00, 0x07, 0x01, 0x00, 0x00,
                                         0x00, 0x07, 0x06, 0x00}));
  ten.embedded = true;
  SwfBitWriter embeddedWriter(6);
  EXPECT_EQ(ten.Write(embeddedWriter), 11u);
}

TEST(DoActionTagTest, DropOptionsLeaveActionsOutAndKeepBranchesRight) {
  DoActionTag list;
  list.dropGotoFrame = true;
  list.droppedFrame = 5;
  list.AddAction(std::make_unique<ActionGotoFrame>(5));
  list.AddAction(std::make_unique<ActionPlay>());
  list.AddAction(std::make_unique<ActionStop>());
  EXPECT_EQ(WriteList(list), (Bytes{0x07, 0x00}));
  list.Clear();
  list.AddAction(std::make_unique<ActionGotoFrame>(4));
  list.AddAction(std::make_unique<ActionPlay>());
  EXPECT_EQ(WriteList(list), (Bytes{0x81, 0x02, 0x00, 0x04, 0x00, 0x06, 0x00}));

  // An If over a Stop that is left out lands where it did, one byte nearer.
  DoActionTag drop;
  drop.dropStop = true;
  drop.AddAction(std::make_unique<ActionIf>(2));
  drop.AddAction(std::make_unique<ActionStop>());
  drop.AddAction(std::make_unique<ActionPlay>());
  drop.AddAction(std::make_unique<ActionNextFrame>());
  EXPECT_EQ(WriteChecked(drop), (Bytes{0x9D, 0x02, 0x00, 0x01, 0x00, 0x06, 0x04, 0x00}));
}

TEST(DoActionTagTest, ListWithoutEndStopsAtTheBodyEnd) {
  Bytes movie = {0x07, 0x06, 0xAA, 0xBB};
  SwfReader reader(movie, 6);
  DoActionTag list;
  {
    SwfReaderRange body(reader, 2);
    EXPECT_EQ(list.Read(reader), 2u);
    EXPECT_FALSE(body.Overran());
  }
  EXPECT_EQ(list.ActionCount(), 2u);
  EXPECT_FALSE(reader.HasOverrun());
  EXPECT_EQ(WriteList(list), (Bytes{0x07, 0x06, 0x00}));
}

TEST(DoActionTagTest, RelocationMovesFramesAndSpriteIds) {
  DoActionTag list;
  list.AddAction(std::make_unique<ActionGotoFrame>(2));
  list.AddAction(std::make_unique<ActionWaitForFrame>(3, 1));
  list.AddAction(std::make_unique<ActionStop>());
  list.Relocate(100, 10, 3);
  EXPECT_EQ(static_cast<ActionGotoFrame*>(list.ActionAt(0))->frame, 5);
  EXPECT_EQ(static_cast<ActionWaitForFrame*>(list.ActionAt(1))->frame, 6);

  DoInitActionTag init(7);
  SwfBitWriter w(6);
  EXPECT_EQ(init.Write(w), 9u);
  EXPECT_EQ(w.GetBytes(), (Bytes{0xFF, 0x0E, 0x03, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00}));
  init.AddAction(std::make_unique<ActionGotoFrame>(1));
  init.Relocate(100, 0, 0);
  EXPECT_EQ(init.spriteId, 107);
  EXPECT_EQ(static_cast<ActionGotoFrame*>(init.Actions()[0].get())->frame, 1);
}

TEST(DoActionTagTest, DoInitActionReadsItsSpriteAndActions) {
  const Bytes body = {0x07, 0x00, 0x9F, 0x01, 0x00, 0x01, 0x00, 0x07, 0x00};
  SwfReader reader(body, 6);
  DoInitActionTag init;
  init.Read(reader);
  EXPECT_EQ(init.spriteId, 7);
  EXPECT_TRUE(init.IsAsRead());  // its actions are decoded when they are looked at
  // No pad byte here: the 0 after the GotoFrame2 is an End with code after it, kept with
  // the Stop that follows it.
  ASSERT_EQ(init.Actions().size(), 3u);
  EXPECT_EQ(init.Actions()[1]->ActionCode(), 0x00);
  EXPECT_EQ(init.Actions()[2]->ActionCode(), 0x07);
  SwfBitWriter w(6);
  init.Write(w);
  Bytes expected = {0xFF, 0x0E, 0x09, 0x00, 0x00, 0x00};
  expected.insert(expected.end(), body.begin(), body.end());
  EXPECT_EQ(w.GetBytes(), expected);
}

// Texts whose bytes in the movie differ from what Size() counted (built as
// UTF-8, written into an older movie one byte per character; or read from an
// older movie and written into a newer one) still get offsets and sizes that
// land where they should.
TEST(DoActionTagTest, BranchesAndBlocksFollowTheWrittenBytesOfTexts) {
  DoActionTag list;
  list.AddAction(std::make_unique<ActionIf>(3 + 1 + 5 + 1 + 1));   // over the Push and the Stop
  list.AddAction(std::make_unique<ActionPush>(L"\u00e9t\u00e9"));  // 5 bytes as UTF-8, 3 in version 5
  list.AddAction(std::make_unique<ActionStop>());
  auto function = std::make_unique<ActionDefineFunction>(L"f");
  ActionDefineFunction* f = function.get();
  list.AddAction(std::move(function));
  f->codeSize = static_cast<uint16_t>(list.AddAction(std::make_unique<ActionPush>(L"\u00e9")) +
                                      list.AddAction(std::make_unique<ActionReturn>()));
  list.AddAction(std::make_unique<ActionPlay>());

  const Bytes v6 = WriteChecked(list, 6);
  EXPECT_EQ(OffsetAt(v6, 0), 3 + 1 + 5 + 1 + 1);
  const Bytes v5 = WriteChecked(list, 5);
  EXPECT_EQ(OffsetAt(v5, 0), 3 + 1 + 3 + 1 + 1);
  EXPECT_EQ(v5.size() + 3, v6.size());

  // Read from the version-5 movie and written into a version-6 one.
  auto read = ReadList(v5, 5);
  const Bytes merged = WriteChecked(*read, 6);
  EXPECT_EQ(merged, v6);
}

TEST(DoActionTagTest, GenericFunctionAndTryBlocksFollowTheWrittenBytes) {
  // DefineFunction2 "g" with no parameters, body: Push "é" (v5: 1 byte), Return.
  const Bytes v5 = {0x8E, 0x09, 0x00, 'g', 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x07, 0x00, 0x96, 0x03, 0x00, 0x00, 0xE9,
                    0x00, 0x3E,
                    // Try: flags 0, try 6 (Push "é"), catch 1 (Pop), finally 0, catch name "e"
                    0x8F, 0x09, 0x00, 0x00, 0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 'e', 0x00, 0x96, 0x03, 0x00, 0x00, 0xE9,
                    0x00, 0x17, 0x00};
  ASSERT_TRUE(actioncheck::CheckActionList(v5).Ok()) << actioncheck::CheckActionList(v5).Report();
  auto list = ReadList(v5, 5);
  EXPECT_EQ(WriteChecked(*list, 5), v5);
  const Bytes v6 = WriteChecked(*list, 6);
  EXPECT_EQ(v6.size(), v5.size() + 2);
  EXPECT_EQ(v6[10], 0x08);  // function body: Push of 7 bytes and Return
  EXPECT_EQ(v6[24], 0x07);  // try block: the Push
}

TEST(DoActionTagTest, CreateActionForCodeFollowsTheReadersTable) {
  const std::pair<uint8_t, ActionKind> table[] = {
      {0x81, ActionKind::GotoFrame},    {0x83, ActionKind::GetUrl},        {0x87, ActionKind::StoreRegister},
      {0x88, ActionKind::ConstantPool}, {0x8A, ActionKind::WaitForFrame},  {0x8B, ActionKind::SetTarget},
      {0x8C, ActionKind::GoToLabel},    {0x8D, ActionKind::WaitForFrame2}, {0x94, ActionKind::With},
      {0x96, ActionKind::Push},         {0x99, ActionKind::Jump},          {0x9A, ActionKind::GetUrl2},
      {0x9D, ActionKind::If},           {0x9F, ActionKind::GotoFrame2},    {0x1D, ActionKind::Simple},
      {0x9B, ActionKind::Generic},      {0x07, ActionKind::Generic},       {0x8E, ActionKind::Generic},
  };
  for (const auto& [code, kind] : table) {
    auto action = CreateActionForCode(code);
    EXPECT_EQ(action->Kind(), kind) << int(code);
    EXPECT_EQ(action->ActionCode(), code);
  }
}

}  // namespace

namespace {

struct AsReadCase {
  const char* name;
  Bytes body;
  bool paths;  // the reader notes an absolute path
};

// A reading that decodes every action: one into a list that holds an action already.
bool DecodingNotesPaths(const Bytes& body, uint8_t version) {
  SwfReader reader(body, version);
  DoActionTag list;
  list.AddAction(std::make_unique<ActionStop>());
  list.Read(reader);
  EXPECT_FALSE(list.IsAsRead());
  return reader.HasAbsolutePaths();
}

// The bytes a list gives for reading are those it writes without a header, for any version:
// the bytes read themselves where it writes them as they are, else written afresh (an End
// added, actions left out, texts in the version's bytes).
TEST(DoActionTagTest, ActionBytesAreTheBytesTheListWrites) {
  struct Case {
    const char* name;
    Bytes body;
    uint8_t readAs;
    uint8_t version;
    bool dropStop = false;
  };
  const Case cases[] = {
      {"as read", {0x96, 0x03, 0x00, 0x00, 'a', 0x00, 0x1C, 0x07, 0x00}, 6, 6},
      {"no closing End", {0x07, 0x06}, 6, 6},
      {"only the End", {0x00}, 6, 6},
      {"a stop left out", {0x07, 0x06, 0x00}, 6, 6, true},
      {"Latin-1 text for an older version", {0x96, 0x03, 0x00, 0x00, 0xE9, 0x00, 0x00}, 5, 5},
      {"Latin-1 text for a UTF-8 version", {0x96, 0x03, 0x00, 0x00, 0xE9, 0x00, 0x00}, 5, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto list = ReadList(c.body, c.readAs);
    list->dropStop = c.dropStop;
    EXPECT_EQ(list->ActionBytes(c.version), WriteList(*list, c.version));
  }
  DoActionTag built;
  built.AddAction(std::make_unique<ActionStop>());
  EXPECT_EQ(built.ActionBytes(6), (Bytes{0x07, 0x00}));
  // An init action's are its actions alone, without the header and sprite id Write puts first.
  DoInitActionTag init(7);
  init.AddAction(std::make_unique<ActionStop>());
  EXPECT_EQ(init.ActionBytes(6), (Bytes{0x07, 0x00}));
}

}  // namespace

// A list read is kept as the bytes read and agrees with its decoding: the same actions counted,
// the same bytes written (the closing End added where it was missing), the same frame numbers
// moved and refused, and the same absolute paths noted by the reader for texts that Push,
// ConstantPool and SetTarget read (and no other action).
TEST(DoActionTagTest, ListsReadAreKeptAsReadAndAgreeWithTheirDecoding) {
  const AsReadCase cases[] = {
      {"simple actions", {0x07, 0x06, 0x00}, false},
      {"no closing End", {0x07, 0x06}, false},
      {"only the End", {0x00}, false},
      {"push _root path", {0x96, 0x08, 0x00, 0x00, '_', 'R', 'O', 'O', 't', '.', 0x00, 0x00}, true},
      {"push short _roo", {0x96, 0x06, 0x00, 0x00, '_', 'r', 'o', 'o', 0x00, 0x00}, false},
      {"push values then a slash",
       {0x96, 0x0E, 0x00, 0x07, 1, 0, 0, 0, 0x05, 0x01, 0x02, 0x08, 0x03, 0x00, '/', 'a', 0x00, 0x00},
       true},
      {"push unknown type before a slash", {0x96, 0x05, 0x00, 0x0C, 0x00, '/', 'a', 0x00, 0x00}, false},
      {"push Latin-1 first", {0x96, 0x04, 0x00, 0x00, 0xE9, '/', 0x00, 0x00}, false},
      {"constant pool path", {0x88, 0x09, 0x00, 0x02, 0x00, 'a', 0x00, '/', 'b', 0x00, 'c', 0x00, 0x00}, true},
      {"set target path", {0x8B, 0x03, 0x00, '/', 't', 0x00, 0x00}, true},
      {"get url path not noted", {0x83, 0x04, 0x00, '/', 0x00, '/', 0x00, 0x00}, false},
      {"frames", {0x81, 0x02, 0x00, 0x05, 0x00, 0x8A, 0x03, 0x00, 0x07, 0x00, 0x01, 0x00}, false},
      {"goto frame off its layout", {0x81, 0x03, 0x00, 0x05, 0x00, 0x09, 0x00}, false},
      {"goto frame 2 with its pad byte", {0x9F, 0x01, 0x00, 0x01, 0x00, 0x00}, false},
      {"long action at the end, no End", {0x07, 0x81, 0x02, 0x00, 0x05, 0x00}, false},
      {"one-byte action before the End", {0x96, 0x02, 0x00, 0x08, 0x01, 0x06, 0x00}, false},
      // Frame numbers before and after the text that names a path, behind a padded GotoFrame2.
      {"frames around a path",
       {0x81, 0x02, 0x00, 0x05, 0x00, 0x96, 0x03, 0x00, 0x00, '/',  0x00, 0x9F, 0x01, 0x00, 0x01,
        0x00, 0x81, 0x02, 0x00, 0x09, 0x00, 0x06, 0x8A, 0x03, 0x00, 0x07, 0x00, 0x01, 0x00},
       true},
  };
  for (const AsReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    SwfReader reader(c.body, 6);
    DoActionTag list;
    list.Read(reader);
    EXPECT_EQ(reader.GetPosition(), c.body.size());
    EXPECT_FALSE(reader.HasOverrun());
    EXPECT_EQ(reader.HasAbsolutePaths(), c.paths);
    EXPECT_EQ(DecodingNotesPaths(c.body, 6), c.paths);
    ASSERT_TRUE(list.IsAsRead());

    auto decoded = ReadList(c.body);
    ASSERT_EQ(decoded->Actions().size(), list.ActionCount());
    EXPECT_FALSE(decoded->IsAsRead());
    EXPECT_EQ(WriteList(list), WriteList(*decoded));
    EXPECT_EQ(list.CanRelocate(0, 0, 65530), decoded->CanRelocate(0, 0, 65530));
    list.Relocate(3, 4, 10);
    decoded->Relocate(3, 4, 10);
    EXPECT_TRUE(list.IsAsRead());
    EXPECT_EQ(WriteList(list), WriteList(*decoded));
    EXPECT_EQ(list.Actions().size(), decoded->Actions().size());
    EXPECT_FALSE(list.IsAsRead());
    EXPECT_EQ(WriteList(list), WriteList(*decoded));
  }
}

// A list whose bytes run past their end after an End, or whose texts change their bytes for the
// version written, is decoded as before: the stray bytes are its tail, and a one-byte text
// written for a UTF-8 version takes its UTF-8 bytes.
TEST(DoActionTagTest, ListsReadAreDecodedWhereCopyingWouldNotDo) {
  const Bytes stray = {0x07, 0x00, 0xAA, 0xBB};
  SwfReader reader(stray, 6);
  DoActionTag list;
  list.Read(reader);
  EXPECT_FALSE(list.IsAsRead());
  EXPECT_EQ(list.Tail(), (Bytes{0xAA, 0xBB}));
  EXPECT_FALSE(reader.HasOverrun());

  // A long action cut short by the body end, whether its code is the last byte or its length
  // runs past the end, after a text that names a path too.
  for (const Bytes& cut : {Bytes{0x07, 0x96}, Bytes{0x07, 0x96, 0x01}, Bytes{0x07, 0x96, 0x05, 0x00, 0x08},
                           Bytes{0x96, 0x03, 0x00, 0x00, '/', 0x00, 0x07, 0x96, 0x05, 0x00, 0x08}}) {
    SwfReader cutReader(cut, 6);
    DoActionTag cutList;
    cutList.Read(cutReader);
    EXPECT_FALSE(cutList.IsAsRead()) << cut.size();
  }

  const Bytes latin = {0x96, 0x03, 0x00, 0x00, 0xE9, 0x00, 0x00};
  auto old = ReadList(latin, 5);
  EXPECT_TRUE(old->IsAsRead());
  EXPECT_EQ(WriteList(*old, 5), latin);
  EXPECT_EQ(WriteList(*old, 8), (Bytes{0x96, 0x04, 0x00, 0x00, 0xC3, 0xA9, 0x00, 0x00}));
}
