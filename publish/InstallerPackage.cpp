/*
 * Builds, saves and reloads an installer package: a tree of install items whose file and folder
 * nodes come from scanning disk paths or from reading a description's XML. Packing walks the tree,
 * and each file node writes its compressed forks as flat data files, under names drawn from the
 * package's one DataFileNamer, setting cmp as it goes. WritePackage therefore packs before writing
 * installer.dat, because the description records cmp. ReadDescription clears the package and
 * rebuilds the tree from XML. The splash helpers render the settings' custom picture into a
 * fixed-size bitmap.
 */
#include "publish/InstallerPackage.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cwchar>
#include <filesystem>

#include "host/ResourceFork.h"
#include "media/Bitmap.h"
#include "media/PixelScaler.h"
#include "media/PngBitmap.h"
#include "media/QuickTimeMovie.h"
#include "platform/AtomicFile.h"
#include "platform/Checksum.h"
#include "platform/ForkFile.h"
#include "platform/OffscreenGWorld.h"
#include "platform/Paths.h"
#include "platform/XmlDocument.h"
#include "platform/XmlWriter.h"
#include "publish/InstallerArchive.h"

namespace {

// A real folder at the path (a link to one is not).
bool PathIsFolderNoLink(const WideString& path) {
  struct stat st {};
  // lstat describes a link itself, so a link to a folder gives S_ISLNK and false; a missing path
  // is false too.
  return ::lstat(WideToUtf8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Each table is indexed by the enum's numeric value: position i is the XML name of value i, so its
// order must match the enum declaration.
constexpr const wchar_t* kLocationNames[] = {L"custom",      L"application", L"desktop",
                                             L"screensaver", L"startup",     L"shutdown"};
constexpr const wchar_t* kDomainNames[] = {L"system", L"all_users", L"current_user", L"network", L"classic"};
constexpr const wchar_t* kReplaceNames[] = {L"never", L"always", L"if_newer"};

template <size_t N>
const wchar_t* NameOf(const wchar_t* const (&names)[N], uint32_t value) {
  // An out-of-range value, e.g. 7 for the six location names, gives an empty name instead of
  // reading past the array.
  return value < N ? names[value] : L"";
}

template <typename E, size_t N>
bool ParseName(const wchar_t* const (&names)[N], const std::wstring& name, E& out) {
  // This is a case-sensitive linear scan, and out is written only on a match, so an unknown name
  // leaves the caller's field unchanged; "if_newer" matches index 2 and yields
  // ReplacePolicy::kIfNewer.
  for (size_t i = 0; i < N; ++i) {
    if (name == names[i]) {
      out = static_cast<E>(i);
      return true;
    }
  }
  return false;
}

// The attribute's text when the element has it.
bool Attribute(const XmlElement& element, const char* name, WideString& out) {
  XmlAttributes attributes;
  XmlElement value;
  // False when the element has no attributes or lacks this one; out is then untouched.
  if (!element.GetAttributes(attributes) || !attributes.Find(name, value)) return false;
  out = value.GetString();
  return true;
}

bool IntAttribute(const XmlElement& element, const char* name, int& out) {
  XmlAttributes attributes;
  XmlElement value;
  if (!element.GetAttributes(attributes) || !attributes.Find(name, value)) return false;
  // Returns true once the attribute exists, whatever GetInt makes of its text.
  out = value.GetInt(0);
  return true;
}

// A 32-bit code (a file type or creator): written unsigned, so codes of 0x80000000 and above
// come as numbers past the signed range; a signed spelling of the same bits is taken too.
bool CodeAttribute(const XmlElement& element, const char* name, uint32_t& out) {
  WideString text;
  if (!Attribute(element, name, text)) return false;
  const std::string narrow = WideToUtf8(text);
  // Leading whitespace is skipped here because from_chars does not skip it; an all-blank text
  // makes first equal last, so the parse fails.
  size_t start = narrow.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) start = narrow.size();
  const char* first = narrow.data() + start;
  const char* last = narrow.data() + narrow.size();
  int64_t value = 0;
  const std::from_chars_result read = std::from_chars(first, last, value);
  // The accepted range runs from INT32_MIN to UINT32_MAX, so "-1" and "4294967295" both become
  // 0xFFFFFFFF after the cast, while "4294967296", junk or an empty value gives 0.
  const bool fits = read.ec == std::errc() && value >= INT32_MIN && value <= int64_t{UINT32_MAX};
  out = fits ? static_cast<uint32_t>(value) : 0;
  // True whenever the attribute exists, even when its value was unreadable and 0 was stored.
  return true;
}

bool WriteDataFile(const WideString& folder, const WideString& name, const void* bytes, size_t count) {
  WideString path = folder;
  EnsureTrailingSlash(path);
  path += name;
  AtomicFileWriter out;
  // The calls short-circuit: Write runs only after Open succeeds, and Commit only after Write
  // succeeds.
  return out.Open(path) && out.Write(bytes, count) && out.Commit();
}

bool EqualsNoCase(const std::wstring& a, const wchar_t* b) {
  // Lengths are compared first so the loop can index both strings; comparing towlower of each
  // character makes "TRUE" and "True" equal to "true".
  if (a.size() != std::wcslen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  }
  return true;
}

}  // namespace

const wchar_t* InstallLocationName(InstallLocation value) {
  return NameOf(kLocationNames, static_cast<uint32_t>(value));
}
const wchar_t* InstallDomainName(InstallDomain value) { return NameOf(kDomainNames, static_cast<uint32_t>(value)); }
const wchar_t* ReplacePolicyName(ReplacePolicy value) { return NameOf(kReplaceNames, static_cast<uint32_t>(value)); }
bool ParseInstallLocation(const std::wstring& name, InstallLocation& out) {
  return ParseName(kLocationNames, name, out);
}
bool ParseInstallDomain(const std::wstring& name, InstallDomain& out) { return ParseName(kDomainNames, name, out); }
bool ParseReplacePolicy(const std::wstring& name, ReplacePolicy& out) { return ParseName(kReplaceNames, name, out); }

WideString DataFileNamer::Next() {
  // The count is incremented before use, so after Reset the first name is data1.dat, then
  // data2.dat, and so on.
  ++count_;
  return Utf8ToWide("data" + std::to_string(count_) + ".dat");
}

// --- Nodes ---------------------------------------------------------------------------------

InstallItem::~InstallItem() = default;

InstallItem* InstallItem::AddChild(std::unique_ptr<InstallItem> child) {
  children_.push_back(std::move(child));
  // The returned pointer stays valid while this node owns the child; the vector holds unique_ptrs,
  // so growing it moves pointers, not nodes.
  return children_.back().get();
}

bool InstallItem::PackChildren(const WideString& folder) {
  bool ok = true;
  // ok sits on the right of && so every child's Pack still runs after an earlier failure; the
  // result is false if any child failed.
  for (const auto& child : children_) ok = child->Pack(folder) && ok;
  return ok;
}

// A bare item has no data of its own; InstallFolder inherits this as well, so packing recurses
// through folders to their files.
bool InstallItem::Pack(const WideString& folder) { return PackChildren(folder); }

bool InstallItem::ReadChildren(const XmlElement& element) {
  // Only install_file and install_folder elements become nodes and anything else is skipped; each
  // child's ReadXml result is ignored, so this always returns true.
  for (const XmlElement& child : element.ChildElements()) {
    const WideString name = child.GetName();
    std::unique_ptr<InstallItem> node;
    if (name == L"install_file") {
      node = std::make_unique<InstallFile>();
    } else if (name == L"install_folder") {
      node = std::make_unique<InstallFolder>();
    } else {
      continue;
    }
    node->ReadXml(child);
    children_.push_back(std::move(node));
  }
  return true;
}

bool InstallItem::ReadXml(const XmlElement& element) {
  WideString text;
  // Each Parse call writes only on a recognized name, so missing or misspelled attributes leave
  // the defaults (application, current_user, always).
  if (Attribute(element, "location", text)) ParseInstallLocation(text, location);
  if (Attribute(element, "domain", text)) ParseInstallDomain(text, domain);
  if (Attribute(element, "replace", text)) ParseReplacePolicy(text, replace);
  return ReadChildren(element);
}

bool InstallItem::AddToArchive(InstallerArchiveWriter& archive) const {
  for (const auto& child : children_) {
    // Stops at the first child that fails, unlike PackChildren, so later subtrees are not added.
    if (!child->AddToArchive(archive)) return false;
  }
  return true;
}

void InstallItem::WriteChildren(XmlWriter& writer) const {
  for (const auto& child : children_) child->WriteXml(writer);
}

void InstallItem::WriteXml(XmlWriter& writer) const {
  // The names come from fixed tables and are written unescaped; an out-of-range value writes an
  // empty attribute, which parsing later rejects, so the default is kept.
  writer.WriteRaw(L"<install_item location=\"")
      .WriteRaw(InstallLocationName(location))
      .WriteRaw(L"\" domain=\"")
      .WriteRaw(InstallDomainName(domain))
      .WriteRaw(L"\" replace=\"")
      .WriteRaw(ReplacePolicyName(replace))
      .WriteRaw(L"\">\n");
  WriteChildren(writer);
  writer.WriteRaw(L"</install_item>\n");
}

bool InstallFile::SetSource(const WideString& path, DataFileNamer& namer) {
  sourcePath = path;
  // sourcePath and name are set before the stat check, so they hold the path even when false is
  // returned.
  name = GetFileName(path);
  const std::string file = WideToUtf8(path);
  struct stat st {};
  // stat follows links, so a link to a regular file is accepted, while folders and other
  // non-regular entries fail.
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  ForkFile fork;
  FinderInfoFields info;
  // Finder info is optional: when it can't be read, type, creator and flags keep their values and
  // the file is still added.
  if (fork.SetPath(path) && fork.GetFinderInfo(info)) {
    fileType = info.type;
    creatorType = info.creator;
    fdflags = info.finderFlags;
  }
  // An empty data fork gets no data file and no dname.
  hasDataFork = st.st_size > 0;
  std::string resource;
  bool exists = false;
  if (host::fs::ReadResourceFork(file, resource, exists) != 0) return false;
  // A resource fork that exists but is empty is treated as absent.
  hasResourceFork = exists && !resource.empty();
  dname.clear();
  rname.clear();
  // Every false return comes before this point, so a rejected file uses no data-file number. The
  // data fork draws first, e.g. data3.dat for the data fork and data4.dat for the resources; a
  // file with neither fork consumes no name.
  if (hasDataFork) dname = namer.Next();
  if (hasResourceFork) rname = namer.Next();
  return true;
}

bool InstallFile::Pack(const WideString& folder) {
  // cmp is reset to true on every pack and cleared only when the data fork is stored uncompressed,
  // so the description written afterwards matches this pack.
  cmp = true;
  bool ok = true;
  if (hasDataFork) {
    std::string bytes;
    if (!ReadArchiveSourceFile(sourcePath, bytes)) {
      ok = false;
    } else {
      size_t length = 0;
      auto packed = CompressToNewBuffer(bytes.data(), bytes.size(), length);
      if (!packed) packed = CompressToNewBuffer(bytes.data(), bytes.size(), length);
      if (packed) {
        ok = WriteDataFile(folder, dname, packed.get(), length);
      } else {
        cmp = false;  // stored as it is, and the description says so
        ok = WriteDataFile(folder, dname, bytes.data(), bytes.size());
      }
    }
  }
  if (hasResourceFork) {
    std::string resource;
    bool exists = false;
    size_t length = 0;
    std::unique_ptr<unsigned char[]> packed;
    // The resource fork is read again from disk at pack time; a read or compression failure marks
    // the pack failed without writing rname, and there is no uncompressed fallback, so cmp speaks
    // only for the data fork.
    if (host::fs::ReadResourceFork(WideToUtf8(sourcePath), resource, exists) == 0 &&
        (packed = CompressToNewBuffer(resource.data(), resource.size(), length))) {
      ok = WriteDataFile(folder, rname, packed.get(), length) && ok;
    } else {
      ok = false;
    }
  }
  return ok;
}

bool InstallFile::ReadXml(const XmlElement& element) {
  WideString text;
  int number = 0;
  // Unlike the base ReadXml, this does not read location, domain or replace; a file node keeps the
  // defaults.
  if (Attribute(element, "name", text)) name = text;
  CodeAttribute(element, "file_type", fileType);
  CodeAttribute(element, "creator_type", creatorType);
  // The int is truncated to 16 bits, so 65537 becomes 1.
  if (IntAttribute(element, "fdflags", number)) fdflags = static_cast<uint16_t>(number);
  if (Attribute(element, "dname", text)) {
    dname = text;
    // The attribute's presence alone marks the fork as present; the name is not checked.
    hasDataFork = true;
  }
  if (Attribute(element, "rname", text)) {
    rname = text;
    hasResourceFork = true;
  }
  // cmp defaults to true when the attribute is absent; any value other than a case-insensitive
  // "true" means false.
  cmp = true;
  if (Attribute(element, "cmp", text)) cmp = EqualsNoCase(text, L"true");
  return ReadChildren(element);
}

void InstallFile::WriteXml(XmlWriter& writer) const {
  writer.WriteRaw(L"<install_file name=\"")
      .WriteEscaped(name)
      .WriteRaw(L"\" file_type=\"")
      .WriteULong(fileType)
      .WriteRaw(L"\" creator_type=\"")
      .WriteULong(creatorType)
      .WriteRaw(L"\" fdflags=\"")
      .WriteULong(fdflags)
      .WriteRaw(L"\"");
  // dname and rname are emitted only for forks that exist, and the element is self-closing, so a
  // file node's children are not written.
  if (hasDataFork) writer.WriteRaw(L" dname=\"").WriteEscaped(dname).WriteRaw(L"\"");
  if (hasResourceFork) writer.WriteRaw(L" rname=\"").WriteEscaped(rname).WriteRaw(L"\"");
  writer.WriteRaw(cmp ? L" cmp=\"true\"" : L" cmp=\"false\"").WriteRaw(L" />\n");
}

bool InstallFile::AddToArchive(InstallerArchiveWriter& archive) const {
  InstallerContentRecord record;
  // Only the source path goes into the record; children are not visited.
  record.SetPath(sourcePath);
  return archive.Add(record);
}

bool InstallFolder::SetSource(const WideString& path) {
  sourcePath = path;
  name = GetFileName(path);
  ForkFile fork;
  FolderFinderInfoFields info;
  // Flags are taken when available, but the result rests only on the path being a real folder, not
  // a link.
  if (fork.SetPath(path) && fork.GetFolderFinderInfo(info)) fdflags = info.finderFlags;
  return PathIsFolderNoLink(path);
}

bool InstallFolder::ReadXml(const XmlElement& element) {
  WideString text;
  int number = 0;
  if (Attribute(element, "name", text)) name = text;
  if (IntAttribute(element, "fdflags", number)) fdflags = static_cast<uint16_t>(number);
  return ReadChildren(element);
}

void InstallFolder::WriteXml(XmlWriter& writer) const {
  writer.WriteRaw(L"<install_folder name=\"")
      .WriteEscaped(name)
      .WriteRaw(L"\" fdflags=\"")
      .WriteULong(fdflags)
      .WriteRaw(L"\" >\n");
  WriteChildren(writer);
  writer.WriteRaw(L"</install_folder>\n");
}

// --- Package -------------------------------------------------------------------------------

InstallerPackage::~InstallerPackage() = default;

void InstallerPackage::Clear() {
  items_.clear();
  // Resetting the namer along with the items makes the next tree's data files start again at
  // data1.dat.
  namer_.Reset();
  settings_.steps = 0;
  settings_.minOsVersion = 0;
  settings_.silent = 0;
  settings_.runEndScript = 0;
}

InstallItem* InstallerPackage::AddItem(InstallLocation location, InstallDomain domain) {
  auto item = std::make_unique<InstallItem>();
  item->location = location;
  item->domain = domain;
  item->replace = ReplacePolicy::kAlways;
  items_.push_back(std::move(item));
  return items_.back().get();
}

namespace {

// Appends the node to the parent (returning the node) or to a new default item (returning it).
InstallItem* Attach(std::vector<std::unique_ptr<InstallItem>>& items, std::unique_ptr<InstallItem> node,
                    InstallItem* parent) {
  // With a parent, the new node itself is returned; without one, a fresh item with the defaults
  // wraps it and that item is returned.
  if (parent != nullptr) return parent->AddChild(std::move(node));
  auto item = std::make_unique<InstallItem>();
  item->AddChild(std::move(node));
  items.push_back(std::move(item));
  return items.back().get();
}

}  // namespace

InstallItem* InstallerPackage::AddFile(const WideString& path, InstallItem* parent) {
  auto file = std::make_unique<InstallFile>();
  if (!file->SetSource(path, namer_)) return nullptr;
  return Attach(items_, std::move(file), parent);
}

InstallItem* InstallerPackage::AddFolder(const WideString& path, InstallItem* parent) {
  namespace fs = std::filesystem;
  auto folder = std::make_unique<InstallFolder>();
  if (!folder->SetSource(path)) return nullptr;
  const std::string base = WideToUtf8(path);
  std::vector<std::string> names;
  std::error_code ec;
  // A listing error ends the loop through ec and is reported after it.
  for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (!host::fs::IsSideFileName(entry)) names.push_back(entry);
  }
  if (ec) return nullptr;
  // Byte-order sorting makes tree order and data-file numbering repeatable across runs; for
  // example "B" sorts before "a".
  std::sort(names.begin(), names.end());
  // The folder pointer is kept before the move, so entries attach to the folder node even when
  // Attach returns the wrapping item.
  InstallFolder* node = folder.get();
  InstallItem* result = Attach(items_, std::move(folder), parent);
  for (const std::string& entry : names) {
    // Avoids a doubled slash when the base already ends in one.
    const std::string full = (base.empty() || base.back() == '/') ? base + entry : base + "/" + entry;
    struct stat st {};
    if (::lstat(full.c_str(), &st) != 0) return nullptr;
    // Links to folders and dangling links are skipped; a link to a file falls through to AddFile,
    // because st describes the link, not a directory.
    if (S_ISLNK(st.st_mode)) {
      struct stat target {};
      if (::stat(full.c_str(), &target) != 0 || S_ISDIR(target.st_mode)) continue;  // not entered
    }
    InstallItem* added = S_ISDIR(st.st_mode) ? AddFolder(Utf8ToWide(full), node) : AddFile(Utf8ToWide(full), node);
    // The first failing entry aborts with null, but the folder and the entries added so far stay
    // attached in the tree.
    if (added == nullptr) return nullptr;
  }
  return result;
}

