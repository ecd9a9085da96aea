/*
 * Keeps one preferences domain in memory as a key-sorted map of typed values, read from and
 * written to one XML file. Open resets every field, derives the file path from the scope and the
 * domain, and calls Load. The Get and Set methods then work only on the map, and each setter marks
 * the store dirty through Set. Getters don't check open_ and simply read whatever the map holds.
 * Close, on an open store, calls Save only when dirty and then clears the map. Load and Save share
 * one format: elements <type key=... value=...> under a <preferences> root, where type is int,
 * bool, string or data (base64).
 */
#include "platform/PreferencesStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/Text.h"
#include "host/XmlTree.h"
#include "platform/AtomicFile.h"
#include "platform/XmlDocument.h"
#include "platform/XmlText.h"

const wchar_t* const PreferencesStore::kApplicationDomain = L"Plenwick";

namespace {

// Files larger than 16 MiB (16 << 20 bytes) come back from ReadFile as unreadable, so Load moves
// them aside like a broken file instead of parsing them.
constexpr size_t kMaxFileBytes = 16u << 20;

// Scope 0 always uses the system-wide folder. For the current user, XDG_CONFIG_HOME counts only
// when it is absolute, then an absolute HOME, then the home folder from the password database.
// With none of these the result is "" and Open fails. Example: HOME=/home/u and no XDG_CONFIG_HOME
// give /home/u/.config/Plenwick.
std::string ConfigFolder(int scope) {
  if (scope == PreferencesStore::kAnyUserScope) return "/etc/xdg/Plenwick";
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/Plenwick";
  const char* home = std::getenv("HOME");
  std::string base = home && home[0] == '/' ? home : "";
  if (base.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) base = pw->pw_dir;
  }
  if (base.empty()) return std::string();
  return base + "/.config/Plenwick";
}

// Creates each ancestor from the root down, stopping at every '/' and at the end: "/a/b" tries
// "/a", then "/a/b". EEXIST is accepted at each step, and a plain file of that name also gives
// EEXIST, so the final stat checks that the result really is a directory.
bool MakeFolders(const std::string& folder) {
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Keys are written as XML attribute values, so every character must be one XML allows. The empty
// key is refused.
bool ValidKey(const WideString& key) {
  if (key.empty()) return false;
  for (wchar_t c : key) {
    if (!IsXmlChar(c)) return false;
  }
  return true;
}

// Base64 with padding. Each full group of 3 bytes becomes 4 characters. A final single byte
// becomes two characters plus "==", and a final pair becomes three characters plus "=". Example: 4
// bytes give 8 characters ending in "==". Empty input gives "".
std::string EncodeBase64(const std::string& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i < bytes.size()) {
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Accepts only ASCII text that from_chars consumes completely as a decimal int64. "-7" parses,
// while "+7", " 7", "7x" and values beyond the int64 range fail, and Load then drops the entry.
bool ParseInt64(const std::wstring& text, int64_t& value) {
  std::string narrow;
  for (wchar_t c : text) {
    if (c < 0 || c >= 0x80) return false;
    narrow.push_back(static_cast<char>(c));
  }
  const char* begin = narrow.data();
  const char* end = begin + narrow.size();
  const auto r = std::from_chars(begin, end, value);
  return r.ec == std::errc() && r.ptr == end;
}

enum class ReadResult { kOk, kMissing, kUnreadable, kError };

// Sorts failures into the three cases Load tells apart. kMissing (no file, or a path component is
// a file) lets Open succeed with an empty map. kUnreadable (not a regular file, or over the size
// cap) sends the file aside. kError (any other open or read failure) makes Open fail.
ReadResult ReadFile(const std::string& path, std::string& bytes) {
  // Non-blocking: a FIFO is refused below instead of waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  // A file under a path one of whose folders is a file is not there either: the store has no
  // file to read (and cannot make its folder to write one).
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadResult::kMissing : ReadResult::kError;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadResult::kUnreadable;
  }
  bytes.clear();
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    // A read interrupted by a signal is retried instead of counting as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return ReadResult::kError;
    }
    if (n == 0) break;
    // The size is checked before appending, so bytes never grows past the cap.
    if (bytes.size() + static_cast<size_t>(n) > kMaxFileBytes) {
      ::close(fd);
      return ReadResult::kUnreadable;
    }
    bytes.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  return ReadResult::kOk;
}

}  // namespace

