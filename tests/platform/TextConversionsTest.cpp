/*
 * Checks the text helpers one table at a time: null-safe wide strings, Mac Roman narrow and Pascal
 * conversions, number parsing and formatting, time codes, trimming, month names and the encodings
 * in use. Each test runs rows of input and expected output through the function under test, so a
 * new case is one more row. The tests share no state and may run in any order.
 */
#include "platform/TextConversions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cwchar>
#include <string>

#include "platform/WideString.h"

// AssignChars must treat null as empty and must accept a pointer into its own buffer: from
// "abcdef", assigning c_str() + 3 leaves "def", so the source may overlap the storage being
// replaced.
TEST(WideString, NullSafeConstructionAndSelfAssignment) {
  EXPECT_EQ(WideString(static_cast<const wchar_t*>(nullptr)), L"");
  WideString s(L"keep me");
  s.AssignChars(nullptr);
  EXPECT_EQ(s, L"");
  s = L"abcdef";
  s.AssignChars(s.c_str() + 3);
  EXPECT_EQ(s, L"def");
  s.AssignChars(s.c_str());
  EXPECT_EQ(s, L"def");
}

TEST(TextConversions, NarrowTextIsMacRoman) {
  struct Case {
    std::string narrow;
    std::wstring wide;
  };
  // Each row must hold both ways, narrow to wide and back to the same bytes, so only characters
  // Mac Roman carries belong here; the empty row checks that nothing is added.
  const Case cases[] = {
      {"plain", L"plain"}, {"caf\x8E", L"caf\u00E9"}, {"\xDB", L"\u20AC"}, {"\xF0", L"\uF8FF"}, {"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.narrow);
    EXPECT_EQ(NarrowToWide(c.narrow.c_str()), c.wide);
    EXPECT_EQ(WideToNarrow(c.wide), c.narrow);
  }
  EXPECT_EQ(WideToNarrow(L"ok \u4E2D"), "");  // no Mac Roman byte: empty
  EXPECT_EQ(NarrowToWide(static_cast<const char*>(nullptr)), L"");
}

TEST(TextConversions, PascalStringsHoldAtMost255MacRomanBytes) {
  unsigned char pascal[256];
  wchar_t wide[256];
  // 300 characters overflow the one-byte length; stored unchecked in an unsigned char, 300 would
  // become 300 - 256 = 44.
  const std::wstring long300(300, L'w');
  WideToPascal(long300.c_str(), pascal);
  EXPECT_EQ(pascal[0], 255);  // cut, never wrapped round to 44
  PascalToWide(pascal, wide);
  EXPECT_EQ(std::wstring(wide), std::wstring(255, L'w'));

  // Unlike WideToNarrow, the Pascal form puts '?' for a character Mac Roman lacks instead of
  // giving up: 8 characters become the length byte 8 and 8 bytes, 9 in all.
  WideToPascal(L"R\u00E9sum\u00E9 \u4E2D", pascal);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(pascal), 9), std::string("\x08R\x8Esum\x8E ?"));
  PascalToWide(pascal, wide);
  EXPECT_STREQ(wide, L"R\u00E9sum\u00E9 ?");

  // Null in either direction yields an empty result: length byte 0, or an empty wide string.
  WideToPascal(nullptr, pascal);
  EXPECT_EQ(pascal[0], 0);
  PascalToWide(nullptr, wide);
  EXPECT_STREQ(wide, L"");
}