InstallItem* InstallerPackage::AddPath(const WideString& path, InstallItem* parent) {
  // A link to a folder is not a real folder here, so it goes to AddFile, whose stat then rejects
  // it as not regular.
  return PathIsFolderNoLink(path) ? AddFolder(path, parent) : AddFile(path, parent);
}

bool InstallerPackage::WriteDescription(const WideString& path) const {
  XmlWriter writer;
  if (!writer.Open(path, XmlWriterOptions(), true)) return false;
  // minOsVersion is signed and written with WriteLong, so a negative value reads back through
  // IntAttribute.
  writer.WriteRaw(L"<installer steps=\"")
      .WriteULong(settings_.steps)
      .WriteRaw(L"\" min_os_version=\"")
      .WriteLong(settings_.minOsVersion)
      .WriteRaw(L"\" silent=\"")
      .WriteULong(settings_.silent)
      .WriteRaw(L"\" run_end_script=\"")
      .WriteULong(settings_.runEndScript)
      .WriteRaw(L"\" >\n");
  for (const auto& item : items_) item->WriteXml(writer);
  writer.WriteRaw(L"</installer>\n");
  // Success needs Close as well as Open.
  return writer.Close();
}

bool InstallerPackage::WritePackage(const WideString& folder) {
  // Remembered even when packing fails.
  outputFolder_ = folder;
  bool ok = true;
  for (const auto& item : items_) ok = item->Pack(folder) && ok;
  WideString description = folder;
  EnsureTrailingSlash(description);
  description += L"installer.dat";
  // WriteDescription comes first in the &&, so the description is written even when packing
  // failed.
  return WriteDescription(description) && ok;
}