// Every field is reset before any check, so a failed Open leaves a closed, empty store. lastError_
// is set only when Load fails.
bool PreferencesStore::Open(const wchar_t* identifier, int scope) {
  open_ = false;
  dirty_ = false;
  readOnly_ = false;
  values_.clear();
  movedAside_.clear();
  keptUnreadable_ = false;
  path_.clear();
  if (scope != kAnyUserScope && scope != kCurrentUserScope) return false;
  // A null identifier means the application's domain. The empty name, "." and ".." are refused.
  domain_ = identifier ? WideString(identifier) : WideString(kApplicationDomain);
  if (domain_.empty() || domain_ == L"." || domain_ == L"..") return false;
  std::string name = host::text::WideToUtf8(domain_);
  // '/' and NUL are replaced by '_' so that the domain stays a single file name: "a/b" is stored
  // as "a_b.xml".
  for (char& c : name) {
    if (c == '/' || c == '\0') c = '_';
  }
  const std::string folder = ConfigFolder(scope);
  if (folder.empty()) return false;
  path_ = folder + "/" + name + ".xml";
  // The all-users file is only ever read, because Save refuses while readOnly_ is set.
  readOnly_ = scope == kAnyUserScope;
  // Load fails only for kError, so a missing or broken file still opens.
  if (!Load()) {
    lastError_ = kErrOpen;
    values_.clear();
    return false;
  }
  open_ = true;
  return true;
}

// Returns false only when the file exists but reading it failed. A missing file leaves the map
// empty, and a broken one is handled below; both return true.
bool PreferencesStore::Load() {
  std::string bytes;
  const ReadResult read = ReadFile(path_, bytes);
  if (read == ReadResult::kMissing) return true;
  if (read == ReadResult::kError) return false;

  host::xml::Document doc;
  const host::xml::Node* root = nullptr;
  // The first element child of the document must be <preferences>. Any other root, a parse failure
  // or an unreadable file leaves root null.
  if (read == ReadResult::kOk && host::xml::Parse(bytes, doc)) {
    for (const auto& child : doc.root->children) {
      if (child->kind == host::xml::NodeKind::Element) {
        root = child.get();
        break;
      }
    }
    if (root && root->name != L"preferences") root = nullptr;
  }
  if (!root) {
    // Keep the broken file for the user under a name that says what happened, and start
    // from the defaults. When it can't be moved, never write over it.
    if (readOnly_) return true;
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string aside = path_ + ".unreadable-" + stamp;
    struct stat st {};
    // When the stamped name is taken, the suffixes -2, -3 and so on are tried for as long as lstat
    // finds an entry, up to 999.
    for (int n = 2; ::lstat(aside.c_str(), &st) == 0 && n < 1000; ++n) {
      aside = path_ + ".unreadable-" + stamp + "-" + std::to_string(n);
    }
    if (::rename(path_.c_str(), aside.c_str()) == 0) {
      movedAside_ = aside;
    } else {
      // If the rename fails, the store becomes read-only, so Close can never replace the kept file
      // with a near-empty domain.
      readOnly_ = true;
      keptUnreadable_ = true;
    }
    return true;
  }

  // A later entry with the same key overwrites an earlier one. A value that fails to parse drops
  // only its own entry.
  for (const auto& entry : root->children) {
    if (entry->kind != host::xml::NodeKind::Element) continue;
    const std::wstring* key = entry->FindAttribute(L"key");
    const std::wstring* value = entry->FindAttribute(L"value");
    if (!key || !value || !ValidKey(*key)) continue;  // entries we don't understand are skipped
    const std::wstring& type = entry->name;
    if (type == L"int") {
      int64_t n = 0;
      if (ParseInt64(*value, n)) values_[*key] = n;
    } else if (type == L"bool") {
      // Only the exact words "true" and "false" are accepted; anything else drops the entry.
      if (*value == L"true" || *value == L"false") values_[*key] = *value == L"true";
    } else if (type == L"string") {
      values_[*key] = WideString(*value);
    } else if (type == L"data") {
      std::string decoded;
      if (DecodeBase64(host::text::WideToUtf8(*value), decoded)) values_[*key] = std::move(decoded);
    }
  }
  return true;
}

