/*
 * Implements the path helpers on POSIX paths held as WideString. Text-only operations (style,
 * separators, names, extensions, normalising, relative paths) work on the characters alone, while
 * MakeWholePath, the FileRef functions and PathExists consult the disk through lstat and realpath.
 * Relative paths are made absolute against GetMainBundlePath through MakeAbsolutePath, which many
 * helpers call before comparing or touching the disk. FileRef values carry UTF-8 paths without
 * trailing slashes, and PathFromFSRef adds the slash back for folders.
 */
#include "platform/Paths.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cwctype>
#include <vector>

#include "host/Bundle.h"

namespace {

bool IsSeparator(wchar_t ch) { return ch == L'/' || ch == L'\\'; }

// HFS-style paths separate with ':'; all others separate with '/', and there '\\' is also treated
// as a separator by the callers.
wchar_t SeparatorOf(const WideString& path) { return GetPathStyle(path) == kHfsPathStyle ? L':' : L'/'; }

// The path with trailing separators of its style removed (a path of separators only keeps one).
WideString WithoutTrailingSeparators(const WideString& path) {
  // In POSIX style both '/' and '\\' are trimmed, in HFS style only ':'; the size check keeps a
  // lone "/" or ":".
  const wchar_t sep = SeparatorOf(path);
  WideString text = path;
  while (text.size() > 1 && (text.back() == sep || (sep == L'/' && text.back() == L'\\'))) text.pop_back();
  return text;
}

// Splits on '/' only and keeps empty parts: "/a//b/" gives "", "a", "", "b", "". Callers either
// skip the empty parts or use the first one as the root marker.
std::vector<WideString> SplitComponents(const WideString& path) {
  std::vector<WideString> parts;
  WideString part;
  for (const wchar_t ch : path) {
    if (ch == L'/') {
      parts.push_back(part);
      part.clear();
    } else {
      part.push_back(ch);
    }
  }
  parts.push_back(part);
  return parts;
}

std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool LstatPath(const std::string& path, struct stat& st) { return !path.empty() && ::lstat(path.c_str(), &st) == 0; }

}  // namespace

int GetPathStyle(const WideString& path) {
  // A URL is POSIX even though it holds ':'. For example, "Disk:Folder:File" is HFS, while "a:b/c"
  // and "" are POSIX.
  if (path.empty() || path.find(L"://") != WideString::npos) return kPosixPathStyle;
  return path.find(L':') != WideString::npos && path.find(L'/') == WideString::npos ? kHfsPathStyle : kPosixPathStyle;
}

void EnsureTrailingSlash(WideString& path) {
  if (path.empty()) return;
  while (!path.empty() && IsSeparator(path.back())) path.pop_back();
  path.push_back(L'/');
}

// An empty path counts as not relative.
bool IsRelativePath(const WideString& path) { return !path.empty() && !IsSeparator(path[0]); }

WideString NormalizePathSeparators(const WideString& text) {
  WideString out = text;
  for (wchar_t& ch : out) {
    if (ch == L':' || ch == L'\\') ch = L'/';
  }
  return out;
}

WideString MakeAbsolutePath(const WideString& path, int /*style*/) {
  if (path.empty()) return {};
  if (!IsRelativePath(path)) return path;
  // With no bundle the base stays "" (EnsureTrailingSlash leaves it empty), so the path comes back
  // unchanged and still relative. With bundle "/App/", "docs/a" gives "/App/docs/a".
  WideString bundle = GetMainBundlePath();
  EnsureTrailingSlash(bundle);
  return bundle + path;
}

void AssignAbsolutePath(WideString& out, const WideString& path) { out = MakeAbsolutePath(path, kPosixPathStyle); }

