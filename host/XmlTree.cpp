/*
 * Builds a tree of nodes from XML bytes with expat's callbacks, under limits on input size,
 * nesting depth, node count, attribute count, value length and an estimate of the tree's memory.
 * Parse creates the parser and points its user data at a Builder, whose stack holds the open nodes
 * with the root at the bottom. OnStart pushes an element and OnEnd pops it, while character data
 * gathers in pendingText until the next start, end, comment or processing instruction turns it
 * into a Text node. The first limit passed stops the parser and keeps its reason. Parse then
 * reports that reason, or a plain reading of expat's error, with the line number, and resets the
 * Document. Document type and entity declarations stop the parse, and external entities are
 * refused.
 */
#include "host/XmlTree.h"

#include <expat.h>

#include <cstring>
#include <string>

#include "host/Text.h"

namespace host::xml {

// Linear search that returns the first attribute with that name. The pointer refers into the
// node's own attributes and is null when none matches.
const std::wstring* Node::FindAttribute(std::wstring_view attributeName) const {
  for (const auto& [key, value] : attributes) {
    if (key == attributeName) return &value;
  }
  return nullptr;
}

namespace {

// A null pointer, such as an encoding the XML declaration leaves out, gives an empty string.
std::wstring Wide(const XML_Char* text) { return text ? host::text::Utf8ToWide(text) : std::wstring(); }

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A count of bytes for a reason: "1 MB", "64 KB" or "300 bytes".
std::string Bytes(size_t n) {
  // Only whole multiples take a larger unit: 2097152 gives "2 MB", 3072 gives "3 KB", and 1536
  // gives "1536 bytes".
  if (n >= 1024 * 1024 && n % (1024 * 1024) == 0) return std::to_string(n / (1024 * 1024)) + " MB";
  if (n >= 1024 && n % 1024 == 0) return std::to_string(n / 1024) + " KB";
  return std::to_string(n) + " bytes";
}

// What one wide string of that many UTF-8 bytes may take: at most one character per byte,
// four bytes each, and the allocation's own overhead.
size_t WideBytes(size_t utf8) { return 4 * (utf8 + 1) + 32; }

struct Builder {
  XML_Parser parser = nullptr;
  const Limits* limits = nullptr;
  Document* doc = nullptr;
  std::vector<Node*> stack;  // open nodes, the document first
  std::string pendingText;   // UTF-8 character data not yet made a node
  // Every node Add creates, compared with maxNodes.
  size_t nodes = 0;
  // A running estimate of the tree's size, not what was actually allocated.
  size_t treeBytes = 0;
  std::string failure;  // our own reason for stopping, when we stopped the parser

  void Stop(const std::string& why) {
    // Only the first reason is kept, so a handler called after the stop cannot replace it.
    if (failure.empty()) failure = why;
    XML_StopParser(parser, XML_FALSE);
  }

  bool Stopped() const { return !failure.empty(); }

  // Counts memory the tree is about to take; false (and the parser stopped) past the limit.
  bool Charge(size_t bytes) {
    // The overshoot stays in treeBytes, so every later Charge fails as well.
    treeBytes += bytes;
    if (treeBytes <= limits->maxTreeBytes) return true;
    Stop("the document needs more than " + Bytes(limits->maxTreeBytes) + " of memory");
    return false;
  }

  // False (and the parser stopped) for a name, value or text longer than the limit.
  bool FitsValue(size_t utf8Bytes, const char* what) {
    if (utf8Bytes <= limits->maxValueBytes) return true;
    Stop(std::string(what) + " is longer than " + Bytes(limits->maxValueBytes));
    return false;
  }

  Node* Add(NodeKind kind) {
    if (Stopped()) return nullptr;
    if (++nodes > limits->maxNodes) {
      Stop("the document has more than " + std::to_string(limits->maxNodes) + " elements and texts");
      return nullptr;
    }
    // A node is costed as its size plus 32 bytes of allocation overhead.
    if (!Charge(sizeof(Node) + 32)) return nullptr;
    auto node = std::make_unique<Node>();
    node->kind = kind;
    Node* raw = node.get();
    // The stack is never empty here: Parse pushes the root and OnEnd never pops it.
    stack.back()->children.push_back(std::move(node));
    return raw;
  }