bool InstallerPackage::ReadDescription(const WideString& path) {
  // Clear runs first, so a failed read leaves an empty package with zeroed numbers rather than the
  // previous one.
  Clear();
  descriptionError_.clear();
  XmlDocument document;
  XmlElement root;
  if (!document.Load(path)) {
    descriptionError_ = document.LastError();
    return false;
  }
  // The message is set before the root checks and cleared once the root is accepted, so each early
  // return below reports it.
  descriptionError_ = "it is not an installer description";
  if (!document.GetRootElement(root)) return false;
  if (root.GetName() == L"xml") {
    // The writer's element-form header holds the document.
    XmlChildren top;
    XmlElement element;
    bool found = false;
    if (root.GetChildren(top)) {
      // Takes the first element child named installer; the loop stops at a match or when GetChild
      // has no child i.
      for (int i = 0; !found && top.GetChild(i, element); ++i) {
        found = element.IsElement() && element.GetName() == L"installer";
      }
    }
    if (!found) return false;
    // root is replaced only when a match was found, because element holds the last child tried.
    root = element;
  }
  if (root.GetName() != L"installer") return false;
  descriptionError_.clear();
  int number = 0;
  // Negative numbers are cast to uint32, so steps="-1" becomes 4294967295.
  if (IntAttribute(root, "steps", number)) settings_.steps = static_cast<uint32_t>(number);
  if (IntAttribute(root, "min_os_version", number)) settings_.minOsVersion = number;
  if (IntAttribute(root, "silent", number)) settings_.silent = static_cast<uint32_t>(number);
  if (IntAttribute(root, "run_end_script", number)) settings_.runEndScript = static_cast<uint32_t>(number);
  for (const XmlElement& child : root.ChildElements()) {
    // Other children are skipped, and each item's ReadXml result is ignored, so an accepted
    // installer root always succeeds.
    if (child.GetName() != L"install_item") continue;
    auto item = std::make_unique<InstallItem>();
    item->ReadXml(child);
    items_.push_back(std::move(item));
  }
  return true;
}