WideString GetParentFolderPath(const WideString& path, bool withSlash) {
  if (path.empty()) return {};
  const wchar_t sep = SeparatorOf(path);
  const WideString text = WithoutTrailingSeparators(path);
  // In POSIX style the cut is at the last '/' or '\\'. So "/a/b/" gives "/a" (cut 2), "/a" gives
  // "/" (cut 0), and "a" gives "" (no separator).
  const auto cut = sep == L'/' ? text.find_last_of(L"/\\") : text.find_last_of(sep);
  WideString parent;
  if (cut == WideString::npos) {
    parent.clear();
  } else if (cut == 0) {
    parent = WideString(1, sep);
  } else {
    parent = text.substr(0, cut);
  }
  if (withSlash && !parent.empty()) {
    if (sep == L'/') {
      EnsureTrailingSlash(parent);
    } else if (parent.back() != sep) {
      // An HFS parent gets one ':' unless it already ends with one: "Disk:Folder:File" gives
      // "Disk:Folder:".
      parent.push_back(sep);
    }
  }
  return parent;
}

WideString GetFileName(const WideString& path, bool withoutExtension) {
  if (path.empty()) return {};
  const wchar_t sep = SeparatorOf(path);
  const WideString text = WithoutTrailingSeparators(path);
  // A root path ("/" or ":" after trimming) has no file name.
  if (text.size() == 1 && (text[0] == sep || IsSeparator(text[0]))) return {};
  const auto cut = sep == L'/' ? text.find_last_of(L"/\\") : text.find_last_of(sep);
  WideString name = cut == WideString::npos ? text : WideString(text.substr(cut + 1));
  if (withoutExtension) {
    const auto dot = name.find_last_of(L'.');
    // Only the last extension is removed: "a.tar.gz" gives "a.tar", and ".profile" gives "".
    if (dot != WideString::npos) name.erase(dot);
  }
  return name;
}

WideString GetPathExtension(const WideString& path, bool withDot) {
  const WideString name = GetFileName(path, false);
  const auto dot = name.find_last_of(L'.');
  if (dot == WideString::npos) return {};
  return name.substr(withDot ? dot : dot + 1);
}

WideString ReplacePathExtension(const WideString& path, const WideString& suffix) {
  const WideString ext = GetPathExtension(path, true);
  WideString out = path;
  if (!ext.empty()) {
    // rfind takes the last occurrence of the extension in the path: "/a/b.txt" with ".swf" gives
    // "/a/b.swf". With no extension, the suffix is simply appended.
    const auto at = path.rfind(ext);
    if (at != WideString::npos) out.erase(at, ext.size());
  }
  return out + suffix;
}

WideString ReplaceFileName(const WideString& path, const WideString& name) {
  if (path.empty()) return name;
  // Only '/' counts here; a path with no '/' is replaced entirely by the name.
  if (path.back() == L'/') return path + name;
  const auto cut = path.find_last_of(L'/');
  return cut == WideString::npos ? name : WideString(path.substr(0, cut + 1) + name);
}

void AppendPathComponent(WideString& out, const WideString& name, const WideString& folder) {
  WideString base = folder;
  EnsureTrailingSlash(base);
  out = base + name;
}

bool MakePathInFolder(WideString& out, const WideString& name, const WideString& folder) {
  AppendPathComponent(out, name, MakeAbsolutePath(folder, kPosixPathStyle));
  return true;
}

bool MakePathInFolderRef(WideString& out, const WideString& name, const FileRef& folder) {
  if (folder.IsNull()) return false;
  AppendPathComponent(out, name, Utf8ToWide(folder.path));
  return true;
}

bool PathsDiffer(const WideString& a, const WideString& b) {
  const WideString x = MakeAbsolutePath(a, kPosixPathStyle);
  const WideString y = MakeAbsolutePath(b, kPosixPathStyle);
  // Paths are compared as written once made absolute, so "/a/" and "/a", or "/a/./b" and "/a/b",
  // count as different.
  if (x.size() != y.size()) return true;
  for (size_t i = 0; i < x.size(); ++i) {
    if (std::towlower(static_cast<wint_t>(x[i])) != std::towlower(static_cast<wint_t>(y[i]))) return true;
  }
  return false;
}