  void FlushText() {
    // Text made only of XML whitespace is dropped. Any other text is charged by its UTF-8 length:
    // 5 bytes cost 4*6+32=56, on top of the node's own charge in Add.
    if (pendingText.empty()) return;
    bool blank = true;
    for (char c : pendingText) {
      if (!IsXmlSpace(c)) {
        blank = false;
        break;
      }
    }
    if (!blank && Charge(WideBytes(pendingText.size()))) {
      if (Node* n = Add(NodeKind::Text)) n->name = host::text::Utf8ToWide(pendingText);
    }
    pendingText.clear();
  }

  static Builder& Of(void* user) { return *static_cast<Builder*>(user); }

  static void OnStart(void* user, const XML_Char* name, const XML_Char** atts) {
    Builder& b = Of(user);
    b.FlushText();
    // The stack holds the root plus the open elements. With maxDepth 2, a third nested element
    // finds size 3 and stops the parse, so at most maxDepth elements nest.
    if (b.stack.size() > b.limits->maxDepth) {
      b.Stop("elements nested too deeply");
      return;
    }
    // Everything the element brings is measured before any of it is built.
    size_t count = 0;
    size_t bytes = WideBytes(std::strlen(name));
    if (!b.FitsValue(std::strlen(name), "an element name")) return;
    // atts is a null-terminated list of name and value pairs.
    for (const XML_Char** a = atts; a && a[0]; a += 2) {
      if (++count > b.limits->maxAttributes) {
        b.Stop("an element has more than " + std::to_string(b.limits->maxAttributes) + " attributes");
        return;
      }
      const size_t nameBytes = std::strlen(a[0]);
      const size_t valueBytes = std::strlen(a[1]);
      if (!b.FitsValue(nameBytes, "an attribute name") || !b.FitsValue(valueBytes, "an attribute value")) return;
      bytes += sizeof(std::pair<std::wstring, std::wstring>) + WideBytes(nameBytes) + WideBytes(valueBytes);
    }
    // The element's name and all its attributes are charged together before Add charges the node
    // itself.
    if (!b.Charge(bytes)) return;
    Node* n = b.Add(NodeKind::Element);
    if (!n) return;
    n->name = Wide(name);
    n->attributes.reserve(count);
    for (const XML_Char** a = atts; a && a[0]; a += 2) n->attributes.emplace_back(Wide(a[0]), Wide(a[1]));
    b.stack.push_back(n);
  }

  static void OnEnd(void* user, const XML_Char*) {
    Builder& b = Of(user);
    b.FlushText();
    // Keeps the root on the stack.
    if (b.stack.size() > 1) b.stack.pop_back();
  }

  static void OnText(void* user, const XML_Char* s, int len) {
    Builder& b = Of(user);
    if (len <= 0 || b.Stopped()) return;
    // The limit applies to the text gathered so far, because expat may deliver one stretch of text
    // in several calls.
    if (!b.FitsValue(b.pendingText.size() + static_cast<size_t>(len), "a text")) return;
    b.pendingText.append(s, static_cast<size_t>(len));
  }

  static void OnComment(void* user, const XML_Char* text) {
    Builder& b = Of(user);
    b.FlushText();
    const size_t bytes = std::strlen(text);
    if (!b.FitsValue(bytes, "a comment") || !b.Charge(WideBytes(bytes))) return;
    if (Node* n = b.Add(NodeKind::Comment)) n->name = Wide(text);
  }

  static void OnProcessingInstruction(void* user, const XML_Char* target, const XML_Char* data) {
    Builder& b = Of(user);
    b.FlushText();
    const size_t targetBytes = std::strlen(target);
    // data may be null when the instruction carries none.
    const size_t dataBytes = data ? std::strlen(data) : 0;
    if (!b.FitsValue(targetBytes, "a processing instruction") || !b.FitsValue(dataBytes, "a processing instruction") ||
        !b.Charge(WideBytes(targetBytes) + WideBytes(dataBytes))) {
      return;
    }
    if (Node* n = b.Add(NodeKind::ProcessingInstruction)) {
      n->name = Wide(target);
      n->data = Wide(data);
    }
  }

