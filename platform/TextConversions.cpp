/*
 * Thin conversion helpers over host::text and the C library. Mac Roman text is mapped through
 * host::text, and numbers are parsed with the _l functions in host's classic locale. Numbers are
 * formatted with std::to_chars or snprintf integer conversions, neither of which follows the
 * process locale. Fixed-size wide buffers are filled by copying ASCII output one char per wchar_t
 * and ending it with an explicit terminator.
 */
#include "platform/TextConversions.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "host/Locale.h"
#include "host/Text.h"

host::cf::Encoding GetNarrowEncoding() { return host::cf::Encoding::kMacRoman; }

host::cf::Encoding GetTextFileEncoding() { return host::cf::Encoding::kUtf8; }

const wchar_t* GetXmlEncodingName() { return L"UTF-8"; }

void AppendUtf8Sequence(std::string& out, char32_t c) { host::text::AppendUtf8Sequence(out, c); }

WideString NarrowToWide(const char* narrow) {
  return narrow == nullptr ? WideString() : NarrowToWide(std::string_view(narrow));
}

WideString NarrowToWide(std::string_view narrow) { return WideString(host::text::MacRomanToWide(narrow)); }

// Because of value_or, one unmappable character makes the whole conversion fail, so the result is
// empty rather than partial.
std::string WideToNarrow(const std::wstring& text) { return host::text::WideToMacRoman(text).value_or(std::string()); }

void PascalToWide(const unsigned char* pascal, wchar_t* destination) {
  if (destination == nullptr) return;
  if (pascal == nullptr) {
    destination[0] = L'\0';
    return;
  }
  // Each Mac Roman byte becomes one wide character, so at most 255 characters plus the terminator
  // reach the 256-character destination.
  const size_t n = pascal[0];
  const std::wstring wide = host::text::MacRomanToWide(std::string_view(reinterpret_cast<const char*>(pascal + 1), n));
  std::wmemcpy(destination, wide.data(), wide.size());
  destination[wide.size()] = L'\0';
}

void WideToPascal(const wchar_t* text, unsigned char* destination) {
  if (destination == nullptr) return;
  size_t n = 0;
  if (text != nullptr) {
    // The loop stops at 255 so the bytes fit after the length byte, which is written last once n
    // is known; a 300-character text gives length 255.
    for (; n < 255 && text[n] != L'\0'; ++n) {
      destination[n + 1] = host::text::MacRomanByte(text[n]).value_or('?');
    }
  }
  destination[0] = static_cast<unsigned char>(n);
}

int ParseDecimalInt(const wchar_t* text, int& value) {
  long parsed = 0;
  if (text != nullptr) {
    // wcstol_l gives 0 when no digits are found; where long is wider than int the clamp below
    // applies, so 3000000000 becomes INT_MAX.
    parsed = wcstol_l(text, nullptr, 10, host::locale::ClassicLocale());
  }
  if (parsed > INT_MAX) parsed = INT_MAX;
  if (parsed < INT_MIN) parsed = INT_MIN;
  value = static_cast<int>(parsed);
  return value;
}

long ParseHexInt(const wchar_t* text) {
  if (text == nullptr) return 0;
  return wcstol_l(text, nullptr, 16, host::locale::ClassicLocale());
}

double ParseReal(const wchar_t* text, double& value) {
  value = text == nullptr ? 0.0 : wcstod_l(text, nullptr, host::locale::ClassicLocale());
  return value;
}

void FormatDecimalInt(int number, wchar_t* buffer) {
  if (buffer == nullptr) return;
  // to_chars writes no terminator. An int needs at most 11 characters ("-2147483648"), so 16
  // always suffices, and the copy runs up to result.ptr.
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, number);
  size_t n = 0;
  for (const char* p = digits; p != result.ptr; ++p) buffer[n++] = static_cast<wchar_t>(*p);
  buffer[n] = L'\0';
}