WideString NormalizePath(const WideString& path) {
  if (path.empty()) return {};
  const bool absolute = path[0] == L'/';
  // Read before the components are dropped: a path ending in '/', "." or ".." names a folder, and
  // the result keeps one trailing '/'.
  const bool folder = path.back() == L'/' || GetFileName(path) == L"." || GetFileName(path) == L"..";
  std::vector<WideString> kept;
  for (const WideString& part : SplitComponents(path)) {
    if (part.empty() || part == L".") continue;
    if (part == L"..") {
      // A ".." cancels the last kept name but never a kept "..", so "a/../../b/" gives "../b/". In
      // an absolute path a ".." at the root is dropped, so "/.." gives "/".
      if (!kept.empty() && kept.back() != L"..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(part);  // a relative path may climb above its start
      }
      continue;
    }
    kept.push_back(part);
  }
  WideString out = absolute ? WideString(L"/") : WideString();
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out.push_back(L'/');
    out += kept[i];
  }
  // A relative path whose parts all cancel out, as in "a/..", gives ".".
  if (out.empty()) return L".";
  if (folder && out.back() != L'/') out.push_back(L'/');
  return out;
}

WideString MakeWholePath(const WideString& path) {
  if (path.empty() || path[0] != L'/') return NormalizePath(path);
  const bool folder = path.back() == L'/' || GetFileName(path) == L"." || GetFileName(path) == L"..";
  // The path kept so far in UTF-8 ("" for the root) and where each of its names starts: a name
  // is converted once, and a ".." costs one look at the disk, however long the path.
  std::string kept;
  std::vector<size_t> starts;
  // push records where a name starts before appending "/name", so erasing from that start removes
  // exactly that name.
  const auto push = [&](const std::string& name) {
    starts.push_back(kept.size());
    kept += '/' + name;
  };
  for (const WideString& part : SplitComponents(path)) {
    if (part.empty() || part == L".") continue;
    if (part != L"..") {
      push(WideToUtf8(part));
      continue;
    }
    if (starts.empty()) continue;  // the root's parent is the root
    // Through a link the system climbs from the link's whole target, which holds no link.
    struct stat st {};
    char resolved[PATH_MAX];
    // Only a link is resolved. realpath gives its absolute target with links and ".." already
    // resolved, and that target replaces the whole kept path. For example, "/l/.." with /l leading
    // to /x/y gives "/x". When lstat or realpath fails, including for names that are not there,
    // the ".." just drops the last name.
    if (kept.size() < PATH_MAX && LstatPath(kept, st) && S_ISLNK(st.st_mode) &&
        ::realpath(kept.c_str(), resolved) != nullptr) {
      kept.clear();
      starts.clear();
      for (const WideString& name : SplitComponents(Utf8ToWide(resolved))) {
        if (!name.empty()) push(WideToUtf8(name));
      }
      // A link that leads to "/" leaves nothing to climb from, so the ".." ends at the root.
      if (starts.empty()) continue;
    }
    kept.erase(starts.back());
    starts.pop_back();
  }
  // kept is "" only for the root.
  WideString out = kept.empty() ? WideString(L"/") : Utf8ToWide(kept);
  if (folder && out.back() != L'/') out.push_back(L'/');
  return out;
}

