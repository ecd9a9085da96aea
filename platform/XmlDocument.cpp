/*
 * Reads an XML file whole, within the byte limit of the document's host::xml::Limits, parses it
 * with host::xml into a tree the XmlDocument owns, and notes the document's encoding. XmlElement,
 * XmlChildren and XmlAttributes are small views holding pointers into that tree, and to the
 * document for its encoding, so the document must outlive them. GetRootElement gives the first
 * view. An element view reaches its children or attributes by filling the other views. Values are
 * read as text, as numbers in the C locale, as a boolean, or as base64 bytes or text decoded by
 * the document's encoding.
 */
#include "platform/XmlDocument.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/Text.h"
#include "platform/WideTextBuffer.h"

namespace {

// The locale is built once on first use and kept for the life of the process, so the number
// parsers below read in the C locale whatever the process locale is.
locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// The text as narrow characters for the number parsers: anything beyond ASCII stops them,
// so it becomes a byte they never accept.
std::string NumberText(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  // For example, L"12" followed by a superscript three becomes "12\x7f". GetInt then reads 12,
  // while IsPlainInteger fails because the text isn't consumed whole.
  for (wchar_t c : text) out.push_back(c >= 0 && c < 0x80 ? static_cast<char>(c) : '\x7f');
  return out;
}

std::string TooLarge(size_t limit) {
  // Whole megabytes are named as such: 8388608 gives "8 MB", while 1000000 gives "1000000 bytes".
  const std::string size = limit >= 1024 * 1024 && limit % (1024 * 1024) == 0
                               ? std::to_string(limit / (1024 * 1024)) + " MB"
                               : std::to_string(limit) + " bytes";
  return "the file is larger than " + size;
}

bool ReadWholeFile(const WideString& path, size_t limit, std::string& bytes, std::string& error) {
  const std::string native = WideToUtf8(path);
  // Non-blocking: a FIFO is refused below instead of waiting for a writer.
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = std::string("can't open the file: ") + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = std::string("can't read the file: ") + std::strerror(errno);
    ::close(fd);
    return false;
  }
  // Only regular files are read; a folder, a device or a FIFO gets an error saying which case it
  // is.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    error = S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "it is not a regular file";
    return false;
  }
  // Refused before a byte is read.
  if (static_cast<unsigned long long>(st.st_size) > limit) {
    ::close(fd);
    error = TooLarge(limit);
    return false;
  }
  bytes.clear();
  bytes.reserve(static_cast<size_t>(st.st_size));
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    // A read interrupted by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::string("can't read the file: ") + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    // The size is checked again while reading, because the file may have grown since fstat.
    if (bytes.size() + static_cast<size_t>(n) > limit) {
      error = TooLarge(limit);
      ::close(fd);
      return false;
    }
    bytes.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

int EncodingCode(const std::wstring& name) {
  std::wstring upper;
  // Upper-casing touches ASCII letters only, so "utf-8" and "Utf-16" match; any other name is
  // unknown.
  for (wchar_t c : name) upper.push_back(c >= L'a' && c <= L'z' ? c - 32 : c);
  if (upper == L"UTF-8") return kXmlEncodingUtf8;
  if (upper == L"UTF-16") return kXmlEncodingUtf16;
  return kXmlEncodingUnknown;
}

const host::xml::Node* FirstElement(const host::xml::Node* parent) {
  if (!parent) return nullptr;
  // Children of kinds other than element are skipped.
  for (const auto& child : parent->children) {
    if (child->kind == host::xml::NodeKind::Element) return child.get();
  }
  return nullptr;
}

}  // namespace

// ---- XmlDocument ----

XmlDocument::XmlDocument() = default;
XmlDocument::XmlDocument(const host::xml::Limits& limits) : limits_(limits) {}
XmlDocument::~XmlDocument() = default;

