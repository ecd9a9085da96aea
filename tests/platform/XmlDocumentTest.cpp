/*
 * Tests the XML reading side, XmlDocument with its XmlElement, XmlChildren and XmlAttributes
 * handles, together with the XmlText helpers that make value text. Data flows from XmlEscaped or
 * the XmlFormat functions into document text, through Parse or Open, then down from GetRootElement
 * to children and attributes, whose typed getters turn text into strings, numbers, booleans or
 * Base64 bytes. Handles are filled through out-parameters and may be reused, each fill replacing
 * the last. Most tests are round trips: text from the helpers must read back as the value it came
 * from.
 */
#include "platform/XmlDocument.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/XmlText.h"

namespace {

// A document <xml ...><e a="VALUE"/>TEXT</xml> made from escaped values.
std::string DocumentWith(const std::wstring& attr, const std::wstring& text) {
  // Putting the value in a double-quoted and a single-quoted attribute checks that escaping covers
  // both quote kinds; the element text checks it in content.
  return "<xml version=\"1.0\" encoding=\"UTF-8\">\n<e a=\"" + XmlEscaped(attr) + "\" b='" + XmlEscaped(attr) + "'>" +
         XmlEscaped(text) + "</e>\n</xml>\n";
}

}  // namespace

TEST(XmlText, EscapesMarkupAndHighCharacters) {
  struct Case {
    std::wstring text;
    std::string written;
  };
  // Markup characters get named entities, control characters and every character above ASCII get
  // lowercase hex references by code point, and code points XML forbids, surrogates and anything
  // past U+10FFFF become &#xfffd;.
  const Case cases[] = {
      {L"a<b&c\"d'e>f", "a&lt;b&amp;c&quot;d&apos;e&gt;f"},
      {L"1\n2\r3\t4", "1&#x0a;2&#x0d;3&#x09;4"},
      {L"\u00E9\u20AC", "&#xe9;&#x20ac;"},
      // By code point, whatever bit 7 of the code is.
      {L"\u0101\u0434\u4E2D", "&#x101;&#x434;&#x4e2d;"},
      {L"\U0001F600", "&#x1f600;"},
      {L"\U0001F680", "&#x1f680;"},
      {std::wstring(L"x") + wchar_t(0x01) + wchar_t(0xD800) + wchar_t(0xFFFE) + wchar_t(0x110000) + L"y",
       "x&#xfffd;&#xfffd;&#xfffd;&#xfffd;y"},
      // The edges of the ranges XML refuses: the last character before each and the first after.
      {std::wstring{wchar_t(0x1F), wchar_t(0x20)}, "&#xfffd; "},
      {std::wstring{wchar_t(0xD7FF), wchar_t(0xD800)}, "&#xd7ff;&#xfffd;"},
      {std::wstring{wchar_t(0xDBFF), wchar_t(0xDC00)}, "&#xfffd;&#xfffd;"},
      {std::wstring{wchar_t(0xDC80), wchar_t(0xDCFF)}, "&#xfffd;&#xfffd;"},  // escaped bytes of file names
      {std::wstring{wchar_t(0xDFFF), wchar_t(0xE000)}, "&#xfffd;&#xe000;"},
      {std::wstring{wchar_t(0xFFFD), wchar_t(0xFFFF), wchar_t(0x10000)}, "&#xfffd;&#xfffd;&#x10000;"},
      {std::wstring{wchar_t(0x10FFFF), wchar_t(0x110000)}, "&#x10ffff;&#xfffd;"},
  };
  for (const auto& c : cases) EXPECT_EQ(XmlEscaped(c.text), c.written);
}

