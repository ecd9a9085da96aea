/*
 * Tests host::xml::Parse, which reads UTF-8 text into a Document whose root node holds the top
 * element as its one child, with wide-string names, attribute values and text. On every refusal
 * the error string is filled and root stays null. Messages use plain words and end with a line
 * number. The optional Limits argument bounds input size, node count, attribute count, the length
 * of each name, value, text, comment and instruction, and the tree's memory.
 */
#include "host/XmlTree.h"

#include <gtest/gtest.h>

#include <string>

using host::xml::Document;
using host::xml::NodeKind;
using host::xml::Parse;

TEST(HostXmlTree, BuildsTheTreeMergingTextAndDroppingBlankText) {
  Document doc;
  std::string error;
  // The outer element is named xml but is not a <?xml declaration, so hasDeclaration stays false;
  // the hex reference decodes to a code point above U+FFFF.
  ASSERT_TRUE(Parse(
      "<xml version=\"1.0\" encoding=\"UTF-8\">\n<a x=\"1\" y='&lt;&#x1F600;'>one &amp; <![CDATA[two]]> three</a>\n"
      "<!-- note --><b/>\n</xml>\n",
      doc, &error))
      << error;
  ASSERT_EQ(doc.root->children.size(), 1u);
  const auto& xml = *doc.root->children[0];
  EXPECT_EQ(xml.kind, NodeKind::Element);
  EXPECT_EQ(xml.name, L"xml");
  ASSERT_NE(xml.FindAttribute(L"encoding"), nullptr);
  ASSERT_EQ(xml.children.size(), 3u);  // a, the comment, b: blank text between them dropped
  const auto& a = *xml.children[0];
  EXPECT_EQ(*a.FindAttribute(L"y"), L"<\U0001F600");
  ASSERT_EQ(a.children.size(), 1u);
  EXPECT_EQ(a.children[0]->kind, NodeKind::Text);
  // The plain text, the &amp; reference, the CDATA section and the trailing text merge into one
  // Text node, whose content is held in its name field.
  EXPECT_EQ(a.children[0]->name, L"one & two three");
  EXPECT_EQ(xml.children[1]->kind, NodeKind::Comment);
  EXPECT_EQ(xml.children[2]->name, L"b");
  EXPECT_FALSE(doc.hasDeclaration);
}

TEST(HostXmlTree, ReadsTheDeclaration) {
  Document doc;
  // Only the <?xml ... ?> form sets hasDeclaration, and its encoding value is kept in
  // declaredEncoding.
  ASSERT_TRUE(Parse("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<r/>", doc));
  EXPECT_TRUE(doc.hasDeclaration);
  EXPECT_EQ(doc.declaredEncoding, L"UTF-8");
}