bool XmlDocument::Open(const WideString& path) {
  std::string bytes;
  path_ = path;
  // On failure ReadWholeFile has already set error_; the tree is reset so that GetRootElement
  // finds nothing.
  if (!ReadWholeFile(path, limits_.maxInputBytes, bytes, error_)) {
    tree_ = host::xml::Document();
    return false;
  }
  return Parse(bytes, path);
}

bool XmlDocument::Parse(std::string_view bytes, const WideString& path) {
  path_ = path;
  error_.clear();
  if (!host::xml::Parse(bytes, tree_, &error_, limits_)) return false;
  // The project files carry their encoding on their first element ("xml"); a document with
  // an XML declaration carries it there.
  if (const host::xml::Node* first = FirstElement(tree_.root.get())) {
    if (const std::wstring* enc = first->FindAttribute(L"encoding")) encoding_ = EncodingCode(*enc);
  }
  // This is applied after the first element's attribute, so a declared encoding overrides it.
  if (tree_.hasDeclaration && !tree_.declaredEncoding.empty()) encoding_ = EncodingCode(tree_.declaredEncoding);
  return true;
}

bool XmlDocument::GetRootElement(XmlElement& element) const {
  // The view points into tree_, so the document must outlive it.
  const host::xml::Node* first = FirstElement(tree_.root.get());
  element.SetNode(first, this);
  return first != nullptr;
}

// ---- XmlChildren ----

