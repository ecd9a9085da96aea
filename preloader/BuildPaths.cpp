/*
 * Turns the project's file names into the addresses the output movie loads, and those addresses
 * back into files on this machine. Relative paths are resolved against the process's working
 * folder. Outgoing addresses are percent-encoded UTF-8; web addresses keep their reserved
 * characters, and local files that do not exist are reduced to a name the movie can look for.
 * FileLoadedFrom, FileAddressPath and FilesNamedBy accept file: URLs, percent-encoded names and
 * relative names, while NameOneFile decides whether two names reach one file, by text or by
 * identity on disk.
 */
#include "preloader/BuildPaths.h"

#include <sys/stat.h>

#include <cwctype>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/Paths.h"
#include "preloader/ImportItem.h"
#include "preloader/PreloaderData.h"

WideString FromWorkingFolder(const WideString& path) {
  // Absolute and empty paths pass through unchanged, as does any path when the working folder
  // cannot be read.
  if (path.empty() || !IsRelativePath(path)) return path;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  if (error) return path;
  WideString absolute = Utf8ToWide(folder.string());
  EnsureTrailingSlash(absolute);
  return absolute + path;
}

bool IsWebAddress(const WideString& path) { return path.find(L"://") != WideString::npos; }

bool IsSameFile(const WideString& a, const WideString& b) {
  if (a.empty() || b.empty()) return false;
  struct stat first {};
  struct stat second {};
  // Two stat results with one device and inode are one file, so hard links and paths through
  // symbolic links match; a path that cannot be stat'd never matches.
  return ::stat(WideToUtf8(a).c_str(), &first) == 0 && ::stat(WideToUtf8(b).c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool NameOneFile(const WideString& a, const WideString& b) {
  if (a.empty() || b.empty()) return false;
  const WideString first = FromWorkingFolder(a);
  const WideString second = FromWorkingFolder(b);
  const WideString firstByName = NormalizePath(first);
  const WideString secondByName = NormalizePath(second);
  // Equal normalized names match without touching the disk; otherwise each raw and normalized form
  // of one is tried against each of the other, four pairs in all.
  if (firstByName == secondByName) return true;
  for (const WideString* x : {&first, &firstByName}) {
    for (const WideString* y : {&second, &secondByName}) {
      if (IsSameFile(*x, *y)) return true;
    }
  }
  return false;
}

WideString TargetAddress(const PreloaderData& project, const WideString& outputPath) {
  const WideString& url = project.GetTargetUrl();
  // The target and the output are found from one folder, the working folder, as the build
  // opens them.
  const WideString file = FromWorkingFolder(url);
  // An address for the player, or a file another machine named: the movie looks for that
  // beside itself by its name, never at the other machine's path.
  if (IsWebAddress(url)) return EncodedAddress(url, true);
  if (!PathExists(file)) return EncodedAddress(MissingFileAddress(url), false);
  // An existing target is addressed relative to the output file when the project asks, and
  // otherwise by the file name the url ends with.
  if (project.GetUseRelativeSwfPath())
    return EncodedAddress(NormalizePathSeparators(RelativizePath(file, FromWorkingFolder(outputPath))), false);
  return EncodedAddress(GetFileName(url), false);
}

WideString ImportAddress(const PreloaderData& project, const ImportItem& item, const WideString& outputPath) {
  const WideString& source = item.GetPath();
  if (IsWebAddress(source)) return EncodedAddress(source, true);
  const WideString file = FromWorkingFolder(source);
  if (!PathExists(file)) return EncodedAddress(MissingFileAddress(source), false);
  if (project.IsPreview()) return L"file://" + EncodedAddress(MakeAbsolutePath(file), false);
  // Items that do not start at once are always addressed relative to the output; items that do use
  // only their file name unless the project asks for relative paths.
  if (!item.StartsAtOnce() || project.GetUseRelativeSwfPath())
    return EncodedAddress(NormalizePathSeparators(RelativizePath(file, FromWorkingFolder(outputPath))), false);
  return EncodedAddress(GetFileName(file), false);
}

WideString FileLoadedFrom(const WideString& address, const WideString& outputPath) {
  if (address.empty()) return {};
  // A file: URL gives its path, any other web address gives nothing, and a relative address is
  // decoded and taken from the output file's folder.
  const WideString addressed = FileAddressPath(address);
  if (!addressed.empty()) return addressed;
  if (IsWebAddress(address)) return {};
  const WideString decoded = DecodedAddress(address);
  if (!IsRelativePath(decoded)) return decoded;
  return GetParentFolderPath(FromWorkingFolder(outputPath), true) + decoded;
}

WideString EncodedAddress(const WideString& text, bool keepReserved) {
  // Example: "my file.swf" gives "my%20file.swf", and é, two UTF-8 bytes, gives "%C3%A9"; with
  // keepReserved, characters such as ':' and '?' stay but a space is still encoded.
  static const char kHex[] = "0123456789ABCDEF";
  WideString out;
  for (const unsigned char c : WideToUtf8(text)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::string_view("-._~/").find(static_cast<char>(c)) != std::string_view::npos ||
                       (keepReserved && c > 0x20 && c < 0x7F);
    if (plain) {
      out.push_back(static_cast<wchar_t>(c));
    } else {
      out.push_back(L'%');
      out.push_back(static_cast<wchar_t>(kHex[c >> 4]));
      out.push_back(static_cast<wchar_t>(kHex[c & 0x0F]));
    }
  }
  return out;
}

WideString MissingFileAddress(const WideString& path) {
  const WideString normal = NormalizePathSeparators(path);
  // A relative name keeps its folders; an absolute one keeps only its file name, since its folders
  // belong to this machine.
  return IsRelativePath(path) ? normal : GetFileName(normal);
}

std::string ShownInMessage(const std::string& text) {
  constexpr size_t kHead = 120, kTail = 120;
  // Texts of up to 256 bytes stay whole; longer ones keep 120 bytes at each end around an
  // ellipsis, and each cut moves off UTF-8 continuation bytes, the head back and the tail forward,
  // so no character is split.
  if (text.size() <= kHead + kTail + 16) return text;
  size_t head = kHead, tail = text.size() - kTail;
  while (head > 0 && (static_cast<unsigned char>(text[head]) & 0xC0) == 0x80) --head;
  while (tail < text.size() && (static_cast<unsigned char>(text[tail]) & 0xC0) == 0x80) ++tail;
  return text.substr(0, head) + "\u2026" + text.substr(tail);
}

std::string QuotedPath(const WideString& path) { return '"' + ShownInMessage(WideToUtf8(path)) + '"'; }

WideString DecodedAddress(const WideString& address) {
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  const std::string text = WideToUtf8(address);
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A % needs two more characters to decode. Example: "a%20b" gives "a b", while "%G1" or a
    // trailing "%4" stay as written; the decoded bytes are then read as UTF-8.
    const int high = text[i] == '%' && i + 2 < text.size() ? hex(text[i + 1]) : -1;
    const int low = high >= 0 ? hex(text[i + 2]) : -1;
    if (low >= 0) {
      bytes.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      bytes.push_back(text[i]);
    }
  }
  return Utf8ToWide(bytes);
}

WideString FileAddressPath(const WideString& address) {
  const auto startsWith = [&address](std::wstring_view head, size_t at) {
    if (address.size() < at + head.size()) return false;
    for (size_t i = 0; i < head.size(); ++i) {
      if (std::towlower(static_cast<wint_t>(address[at + i])) != static_cast<wint_t>(head[i])) return false;
    }
    return true;
  };
  if (!startsWith(L"file:", 0)) return {};
  size_t at = 5;
  if (startsWith(L"//", at)) {
    // The host: none, or this machine by name.
    at += 2;
    if (startsWith(L"localhost", at)) at += 9;
    if (at >= address.size() || address[at] != L'/') return {};
  } else if (at >= address.size() || address[at] != L'/') {
    return {};
  }
  // With no ? or #, find_first_of gives npos and the count runs to the end of the string.
  const WideString path = address.substr(at, address.find_first_of(L"?#", at) - at);
  return DecodedAddress(path);
}

std::vector<WideString> FilesNamedBy(const WideString& path) {
  if (path.empty()) return {};
  const WideString addressed = FileAddressPath(path);
  if (!addressed.empty()) return {addressed};
  if (IsWebAddress(path)) return {};
  const WideString file = FromWorkingFolder(path);
  const WideString decoded = DecodedAddress(path);
  // Two candidates arise only when the raw name is not on disk and decoding changes it, so a name
  // holding a literal "%20" is tried both ways.
  if (PathExists(file) || decoded == path) return {file};
  return {file, FromWorkingFolder(decoded)};
}