// Writes every value in key order (the map's order), escaping keys and texts for XML and encoding
// byte blocks as base64. Returns false for a read-only store or when the folder can't be made.
bool PreferencesStore::Save() {
  if (readOnly_) return false;
  const std::string folder = path_.substr(0, path_.rfind('/'));
  if (!MakeFolders(folder)) return false;
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<preferences domain=\"";
  AppendXmlEscaped(out, domain_);
  out += "\">\n";
  for (const auto& [key, value] : values_) {
    std::string text;
    const char* type = "";
    if (const auto* n = std::get_if<int64_t>(&value)) {
      type = "int";
      text = std::to_string(*n);
    } else if (const auto* b = std::get_if<bool>(&value)) {
      type = "bool";
      text = *b ? "true" : "false";
    } else if (const auto* s = std::get_if<WideString>(&value)) {
      type = "string";
      text = XmlEscaped(*s);
    } else {
      type = "data";
      text = EncodeBase64(std::get<std::string>(value));
    }
    out += "  <";
    out += type;
    out += " key=\"";
    AppendXmlEscaped(out, key);
    out += "\" value=\"" + text + "\" />\n";
  }
  out += "</preferences>\n";
  AtomicFileWriter writer;
  // Each step runs only when the one before it succeeded, so Commit is never reached after a
  // failed Open or Write.
  return writer.Open(Utf8ToWide(path_)) && writer.Write(out) && writer.Commit();
}

// On a closed store it returns at once and leaves lastError_ alone. Otherwise the map is cleared
// whatever Save did, so values that failed to save are lost.
bool PreferencesStore::Close() {
  if (!open_) return false;
  bool wrote = false;
  if (dirty_) {
    wrote = Save();
    if (!wrote) lastError_ = kErrSynchronize;
  }
  open_ = false;
  dirty_ = false;
  values_.clear();
  return wrote;
}

// Shared by every setter: the caller passes the error code to record for a bad key or a closed
// store. The new value replaces any earlier one of any type, so a key can change type.
bool PreferencesStore::Set(const WideString& key, Value value, int keyError) {
  if (!open_ || !ValidKey(key)) {
    lastError_ = keyError;
    return false;
  }
  values_[key] = std::move(value);
  dirty_ = true;
  return true;
}

// An empty block and a missing key both return 0. A null destination is accepted only for an empty
// block. Example: a 6-byte block with capacity 4 returns 0 and copies nothing.
size_t PreferencesStore::GetData(const WideString& key, void* destination, size_t capacity) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return 0;
  const auto* bytes = std::get_if<std::string>(&it->second);
  if (!bytes || bytes->size() > capacity || (!destination && !bytes->empty())) return 0;
  if (!bytes->empty()) std::memcpy(destination, bytes->data(), bytes->size());
  return bytes->size();
}

bool PreferencesStore::SetData(const WideString& key, const void* bytes, size_t count) {
  // A null pointer with count 0 stores an empty block. A null pointer with bytes to copy is
  // refused without setting lastError_.
  if (!bytes && count) return false;
  return Set(key, std::string(static_cast<const char*>(bytes), bytes ? count : 0), kErrDataKey);
}

bool PreferencesStore::GetBool(const WideString& key, bool& value) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return false;
  const auto* b = std::get_if<bool>(&it->second);
  if (!b) return false;
  value = *b;
  return true;
}

bool PreferencesStore::GetBool(const WideString& key, uint8_t& value) const {
  bool b = false;
  if (!GetBool(key, b)) return false;
  value = b ? 1 : 0;
  return true;
}

bool PreferencesStore::SetBool(const WideString& key, bool value) { return Set(key, value, kErrBoolKey); }

