/*
 * Turns wide text and numbers into the plain ASCII spellings used in written XML documents.
 * AppendXmlEscaped checks each character with IsXmlChar, then turns markup characters and line
 * controls into entities and anything from U+0080 up into a hexadecimal character reference.
 * XmlEscaped does the same into a fresh string. The number formatters use std::to_chars, which
 * ignores the locale and, given no precision, gives the shortest text that reads back as the same
 * value.
 */
#include "platform/XmlText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

bool IsXmlChar(wchar_t c) {
  const uint32_t u = static_cast<uint32_t>(c);
  // Below U+0020 only tab, line feed and carriage return pass: 0x1F, say, is refused and is later
  // written as &#xfffd;.
  if (u < 0x20) return u == 0x09 || u == 0x0A || u == 0x0D;
  if (u >= 0xD800 && u <= 0xDFFF) return false;
  if (u == 0xFFFE || u == 0xFFFF) return false;
  return u <= 0x10FFFF;
}

void AppendXmlEscaped(std::string& out, std::wstring_view text) {
  for (wchar_t c : text) {
    uint32_t u = static_cast<uint32_t>(c);
    if (!IsXmlChar(c)) u = 0xFFFD;
    switch (u) {
      case '"': out += "&quot;"; continue;
      case '\'': out += "&apos;"; continue;
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case 0x0A: out += "&#x0a;"; continue;
      case 0x0D: out += "&#x0d;"; continue;
      case 0x09: out += "&#x09;"; continue;  // a raw tab in an attribute reads back as a blank
      default: break;
    }
    // Lower-case hex with at least two digits: U+00E9 becomes &#xe9; and U+20AC becomes &#x20ac;.
    if (u >= 0x80) {
      char buf[16];
      const int n = std::snprintf(buf, sizeof buf, "&#x%02x;", static_cast<unsigned>(u));
      out.append(buf, static_cast<size_t>(n));
    } else {
      out += static_cast<char>(u);
    }
  }
}

std::string XmlEscaped(std::wstring_view text) {
  std::string out;
  AppendXmlEscaped(out, text);
  return out;
}

namespace {

template <typename T>
std::string Integer(T value) {
  // Twenty-four bytes hold the sign and every digit of any 64-bit integer, so to_chars cannot run
  // short here.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

}  // namespace

std::string XmlFormatLong(int32_t value) { return Integer(value); }
std::string XmlFormatULong(uint32_t value) { return Integer(value); }
std::string XmlFormatUShort(uint16_t value) { return Integer(static_cast<unsigned>(value)); }

std::string XmlFormatDouble(double value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string XmlFormatFloat(float value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, r.ptr);
  // The float's shortest digits, read as a double, could round to the neighbouring float in
  // a rare case: the double's own digits never do.
  double read = 0;
  const auto back = std::from_chars(text.data(), text.data() + text.size(), read);
  // Infinities and NaN skip the round-trip check and keep the float's own text.
  if (std::isfinite(value) && (back.ec != std::errc() || static_cast<float>(read) != value))
    return XmlFormatDouble(static_cast<double>(value));
  return text;
}