// Real numbers are written as the shortest text that reads back as the same value, in the C
// locale whatever the user's; six significant digits would cut 2147483647 to 2147480000.
TEST(XmlText, RealsAreTheShortestTextThatReadsBackTheSameInAnyLocale) {
  // The name is copied because later setlocale calls may overwrite the string it points to; the
  // locale is process-wide, so it is put back at the end.
  const char* saved = std::setlocale(LC_ALL, nullptr);
  const std::string restore = saved ? saved : "C";
  const struct {
    double value;
    const char* text;
  } doubles[] = {
      {0.5, "0.5"},
      {100.0, "100"},
      {1234567.0, "1234567"},
      {0.0000001, "1e-07"},
      {-12.25, "-12.25"},
      {2147483647.0, "2147483647"},
      {-2147483648.0, "-2147483648"},
      {12.345678, "12.345678"},
      {0.1 + 0.2, "0.30000000000000004"},
      {static_cast<double>(29.97f), "29.969999313354492"},
      {4.9e-324, "5e-324"},
      {-0.0, "-0"},
      {1e22, "1e+22"},
  };
  const struct {
    float value;
    const char* text;
  } floats[] = {{29.97f, "29.97"}, {12.0f, "12"}, {2147483648.0f, "2147483648"}, {0.1f, "0.1"}, {1e-45f, "1e-45"}};
  // de_DE writes decimals with a comma, so passing every case there shows formatting and parsing
  // ignore the user's locale; where that locale is missing setlocale fails, and the second pass
  // repeats the C locale.
  for (const char* loc : {"C", "de_DE.UTF-8"}) {
    std::setlocale(LC_ALL, loc);
    // readBack parses a one-attribute document and returns NaN on any failure; NaN equals nothing,
    // so a parse error fails the comparison.
    const auto readBack = [](const std::string& text) {
      XmlDocument doc;
      XmlElement root, v;
      XmlAttributes attrs;
      if (!doc.Parse("<r v=\"" + text + "\"/>") || !doc.GetRootElement(root) || !root.GetAttributes(attrs) ||
          !attrs.Find("v", v))
        return std::nan("");
      return v.GetDouble(0);
    };
    for (const auto& d : doubles) {
      SCOPED_TRACE(std::string(loc) + " " + d.text);
      EXPECT_EQ(XmlFormatDouble(d.value), d.text);
      const double back = readBack(XmlFormatDouble(d.value));
      // The sign is checked apart because -0.0 == 0.0 would let the equality alone pass.
      EXPECT_EQ(std::signbit(back), std::signbit(d.value));
      EXPECT_EQ(back, d.value);
    }
    for (const auto& f : floats) {
      SCOPED_TRACE(std::string(loc) + " " + f.text);
      EXPECT_EQ(XmlFormatFloat(f.value), f.text);
      // Floats get the fewest digits that round back to the same float, so 29.97f gives "29.97"
      // where its double value needs "29.969999313354492".
      EXPECT_EQ(static_cast<float>(readBack(XmlFormatFloat(f.value))), f.value);
    }
    EXPECT_EQ(XmlFormatLong(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(XmlFormatULong(4294967295u), "4294967295");
    EXPECT_EQ(XmlFormatUShort(65535), "65535");
    // What older files hold reads as ever.
    EXPECT_EQ(readBack("2.14748e+09"), 2147480000.0) << loc;
    EXPECT_EQ(readBack("1.23457e+06"), 1234570.0) << loc;
    EXPECT_EQ(readBack("2.5"), 2.5) << loc;
  }
  std::setlocale(LC_ALL, restore.c_str());
}

TEST(XmlDocument, EveryEscapedTextReadsBackEqual) {
  // Every code point from U+0020 to U+02FF in one string, all of them allowed in XML.
  std::wstring all;
  for (wchar_t c = 0x20; c < 0x300; ++c) all.push_back(c);
  const std::wstring cases[] = {
      L"plain",
      L"<tag attr=\"v\" other='w'>&amp;</tag>",
      L"line\nfeed",
      L"carriage\rreturn",
      L"tab\there",
      L"  leading and trailing  ",
      L"\U0001F600\U0010FFFD\u4E2D\u00E9\u20AC",
      all,
  };
  for (const auto& text : cases) {
    XmlDocument doc;
    ASSERT_TRUE(doc.Parse(DocumentWith(text, text))) << doc.LastError();
    XmlElement root, e, a, b;
    XmlChildren children;
    XmlAttributes attrs;
    ASSERT_TRUE(doc.GetRootElement(root));
    ASSERT_TRUE(root.GetChildren(children));
    ASSERT_TRUE(children.GetChild(0, e));
    ASSERT_TRUE(e.GetAttributes(attrs));
    ASSERT_TRUE(attrs.Find("a", a));
    ASSERT_TRUE(attrs.Find("b", b));
    EXPECT_EQ(a.GetString(), text);
    EXPECT_EQ(b.GetString(), text);
    // Attributes must keep every case, leading and trailing spaces included, but element text is
    // only required to read back when it holds something besides spaces.
    if (text.find_first_not_of(L" ") != std::wstring::npos) {
      EXPECT_EQ(e.GetString(), text);
    }
  }
}

TEST(XmlDocument, ChildElementsLeaveOutTextAndKeepTheOrder) {
  XmlDocument doc;
  // ChildElements skips the text nodes "one" to "three" and lists only direct children, so the
  // nested <in/> does not appear.
  ASSERT_TRUE(doc.Parse("<xml>one<a/>two<b><in/></b>three<c>four</c></xml>")) << doc.LastError();
  XmlElement root;
  ASSERT_TRUE(doc.GetRootElement(root));
  std::wstring names;
  for (const XmlElement& child : root.ChildElements()) names += child.GetName() + L";";
  EXPECT_EQ(names, L"a;b;c;");
  // An element bound to no document has no child elements.
  EXPECT_TRUE(XmlElement().ChildElements().empty());
}

TEST(XmlDocument, ForbiddenCharactersAreReplacedSoTheDocumentStillLoads) {
  // 0x01 and 0xDC80 are not allowed in XML; escaped as &#xfffd; they load as U+FFFD instead of
  // making Parse fail.
  const std::wstring text = std::wstring(L"a") + wchar_t(0x01) + wchar_t(0xDC80) + L"b";
  XmlDocument doc;
  ASSERT_TRUE(doc.Parse(DocumentWith(text, text))) << doc.LastError();
  XmlElement root, e, a;
  XmlChildren children;
  XmlAttributes attrs;
  ASSERT_TRUE(doc.GetRootElement(root) && root.GetChildren(children) && children.GetChild(0, e) &&
              e.GetAttributes(attrs) && attrs.Find("a", a));
  EXPECT_EQ(a.GetString(), L"a\uFFFD\uFFFDb");
}

TEST(XmlDocument, TypedGetters) {
  XmlDocument doc;
  ASSERT_TRUE(
      doc.Parse("<xml version=\"1.0\" encoding=\"UTF-8\"><e i=\"12px\" n=\"-7\" big=\"99999999999\" "
                "d=\" 2.5e3x\" t=\"TRUE\" one=\"1\" empty=\"\" ref=\"&#xe9;&#xc4;&#233;\"/></xml>"));
  XmlElement root, e, v;
  XmlChildren children;
  XmlAttributes attrs;
  ASSERT_TRUE(doc.GetRootElement(root));
  EXPECT_EQ(root.GetName(), L"xml");
  ASSERT_TRUE(root.GetChildren(children));
  EXPECT_EQ(children.GetCount(), 1);
  EXPECT_FALSE(children.GetChild(1, e));
  EXPECT_FALSE(children.GetChild(-1, e));
  ASSERT_TRUE(children.GetChild(0, e));
  ASSERT_TRUE(e.GetAttributes(attrs));
  struct IntCase {
    const char* name;
    int value;
  };
  // GetInt reads leading digits ("12px" gives 12), clamps overflow to INT_MAX, and gives 0 for
  // empty or non-numeric text; "absent" yields the default 42 because a failed Find empties v,
  // which still held "empty".
  for (const IntCase c : {IntCase{"i", 12}, {"n", -7}, {"big", 2147483647}, {"empty", 0}, {"absent", 42}, {"t", 0}}) {
    attrs.Find(c.name, v);
    EXPECT_EQ(v.GetInt(42), c.value) << c.name;
  }
  ASSERT_TRUE(attrs.Find("d", v));
  // A leading space is skipped and trailing characters after the number are ignored: " 2.5e3x"
  // gives 2500.
  EXPECT_EQ(v.GetDouble(1), 2500.0);
  EXPECT_FALSE(attrs.Find("absent", v));
  EXPECT_EQ(v.GetDouble(1.5), 1.5);
  WideString text = L"unchanged";
  EXPECT_FALSE(v.GetText(text, L"default"));
  EXPECT_EQ(text, L"default");
  EXPECT_FALSE(attrs.Find("I", v));  // names are case-sensitive
  ASSERT_TRUE(attrs.Find("t", v));
  // "TRUE" in capitals reads as true, while "1" reads as false.
  EXPECT_TRUE(v.GetBool());
  ASSERT_TRUE(attrs.Find("one", v));
  EXPECT_FALSE(v.GetBool());
  ASSERT_TRUE(attrs.Find("ref", v));
  // Hex and decimal character references both resolve.
  EXPECT_EQ(v.GetString(), L"\u00E9\u00C4\u00E9");
  // An element without children has no text and leaves the output alone.
  EXPECT_FALSE(e.GetText(text, L"default"));
  EXPECT_EQ(text, L"default");
  // A handle is reused: each fill replaces what it held.
  XmlElement reused;
  ASSERT_TRUE(children.GetChild(0, reused));
  EXPECT_EQ(reused.GetName(), L"e");
  ASSERT_TRUE(attrs.Find("n", reused));
  EXPECT_EQ(reused.GetInt(0), -7);
  ASSERT_TRUE(doc.GetRootElement(reused));
  EXPECT_EQ(reused.GetName(), L"xml");
  EXPECT_EQ(doc.GetEncoding(), kXmlEncodingUtf8);
}

TEST(XmlDocument, Base64) {
  // "text" is "Hé" as Mac Roman bytes ("SI4="), "wide" is "Hé" as UTF-32LE with a terminator.
  const char* body =
      "<e bytes=\"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGw==\" text=\"SI4=\" "
      "wide=\"SAAAAOkAAAAAAAAAWgAAAA==\" bad=\"SI4*\" short=\"SGk\"/>";
  XmlElement root, v;
  XmlAttributes attrs;
  {
    XmlDocument doc;  // no declared encoding: Mac Roman text
    ASSERT_TRUE(doc.Parse(std::string("<xml>") + body + "</xml>"));
    XmlChildren ch;
    ASSERT_TRUE(doc.GetRootElement(root) && root.GetChildren(ch) && ch.GetChild(0, root) && root.GetAttributes(attrs));
    unsigned char buf[28];
    size_t len = 0;
    ASSERT_TRUE(attrs.Find("bytes", v));
    // The 28-byte value needs room for 28 bytes: with 27 the call fails, with 28 it succeeds, and
    // checking the last byte shows the whole value was copied.
    EXPECT_FALSE(v.GetBase64Bytes(buf, 27, &len));
    EXPECT_TRUE(v.GetBase64Bytes(buf, 28, &len));
    EXPECT_EQ(len, 28u);
    EXPECT_EQ(buf[27], 27);
    WideString text;
    ASSERT_TRUE(attrs.Find("text", v));
    EXPECT_TRUE(v.GetBase64Text(text, L"d"));
    EXPECT_EQ(text, L"H\u00E9");
    ASSERT_TRUE(attrs.Find("short", v));
    // Missing padding is accepted: "SGk" lacks its last character and still decodes.
    EXPECT_TRUE(v.GetBase64Text(text, L"d"));
    EXPECT_EQ(text, L"Hi");
    ASSERT_TRUE(attrs.Find("bad", v));
    // An invalid character fails the call and sets the text to the default.
    EXPECT_FALSE(v.GetBase64Text(text, L"d"));
    EXPECT_EQ(text, L"d");
  }
  {
    XmlDocument doc;  // declares UTF-8: 4-byte characters
    ASSERT_TRUE(doc.Parse(std::string("<xml version=\"1.0\" encoding=\"UTF-8\">") + body + "</xml>"));
    XmlChildren ch;
    ASSERT_TRUE(doc.GetRootElement(root) && root.GetChildren(ch) && ch.GetChild(0, root) && root.GetAttributes(attrs));
    WideString text;
    ASSERT_TRUE(attrs.Find("wide", v));
    // The declared encoding, not the data, decides how decoded bytes become characters.
    EXPECT_TRUE(v.GetBase64Text(text, L"d"));
    EXPECT_EQ(text, L"H\u00E9");
  }
}

TEST(XmlDocument, OpenRefusesMissingAndHostileFiles) {
  XmlDocument doc;
  EXPECT_FALSE(doc.Open(L"/nonexistent/file.xml"));
  EXPECT_FALSE(doc.LastError().empty());
  // A document that declares its own entities is refused; afterwards GetRootElement fails and
  // leaves the handle empty.
  EXPECT_FALSE(doc.Parse("<!DOCTYPE r [<!ENTITY a \"x\">]><r>&a;</r>"));
  XmlElement root;
  EXPECT_FALSE(doc.GetRootElement(root));
  EXPECT_TRUE(root.IsEmpty());
}

TEST(XmlDocument, AttributesListInDocumentOrder) {
  XmlDocument doc;
  // Attributes come back in source order, b before a, with entities in values resolved; indexes
  // outside 0 to count - 1 fail.
  ASSERT_TRUE(doc.Parse("<r b=\"1\" a=\"x &amp; y\"/>"));
  XmlElement root;
  XmlAttributes attributes;
  ASSERT_TRUE(doc.GetRootElement(root));
  ASSERT_TRUE(root.GetAttributes(attributes));
  ASSERT_EQ(attributes.GetCount(), 2);
  WideString name, value;
  ASSERT_TRUE(attributes.GetAt(0, name, value));
  EXPECT_EQ(name, WideString(L"b"));
  EXPECT_EQ(value, WideString(L"1"));
  ASSERT_TRUE(attributes.GetAt(1, name, value));
  EXPECT_EQ(name, WideString(L"a"));
  EXPECT_EQ(value, WideString(L"x & y"));
  EXPECT_FALSE(attributes.GetAt(2, name, value));
  EXPECT_FALSE(attributes.GetAt(-1, name, value));
}
