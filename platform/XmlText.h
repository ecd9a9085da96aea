// How values are spelled in the XML documents the program writes: the escaping of texts and
// the number formats. XmlWriter writes everything through these; they are also usable on
// their own wherever XML text is made in memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Appends the text as UTF-8 with every markup character escaped, so that it can stand in
// element content and in attribute values quoted with either quotation mark:
//   "  &quot;    '  &apos;    &  &amp;    <  &lt;    >  &gt;
//   line feed &#x0a;   carriage return &#x0d;   tab &#x09;
//   any character beyond ASCII (U+0080 and up): &#x + lower-case hex, at least two digits + ;
//   everything else: itself.
// The text written is thus plain ASCII and reads back the same whatever encoding a reader
// assumes for a document that declares none (an HTML page, say).
// Characters that XML 1.0 does not allow (other C0 controls, surrogates, U+FFFE, U+FFFF,
// codes above U+10FFFF) can't be carried by any XML document; each is written as U+FFFD
// (&#xfffd;) so that the document always reads back.
void AppendXmlEscaped(std::string& out, std::wstring_view text);
std::string XmlEscaped(std::wstring_view text);

// True for the characters XML 1.0 allows in a document.
bool IsXmlChar(wchar_t c);

// Numbers, always in the C locale whatever the user's locale is.
std::string XmlFormatLong(int32_t value);
std::string XmlFormatULong(uint32_t value);
std::string XmlFormatUShort(uint16_t value);
// The shortest text that reads back (strtod in the C locale) as the same value: "0.5", "100",
// "1234567", "2147483647", "12.345678", "1e-07"; the exponent form only where it is shorter.
// Older files hold the stream's default form (six significant digits, "1.23457e+06"), which
// reads as ever.
std::string XmlFormatDouble(double value);
// The same for a value held as a float, which is read as a double and narrowed: the shortest
// text that gives the same float ("29.97", not the double's "29.969999313354492").
std::string XmlFormatFloat(float value);
