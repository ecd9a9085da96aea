#include "host/StringTable.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "host/Bundle.h"
#include "host/Text.h"

namespace host::strings {

namespace {

// '\n' is not blank because Parse splits lines on it; '\r' is, so CRLF line endings parse the
// same.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

void SkipBlanks(std::string_view line, size_t& p) {
  while (p < line.size() && IsBlank(line[p])) ++p;
}

// Reads a quoted string starting at line[p] == '"', with the table's escapes; leaves p after
// the closing quote. Returns nullopt (with a reason) when the string is malformed.
std::optional<std::string> ReadQuoted(std::string_view line, size_t& p, std::string& why) {
  std::string out;
  ++p;  // opening quote
  while (p < line.size()) {
    const char c = line[p++];
    if (c == '"') return out;
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    // A backslash as the last character of the line leaves the loop and reports an unterminated
    // string.
    if (p >= line.size()) break;
    const char e = line[p++];
    switch (e) {
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      // Only the four escapes above are accepted; any other makes the whole line malformed.
      default: why = std::string("unknown escape \\") + e; return std::nullopt;
    }
  }
  // Strings never span lines, since Parse passes one line at a time.
  why = "unterminated string";
  return std::nullopt;
}

// Digits only, so a sign, blank or empty key is refused before from_chars. Leading zeros are
// allowed, so "007" and "7" are both 7; a value too large for int fails in from_chars.
std::optional<int> ParseKey(const std::string& key) {
  if (key.empty()) return std::nullopt;
  for (char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  int value = 0;
  const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), value);
  if (ec != std::errc() || end != key.data() + key.size()) return std::nullopt;
  return value;
}

// Utf8ToWide turns each byte it cannot decode into U+DC80..U+DCFF, so any code point in that range
// means the text was not valid UTF-8.
bool HasUndecodableBytes(const std::wstring& text) {
  for (wchar_t c : text) {
    const auto u = static_cast<char32_t>(c);
    if (u >= text::kEscapedByteFirst && u <= text::kEscapedByteLast) return true;
  }
  return false;
}

// One entry from its opening quote: "number" = "text"; with blanks between. Nothing, with the
// reason in `why`, when it is not well formed.
std::optional<std::pair<int, std::wstring>> ReadEntry(std::string_view line, size_t& p, std::string& why) {
  // The caller has already checked p < line.size().
  if (line[p] != '"') {
    why = "expected a quoted number";
    return std::nullopt;
  }
  const auto key = ReadQuoted(line, p, why);
  if (!key) return std::nullopt;
  const auto number = ParseKey(*key);
  if (!number) {
    why = "the key \"" + *key + "\" is not a decimal number";
    return std::nullopt;
  }
  SkipBlanks(line, p);
  if (p >= line.size() || line[p] != '=') {
    why = "expected '='";
    return std::nullopt;
  }
  ++p;
  SkipBlanks(line, p);
  if (p >= line.size() || line[p] != '"') {
    why = "expected a quoted text";
    return std::nullopt;
  }
  const auto value = ReadQuoted(line, p, why);
  if (!value) return std::nullopt;
  SkipBlanks(line, p);
  if (p >= line.size() || line[p] != ';') {
    why = "expected ';'";
    return std::nullopt;
  }
  // After the ';' further entries may follow on the same line.
  ++p;
  std::wstring wide = text::Utf8ToWide(*value);
  if (HasUndecodableBytes(wide)) {
    why = "the text is not valid UTF-8";
    return std::nullopt;
  }
  return std::make_pair(*number, std::move(wide));
}

}  // namespace

StringTable StringTable::Parse(std::string_view all) {
  StringTable table;
  // Three leading marker bytes, when present, are skipped before parsing.
  if (all.substr(0, 3) == "\xEF\xBB\xBF") all.remove_prefix(3);
  bool in_comment = false;
  // The line where the last still-open comment began, used if the input ends inside it.
  size_t comment_line = 0;
  size_t line_no = 0;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view line = all.substr(start, end - start);
    // A last line without '\n' is still read; a trailing '\n' adds no empty line because the loop
    // stops at start == size.
    start = end + 1;
    ++line_no;

    size_t p = 0;
    std::string why;
    // Entries of this line are kept only when the whole line is well formed.
    std::vector<std::pair<int, std::wstring>> found;
    // Stops at a problem, at the end of the line, at '//' or inside a comment that does not close
    // on this line.
    while (why.empty()) {
      if (in_comment) {
        const size_t close = line.find("*/", p);
        if (close == std::string_view::npos) break;
        in_comment = false;
        p = close + 2;
        continue;
      }
      SkipBlanks(line, p);
      if (p >= line.size()) break;
      if (line.substr(p, 2) == "/*") {
        in_comment = true;
        comment_line = line_no;
        p += 2;
        continue;
      }
      // A line comment ends the line, but only outside a block comment.
      if (line.substr(p, 2) == "//") break;
      auto entry = ReadEntry(line, p, why);
      if (!entry) break;
      found.push_back(std::move(*entry));
    }
    // One bad entry drops every entry of its line, earlier ones too, and only the first reason is
    // kept.
    if (!why.empty()) {
      table.problems_.push_back({line_no, why});
      continue;
    }
    for (auto& [number, text] : found) {
      if (table.entries_.count(number) != 0) {
        table.problems_.push_back({line_no, "number " + std::to_string(number) + " appears more than once"});
      }
      table.entries_[number] = std::move(text);
    }
  }
  // Reported at the line where the comment opened; entries read before it stay in the table.
  if (in_comment) table.problems_.push_back({comment_line, "comment is not closed"});
  return table;
}

StringTable StringTable::Load(const std::string& path) {
  StringTable empty;
  // unique_ptr closes the file on every return below.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    empty.problems_.push_back({0, "cannot open " + path + ": " + std::strerror(errno)});
    return empty;
  }
  std::string bytes;
  char chunk[65536];
  size_t n = 0;
  // errno is cleared so a read error that sets no errno falls back to the "a read error" text.
  errno = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
    // Checked before each append, so a file over the limit yields no entries, only this problem.
    if (bytes.size() + n > kMaxTableFileBytes) {
      empty.problems_.push_back({0, path + " is larger than the table limit"});
      return empty;
    }
    bytes.append(chunk, n);
  }
  if (std::ferror(file.get())) {
    const int err = errno;
    empty.problems_.push_back({0, "cannot read " + path + ": " + (err != 0 ? std::strerror(err) : "a read error")});
    return empty;
  }
  return Parse(bytes);
}

// Null when the number is absent; otherwise points into this table's map.
const std::wstring* StringTable::Find(int number) const {
  const auto it = entries_.find(number);
  return it == entries_.end() ? nullptr : &it->second;
}

// Returns a reference to one static table, whose contents are replaced when the bundle path
// changes, so earlier references then see the new table.
const StringTable& MainStringTable() {
  static std::optional<std::string> loaded_from;
  static StringTable table;
  const std::string& bundle = bundle::BundlePath();
  // Loads on the first call and whenever BundlePath() differs from the path the table was loaded
  // for.
  if (!loaded_from || *loaded_from != bundle) {
    // With no bundle path the table is empty and has no problems.
    table = bundle.empty() ? StringTable() : StringTable::Load(bundle::ResourcePath("Localizable.strings"));
    loaded_from = bundle;
  }
  return table;
}

}  // namespace host::strings