TEST(TextConversions, ParsesNumbers) {
  struct Case {
    const wchar_t* text;
    int decimal;
    long hex;
    double real;
  };
  // One text feeds three parsers: the decimal reader stops at the first non-digit ("0x1F" gives 0,
  // "2.5e2" gives 2) and clamps overflow to INT_MIN, the hex reader takes "ff" and a "0x" prefix,
  // and "FFFFFFFF" must stay positive in a long.
  const Case cases[] = {
      {L"0", 0, 0, 0.0},
      {L"  12 apples", 12, 0x12, 12.0},
      {L"-5", -5, -5, -5.0},
      {L"ff", 0, 0xFF, 0.0},
      {L"0x1F", 0, 0x1F, 31.0},  // the real reader knows hexadecimal floats
      {L"2.5e2", 2, 0x2, 250.0},
      {L"FFFFFFFF", 0, 0xFFFFFFFFL, 0.0},
      {L"-99999999999", INT_MIN, -0x99999999999L, -99999999999.0},
      {L"", 0, 0, 0.0},
      {nullptr, 0, 0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.text ? c.text : L"(null)"));
    // Starting the outputs at 123 shows each parser writes its out-parameter even when the result
    // is 0, as for empty or null text.
    int i = 123;
    EXPECT_EQ(ParseDecimalInt(c.text, i), c.decimal);
    EXPECT_EQ(i, c.decimal);
    EXPECT_EQ(ParseHexInt(c.text), c.hex);
    double d = 123;
    EXPECT_DOUBLE_EQ(ParseReal(c.text, d), c.real);
    EXPECT_DOUBLE_EQ(d, c.real);
  }
}

TEST(TextConversions, FormatsIntegers) {
  // The buffer must fit INT_MIN, the longest int text, with its sign and terminator.
  wchar_t buf[kDecimalIntBufferSize];
  for (const int n : {0, 7, -42, INT_MAX, INT_MIN}) {
    FormatDecimalInt(n, buf);
    EXPECT_EQ(std::wstring(buf), std::to_wstring(n));
  }
}

TEST(TextConversions, FormatsFixedDecimalsAsPrintfDoes) {
  struct Case {
    double value;
    int decimals;
    const wchar_t* text;
  };
  // Values that round to zero keep their sign (-0.04 gives "-0.0"), and 1e21 with no decimals is
  // written in full, without an exponent.
  const Case cases[] = {
      {1.5, 2, L"1.50"},   {0.125, 2, L"0.12"},  // a tie goes to the even digit
      {2.675, 2, L"2.67"},                       // held as 2.67499999...
      {-0.04, 1, L"-0.0"}, {1e21, 0, L"1000000000000000000000"},
      {0.5, 0, L"0"},      {1.0 / 3.0, 40, L"0.33333333333333331"},  // past 17 decimals: held there
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFixedDecimals(c.value, c.decimals), c.text) << c.value;
  // -1e308 has 309 integer digits; with the sign, the point and 3 decimals that makes 309 + 1 + 1
  // + 3 = 314 characters, so long values must not be cut.
  EXPECT_EQ(FormatFixedDecimals(-1e308, 3).size(), 309u + 1 + 1 + 3);
}

// Exact text reads back as the value it shows, however many decimals that takes, and never
// with an exponent (a number field reads none).
TEST(TextConversions, FormatsExactDecimalsThatReadBackTheSame) {
  struct Case {
    double value;
    int minimum;
    const wchar_t* text;
  };
  // The minimum is a floor: zeros pad up to it (45 gives "45.0", 1.5 with 2 gives "1.50"), while a
  // value needing more digits gets them (0.015 keeps 3 though 2 are asked).
  const Case cases[] = {
      {0.15, 1, L"0.15"},
      {0.25, 1, L"0.25"},
      {0.1, 1, L"0.1"},
      {45, 1, L"45.0"},
      {-0.0, 1, L"-0.0"},
      {0.015, 2, L"0.015"},
      {1.5, 2, L"1.50"},
      {2.01, 2, L"2.01"},
      {1e-07, 1, L"0.0000001"},
      {123456789.123, 1, L"123456789.123"},
      {1e21, 0, L"1000000000000000000000"},
      {1.0 / 3.0, 1, L"0.3333333333333333"},
      {7, 40, L"7.00000000000000000"},  // held to 17 decimals
  };
  for (const Case& c : cases) EXPECT_EQ(FormatExactDecimals(c.value, c.minimum), c.text) << c.value;
  // The extremes: the smallest subnormal, the most negative finite double, and values whose
  // shortest form is long must all come back from wcstod exactly.
  for (const double value : {4.9e-324, -1.7976931348623157e308, 0.1 + 0.2, 29.97}) {
    const std::wstring text = FormatExactDecimals(value, 0);
    EXPECT_EQ(text.find(L'e'), std::wstring::npos) << value;
    EXPECT_EQ(std::wcstod(text.c_str(), nullptr), value) << value;
  }
}

