// The variables of a movie's first-frame scripts: small movies written with the movie writer
// for each behaviour, the corpus movies, and damaged movies that must give an answer, never a
// fault or a hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "swf/ActionConstantPool.h"
#include "swf/ActionGeneric.h"
#include "swf/ActionPush.h"
#include "swf/ControlTags.h"
#include "swf/DisplayListTags.h"
#include "swf/DoActionTag.h"
#include "swf/MovieVariableReader.h"
#include "swf/SwfCompression.h"
#include "swf/SwfFileWriter.h"
#include "tests/support/Corpus.h"
#include "tests/swf/SwfTestSupport.h"

namespace {
namespace movie_variable_reader_test {

namespace fs = std::filesystem;
using swftest::Bytes;

// --- Movies of scripts ---------------------------------------------------------------------

// A value of a Push.
struct Value {
  // Selects which of the other fields MakeDoAction reads: `text` for strings, `number` for doubles
  // and floats, and `integer` for integers, booleans (as 1 or 0), register numbers and constant
  // indexes.
  uint8_t type;
  std::wstring text;
  // Flt stores its float widened to a double and MakeDoAction narrows it back, so a value such as
  // 1.5f reaches the Push exactly as given.
  double number = 0;
  int integer = 0;
};
// Each builder fills only the fields its type needs; aggregate initialisation leaves the rest at
// their defaults (empty text, 0, 0).
Value Str(std::wstring text) { return {PushValue::kString, std::move(text)}; }
Value Int(int v) { return {PushValue::kInteger, L"", 0, v}; }
Value Dbl(double v) { return {PushValue::kDouble, L"", v}; }
Value Flt(float v) { return {PushValue::kFloat, L"", v}; }
Value Bool(bool v) { return {PushValue::kBoolean, L"", 0, v ? 1 : 0}; }
Value Null() { return {PushValue::kNull, L""}; }
Value Undef() { return {PushValue::kUndefined, L""}; }
// The register number is cast to uint8_t when written, so only 0 to 255 reach the Push unchanged.
Value Reg(int n) { return {PushValue::kRegister, L"", 0, n}; }
Value Const(int index) { return {PushValue::kConstant8, L"", 0, index}; }
Value Const16(int index) { return {PushValue::kConstant16, L"", 0, index}; }

// An action of a script: a Push of values, a constant pool, or any action by its code.
struct Action {
  // Used only by Push (code 0x96); `pool` is used only by Pool (code 0x88); every other action
  // leaves both empty.
  std::vector<Value> values;
  std::vector<std::wstring> pool;
  // MakeDoAction dispatches on this unless `payload` is set: 0x96 builds an ActionPush, 0x88 an
  // ActionConstantPool, and any other code goes to CreateActionForCode.
  uint8_t code;
  std::optional<Bytes> payload;  // written as these bytes, whatever the code
};
Action Push(std::vector<Value> values) { return {std::move(values), {}, 0x96, std::nullopt}; }
Action Pool(std::vector<std::wstring> strings) { return {{}, std::move(strings), 0x88, std::nullopt}; }
Action Set() { return {{}, {}, 0x1D, std::nullopt}; }
Action Op(uint8_t code) { return {{}, {}, code, std::nullopt}; }
// Lets a test write a Push or a pool whose bytes break its own layout, such as Raw(0x96, {10, 'z',
// 0}), which an ActionPush built from values could not produce.
Action Raw(uint8_t code, Bytes payload) { return {{}, {}, code, std::move(payload)}; }

using Script = std::vector<Action>;  // one DoAction tag
using Frame = std::vector<Script>;   // the DoAction tags of a frame
using Movie = std::vector<Frame>;

// Appends the actions to one DoAction tag in script order, so the reader meets them in the same
// sequence as the test lists them.
std::unique_ptr<DoActionTag> MakeDoAction(const Script& script) {
  auto tag = std::make_unique<DoActionTag>();
  for (const Action& a : script) {
    // The payload is checked before the code, so Raw(0x96, ...) becomes an ActionGeneric carrying
    // the given bytes rather than an ActionPush.
    if (a.payload) {
      tag->AddAction(std::make_unique<ActionGeneric>(a.code, *a.payload));
    } else if (a.code == 0x96) {
      auto push = std::make_unique<ActionPush>();
      for (const Value& v : a.values) {
        switch (v.type) {
          case PushValue::kString: push->AddString(v.text); break;
          case PushValue::kInteger: push->AddInteger(v.integer); break;
          case PushValue::kDouble: push->AddDouble(v.number); break;
          case PushValue::kFloat: push->AddFloat(static_cast<float>(v.number)); break;
          case PushValue::kBoolean: push->AddBoolean(v.integer != 0); break;
          case PushValue::kNull: push->AddNull(); break;
          case PushValue::kUndefined: push->AddUndefined(); break;
          case PushValue::kRegister: push->AddRegister(static_cast<uint8_t>(v.integer)); break;
          case PushValue::kConstant8: push->AddConstant8(v.integer); break;
          // Catches kConstant16 and any other type value, writing it as a 16-bit constant index.
          default: push->AddConstant16(v.integer); break;
        }
      }
      tag->AddAction(std::move(push));
    } else if (a.code == 0x88) {
      auto pool = std::make_unique<ActionConstantPool>();
      // The pool strings are copied from std::wstring into the WideString vector that SetStrings
      // takes.
      pool->SetStrings(std::vector<WideString>(a.pool.begin(), a.pool.end()));
      tag->AddAction(std::move(pool));
    } else {
      // Covers the plain actions the tests use, such as SetVariable (0x1D, via Set), Stop (0x07),
      // Add (0x47) and 0x1C.
      tag->AddAction(CreateActionForCode(a.code));
    }
  }
  return tag;
}

// Writes the movie with the movie writer: each frame's scripts, then its ShowFrame; End.
bool WriteMovie(const WideString& path, const Movie& movie, uint8_t version = 6, float rate = 12.0f) {
  SwfFileWriter writer;
  // The tests read these exact numbers back: GetStageWidth must give 11000 and GetStageHeight
  // 8000.
  writer.SetMovieParameters(11000, 8000, rate, version);
  if (!writer.Open(path, true)) return false;
  for (const Frame& frame : movie) {
    // Each frame's DoAction tags come before its ShowFrame, so every script of frame k is read as
    // part of frame k.
    for (const Script& script : frame) writer.AddTag(MakeDoAction(script));
    writer.AddTag(std::make_unique<ShowFrameTag>());
  }
  writer.AddTag(std::make_unique<EndTag>());
  // Close returns nonzero on success as used here, so a failed close makes the case fail at its
  // ASSERT_TRUE.
  return writer.Close() != 0;
}

// What a name gives: its value, or nothing.
using Lookups = std::vector<std::pair<std::wstring, std::optional<std::wstring>>>;

// Checks both halves of the GetValue contract: a found name writes the expected text, and a
// missing name must return false and leave the output holding "(unchanged)".
void ExpectLookups(const MovieVariableReader& reader, const Lookups& lookups) {
  for (const auto& [name, expected] : lookups) {
    SCOPED_TRACE(WideToUtf8(name));
    WideString value = L"(unchanged)";
    const bool found = reader.GetValue(name, value);
    EXPECT_EQ(found, expected.has_value());
    EXPECT_EQ(value, expected.value_or(L"(unchanged)"));
  }
}

// 300 characters, longer than the 255 that the reader keeps of a value, so the cut shows.
const std::wstring kLongText(300, L'v');

// The C library's "%f" of the value, in the C locale the tests run in.
std::wstring PrintedFixed(double value) {
  // "%f" of the largest double prints 309 integer digits, a point and 6 decimals, which is 316
  // characters, well inside 512.
  char buffer[512];
  const int n = std::snprintf(buffer, sizeof buffer, "%f", value);
  // `n` is the count of characters printed; each ASCII byte is widened to one wide character.
  return std::wstring(buffer, buffer + n);
}

// Each case writes its movie to the same scratch file, reads it with `extraFrames` frames beyond
// the first, and checks the listed names.
TEST(MovieVariableReader, ScriptsOfTheFirstFrames) {
  struct Case {
    const char* label;
    Movie movie;
    int extraFrames;
    Lookups lookups;
  };
  // Set pops the newest two values as value and name. For example, Push name, first, NAME, second,
  // then Set, Set gives NAME=second, and then name=first, which loses because the name already
  // exists in another case. Push sum, 1, 2, Add, Set leaves Add's operands on the stack, so the
  // result is 1=2 and not sum=3. Const16(9) in a three-string pool gives "other".
  const std::vector<Case> cases = {
      {"a literal assignment, found in any case of A to Z",
       {{{Push({Str(L"type"), Str(L"bar")}), Set()}}},
       0,
       {{L"type", L"bar"}, {L"TYPE", L"bar"}, {L"tYpE", L"bar"}, {L"typ", std::nullopt}, {L"types", std::nullopt}}},
      {"numbers and the other values as text",
       {{{Push({Str(L"i"), Int(120), Str(L"d"), Dbl(120)}), Set(), Set(),
          Push({Str(L"neg"), Int(-7), Str(L"f"), Flt(1.5f), Str(L"tenth"), Dbl(0.1)}), Set(), Set(), Set(),
          Push({Str(L"t"), Bool(true), Str(L"u"), Bool(false), Str(L"n"), Null(), Str(L"x"), Undef()}), Set(), Set(),
          Set(), Set()}}},
       0,
       {{L"i", L"120"},
        {L"d", L"120.000000"},
        {L"neg", L"-7"},
        {L"f", L"1.500000"},
        {L"tenth", L"0.100000"},
        {L"t", L"true"},
        {L"u", L"false"},
        {L"n", L"NULL"},
        {L"x", L"UNDEF"}}},
      {"the first of two assignments to a name wins, whatever its case",
       {{{Push({Str(L"name"), Str(L"first"), Str(L"NAME"), Str(L"second")}), Set(), Set(),
          Push({Str(L"Name"), Str(L"third")}), Set()}}},
       0,
       {{L"name", L"second"}}},
      {"constant indexes of the pool, 8-bit and 16-bit; past the end the last string",
       {{{Pool({L"name", L"bar", L"other"}), Push({Const(0), Const(1)}), Set(), Push({Str(L"far"), Const16(9)}),
          Set()}}},
       0,
       {{L"name", L"bar"}, {L"far", L"other"}}},
      {"a pool stays current across the DoAction tags of a frame until another replaces it",
       {{{Pool({L"p", L"q"})},
         {Push({Const(0), Const(1)}), Set()},
         {Pool({L"r", L"s"}), Push({Const(0), Const(1)}), Set()}}},
       0,
       {{L"p", L"q"}, {L"r", L"s"}}},
      {"a constant index before any pool, or into an empty pool, gives nothing",
       {{{Push({Str(L"a"), Const(0)}), Set(), Pool({}), Push({Str(L"b"), Str(L"c"), Const(0)}), Set()}}},
       0,
       {{L"a", std::nullopt}, {L"b", L"c"}}},
      {"a register value adds nothing, so the assignment takes the text before it",
       {{{Push({Str(L"r"), Str(L"x"), Reg(1)}), Set()}}},
       0,
       {{L"r", L"x"}}},
      {"other actions leave the values as they are; computed values are not evaluated",
       {{{Push({Str(L"sum"), Int(1), Int(2)}), Op(0x47), Set(), Op(0x07), Push({Str(L"g")}), Op(0x1C)}}},
       0,
       {{L"sum", std::nullopt}, {L"1", L"2"}}},
      {"a Push whose bytes do not fit its layout pushes nothing",
       {{{Push({Str(L"a")}), Raw(0x96, {10, 'z', 0}), Push({Str(L"b")}), Set()}}},
       0,
       {{L"a", L"b"}, {L"z", std::nullopt}}},
      {"a pool whose count disagrees with its strings leaves no strings to refer to",
       {{{Pool({L"old"}), Raw(0x88, {5, 0, 'x', 0, 'y', 0}), Push({Str(L"c"), Const(0)}), Set(),
          Push({Str(L"d"), Str(L"e")}), Set()}}},
       0,
       {{L"c", std::nullopt}, {L"d", L"e"}}},
      {"a SetVariable with one value or none assigns nothing",
       {{{Set(), Push({Str(L"lonely")}), Set(), Push({Str(L"k"), Str(L"v")}), Set()}}},
       0,
       {{L"lonely", std::nullopt}, {L"k", L"v"}}},
      {"a variable of the second frame needs one extra frame",
       {{{Push({Str(L"a"), Int(1)}), Set()}},
        {{Push({Str(L"b"), Int(2)}), Set()}},
        {{Push({Str(L"c"), Int(3)}), Set()}}},
       0,
       {{L"a", L"1"}, {L"b", std::nullopt}, {L"c", std::nullopt}}},
      {"one extra frame",
       {{{Push({Str(L"a"), Int(1)}), Set()}},
        {{Push({Str(L"b"), Int(2)}), Set()}},
        {{Push({Str(L"c"), Int(3)}), Set()}}},
       1,
       {{L"a", L"1"}, {L"b", L"2"}, {L"c", std::nullopt}}},
      {"a value longer than 255 characters is cut to 255; the name is kept whole",
       {{{Push({Str(L"long"), Str(kLongText), Str(kLongText), Str(L"x")}), Set(), Set()}}},
       0,
       {{L"long", kLongText.substr(0, 255)}, {kLongText, L"x"}, {kLongText.substr(0, 255), std::nullopt}}},
      {"the largest double is cut like any long text",
       {{{Push({Str(L"big"), Dbl(1e308)}), Set()}}},
       0,
       {{L"big", PrintedFixed(1e308).substr(0, 255)}}},
      {"a movie without scripts gives no variables", {{}}, 0, {{L"type", std::nullopt}}},
  };
  // One scratch directory serves every case; each case rewrites movie.swf.
  swftest::ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const WideString path = dir.Path("movie.swf");
    ASSERT_TRUE(WriteMovie(path, c.movie));
    MovieVariableReader reader;
    // A freshly written movie must always read, so a failure here is a writer or reader error, not
    // a test outcome.
    ASSERT_TRUE(reader.ReadFile(path, c.extraFrames));
    ExpectLookups(reader, c.lookups);
  }
}

// Versions 5, 6 and 8 are each read both plain and compressed, and all must report the same stage,
// rate and variables.
TEST(MovieVariableReader, StageSizeRateAndVersionsOfBothForms) {
  swftest::ScratchDir dir;
  const Movie movie = {{{Push({Str(L"name"), Str(L"caf\u00e9"), Str(L"w"), Int(300)}), Set(), Set()}}};
  for (uint8_t version : {5, 6, 8}) {
    SCOPED_TRACE(version);
    const WideString plain = dir.Path("plain.swf");
    const WideString packed = dir.Path("packed.swf");
    ASSERT_TRUE(WriteMovie(plain, movie, version, 24.5f));
    ASSERT_TRUE(CompressSwfFile(plain, packed, true));
    for (const WideString& path : {plain, packed}) {
      MovieVariableReader reader;
      ASSERT_TRUE(reader.ReadFile(path, 0));
      EXPECT_EQ(reader.GetStageWidth(), 11000);
      EXPECT_EQ(reader.GetStageHeight(), 8000);
      EXPECT_DOUBLE_EQ(reader.GetFrameRate(), 24.5);
      EXPECT_EQ(reader.GetVariableCount(), 2u);
      // "W" finds "w", showing the case folding; "café" checks that a non-ASCII value comes back
      // intact.
      ExpectLookups(reader, {{L"name", L"caf\u00e9"}, {L"W", L"300"}});
    }
  }
}

TEST(MovieVariableReader, UnreadableFilesGiveFalseAndAnEmptyReader) {
  swftest::ScratchDir dir;
  const WideString good = dir.Path("good.swf");
  ASSERT_TRUE(WriteMovie(good, {{{Push({Str(L"a"), Str(L"b")}), Set()}}}));
  const Bytes movie = swftest::ReadFile(dir.Native("good.swf"));
  swftest::WriteFile(dir.Native("text.swf"), Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
  // Twelve bytes end before the header does: the frame rectangle that holds a width of 11000 alone
  // takes more than the four bytes left.
  swftest::WriteFile(dir.Native("header-cut.swf"), Bytes(movie.begin(), movie.begin() + 12));
  swftest::WriteFile(dir.Native("empty.swf"), Bytes());
  Bytes broken;
  ASSERT_TRUE(DeflateSwf(movie.data(), movie.size(), broken));
  // The zlib stream damaged past its first bytes (a stream cut short reads as far as it goes).
  for (size_t i = 12; i < broken.size(); ++i) broken[i] = static_cast<uint8_t>(broken[i] ^ 0xA5);
  swftest::WriteFile(dir.Native("broken.swf"), broken);
  // A directory named like a movie must fail just as a missing file does.
  fs::create_directory(dir.Native("folder.swf"));

  for (const char* name : {"missing.swf", "text.swf", "header-cut.swf", "empty.swf", "broken.swf", "folder.swf"}) {
    SCOPED_TRACE(name);
    MovieVariableReader reader;
    EXPECT_FALSE(reader.ReadFile(dir.Path(name), 0));
    EXPECT_EQ(reader.GetVariableCount(), 0u);
    EXPECT_EQ(reader.GetStageWidth(), 0);
    // Preset so the test can check that a failed lookup leaves the output untouched.
    WideString value = L"kept";
    EXPECT_FALSE(reader.GetValue(L"a", value));
    EXPECT_EQ(value, L"kept");
  }
  // A failed second reading leaves the first one's variables and stage as they were.
  MovieVariableReader reader;
  ASSERT_TRUE(reader.ReadFile(good, 0));
  // This reading fails, and the lines below check that it cleared nothing from the first.
  EXPECT_FALSE(reader.ReadFile(dir.Path("text.swf"), 0));
  ExpectLookups(reader, {{L"a", L"b"}});
  EXPECT_EQ(reader.GetStageWidth(), 11000);
}

TEST(MovieVariableReader, ASecondMovieAddsItsVariablesAndTheFirstWins) {
  swftest::ScratchDir dir;
  const WideString first = dir.Path("first.swf");
  const WideString second = dir.Path("second.swf");
  // The first movie leaves a name and a pool behind; neither reaches into the second.
  ASSERT_TRUE(WriteMovie(first, {{{Push({Str(L"left"), Str(L"type"), Str(L"bar")}), Set(), Pool({L"p0"})}}}));
  ASSERT_TRUE(WriteMovie(second, {{{Push({Str(L"TYPE"), Str(L"ring"), Str(L"name"), Str(L"round")}), Set(), Set(),
                                    Push({Str(L"orphan"), Const(0)}), Set()}}}));
  MovieVariableReader reader;
  ASSERT_TRUE(reader.ReadFile(first, 0));
  ASSERT_TRUE(reader.ReadFile(second, 0));
  // TYPE=ring loses to the first movie's type=bar, and name=round is added. "left" stayed on the
  // first movie's stack and is never assigned, which shows the stack does not carry over. If it
  // did, orphan would pair with it; if the pool did, Const(0) would give "p0".
  ExpectLookups(reader, {{L"type", L"bar"}, {L"name", L"round"}, {L"left", std::nullopt}, {L"orphan", std::nullopt}});
}

TEST(MovieVariableReader, NumbersAndNamesDoNotFollowTheUserLocale) {
  swftest::ScratchDir dir;
  const WideString path = dir.Path("movie.swf");
  ASSERT_TRUE(WriteMovie(
      path,
      {{{Push({Str(L"half"), Dbl(0.5), Str(L"f"), Flt(2.25f), Str(L"\u00c4rger"), Str(L"x"), Str(L"TITLE"), Str(L"y")}),
         Set(), Set(), Set(), Set()}}}));
  // The name is copied into a std::string because the pointer setlocale returns may be overwritten
  // by the next call.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  MovieVariableReader reader;
  const bool read = reader.ReadFile(path, 0);
  // Restored before the skip below, so a skipped test leaves the process locale as it found it.
  std::setlocale(LC_ALL, previous.c_str());
  if (!german) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (tools/install-deps.sh makes it)";
  ASSERT_TRUE(read);
  // German is set again during the lookups, so the name matching is also tested under that locale.
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  // Only A to Z are folded: the German mapping of a-umlaut, and the Turkish one of i, never apply.
  ExpectLookups(reader, {{L"half", L"0.500000"},
                         {L"F", L"2.250000"},
                         {L"\u00c4rger", L"x"},
                         {L"\u00e4rger", std::nullopt},
                         {L"title", L"y"},
                         {L"t\u0131tle", std::nullopt}});
  // Restores the locale for the tests that follow.
  std::setlocale(LC_ALL, previous.c_str());
}

// --- Limits on what a scan holds -----------------------------------------------------------

TEST(MovieVariableReader, ValuesBeyondTheStackLimitDropTheOldest) {
  // Far more values than the reader keeps, pushed in Push actions of 10000 integers, then one
  // assignment: it pairs the two newest values.
  Script script = {Push({Str(L"bottom"), Str(L"b")})};
  // 30000 more values than the reader keeps, pushed 10000 at a time; the loop may overshoot by up
  // to one batch.
  const size_t total = MovieVariableReader::kMaxPendingValues + 30000;
  for (size_t pushed = 0; pushed < total; pushed += 10000) {
    std::vector<Value> values(10000, Int(5));
    script.push_back(Push(std::move(values)));
  }
  script.push_back(Push({Str(L"n"), Str(L"v")}));
  // Pairs n=v, the two newest values.
  script.push_back(Set());
  // Assignments that pop every kept value and more: the oldest values were dropped.
  for (size_t i = 0; i < MovieVariableReader::kMaxPendingValues / 2 + 1000; ++i) script.push_back(Set());
  swftest::ScratchDir dir;
  const WideString path = dir.Path("deep.swf");
  ASSERT_TRUE(WriteMovie(path, {{script}}));
  MovieVariableReader reader;
  ASSERT_TRUE(reader.ReadFile(path, 0));
  ExpectLookups(reader, {{L"n", L"v"}, {L"5", L"5"}, {L"bottom", std::nullopt}});
  EXPECT_EQ(reader.GetVariableCount(), 2u);
}

TEST(MovieVariableReader, AScanEndsWhenItsPushesHaveMadeTooMuchText) {
  // A pool string of 60000 characters referenced a few bytes at a time would otherwise turn a
  // small movie into gigabytes of text.
  const std::wstring huge(60000, L'h');
  // Const(1) is "early", so this Set gives early=yes before any heavy pushing.
  Script script = {Pool({huge, L"early"}), Push({Const(1), Str(L"yes")}), Set()};
  // Each round pushes 1000 references to the 60000-character string, 60 million characters per
  // round and 12 billion over 200 rounds. The scan must stop before "late" is assigned, and once
  // stopped it does not read the second frame, even with one extra frame allowed.
  for (int i = 0; i < 200; ++i) {
    script.push_back(Push(std::vector<Value>(1000, Const(0))));
    script.push_back(Push({Str(L"late"), Str(L"no")}));
    script.push_back(Set());
  }
  swftest::ScratchDir dir;
  const WideString path = dir.Path("amplified.swf");
  ASSERT_TRUE(WriteMovie(path, {{script}, {{Push({Str(L"next"), Str(L"frame")}), Set()}}}));
  const auto start = std::chrono::steady_clock::now();
  MovieVariableReader reader;
  ASSERT_TRUE(reader.ReadFile(path, 1));
  // The clock bounds the work done: without the text limit this reading would run far longer.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  ExpectLookups(reader, {{L"early", L"yes"}, {L"late", std::nullopt}, {L"next", std::nullopt}});
}

// --- Real and damaged movies ---------------------------------------------------------------

// The value texts a reader hands out respect the length limit.
void ExpectBoundedValues(const MovieVariableReader& reader, const std::vector<std::wstring>& names) {
  // Only names that are found are checked; a missing name has no value to bound.
  for (const std::wstring& name : names) {
    WideString value;
    if (reader.GetValue(name, value)) {
      EXPECT_LE(value.size(), MovieVariableReader::kMaxValueLength);
    }
  }
}

// Whether the reader opens a corpus movie must match the full loader's verdict, and an opened
// movie's stage must match the loader's frame size.
TEST(MovieVariableReader, CorpusMoviesOpenAsTheLoaderOpensThem) {
  PLENWICK_NEED_CORPUS("");
  const std::vector<fs::path> movies = corpustest::Movies();
  int opened = 0;
  int withVariables = 0;
  size_t variables = 0;
  for (const fs::path& movie : movies) {
    SCOPED_TRACE(movie.string());
    const WideString path = Utf8ToWide(movie.string());
    SwfReader loader;
    // Everything but `path` in this call is the loader's own choice and is not checked here.
    const bool loads = loader.LoadFileWithOptions(path, true, 0, false);
    MovieVariableReader reader;
    const bool read = reader.ReadFile(path, 0);
    EXPECT_EQ(read, loads);
    if (!read) continue;
    ++opened;
    EXPECT_EQ(reader.GetStageWidth(), loader.GetFrameWidth());
    EXPECT_EQ(reader.GetStageHeight(), loader.GetFrameHeight());
    if (reader.GetVariableCount() > 0) ++withVariables;
    variables += reader.GetVariableCount();
  }
  std::cout << "[ corpus   ] " << opened << " of " << movies.size() << " movies read; " << withVariables
            << " set variables in their first frame, " << variables << " names in all" << std::endl;
  EXPECT_GT(opened, 0);
}

// An empty input is returned at once, since a distribution over 0 to size - 1 would wrap around
// for size 0.
Bytes Mutate(Bytes bytes, std::mt19937& rng) {
  if (bytes.empty()) return bytes;
  std::uniform_int_distribution<size_t> at(0, bytes.size() - 1);
  // One to eight edits; each sets a random byte, sets 0xFF or 0x00, or flips a single bit, at a
  // position chosen uniformly.
  const int edits = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < edits; ++i) {
    switch (rng() % 4) {
      case 0: bytes[at(rng)] = static_cast<uint8_t>(rng()); break;
      case 1: bytes[at(rng)] = 0xFF; break;
      case 2: bytes[at(rng)] = 0x00; break;
      default: bytes[at(rng)] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
    }
  }
  return bytes;
}

TEST(MovieVariableReader, CutAndMutatedMoviesGiveAnAnswerNotAFault) {
  swftest::ScratchDir dir;
  // The full movie assigns six names. The pool gives format=plenwick; the three Sets pop
  // bgcolor=16777215, base_width=200 and type=bar; Reg(0) adds nothing, so name="Plain bar"; frame
  // two gives later=true.
  const Movie script = {
      {{Pool({L"format", L"plenwick", L"type", L"bar", L"base_width"}), Push({Const(0), Const(1)}), Set(),
        Push({Const(2), Const(3), Const(4), Int(200), Str(L"bgcolor"), Dbl(16777215)}), Set(), Set(), Set()},
       {Push({Str(L"name"), Str(L"Plain bar"), Reg(0)}), Set()}},
      {{Push({Str(L"later"), Bool(true)}), Set()}}};
  const WideString plainPath = dir.Path("fixture.swf");
  ASSERT_TRUE(WriteMovie(plainPath, script, 6));
  const Bytes plain = swftest::ReadFile(dir.Native("fixture.swf"));
  Bytes packed;
  ASSERT_TRUE(DeflateSwf(plain.data(), plain.size(), packed));
  const std::vector<std::wstring> names = {L"format", L"type", L"base_width", L"bgcolor", L"name", L"later"};

  const WideString path = dir.Path("damaged.swf");
  // Returns the variable count so the plain prefixes can be checked against the full movie's six.
  auto readBytes = [&](const Bytes& bytes, int extraFrames) {
    // A new file each time: truncating a written file makes some file systems flush it.
    fs::remove(dir.Native("damaged.swf"));
    swftest::WriteFile(dir.Native("damaged.swf"), bytes);
    MovieVariableReader reader;
    static_cast<void>(reader.ReadFile(path, extraFrames));  // damaged bytes may read or not: either is right
    ExpectBoundedValues(reader, names);
    return reader.GetVariableCount();
  };

  // Every cut of the plain movie reads; a cut before the first assignment's end finds less.
  size_t full = 0;
  // Every prefix length from 0 up to the whole file, read with one extra frame so that "later" can
  // count.
  for (size_t n = 0; n <= plain.size(); ++n) {
    const size_t found = readBytes(Bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(n)), 1);
    EXPECT_LE(found, 6u);
    // Only the whole file is required to yield all six names.
    if (n == plain.size()) full = found;
  }
  EXPECT_EQ(full, 6u);
  // Compressed prefixes are taken in steps of 3 bytes, with no extra frame.
  for (size_t n = 0; n < packed.size(); n += 3)
    readBytes(Bytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(n)), 0);

  std::mt19937 rng(20261211);
  // The generator is seeded with a fixed value, so the same 1500 inputs are made on each run:
  // every third one starts from the compressed movie, and the extra frame count alternates between
  // 0 and 1.
  for (int i = 0; i < 1500; ++i) readBytes(Mutate(i % 3 == 2 ? packed : plain, rng), i % 2);

  // Real movies, damaged the same way.
  const std::vector<fs::path> movies = corpustest::Movies();
  // The step takes about 40 movies spread over the corpus; when it has fewer than 40 movies, the
  // step of 1 takes every movie.
  size_t step = std::max<size_t>(1, movies.size() / 40);
  for (size_t m = 0; m < movies.size(); m += step) {
    const Bytes original = swftest::ReadFile(movies[m].string());
    // Movies over 1 MiB are skipped to bound the time spent.
    if (original.size() > (1u << 20)) continue;
    // The same generator carries on from the fixture loop, so the corpus mutations are fixed as
    // well.
    for (int i = 0; i < 25; ++i) readBytes(Mutate(original, rng), 0);
  }
}

}  // namespace movie_variable_reader_test
}  // namespace