  static void OnXmlDecl(void* user, const XML_Char*, const XML_Char* encoding, int) {
    Builder& b = Of(user);
    b.doc->hasDeclaration = true;
    b.doc->declaredEncoding = Wide(encoding);
  }

  static void OnDoctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    Of(user).Stop("document type declarations are not accepted");
  }

  static void OnEntityDecl(void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                           const XML_Char*, const XML_Char*) {
    Of(user).Stop("entity declarations are not accepted");
  }

  static int OnExternalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    // Returning an error makes expat fail the parse at the reference.
    return XML_STATUS_ERROR;  // nothing is ever loaded from outside the document
  }
};

// What a parse failure means to the person who opened the file, in place of the parser's own
// wording. A file that fails at its first byte is no such document at all.
std::string PlainReason(XML_Error code, bool atFirstByte) {
  // At the first byte, any error but "no elements" means the bytes are not XML at all.
  if (atFirstByte && code != XML_ERROR_NO_ELEMENTS) return "it is another kind of file, or a damaged one";
  switch (code) {
    case XML_ERROR_NO_ELEMENTS: return "the file is empty or holds no document";
    case XML_ERROR_UNCLOSED_TOKEN:
    case XML_ERROR_PARTIAL_CHAR:
    case XML_ERROR_UNCLOSED_CDATA_SECTION: return "the file ends in the middle of its text: it was cut short";
    case XML_ERROR_UNKNOWN_ENCODING:
    case XML_ERROR_INCORRECT_ENCODING: return "its characters are in an encoding the program does not read";
    case XML_ERROR_TAG_MISMATCH:
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
      return "its parts do not fit together: it was changed by another program or damaged";
    case XML_ERROR_INVALID_TOKEN:
    case XML_ERROR_BAD_CHAR_REF: return "it holds characters that have no place in such a document: it is damaged";
    default: return "it is another kind of file, or a damaged one";
  }
}

}  // namespace

bool Parse(std::string_view bytes, Document& out, std::string* error, const Limits& limits) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    // A failed parse leaves an empty Document, never a tree that was only partly built.
    out = Document();
    return false;
  };
  if (bytes.size() > limits.maxInputBytes) return fail("the document is larger than " + Bytes(limits.maxInputBytes));

  // The root is the document node at the bottom of the Builder's stack, and elements hang below
  // it.
  out = Document();
  out.root = std::make_unique<Node>();
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (!parser) return fail("out of memory");

  Builder b;
  b.parser = parser;
  b.limits = &limits;
  b.doc = &out;
  b.stack.push_back(out.root.get());

  XML_SetUserData(parser, &b);
  // Parameter entities are never parsed.
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetElementHandler(parser, &Builder::OnStart, &Builder::OnEnd);
  XML_SetCharacterDataHandler(parser, &Builder::OnText);
  XML_SetCommentHandler(parser, &Builder::OnComment);
  XML_SetProcessingInstructionHandler(parser, &Builder::OnProcessingInstruction);
  XML_SetXmlDeclHandler(parser, &Builder::OnXmlDecl);
  XML_SetStartDoctypeDeclHandler(parser, &Builder::OnDoctype);
  XML_SetEntityDeclHandler(parser, &Builder::OnEntityDecl);
  XML_SetExternalEntityRefHandler(parser, &Builder::OnExternalEntity);

  // The whole input goes in one call, marked as final.
  const XML_Status status = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE);
  std::string why;
  if (status != XML_STATUS_OK || !b.failure.empty()) {
    // A stop from the Builder also makes expat fail, so the Builder's own reason comes first. A
    // byte index of 0 or less means the parse failed at the start.
    why = !b.failure.empty() ? b.failure : PlainReason(XML_GetErrorCode(parser), XML_GetCurrentByteIndex(parser) <= 0);
    why += " (line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ")";
  }
  // The line number was read above, while the parser still existed.
  XML_ParserFree(parser);
  if (!why.empty()) return fail(std::move(why));
  return true;
}

}  // namespace host::xml
