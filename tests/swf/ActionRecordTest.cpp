/*
 * Checks the action classes that take no operands, the Generic record that keeps any action as raw
 * bytes, and the byte-level check for path text. MakeSimpleAction is probed over every code to
 * count the classes it makes. Generic records are read from a reader placed just after the code
 * byte and written back unchanged. TextNamesAbsolutePath is compared with the flag the reader sets
 * when it decodes the same bytes.
 */
#include <gtest/gtest.h>

#include "swf/ActionGeneric.h"
#include "swf/SimpleActions.h"
#include "tests/swf/ActionTestUtil.h"

namespace {

TEST(SimpleActions, EveryOneCodeClassWritesItsCodeAlone) {
  int count = 0;
  // Code 0 is not probed; codes without a class give nullptr and are skipped.
  for (int code = 1; code < 0x100; ++code) {
    std::unique_ptr<ActionRecord> action = MakeSimpleAction(static_cast<uint8_t>(code));
    if (!action) continue;
    ++count;
    ASSERT_EQ(action->ActionCode(), code);
    EXPECT_EQ(action->Kind(), ActionKind::Simple);
    const Bytes bytes = WriteAction(*action);
    // 0x9E is the one code at or above 0x80 made here, and such codes carry a u16 length, here 0,
    // so it writes three bytes.
    if (code == 0x9E) {
      EXPECT_EQ(bytes, (Bytes{0x9E, 0x00, 0x00}));
      EXPECT_EQ(action->Size(), 3u);
    } else {
      EXPECT_EQ(bytes, Bytes{static_cast<uint8_t>(code)}) << "code " << code;
      EXPECT_EQ(action->Size(), 1u) << "code " << code;
    }
    EXPECT_EQ(action->Clone()->ActionCode(), code);
  }
  // The table has 77 simple classes; any added or dropped code changes this count.
  EXPECT_EQ(count, 77);
  ActionStop stop;
  EXPECT_EQ(WriteAction(stop), Bytes{0x07});
}

TEST(SimpleActions, NoClassForTheGapsOfTheTable) {
  for (int code : {0x01, 0x02, 0x03, 0x16, 0x19, 0x1B, 0x1E, 0x1F, 0x2A, 0x2F, 0x38, 0x39, 0x56, 0x5F, 0x68, 0x80, 0x96,
                   0x9B, 0xFF})
    EXPECT_EQ(MakeSimpleAction(static_cast<uint8_t>(code)), nullptr) << code;
}

struct GenericCase {
  uint8_t code;
  Bytes body;  // the bytes after the code byte
  uint32_t size;
};

TEST(ActionGenericTest, ReadThenWriteKeepsTheBytes) {
  const GenericCase cases[] = {
      {0x8E, {0x00, 0x00}, 3},
      {0x16, {}, 1},
      {0x96, {0x07, 0x00, 1, 2, 3, 4, 5, 6, 7}, 10},
  };
  for (const GenericCase& c : cases) {
    // The reader starts after the code byte, at the length field when there is one.
    SwfReader reader(c.body, 6);
    ActionGeneric action(c.code);
    // Read returns the bytes it consumed: the two-byte length and its payload, or nothing for a
    // code below 0x80.
    EXPECT_EQ(action.Read(reader), c.body.size());
    EXPECT_EQ(action.Size(), c.size);
    Bytes expected = Concat({Bytes{c.code}, c.body});
    EXPECT_EQ(WriteAction(action), expected);
    EXPECT_EQ(action.ActionCode(), c.code);
    EXPECT_EQ(action.Kind(), ActionKind::Generic);
  }
}

TEST(ActionGenericTest, ShortPayloadKeepsWhatIsThereAndMarksTheOverrun) {
  // The length field says 5, but only two payload bytes follow.
  SwfReader reader(Bytes{0x05, 0x00, 0xAA, 0xBB}, 6);
  ActionGeneric action(0x96);
  action.Read(reader);
  EXPECT_TRUE(reader.HasOverrun());
  EXPECT_EQ(action.Payload(), (Bytes{0xAA, 0xBB}));
  // The length written is the 2 bytes kept, not the 5 that were declared.
  EXPECT_EQ(WriteAction(action), (Bytes{0x96, 0x02, 0x00, 0xAA, 0xBB}));
  EXPECT_EQ(action.Size(), 5u);
}

// The path check on the bytes of a text decides as the reader does on the text it decodes, in
// the one-byte and the UTF-8 versions alike: bytes beyond ASCII (a Latin-1 letter, a UTF-8
// sequence, bytes that are not UTF-8) never read as '/' or as a letter of "_root".
TEST(ActionRecordTest, TextPathCheckOnBytesAgreesWithTheDecodedText) {
  const Bytes texts[] = {
      {},
      {'/'},
      {'/', 0xE9},
      {'a', '/'},
      {'_', 'r', 'o', 'o', 't'},
      {'_', 'R', 'O', 'O', 'T', '.', 'a'},
      {'_', 'r', 'o', 'o'},
      {'_', 'r', 'o', 'o', 'x'},
      {'_', 'r', 0xC3, 0xB6, 'o', 't'},
      {'_', 'r', 'o', 'o', 0xE2, 0x80, 0xA0},
      {0xE9, '/'},
      {0xC0, 0xAF, 'a'},   // an overlong UTF-8 '/'
      {0xEF, 0xBC, 0x8F},  // a full-width solidus
      {'_', 0xF0, 0x9F, 0x98, 0x80, 'r', 'o', 'o', 't'},
      {0xFF, 'r', 'o', 'o', 't'},
  };
  // Both the one-byte text version 5 and the UTF-8 version 6 are checked.
  for (const uint8_t version : {5, 6}) {
    for (const Bytes& text : texts) {
      Bytes withNul = text;
      withNul.push_back(0);
      SwfReader reader(withNul, version);
      WideString decoded;
      reader.ReadString(decoded, 0, true);
      // The byte check must give the same answer as the flag the reader sets while decoding the
      // same bytes.
      EXPECT_EQ(TextNamesAbsolutePath(text.data(), text.size()), reader.HasAbsolutePaths())
          << "version " << int{version} << ", " << testing::PrintToString(text);
    }
  }
}

}  // namespace
