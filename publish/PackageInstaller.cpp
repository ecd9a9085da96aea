/*
 * Recreates an installer package's items on the disk. Install finds the destination of a top-level
 * item through the FolderLocator. InstallChildren then walks the children in order, and
 * InstallNode sends each one to InstallFolder or InstallFile, or back to Install for a nested
 * item. Every failure goes through Fail, which keeps the reason in error_ and returns false, so
 * the first failure stops the whole walk. Progress fires the hook once a node and all its children
 * are done.
 */
#include "publish/PackageInstaller.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/ResourceFork.h"
#include "platform/AtomicFile.h"
#include "platform/Checksum.h"
#include "platform/ForkFile.h"
#include "platform/Paths.h"
#include "publish/InstallerArchive.h"

namespace {

// $HOME counts only when it is an absolute path; otherwise the password entry of the effective
// user is used, and "" when neither exists, which Find later refuses.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  const passwd* entry = ::getpwuid(::geteuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

std::string Quoted(const std::wstring& name) { return '"' + WideToUtf8(name) + '"'; }

// Adds a '/' only when needed: "/a" or "/a/" with "b" both give "/a/b", and an empty folder gives
// "/b".
std::string Join(const WideString& folder, const std::wstring& name) {
  std::string out = WideToUtf8(folder);
  if (out.empty() || out.back() != '/') out.push_back('/');
  return out + WideToUtf8(name);
}

// Makes the folder and its missing parents; true when it is a folder afterwards.
bool MakeFolders(const std::string& path) {
  std::error_code ec;
  // Errors are ignored here; the stat below decides, so a folder that already existed also counts
  // as success.
  std::filesystem::create_directories(path, ec);
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

XdgFolderLocator::XdgFolderLocator() {
  home_ = HomeFolder();
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative or unset XDG_DATA_HOME leaves dataHome_ empty, and Find then falls back to
  // ~/.local/share.
  if (data != nullptr && data[0] == '/') dataHome_ = data;
}

XdgFolderLocator::XdgFolderLocator(std::string home, std::string dataHome)
    : home_(std::move(home)), dataHome_(std::move(dataHome)) {}

bool XdgFolderLocator::Find(InstallDomain domain, SystemFolderKind kind, WideString& out, std::string& why) const {
  // Cleared first so that a refusal never leaves an earlier folder in out.
  out.clear();
  switch (domain) {
    case InstallDomain::kSystem:
      why = "the system domain has no folders for installed items on this system";
      return false;
    case InstallDomain::kAllUsers:
      why = "the all-users domain has no folders for installed items on this system";
      return false;
    case InstallDomain::kNetwork: why = "the network domain has no folders on this system"; return false;
    case InstallDomain::kClassic: why = "the Classic domain has no folders on this system"; return false;
    default: break;  // the current user's, and any other value taken as it
  }
  if (home_.empty() || home_[0] != '/') {
    why = "the home folder is not known";
    return false;
  }
  std::string folder;
  if (kind == SystemFolderKind::kApplications) {
    folder = home_ + "/Applications";
  } else {
    // With home "/home/u" and no data home this gives "/home/u/.local/share/", and a screensaver
    // then goes to "/home/u/.local/share/Screen Savers/".
    folder = dataHome_.empty() ? home_ + "/.local/share" : dataHome_;
  }
  // The trailing '/' lets Install append "Screen Savers/" directly.
  out = Utf8ToWide(folder + "/");
  return true;
}

PackageInstaller::PackageInstaller(const FolderLocator& locator, WideString dataFolder)
    : locator_(locator), dataFolder_(std::move(dataFolder)) {}

bool PackageInstaller::Fail(const std::string& why) {
  error_ = why;
  return false;
}

void PackageInstaller::Progress() {
  if (hook_) hook_(hookWord_);
}

bool PackageInstaller::Install(const InstallItem& item, WideString& folder) {
  // Cleared on every call, nested ones included; it is only set again by Fail.
  error_.clear();
  // A file or folder passed directly is installed into the caller's folder through InstallNode.
  if (item.NodeKind() != InstallItem::Kind::kItem) return InstallNode(item, folder);
  if (item.location == InstallLocation::kApplication || item.location == InstallLocation::kScreenSaver) {
    const SystemFolderKind kind =
        item.location == InstallLocation::kApplication ? SystemFolderKind::kApplications : SystemFolderKind::kLibrary;
    WideString destination;
    std::string why;
    if (!locator_.Find(item.domain, kind, destination, why)) return Fail(why);
    if (item.location == InstallLocation::kScreenSaver) destination += L"Screen Savers/";
    // The screensaver subfolder and any missing parents are made here.
    if (!MakeFolders(WideToUtf8(destination))) return Fail("cannot make the folder " + WideToUtf8(destination));
    // Hands the chosen destination back so the caller learns where the item went.
    folder = destination;
  } else if (folder.empty()) {
    return Fail("no destination folder was given for a \"" + WideToUtf8(InstallLocationName(item.location)) +
                "\" item");
  }
  if (!InstallChildren(item, folder)) return false;
  Progress();
  return true;
}

bool PackageInstaller::InstallNode(const InstallItem& node, const WideString& folder) {
  switch (node.NodeKind()) {
    case InstallItem::Kind::kFile: return InstallFile(static_cast<const ::InstallFile&>(node), folder);
    case InstallItem::Kind::kFolder: return InstallFolder(static_cast<const ::InstallFolder&>(node), folder);
    default: {
      // A copy, so a nested item that picks its own destination does not change the folder its
      // siblings go into.
      WideString destination = folder;
      return Install(node, destination);
    }
  }
}

bool PackageInstaller::InstallChildren(const InstallItem& node, const WideString& folder) {
  for (const auto& child : node.Children()) {
    if (!InstallNode(*child, folder)) return false;
  }
  return true;
}

bool PackageInstaller::InstallFolder(const ::InstallFolder& node, const WideString& folder) {
  if (!IsPlainFileName(node.name)) return Fail("the folder name " + Quoted(node.name) + " is not a plain name");
  const std::string path = Join(folder, node.name);
  struct stat st {};
  // lstat examines a link at the path itself, never its target.
  if (::lstat(path.c_str(), &st) == 0) {
    // Under kNever an existing folder is merged into and its children are installed inside it,
    // while an existing non-folder is an error.
    if (node.replace == ReplacePolicy::kNever) {
      if (!S_ISDIR(st.st_mode)) return Fail(path + " exists and is not a folder");
      if (!InstallChildren(node, Utf8ToWide(path))) return false;
      Progress();
      return true;
    }
    std::error_code ec;
    // Under any other policy, whatever is at the path is deleted and a fresh folder is made.
    std::filesystem::remove_all(path, ec);  // links inside, or at the path, are not followed
    if (ec) return Fail("cannot delete " + path + ": " + ec.message());
  }
  // Mode 0755 before the process umask; an existing path was deleted above, so mkdir failing here
  // is a real error.
  if (::mkdir(path.c_str(), 0755) != 0) return Fail("cannot make the folder " + path + ": " + std::strerror(errno));
  if (node.fdflags != 0) {
    // Finder flags are kept where the file system allows; they change nothing here.
    ForkFile fork;
    FolderFinderInfoFields info;
    info.mask = FolderFinderInfoFields::kFlags;
    info.finderFlags = node.fdflags;
    // Failures to set the folder's Finder info are ignored.
    if (fork.SetPath(Utf8ToWide(path))) fork.SetFolderFinderInfo(info);
  }
  if (!InstallChildren(node, Utf8ToWide(path))) return false;
  Progress();
  return true;
}

bool PackageInstaller::ReadDataFile(const WideString& name, bool compressed, std::string& out) {
  if (!IsPlainFileName(name)) return Fail("the data file name " + Quoted(name) + " is not a plain name");
  const std::string path = Join(dataFolder_, name);
  // With ShowDataFilesIn set, messages read like "\"name\" in where" rather than the temporary
  // path.
  const std::string shown = dataFilesShownIn_.empty() ? path : Quoted(name) + " in " + dataFilesShownIn_;
  std::string bytes;
  std::string why;
  if (!ReadArchiveSourceFile(Utf8ToWide(path), bytes, &why))
    return Fail("cannot read the data file " + shown + ": " + why);
  if (!compressed) {
    out = std::move(bytes);
    return true;
  }
  size_t length = 0;
  const auto plain = UncompressToNewBuffer(bytes.data(), bytes.size(), length);
  // A null buffer from the uncompressor means the data could not be uncompressed.
  if (!plain) return Fail("the data file " + shown + " is damaged");
  out.assign(reinterpret_cast<const char*>(plain.get()), length);
  return true;
}

bool PackageInstaller::InstallFile(const ::InstallFile& node, const WideString& folder) {
  if (!IsPlainFileName(node.name)) return Fail("the file name " + Quoted(node.name) + " is not a plain name");
  const std::string path = Join(folder, node.name);
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    // Under kNever anything already at the path is kept untouched, but it still counts toward
    // progress.
    if (node.replace == ReplacePolicy::kNever) {
      Progress();
      return true;
    }
  }
  // Everything is read before anything on the disk changes.
  std::string data;
  std::string resource;
  if (node.hasDataFork && !ReadDataFile(node.dname, node.cmp, data)) return false;
  // Resource fork data is always read as compressed, whatever the cmp flag says.
  if (node.hasResourceFork && !ReadDataFile(node.rname, true, resource)) return false;

  // A folder at the path is removed whole and a link is unlinked, so the writer never writes
  // through it; a regular file is left for the atomic writer to replace.
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (ec) return Fail("cannot delete " + path + ": " + ec.message());
  } else if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(path.c_str()) != 0) {
    return Fail("cannot delete " + path + ": " + std::strerror(errno));  // never written through
  }
  AtomicFileWriter out;
  // A file with no data fork is written empty, because data stays "".
  if (!out.Open(Utf8ToWide(path)) || !out.Write(data) || !out.Commit()) {
    return Fail("cannot write " + path + ": " + std::strerror(out.LastError()));
  }
  if (node.hasResourceFork) {
    const int err = host::fs::WriteResourceFork(path, resource);
    if (err != 0) return Fail("cannot write the resource fork of " + path + ": " + std::strerror(err));
  } else {
    host::fs::RemoveResourceFork(path);  // an old file's fork doesn't belong to the new one
  }
  // Type, creator and Finder flags are kept where the file system allows.
  ForkFile fork;
  FinderInfoFields info;
  info.mask = FinderInfoFields::kType | FinderInfoFields::kCreator | FinderInfoFields::kFlags;
  info.type = node.fileType;
  info.creator = node.creatorType;
  info.finderFlags = node.fdflags;
  if (fork.SetPath(Utf8ToWide(path))) fork.SetFinderInfo(info);
  // Progress is reported only after the data, the resource fork and the Finder info are all
  // handled.
  Progress();
  return true;
}
