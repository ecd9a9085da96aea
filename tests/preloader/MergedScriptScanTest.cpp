// The scan of a merged target's scripts: what it counts as a computed frame number, a frame
// property or a depth method, read from the actions' bytes; and any bytes scan without harm.
#include "preloader/MergedScriptScan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "swf/DoActionTag.h"
#include "swf/SwfReader.h"

namespace {

std::vector<std::string> Scan(const std::vector<uint8_t>& bytes) {
  MergedScriptScan scan;
  scan.ScanActions(bytes.data(), bytes.size());
  return scan.Findings();
}

using Found = std::vector<std::string>;
const std::string kComputed = "gotos to computed frame numbers";

TEST(MergedScriptScanTest, WhatTheActionsBeforeAGotoOrAPropertyReadMakeOfIt) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    Found found;
  };
  const Case cases[] = {
      // Push [inline "end"]; GotoFrame2 0: a label.
      {"label", {0x96, 5, 0, 0, 'e', 'n', 'd', 0, 0x9F, 1, 0, 0, 0}, {}},
      // The label through the pool: ConstantPool ["end"]; Push [pool 0]; GotoFrame2 1.
      {"pooled label", {0x88, 6, 0, 1, 0, 'e', 'n', 'd', 0, 0x96, 2, 0, 8, 0, 0x9F, 1, 0, 1, 0}, {}},
      // A pool reference past the pool's end is no label.
      {"pool reference past the pool", {0x96, 2, 0, 8, 3, 0x9F, 1, 0, 1, 0}, {kComputed}},
      // Push [double 4.0, the high half of its bits first]; GetProperty: _currentframe.
      {"property as a double", {0x96, 9, 0, 6, 0, 0, 0x10, 0x40, 0, 0, 0, 0, 0x22, 0}, {"_currentframe"}},
      // Push [float 12]; GetProperty: _framesloaded.
      {"property as a float", {0x96, 5, 0, 1, 0, 0, 0x40, 0x41, 0x22, 0}, {"_framesloaded"}},
      // Push [int 5]; Pop; GetProperty: the number is not the property's.
      {"a number not right before", {0x96, 5, 0, 7, 5, 0, 0, 0, 0x17, 0x22, 0}, {}},
      // Push [inline "5"]; GetProperty: a text of digits reads as the number.
      {"property as a text", {0x96, 3, 0, 0, '5', 0, 0x22, 0}, {"_totalframes"}},
      // A GotoFrame2 first in the list has no label before it.
      {"nothing before", {0x9F, 1, 0, 0, 0}, {kComputed}},
      // Names as paths and in another case; a longer word that ends in a name is not it.
      {"paths",
       {0x96, 30,  0,   0, '_', 'r', 'o', 'o', 't', '.', 'S', 'W', 'A', 'P', 'D', 'e', 'p',
        't',  'h', 's', 0, 0,   'm', 'y', 'g', 'e', 't', 'D', 'e', 'p', 't', 'h', 0,   0},
       {"swapDepths"}},
      // Push [int 12]; GetProperty inside the code of a block, which follows the record that
      // opens it: DefineFunction "f", DefineFunction2, Try, With.
      {"function body", {0x9B, 6, 0, 'f', 0, 0, 0, 9, 0, 0x96, 5, 0, 7, 12, 0, 0, 0, 0x22, 0}, {"_framesloaded"}},
      {"function2 body", {0x8E, 8, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0x96, 5, 0, 7, 12, 0, 0, 0, 0x22, 0}, {"_framesloaded"}},
      {"try block", {0x8F, 8, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0x96, 5, 0, 7, 12, 0, 0, 0, 0x22, 0}, {"_framesloaded"}},
      {"with block", {0x94, 2, 0, 9, 0, 0x96, 5, 0, 7, 12, 0, 0, 0, 0x22, 0}, {"_framesloaded"}},
      // A Push whose length runs past the end is no action a player runs: its texts name nothing.
      {"cut short", {0x96, 20, 0, 0, '_', 'c', 'u', 'r', 'r', 'e', 'n', 't', 'f', 'r', 'a', 'm', 'e', 0}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Scan(c.bytes), c.found) << c.name;
}

// The scan reads a list as the merged movie holds it. A Push cut short after an End stays in the
// stray bytes the list keeps as they are, where it is never run; one cut short before any End
// is read as far as the bytes go and written whole, and runs.
TEST(MergedScriptScanTest, ListsAreScannedAsTheyAreWritten) {
  const std::vector<uint8_t> push = {0x96, 0x20, 0x00, 0x00, '_', 'c', 'u', 'r', 'r',
                                     'e',  'n',  't',  'f',  'r', 'a', 'm', 'e', 0x00};
  std::vector<uint8_t> afterEnd = {0x07, 0x00};
  afterEnd.insert(afterEnd.end(), push.begin(), push.end());
  for (const auto& [bytes, found] : {std::pair{afterEnd, Found{}}, std::pair{push, Found{"_currentframe"}}}) {
    SwfReader reader(bytes, 6);
    auto list = std::make_unique<DoActionTag>();
    list->Read(reader);
    std::vector<std::unique_ptr<SwfTag>> tags;
    tags.push_back(std::move(list));
    MergedScriptScan scan;
    scan.Scan(tags, 6);
    EXPECT_EQ(scan.Findings(), found) << bytes.size();
  }
}

// Every cut of a list, and random bytes, scan within the bytes given (the sanitizer builds
// check the reads).
TEST(MergedScriptScanTest, AnyBytesScan) {
  // ConstantPool ["end"]; Push [double 4.0]; GetProperty; Push [pool 0]; GotoFrame2 1.
  const std::vector<uint8_t> list = {0x88, 6, 0, 1, 0, 'e',  'n',  'd', 0, 0x96, 9, 0,    6, 0, 0, 0x10,
                                     0x40, 0, 0, 0, 0, 0x22, 0x96, 2,   0, 8,    0, 0x9F, 1, 0, 1, 0};
  EXPECT_EQ(Scan(list), Found{"_currentframe"});
  for (size_t n = 0; n <= list.size(); ++n) {
    const std::vector<uint8_t> cut(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n));
    const Found found = Scan(cut);
    EXPECT_LE(found.size(), 1u) << n;
  }
  std::mt19937 random(7);
  for (int i = 0; i < 2000; ++i) {
    std::vector<uint8_t> bytes(random() % 64);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    (void)Scan(bytes);
  }
}

}  // namespace