int XmlChildren::GetCount() const {
  if (!node_) return 0;
  const size_t n = node_->children.size();
  // The count is clamped so that a huge child list can't overflow int.
  return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

bool XmlChildren::GetChild(int index, XmlElement& element) const {
  if (!node_ || index < 0 || index >= GetCount()) {
    // The output is reset on failure, so a loop such as ChildElements ends without keeping a stale
    // node.
    element.SetNode(nullptr, document_);
    return false;
  }
  element.SetNode(node_->children[static_cast<size_t>(index)].get(), document_);
  return true;
}

// ---- XmlAttributes ----

int XmlAttributes::GetCount() const { return node_ ? static_cast<int>(node_->attributes.size()) : 0; }

bool XmlAttributes::GetAt(int index, WideString& name, WideString& value) const {
  if (node_ == nullptr || index < 0 || static_cast<size_t>(index) >= node_->attributes.size()) return false;
  const auto& attribute = node_->attributes[static_cast<size_t>(index)];
  name = attribute.first;
  value = attribute.second;
  return true;
}

bool XmlAttributes::Find(const char* name, XmlElement& value) const {
  const std::wstring* found = nullptr;
  // The attribute name is given in UTF-8 and compared as wide text.
  if (node_ && name) found = node_->FindAttribute(host::text::Utf8ToWide(name));
  if (!found) {
    value.SetNode(nullptr, document_);
    return false;
  }
  // The result is a value view pointing at the attribute's string inside the node, not a copy.
  value.SetValue(*found, document_);
  return true;
}

// ---- XmlElement ----

void XmlElement::SetNode(const host::xml::Node* node, const XmlDocument* document) {
  // A view holds either a node or a value string; each setter clears the other kind.
  node_ = node;
  value_ = nullptr;
  isValue_ = false;
  document_ = document;
}

void XmlElement::SetValue(const std::wstring& value, const XmlDocument* document) {
  node_ = nullptr;
  value_ = &value;
  isValue_ = true;
  document_ = document;
}

bool XmlElement::IsElement() const { return node_ && node_->kind == host::xml::NodeKind::Element; }

bool XmlElement::GetName(WideString& name) const {
  if (!node_) return false;
  name = node_->name;
  return true;
}

WideString XmlElement::GetName() const { return node_ ? WideString(node_->name) : WideString(); }

bool XmlElement::GetChildren(XmlChildren& children) const {
  // This always returns true; without a node the output is left as it was.
  if (node_) {
    children.node_ = node_;
    children.document_ = document_;
  }
  return true;
}

std::vector<XmlElement> XmlElement::ChildElements() const {
  std::vector<XmlElement> elements;
  XmlChildren children;
  XmlElement child;
  if (!GetChildren(children)) return elements;
  // GetChild returns false past the last child, which ends the loop; only element children are
  // kept.
  for (int i = 0; children.GetChild(i, child); ++i) {
    if (child.IsElement()) elements.push_back(child);
  }
  return elements;
}

bool XmlElement::GetAttributes(XmlAttributes& attributes) const {
  // Only elements have attributes; otherwise the output is left untouched.
  if (!IsElement()) return false;
  attributes.node_ = node_;
  attributes.document_ = document_;
  return true;
}

const std::wstring* XmlElement::Text() const {
  if (isValue_) return value_;
  if (node_) {
    // An element yields the name field of its first child, whatever that child's kind, and one
    // without children has no text. Other nodes yield their own name field.
    if (node_->kind == host::xml::NodeKind::Element) {
      if (node_->children.empty()) return nullptr;
      return &node_->children.front()->name;
    }
    return &node_->name;
  }
  return nullptr;
}

bool XmlElement::GetText(WideString& text, const wchar_t* defaultText) const {
  if (const std::wstring* t = Text()) {
    text = *t;
    return true;
  }
  if (!node_) text = defaultText;  // an element without children leaves the output alone
  return false;
}

WideString XmlElement::GetString() const {
  const std::wstring* t = Text();
  return t ? WideString(*t) : WideString();
}

int XmlElement::GetInt(int defaultValue) const {
  const std::wstring* t = Text();
  if (!t) return defaultValue;
  const std::string narrow = NumberText(*t);
  // Text without digits gives 0 here, not defaultValue, which only covers a missing text. Results
  // beyond int are clamped.
  const long long v = strtoll_l(narrow.c_str(), nullptr, 10, CLocale());
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

double XmlElement::GetDouble(double defaultValue) const {
  const std::wstring* t = Text();
  if (!t) return defaultValue;
  const std::string narrow = NumberText(*t);
  // As with GetInt, text without a number gives 0.0, not the default.
  return strtod_l(narrow.c_str(), nullptr, CLocale());
}

bool XmlElement::IsPlainInteger(long long low, long long high) const {
  const std::wstring* t = Text();
  if (!t) return false;
  const std::string narrow = NumberText(*t);
  long long value = 0;
  const char* end = narrow.data() + narrow.size();
  // from_chars takes no leading space or '+', and the whole text must be used. For a range of 0 to
  // 10, "5" passes, while " 5", "+5", "5x" and "11" fail.
  const auto [stop, error] = std::from_chars(narrow.data(), end, value, 10);
  return error == std::errc() && stop == end && value >= low && value <= high;
}

bool XmlElement::IsPlainNumber() const {
  const std::wstring* t = Text();
  if (!t) return false;
  const std::string narrow = NumberText(*t);
  double value = 0;
  const char* end = narrow.data() + narrow.size();
  // Forms such as "1e5" or "-0.5" pass. Leading space, '+' and hex forms fail, and so does a value
  // beyond double's range.
  const auto [stop, error] = std::from_chars(narrow.data(), end, value, std::chars_format::general);
  return error == std::errc() && stop == end;
}

bool XmlElement::GetBool() const {
  const std::wstring* t = Text();
  // Only "true" in any ASCII case counts; "1" or "yes" gives false.
  if (!t || t->size() != 4) return false;
  static const wchar_t kTrue[] = L"true";
  for (size_t i = 0; i < 4; ++i) {
    wchar_t c = (*t)[i];
    if (c >= L'A' && c <= L'Z') c += 32;
    if (c != kTrue[i]) return false;
  }
  return true;
}

namespace {

bool DecodeBase64Text(const std::wstring* text, std::string& bytes) {
  if (!text) return false;
  std::string narrow;
  narrow.reserve(text->size());
  for (wchar_t c : *text) {
    // A non-ASCII character makes the whole decode fail rather than being mapped.
    if (c < 0 || c >= 0x80) return false;
    narrow.push_back(static_cast<char>(c));
  }
  return DecodeBase64(narrow, bytes);
}

}  // namespace

bool XmlElement::GetBase64Bytes(void* destination, size_t maximum, size_t* length) const {
  std::string bytes;
  // Too many bytes fails without writing to destination, and length is set only on success.
  if (!DecodeBase64Text(Text(), bytes) || bytes.size() > maximum) return false;
  if (!bytes.empty()) std::memcpy(destination, bytes.data(), bytes.size());
  if (length) *length = bytes.size();
  return true;
}

bool XmlElement::GetBase64Text(WideString& text, const wchar_t* defaultText) const {
  std::string bytes;
  if (!DecodeBase64Text(Text(), bytes)) {
    text = defaultText;
    return false;
  }
  const int encoding = document_ ? document_->GetEncoding() : kXmlEncodingUnknown;
  // With no known encoding the bytes are read as Mac Roman. Otherwise they are read as 32-bit
  // little-endian code units, so 41 00 00 00 42 00 00 00 gives "AB".
  if (encoding == kXmlEncodingUnknown) {
    text = WideString(host::text::MacRomanToWide(bytes));
    return true;
  }
  WideString wide;
  // A trailing group of fewer than four bytes is dropped, and a zero unit ends the text.
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + i);
    const uint32_t c = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    if (c == 0) break;
    wide.push_back(static_cast<wchar_t>(c));
  }
  text = std::move(wide);
  return true;
}