TEST(TextConversions, FormatsTimeCodes) {
  struct Case {
    long long ms;
    const wchar_t* text;
  };
  // Time codes are minutes:seconds.hundredths, cut rather than rounded: 999 ms gives .99, 5 ms
  // gives .00, and 61250 ms is 1 minute, 1 second and 25 hundredths; minutes grow past two digits
  // and negative times show as zero.
  const Case cases[] = {
      {0, L"00:00.00"},     {5, L"00:00.00"},     {999, L"00:00.99"},   {1000, L"00:01.00"},     {1500, L"00:01.50"},
      {59999, L"00:59.99"}, {60000, L"01:00.00"}, {61250, L"01:01.25"}, {6000000, L"100:00.00"}, {-20, L"00:00.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    wchar_t buf[32];
    FormatTimeCode(c.ms, buf, 32);
    EXPECT_STREQ(buf, c.text);
  }
  // With a capacity of 3 only "01" and its terminator fit; the fourth slot keeps its '#', so
  // nothing is written past the given size.
  wchar_t small[4] = {L'#', L'#', L'#', L'#'};
  FormatTimeCode(61250, small, 3);
  EXPECT_STREQ(small, L"01");
  EXPECT_EQ(small[3], L'#');
}

TEST(TextConversions, TrimsWhiteSpace) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  };
  // Trimming takes the C whitespace set and wide spaces such as U+3000 and U+2003 from both ends,
  // keeps inner spaces, and turns null into empty.
  const Case cases[] = {
      {L"  a b  ", L"a b"}, {L"\t\n\r\v\fx\n", L"x"},       {L"   ", L""},      {L"", L""},
      {nullptr, L""},       {L"\u3000wide\u2003", L"wide"}, {L"none", L"none"},
  };
  for (const Case& c : cases) EXPECT_EQ(TrimWhitespace(c.in), c.out);
}

TEST(TextConversions, MonthNames) {
  wchar_t buf[16];
  struct Case {
    int month;
    const wchar_t* name;
    const wchar_t* abbreviation;
  };
  const Case cases[] = {{1, L"January", L"Jan"}, {9, L"September", L"Sep"}, {12, L"December", L"Dec"}};
  for (const Case& c : cases) {
    // Only the month picks the name; the year and day do not matter here.
    ASSERT_TRUE(GetMonthName(CalendarDate{2024, c.month, 1}, buf, 16));
    EXPECT_STREQ(buf, c.name);
    ASSERT_TRUE(GetMonthAbbreviation(CalendarDate{2024, c.month, 1}, buf, 16));
    EXPECT_STREQ(buf, c.abbreviation);
  }
  // Months outside 1 to 12 fail and leave the buffer untouched.
  for (const int bad : {0, 13, -1}) {
    buf[0] = L'#';
    EXPECT_FALSE(GetMonthName(CalendarDate{2024, bad, 1}, buf, 16));
    EXPECT_EQ(buf[0], L'#');
  }
  // A size of 4 holds three characters and the terminator, so "November" is cut to "Nov" and the
  // call still succeeds.
  ASSERT_TRUE(GetMonthName(CalendarDate{2024, 11, 1}, buf, 4));
  EXPECT_STREQ(buf, L"Nov");
}

TEST(TextConversions, Encodings) {
  // Narrow strings use Mac Roman, while text files and XML declarations use UTF-8.
  EXPECT_EQ(GetNarrowEncoding(), host::cf::Encoding::kMacRoman);
  EXPECT_EQ(GetTextFileEncoding(), host::cf::Encoding::kUtf8);
  EXPECT_STREQ(GetXmlEncodingName(), L"UTF-8");
}
