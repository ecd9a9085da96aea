/*
 * Builds an installer bundle around a screen saver. BuildInstaller first builds the saver into a
 * private temporary folder with BuildSaver and describes it in an InstallerPackage.
 * WriteInstallerBundle then lays out Contents, MacOS and Resources from the installer template
 * folder, in a fresh folder beside the destination. That folder is renamed onto the destination,
 * whose name ends in .app; any old installer is moved aside first and removed only once the new
 * one is in place. Each step reports a progress text number, and a failure records its message
 * through Fail and returns false.
 */
#include "publish/SaverInstaller.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/PrivateFolder.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "publish/InstallerPackage.h"
#include "publish/ScreenSaverSettings.h"

namespace fs = std::filesystem;

// Writes the installer's 16-byte settings file: the flags as four little-endian bytes, then twelve
// zero bytes. For example, flags 0x105 gives 05 01 00 00 followed by zeros. The && chain stops at
// the first step of opening, writing or committing that fails.
bool WriteInstallerConfigFile(uint32_t flags, const WideString& path) {
  std::string bytes(16, '\0');
  for (size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>((flags >> (8 * i)) & 0xFF);
  AtomicFileWriter out;
  return out.Open(path) && out.Write(bytes) && out.Commit();
}

// Each table entry becomes a key element followed by a string element, in table order, and a true
// LSPrefersCarbon entry closes the dictionary. Keys and values are inserted without escaping, so
// they must hold no XML markup characters.
std::string InstallerInfoPlist() {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist SYSTEM \"file://localhost/System/Library/DTDs/PropertyList.dtd\">\n"
      "<plist version=\"0.9\">\n"
      "<dict>\n";
  const std::pair<const char*, const char*> entries[] = {
      {"CFBundleIdentifier", "com.kestrune.stationery"},
      {"CFBundleName", "Installer"},
      {"CFBundleGetInfoString", "Screen Saver Installer version 1.0"},
      {"CFBundleShortVersionString", "Installer version 1.0"},
      {"CFBundlePackageType", "APPL"},
      {"CFBundleSignature", "QXmk"},
      {"CFBundleExecutable", "Installer"},
      {"CFBundleVersion", "1.0"},
      {"CFBundleIconFile", "installer.icns"},
      {"CFBundleDevelopmentRegion", "English"},
      {"CFBundleInfoDictionaryVersion", "6.0"},
  };
  for (const auto& [key, value] : entries) {
    out += "\t<key>" + std::string(key) + "</key>\n\t<string>" + value + "</string>\n";
  }
  out += "\t<key>LSPrefersCarbon</key>\n\t<true/>\n</dict>\n</plist>\n";
  return out;
}

namespace {

// The path is UTF-8 and is converted for the writer; false if opening, writing or committing
// fails.
bool WriteText(const std::string& path, const std::string& text) {
  AtomicFileWriter out;
  return out.Open(Utf8ToWide(path)) && out.Write(text) && out.Commit();
}

// Replaces destination with a copy of source; whatever is at destination is removed first. The
// source's status follows links, so a linked source copies its target, and a folder is copied
// recursively with the links inside it kept as links. False when the source is missing or any copy
// step reports an error.
bool CopyFileAs(const std::string& source, const std::string& destination) {
  std::error_code ec;
  fs::remove_all(destination, ec);
  // The result of the removal is ignored, and ec is reset so that a failure there is not taken for
  // a copy failure.
  ec.clear();
  const auto status = fs::status(source, ec);
  if (ec || !fs::exists(status)) return false;
  if (fs::is_directory(status)) {
    fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  } else {
    fs::copy_file(source, destination, ec);
  }
  return !ec;
}

// The saver's name as one plain path component.
std::string PlainSaverName(const WideString& name) {
  // Each slash or NUL becomes '_', so the name stays one component and cannot end the path early.
  // The other characters are converted one at a time, so the 200-byte cut never splits a UTF-8
  // sequence. An empty result, or one that would name the folder itself or its parent, is
  // replaced.
  std::string out;
  for (const wchar_t c : name) {
    const std::string next = c == L'/' || c == 0 ? std::string("_") : WideToUtf8(std::wstring(1, c));
    if (out.size() + next.size() > 200) break;  // room for ".saver" within a file name, whole characters only
    out += next;
  }
  if (out.empty() || out == "." || out == "..") out = "Screen Saver";
  return out;
}

}  // namespace

bool ScreenSaverSettings::WriteInstallerBundle(const std::string& bundle, InstallerPackage& package) {
  const std::string contents = bundle + "/Contents";
  const std::string macos = contents + "/MacOS";
  const std::string resources = contents + "/Resources";
  const std::string templ = WideToUtf8(installerTemplate_);
  if (templ.empty()) return Fail("no installer template folder is set");
  if (::mkdir(contents.c_str(), 0755) != 0) return Fail("cannot make " + contents + ": " + std::strerror(errno));
  Progress(kSaverProgressWritingInfo);
  if (!WriteText(contents + "/Info.plist", InstallerInfoPlist())) return Fail("cannot write Info.plist");
  Progress(kSaverProgressWritingPackage);
  if (!WriteText(contents + "/PkgInfo", "APPLQXmk")) return Fail("cannot write PkgInfo");
  if (::mkdir(macos.c_str(), 0755) != 0) return Fail("cannot make " + macos + ": " + std::strerror(errno));
  Progress(kSaverProgressAddingInstaller);
  if (!CopyFileAs(templ + "/Installer", macos + "/Installer")) return Fail("cannot copy " + templ + "/Installer");
  if (::chmod((macos + "/Installer").c_str(), 0755) != 0) return Fail("cannot make the installer executable");
  Progress(kSaverProgressAddingAlias);
  // The link at the bundle's root is relative, so it still resolves after the folder is renamed to
  // the .app destination.
  if (::symlink("Contents/MacOS/Installer", (bundle + "/Installer").c_str()) != 0) {
    return Fail("cannot make the link to the installer");
  }

  if (::mkdir(resources.c_str(), 0755) != 0) return Fail("cannot make " + resources + ": " + std::strerror(errno));
  Progress(kSaverProgressAddingLocalisations);
  std::error_code ec;
  // Only entries ending in .lproj are copied. An iteration error ends the loop with ec set, and it
  // is reported below as a listing failure.
  for (fs::directory_iterator it(templ, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".lproj" &&
        !CopyFileAs(it->path().string(), resources + "/" + it->path().filename().string())) {
      return Fail("cannot copy " + it->path().string());
    }
  }
  if (ec) return Fail("cannot list " + templ);
  if (fs::exists(templ + "/main.rsrc") && !CopyFileAs(templ + "/main.rsrc", resources + "/main.rsrc")) {
    return Fail("cannot copy main.rsrc");
  }
  if (installerCustomPicture) {
    package.Settings().customPicturePath = installerCustomPictureSource;
    Progress(kSaverProgressAddingPicture);
    if (!package.WriteSplashPng(Utf8ToWide(resources))) return Fail("cannot make splash.png");
  }
  Progress(kSaverProgressAddingIcon);
  if (!CopyFileAs(templ + "/installer.icns", resources + "/installer.icns")) return Fail("cannot copy installer.icns");
  uint32_t flags = kInstallerConfigBase;
  if (installerReadMe) {
    Progress(kSaverProgressAddingReadMe);
    flags |= kInstallerConfigReadMe;
    const std::string source = WideToUtf8(installerReadMeSource);
    if (fs::exists(source) && !CopyFileAs(source, resources + "/ReadMe.txt")) return Fail("cannot copy the read-me");
  }
  if (installerLicense) {
    Progress(kSaverProgressAddingLicense);
    flags |= kInstallerConfigLicense;
    const std::string source = WideToUtf8(installerLicenseSource);
    if (fs::exists(source) && !CopyFileAs(source, resources + "/License.txt")) return Fail("cannot copy the licence");
  }
  Progress(kSaverProgressAddingConfiguration);
  if (!WriteInstallerConfigFile(flags, Utf8ToWide(resources + "/icd0.dat"))) return Fail("cannot write icd0.dat");
  Progress(kSaverProgressCompressing);
  if (!package.WritePackage(Utf8ToWide(resources))) return Fail("cannot write the package");
  return true;
}

// ok carries the result through every step, so the temporary saver folder is removed on all paths.
// The build folder is removed on failure only if it was made.
bool ScreenSaverSettings::BuildInstaller(const WideString& path, const SaverBuildOptions& options) {
  error_.clear();
  progress_ = options.progress;
  std::string output = WideToUtf8(path);
  while (output.size() > 1 && output.back() == '/') output.pop_back();
  // The extension of the last component only is replaced.
  const fs::path given(output);
  // For "/out/Sky.pkg/", the trailing slash is dropped and the app becomes "/out/Sky.app";
  // "/out/Sky" also becomes "/out/Sky.app".
  const std::string app = (given.parent_path() / given.filename().replace_extension(".app")).string();
  struct stat st {};
  // lstat counts a link at the destination as existing, even one that points nowhere.
  const bool exists = ::lstat(app.c_str(), &st) == 0;
  if (exists && !options.overwrite) return Fail(app + " exists");

  const std::string temp = host::fs::PrivateTemporaryFolder();
  if (temp.empty()) return Fail("no private temporary folder");
  std::string work = temp + "/saver-XXXXXX";
  // mkdtemp fills in the X's of work in place, which is why work is a modifiable string.
  if (::mkdtemp(work.data()) == nullptr) return Fail("cannot make a temporary folder");
  std::error_code ec;
  // The saver's name with its extension, if it has one, replaced: "Sky.saver" installs as
  // "Sky.saver", not "Sky.saver.saver".
  const std::string saver = work + "/" + PlainSaverName(ReplacePathExtension(name_, L"")) + ".saver";
  // The new installer is assembled beside the destination, so the final rename moves it within the
  // same folder.
  std::string built = (fs::path(app).parent_path() / ".installer-build-XXXXXX").string();
  SaverBuildOptions saverOptions = options;
  saverOptions.overwrite = true;
  bool ok = BuildSaver(Utf8ToWide(saver), saverOptions);
  InstallerPackage package;
  bool madeBuilt = false;
  if (ok) {
    Progress(kSaverProgressCreatingInstaller);
    InstallItem* item = package.AddItem(InstallLocation::kScreenSaver, InstallDomain::kCurrentUser);
    // Fail returns false, so assigning its result both records the message and skips the later
    // steps.
    if (package.AddPath(Utf8ToWide(saver), item) == nullptr) ok = Fail("cannot describe the saver");
  }
  if (ok) {
    madeBuilt = ::mkdtemp(built.data()) != nullptr;
    if (!madeBuilt) ok = Fail("cannot make a folder beside " + app);
  }
  if (ok) {
    ::chmod(built.c_str(), 0755);
    ok = WriteInstallerBundle(built, package);
  }
  if (ok) Progress(kSaverProgressCleaningUp);
  fs::remove_all(work, ec);  // the temporary saver goes in every case
  if (!ok) {
    if (madeBuilt) fs::remove_all(built, ec);
    return false;
  }
  // Put in place; an old installer is removed only after the new one is there.
  std::string old;
  if (exists) {
    old = (fs::path(app).parent_path() / ".installer-old-XXXXXX").string();
    // The old installer is moved into a fresh hidden folder rather than deleted, so it can be
    // renamed back if the new one cannot be put in place.
    if (::mkdtemp(old.data()) == nullptr || ::rename(app.c_str(), (old + "/app").c_str()) != 0) {
      fs::remove_all(built, ec);
      if (!old.empty()) ::rmdir(old.c_str());
      return Fail("cannot move the old " + app + " aside");
    }
  }
  if (::rename(built.c_str(), app.c_str()) != 0) {
    // errno is saved first because the restoring rename and the removals below may change it.
    const int err = errno;
    if (exists) ::rename((old + "/app").c_str(), app.c_str());
    fs::remove_all(built, ec);
    if (exists) fs::remove_all(old, ec);
    return Fail("cannot put the installer in place: " + std::string(std::strerror(err)));
  }
  if (exists) fs::remove_all(old, ec);
  Progress(kSaverProgressInstallerCompleted);
  return true;
}