WideString ComputeRelativePath(const WideString& base, const WideString& target) {
  if (target.empty()) return {};
  const WideString from = NormalizePath(MakeAbsolutePath(base, kPosixPathStyle));
  const WideString to = NormalizePath(MakeAbsolutePath(target, kPosixPathStyle));
  std::vector<WideString> baseParts = SplitComponents(from);
  std::vector<WideString> targetParts = SplitComponents(to);
  // Both start with an empty component (the root); the base's last component is its file.
  if (!baseParts.empty()) baseParts.erase(baseParts.begin());
  if (!targetParts.empty()) targetParts.erase(targetParts.begin());
  if (!baseParts.empty()) baseParts.pop_back();
  size_t common = 0;
  // The check common + 1 < targetParts.size() never counts the target's last component as shared,
  // so it is always written. Example: base "/d/doc.fla" and target "/d/img/a.png" give baseParts
  // [d], targetParts [d, img, a.png] and common 1, which yields "./img/a.png"; target "/e/x" gives
  // "../e/x".
  while (common < baseParts.size() && common + 1 < targetParts.size() && baseParts[common] == targetParts[common]) {
    ++common;
  }
  WideString out;
  // One "../" is written for each base folder not shared with the target.
  for (size_t i = common; i < baseParts.size(); ++i) out += L"../";
  WideString rest;
  for (size_t i = common; i < targetParts.size(); ++i) {
    if (i > common) rest.push_back(L'/');
    rest += targetParts[i];
  }
  if (!out.empty()) return out + rest;
  if (rest.empty()) return L".";  // the target is the base's folder itself
  return L"./" + rest;
}

WideString MakeRelativePath(const WideString& base, const WideString& target) {
  return ComputeRelativePath(base, target);
}

WideString RelativizePath(const WideString& target, const WideString& base) {
  return ComputeRelativePath(base, target);
}

bool PathToFSRef(const WideString& path, FileRef& out) {
  out = FileRef{};
  const WideString absolute = MakeAbsolutePath(path, kPosixPathStyle);
  if (absolute.empty()) return false;
  const std::string native = StripTrailingSlashes(WideToUtf8(absolute));
  struct stat st {};
  // lstat makes a dangling link count as existing, and the reference names the link itself.
  if (LstatPath(native, st)) {
    out.path = native;
    return true;
  }
  // Only the immediate parent is tried; when it is missing too, out stays null.
  const std::string parent = StripTrailingSlashes(WideToUtf8(GetParentFolderPath(absolute, true)));
  if (LstatPath(parent, st)) out.path = parent;
  return false;
}

bool ParentFolderFSRef(const WideString& path, FileRef& out) {
  return PathToFSRef(GetParentFolderPath(MakeAbsolutePath(path, kPosixPathStyle), false), out);
}

FileRef PathToFSSpec(const WideString& path) {
  FileRef ref;
  // A failed PathToFSRef may have filled ref with the parent; that is discarded so a missing
  // object gives a null reference.
  return PathToFSRef(path, ref) ? ref : FileRef{};
}

bool PathFromFSRef(WideString& out, const FileRef& ref) {
  out.clear();
  if (ref.IsNull()) return false;
  out = Utf8ToWide(ref.path);
  struct stat st {};
  // lstat is used, so a link to a folder gets no trailing '/'.
  if (LstatPath(ref.path, st) && S_ISDIR(st.st_mode)) EnsureTrailingSlash(out);
  return true;
}

WideString PathFromFSRef(const FileRef& ref) {
  WideString out;
  PathFromFSRef(out, ref);
  return out;
}

FileRef ResolveAliasFSRef(const FileRef& ref) {
  struct stat st {};
  // Only a reference that is itself a link is resolved; a failed realpath, as for a dangling link,
  // returns the reference unchanged.
  if (!LstatPath(ref.path, st) || !S_ISLNK(st.st_mode)) return ref;
  char resolved[PATH_MAX];
  if (::realpath(ref.path.c_str(), resolved) == nullptr) return ref;
  return FileRef{resolved};
}

bool PathExists(const WideString& path) {
  if (path.empty()) return false;
  struct stat st {};
  // Trailing slashes are stripped as for FileRef paths, and lstat counts a dangling link as
  // existing.
  return LstatPath(StripTrailingSlashes(WideToUtf8(MakeAbsolutePath(path, kPosixPathStyle))), st);
}

WideString GetMainBundlePath() {
  const std::string& bundle = host::bundle::BundlePath();
  if (bundle.empty()) return {};
  // A bundle at the root "/" is not doubled to "//".
  return Utf8ToWide(bundle == "/" ? bundle : bundle + "/");
}