bool PreferencesStore::GetLong(const WideString& key, long& value) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return false;
  const auto* n = std::get_if<int64_t>(&it->second);
  if (!n) return false;
  value = static_cast<long>(*n);
  return true;
}

bool PreferencesStore::GetInt(const WideString& key, int& value) const {
  long n = 0;
  // Stored numbers outside int's range are refused: 3000000000 returns false and leaves value
  // unchanged.
  if (!GetLong(key, n) || n < INT_MIN || n > INT_MAX) return false;
  value = static_cast<int>(n);
  return true;
}

bool PreferencesStore::SetInt(const WideString& key, int value) { return SetLong(key, value); }

bool PreferencesStore::SetLong(const WideString& key, long value) {
  return Set(key, static_cast<int64_t>(value), kErrNumberKey);
}

bool PreferencesStore::GetString(const WideString& key, WideString& value) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return false;
  const auto* s = std::get_if<WideString>(&it->second);
  if (!s) return false;
  value = *s;
  return true;
}

bool PreferencesStore::GetString(const WideString& key, wchar_t* destination, size_t capacity) const {
  if (!destination || capacity == 0) return false;
  WideString text;
  if (!GetString(key, text)) return false;
  // Text that doesn't fit is cut short without any signal: capacity 5 and "Plenwick" give "Plen"
  // plus the terminator, and the call still returns true.
  const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::wmemcpy(destination, text.data(), n);
  destination[n] = L'\0';
  return true;
}

bool PreferencesStore::SetString(const WideString& key, const wchar_t* value) {
  if (!value) {
    lastError_ = kErrStringValue;
    return false;
  }
  return Set(key, WideString(value), kErrStringKey);
}

bool PreferencesStore::RemoveKey(const WideString& key) {
  if (!open_) {
    lastError_ = kErrRemoveKey;
    return false;
  }
  // The store becomes dirty only when a key was actually erased, so removing an absent key causes
  // no write on Close.
  if (values_.erase(key) > 0) dirty_ = true;
  return true;
}

// Reads the map whether or not the store is open. After Close the map is empty, so this returns
// false.
bool PreferencesStore::HasKey(const WideString& key) const { return values_.count(key) > 0; }

bool PreferencesStore::SetStringList(const WideString& key, const std::vector<WideString>& values) {
  if (!open_ || !ValidKey(key)) {
    lastError_ = kErrStringKey;
    return false;
  }
  const WideString prefix = key + L"_";
  for (size_t i = 0; i < values.size(); ++i) {
    // Each entry goes through SetString. At the first failure the function stops, with the earlier
    // entries already replaced.
    if (!SetString(prefix + WideString(std::to_wstring(i + 1)), values[i].c_str())) return false;
  }
  // Remove every numbered key beyond the list, whatever length an earlier list had.
  for (auto it = values_.lower_bound(prefix);
       it != values_.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
    // The map is sorted, so every key starting with the prefix lies in one run from lower_bound
    // on. A suffix counts as an index only with 1 to 9 digits and no leading zero, so "key_03" or
    // "key_x" survive. Example: an earlier list of 5 and a new list of 3 remove "key_4" and
    // "key_5".
    const std::wstring suffix = it->first.substr(prefix.size());
    size_t index = 0;
    bool numeric = !suffix.empty() && suffix.size() < 10 && suffix[0] != L'0';
    for (wchar_t c : suffix) {
      numeric = numeric && c >= L'0' && c <= L'9';
      index = index * 10 + static_cast<size_t>(c - L'0');
    }
    if (numeric && index > values.size()) {
      it = values_.erase(it);
      dirty_ = true;
    } else {
      ++it;
    }
  }
  return true;
}

std::vector<WideString> PreferencesStore::GetStringList(const WideString& key, size_t maximum) const {
  std::vector<WideString> out;
  // Stops at the first index that is missing or holds a non-text value, so a gap hides every entry
  // after it. A maximum of 0 gives an empty list.
  for (size_t i = 1; i <= maximum; ++i) {
    WideString value;
    if (!GetString(key + L"_" + WideString(std::to_wstring(i)), value)) break;
    out.push_back(std::move(value));
  }
  return out;
}