namespace {

// The custom picture scaled to fill the splash size, as 24-bit pixels.
bool RenderSplash(const WideString& picture, Bitmap& out) {
  QuickTimeMovie movie;
  // Fails on an empty path, a file that can't be opened, or one with no visual track, such as an
  // audio-only movie.
  if (picture.empty() || !movie.Open(picture) || !movie.HasVisualTrack()) return false;
  if (!out.Allocate(kSplashWidth, kSplashHeight, 24)) return false;
  PixelRect box;
  box.right = kSplashWidth;
  box.bottom = kSplashHeight;
  // The box covers the whole bitmap; success requires RenderFrame to report exactly the bitmap's
  // byte size.
  return movie.RenderFrame(0, out.Pixels(), out.Size(), &box, nullptr, 24) == out.Size();
}

}  // namespace

bool InstallerPackage::WriteSplashPng(const WideString& folder) const {
  Bitmap splash;
  if (!RenderSplash(settings_.customPicturePath, splash)) return false;
  GWorldPtr world = nullptr;
  if (!CreateOffscreenGWorld(&world, kSplashWidth, kSplashHeight, 32)) return false;
  WideString path = folder;
  EnsureTrailingSlash(path);
  path += L"splash.png";
  const bool ok = splash.DrawToGWorld(world, 0, 0) && WriteGWorldAsPng(world, path);
  // Disposed whether drawing or writing succeeded, because ok is captured first.
  DisposeOffscreenGWorld(&world);
  return ok;
}

bool InstallerPackage::AddSplashToArchive(InstallerArchiveWriter& archive) const {
  InstallerPictureRecord record;
  // The bitmap is rendered straight into the record's picture, and nothing is added when rendering
  // fails.
  return RenderSplash(settings_.customPicturePath, record.Picture()) && archive.Add(record);
}