WideString FormatFixedDecimals(double value, int decimals) {
  // The largest double has 309 integer digits; sign, point and the decimals come on top.
  char digits[400];
  const int precision = std::clamp(decimals, 0, 17);
  const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, precision);
  return WideString(std::wstring(digits, result.ptr));
}

WideString FormatExactDecimals(double value, int minimumDecimals) {
  // The smallest subnormal takes 324 decimals and the largest double 309 integer digits.
  char digits[400];
  // Without a precision, to_chars gives the shortest text that reads back to the same double, e.g.
  // 45 gives "45" and 0.1 gives "0.1".
  const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
  std::string text(digits, result.ptr);
  // Infinities and NaN ("inf", "nan") are returned without padding.
  if (!std::isfinite(value)) return WideString(std::wstring(text.begin(), text.end()));
  const size_t point = text.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
  const int wanted = std::clamp(minimumDecimals, 0, 17);
  // This step only pads. With 45 and a minimum of 1 there is no point, so "45" becomes "45." and
  // then "45.0". 0.015 with 2 already has 3 decimals and is kept.
  if (decimals < wanted) {
    if (point == std::string::npos) text += '.';
    text.append(static_cast<size_t>(wanted - decimals), '0');
  }
  return WideString(std::wstring(text.begin(), text.end()));
}

void FormatTimeCode(long long milliseconds, wchar_t* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return;
  const long long ms = milliseconds < 0 ? 0 : milliseconds;
  char text[48];
  // Minutes are not wrapped at 60 and hundredths are truncated, not rounded: 83456 ms gives
  // "01:23.45".
  std::snprintf(text, sizeof text, "%02lld:%02lld.%02lld", ms / 60000, (ms / 1000) % 60, (ms % 1000) / 10);
  size_t n = 0;
  // The copy stops at size - 1, so the terminator always fits.
  for (; text[n] != '\0' && n + 1 < size; ++n) buffer[n] = static_cast<wchar_t>(text[n]);
  buffer[n] = L'\0';
}

WideString TrimWhitespace(const wchar_t* text) {
  if (text == nullptr) return WideString();
  const locale_t classic = host::locale::ClassicLocale();
  // White space is judged in the classic locale. An all-blank text leaves begin at its end, which
  // gives an empty result.
  const wchar_t* begin = text;
  while (*begin != L'\0' && iswspace_l(static_cast<wint_t>(*begin), classic)) ++begin;
  const wchar_t* end = begin + std::wcslen(begin);
  while (end > begin && iswspace_l(static_cast<wint_t>(end[-1]), classic)) --end;
  return WideString(begin, static_cast<size_t>(end - begin));
}

namespace {

constexpr const wchar_t* kMonthNames[12] = {L"January",   L"February", L"March",    L"April",
                                            L"May",       L"June",     L"July",     L"August",
                                            L"September", L"October",  L"November", L"December"};
constexpr const wchar_t* kMonthAbbreviations[12] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                                    L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};

// At most n - 1 characters are copied, so an n of 4 with "January" gives "Jan". Nothing is written
// for a bad month or an n of 0.
bool CopyMonth(const wchar_t* const (&names)[12], const CalendarDate& date, wchar_t* destination, size_t n) {
  if (date.month < 1 || date.month > 12 || destination == nullptr || n == 0) return false;
  const wchar_t* name = names[date.month - 1];
  size_t i = 0;
  for (; name[i] != L'\0' && i + 1 < n; ++i) destination[i] = name[i];
  destination[i] = L'\0';
  return true;
}

}  // namespace

bool GetMonthName(const CalendarDate& date, wchar_t* destination, size_t n) {
  return CopyMonth(kMonthNames, date, destination, n);
}

bool GetMonthAbbreviation(const CalendarDate& date, wchar_t* destination, size_t n) {
  return CopyMonth(kMonthAbbreviations, date, destination, n);
}