bool DecodeBase64(std::string_view text, std::string& bytes) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  bytes.clear();
  bytes.reserve(text.size() / 4 * 3 + 3);
  // Input is taken four characters at a time. Any character outside the alphabet, white space
  // included, makes the decode fail.
  for (size_t i = 0; i < text.size(); i += 4) {
    int v[4] = {0, 0, 0, 0};
    size_t have = 0;
    bool end = false;
    for (size_t k = 0; k < 4 && i + k < text.size(); ++k) {
      const char c = text[i + k];
      if (c == '=') {
        // '=' may stand only third or fourth in a group; it ends the decoding, and anything after
        // it is ignored.
        if (k < 2) return false;
        end = true;
        break;
      }
      v[k] = value(c);
      if (v[k] < 0) return false;
      ++have;
    }
    // A group of n characters yields n - 1 bytes, and the char cast keeps the low eight bits. For
    // "TWE=", T=19, W=22 and E=4, so 19<<2|22>>4 = 77 ('M') and (22&15)<<4|4>>2 = 97 ('a'), giving
    // "Ma". A lone trailing character yields nothing.
    if (have >= 2) bytes.push_back(static_cast<char>(v[0] << 2 | v[1] >> 4));
    if (have >= 3) bytes.push_back(static_cast<char>((v[1] & 0x0F) << 4 | v[2] >> 2));
    if (have >= 4) bytes.push_back(static_cast<char>((v[2] & 0x03) << 6 | v[3]));
    if (end) break;
  }
  return true;
}

// ---- the same getters into a WideTextBuffer ----

bool XmlElement::GetName(WideTextBuffer& name) const {
  WideString text;
  if (!GetName(text)) return false;
  // Once the name is found, the result is whatever Set returns.
  return name.Set(text.c_str());
}

bool XmlElement::GetText(WideTextBuffer& text, const wchar_t* defaultText) const {
  WideString value;
  const bool found = GetText(value, defaultText);
  // This mirrors the WideString version: the default is written only for a view without a node.
  if (found || !node_) text.Set(value.c_str());
  return found;
}

bool XmlElement::GetBase64Text(WideTextBuffer& text, const wchar_t* defaultText) const {
  WideString value;
  const bool found = GetBase64Text(value, defaultText);
  // The text is always written, because on failure value already holds the default.
  text.Set(value.c_str());
  return found;
}