TEST(HostXmlTree, RefusesHostileAndMalformedInput) {
  const std::string deep(10000, '<');
  std::string nested;
  for (int i = 0; i < 300; ++i) nested += "<a>";
  for (int i = 0; i < 300; ++i) nested += "</a>";
  // Every DOCTYPE case here is refused, whether it declares internal entities, an external DTD or
  // an external entity; surrogate code points are refused both as references and as raw UTF-8.
  const char* cases[] = {
      // entity expansion ("billion laughs")
      ("<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><l>&c;&c;&c;</l>"),
      // external DTD and external entity
      "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r/>",
      "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>",
      "<!DOCTYPE r [<!ENTITY % p SYSTEM \"http://127.0.0.1:1/x.dtd\"> %p;]><r/>",
      // undeclared entity, malformed markup, bad characters
      "<r>&undeclared;</r>",
      "<r><a></r>",
      "<r a=\"1\" a=\"2\"/>",
      "<r>&#x0;</r>",
      "<r>&#xD800;</r>",
      "<r>&#xDFFF;</r>",
      "<r>\xED\xBF\xBF</r>",  // U+DFFF spelled in UTF-8
      "<r>&#x110000;</r>",
      "<r>\x01</r>",
      "<r>\xC3</r>",
      "",
      "<r/><s/>",
      "just text",
  };
  for (const char* text : cases) {
    Document doc;
    std::string error;
    EXPECT_FALSE(Parse(text, doc, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    EXPECT_EQ(doc.root, nullptr) << text;
  }
  Document doc;
  std::string error;
  // The same error string is reused, so the check for "deeply" sees only the message from the
  // 300-level nesting; the run of 10000 '<' only has to fail.
  EXPECT_FALSE(Parse(deep, doc, &error));
  EXPECT_FALSE(Parse(nested, doc, &error));
  EXPECT_NE(error.find("deeply"), std::string::npos) << error;
}

// A document the parser refuses is explained in words a person can act on, with the line, and
// never in the parser's own terms.
TEST(HostXmlTree, ARefusalSaysWhatIsWrongWithTheFile) {
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"", "the file is empty or holds no document (line 1)"},
      {"\n\n", "the file is empty or holds no document (line 3)"},
      {"<r>\n<a x=\"1", "the file ends in the middle of its text: it was cut short (line 2)"},
      {"<r>\xC3", "the file ends in the middle of its text: it was cut short (line 1)"},
      {"<r>\n<a></b></r>", "its parts do not fit together: it was changed by another program or damaged (line 2)"},
      {"<r/>\n<s/>", "its parts do not fit together: it was changed by another program or damaged (line 2)"},
      {"<r>\x01</r>", "it holds characters that have no place in such a document: it is damaged (line 1)"},
      {"just text", "it is another kind of file, or a damaged one (line 1)"},
      {"\x89PNG\r\n\x1a\n", "another kind of file, or a damaged one"},
  };
  for (const auto& c : cases) {
    Document doc;
    std::string error;
    EXPECT_FALSE(Parse(c.text, doc, &error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
    for (const char* jargon : {"token", "well-formed", "syntax", "mismatched", "element", "junk"})
      EXPECT_EQ(error.find(jargon), std::string::npos) << c.text << ": " << error;
  }
}

TEST(HostXmlTree, LimitsAreHonoured) {
  host::xml::Limits small;
  small.maxInputBytes = 16;
  small.maxNodes = 3;
  Document doc;
  // The input is 23 bytes against a bound of 16.
  EXPECT_FALSE(Parse("<r>0123456789abcdef</r>", doc, nullptr, small));
  // Four elements exceed a maxNodes of 3, while r, a and b in 15 bytes fit both bounds.
  EXPECT_FALSE(Parse("<r><a/><b/><c/></r>", doc, nullptr, small));
  EXPECT_TRUE(Parse("<r><a/><b/></r>", doc, nullptr, small));
}

// Each bound stops the parse where it is crossed, with a reason that names the bound and the
// line, and never the offending text itself.
TEST(HostXmlTree, EachBoundRefusesWithItsReason) {
  host::xml::Limits limits;
  limits.maxAttributes = 4;
  limits.maxValueBytes = 64;
  limits.maxTreeBytes = 16 * 1024;
  const std::string longText(65, 'q');
  std::string manyElements = "<r>";
  // Each element stays within the attribute and value bounds. The 40 values add up to only 2400
  // bytes, so passing 16 KB shows that the memory estimate counts more than the raw text.
  for (int i = 0; i < 40; ++i) manyElements += "<e a=\"" + std::string(60, 'v') + "\"/>";
  manyElements += "</r>";
  // CDATA joins the text before the length check (40 + 40 = 80 > 64), and blank text is measured
  // before it would be dropped.
  const struct {
    std::string document;
    const char* reason;
  } cases[] = {
      {"<r a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\"/>", "more than 4 attributes"},
      {"<r a=\"" + longText + "\"/>", "an attribute value is longer than 64 bytes"},
      {"<r " + longText + "=\"1\"/>", "an attribute name is longer than 64 bytes"},
      {"<" + longText + "/>", "an element name is longer than 64 bytes"},
      {"<r>" + longText + "</r>", "a text is longer than 64 bytes"},
      {"<r>" + std::string(40, 'q') + "<![CDATA[" + std::string(40, 'q') + "]]></r>", "a text is longer than 64 bytes"},
      {"<r>\n\n" + std::string(80, ' ') + "<a/></r>", "a text is longer than 64 bytes"},
      {"<r><!--" + longText + "--></r>", "a comment is longer than 64 bytes"},
      {"<r><?pi " + longText + "?></r>", "a processing instruction is longer than 64 bytes"},
      {manyElements, "needs more than 16 KB of memory"},
  };
  for (const auto& c : cases) {
    Document doc;
    std::string error;
    EXPECT_FALSE(Parse(c.document, doc, &error, limits)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_NE(error.find("(line "), std::string::npos) << error;
    EXPECT_EQ(error.find("qqqq"), std::string::npos) << error;
    EXPECT_EQ(doc.root, nullptr);
  }
  // Right at each bound the document is taken.
  Document doc;
  std::string error;
  EXPECT_TRUE(Parse("<r a=\"" + std::string(64, 'v') + "\" b=\"\" c=\"\" d=\"\">" + std::string(64, 't') + "</r>", doc,
                    &error, limits))
      << error;
}
