/*
 * Hosts a dynamically loaded plug-in library that previews a movie file. All PluginPlayer objects
 * share one loaded library and one host function table: each constructor counts a player in and
 * the first one fills the table, and each destructor counts a player out and the last one shuts
 * the library down. LoadPlugin loads the library once and creates a full-page instance. SetPort
 * and SetWindowRect describe the drawing area, StreamFile hands over a whole file, and HandleEvent
 * and SendIdleEvent forward events. Among the host entries only the URL requests act: they open
 * the address through the test opener or the desktop.
 */
#include "publish/PluginPlayer.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "host/Bundle.h"
#include "host/DesktopOpener.h"
#include "platform/Paths.h"
#include "ui/MessageBox.h"

namespace {

// The MIME type given both when the instance is made and when a stream is opened.
constexpr char kSwfType[] = "application/x-shockwave-flash";
// Size of the zeroed host block whose first bytes hold a pointer back to the instance.
constexpr size_t kHostRecordSize = 64;
// Events whose what field equals this value reach the plug-in as an all-empty record.
constexpr uint16_t kOsEvent = 15;
// Files shorter than this many bytes are refused as invalid.
constexpr int64_t kSmallestMovie = 20;

// The single loaded library; a null handle means nothing is loaded and functions is empty.
struct Module {
  void* handle = nullptr;
  PlnPluginFuncs functions{};
  PlnShutdownProc shutdown = nullptr;
};

Module& TheModule() {
  static Module module;
  return module;
}

// Number of live PluginPlayer objects; the shared table exists only while this is above zero.
int gPlayers = 0;
PlnHostFuncs gHost{};
std::string& PluginPathOverride() {
  static std::string path;
  return path;
}
std::function<bool(const std::string&)>& UrlOpener() {
  static std::function<bool(const std::string&)> opener;
  return opener;
}

// Requires an instance carrying host data, which only instances made by LoadPlugin have; a failed
// open also reports kPlnInvalidParam.
PlnError OpenUrlForPlugin(PlnInstance* instance, const char* url) {
  if (instance == nullptr || instance->hostData == nullptr || url == nullptr) return kPlnInvalidParam;
  const std::string address(url);
  const bool opened = UrlOpener() ? UrlOpener()(address) : host::OpenWithDesktop(address);
  return opened ? kPlnNoError : kPlnInvalidParam;
}

// The host's entries.
PlnError HostGetUrl(PlnInstance* i, const char* url, const char*) { return OpenUrlForPlugin(i, url); }
PlnError HostGetUrlNotify(PlnInstance* i, const char* url, const char*, void*) { return OpenUrlForPlugin(i, url); }
const char* HostUserAgent(PlnInstance*) { return nullptr; }
void* HostMemAlloc(uint32_t size) { return std::malloc(size); }
void HostMemFree(void* p) { std::free(p); }
// These entries and the ones below take no action and return zero, null or nothing.
PlnError HostPostUrl(PlnInstance*, const char*, const char*, uint32_t, const char*, uint8_t) { return 0; }
PlnError HostRequestRead(PlnStream*, void*) { return 0; }
PlnError HostNewStream(PlnInstance*, const char*, const char*, PlnStream**) { return 0; }
int32_t HostWrite(PlnInstance*, PlnStream*, int32_t, void*) { return 0; }
PlnError HostDestroyStream(PlnInstance*, PlnStream*, int16_t) { return 0; }
void HostStatus(PlnInstance*, const char*) {}
uint32_t HostMemFlush(uint32_t) { return 0; }
void HostReloadPlugins(uint8_t) {}
PlnError HostPostUrlNotify(PlnInstance*, const char*, const char*, uint32_t, const char*, uint8_t, void*) { return 0; }
PlnError HostGetValue(PlnInstance*, int32_t, void*) { return 0; }
PlnError HostSetValue(PlnInstance*, int32_t, void*) { return 0; }
void HostInvalidateRect(PlnInstance*, void*) {}
void HostInvalidateRegion(PlnInstance*, void*) {}
void HostForceRedraw(PlnInstance*) {}
void* HostGetStringIdentifier(const char*) { return nullptr; }
void HostGetStringIdentifiers(const char**, int32_t, void**) {}
void* HostGetIntIdentifier(int32_t) { return nullptr; }
uint8_t HostIdentifierIsString(void*) { return 0; }
char* HostUtf8FromIdentifier(void*) { return nullptr; }
int32_t HostIntFromIdentifier(void*) { return 0; }
void* HostCreateObject(PlnInstance*, void*) { return nullptr; }
void* HostRetainObject(void*) { return nullptr; }
void HostReleaseObject(void*) {}
uint8_t HostInvoke(PlnInstance*, void*, void*, const void*, uint32_t, void*) { return 0; }
uint8_t HostInvokeDefault(PlnInstance*, void*, const void*, uint32_t, void*) { return 0; }
uint8_t HostEvaluate(PlnInstance*, void*, void*, void*) { return 0; }
uint8_t HostGetProperty(PlnInstance*, void*, void*, void*) { return 0; }
uint8_t HostSetProperty(PlnInstance*, void*, void*, const void*) { return 0; }
uint8_t HostRemoveProperty(PlnInstance*, void*, void*) { return 0; }
uint8_t HostHasProperty(PlnInstance*, void*, void*) { return 0; }
uint8_t HostHasMethod(PlnInstance*, void*, void*) { return 0; }
void HostReleaseVariantValue(void*) {}
void HostSetException(void*, const char*) {}

void InitHostFunctionTable() {
  // Post-increment: only the player that raises the count from 0 to 1 fills the table; a second
  // player sees 1, raises it to 2 and returns.
  if (gPlayers++ > 0) return;
  // Zeroed first, so any field not assigned below stays null.
  gHost = PlnHostFuncs{};
  gHost.size = sizeof(PlnHostFuncs);
  gHost.version = kPlnInterfaceVersion;
  gHost.geturl = HostGetUrl;
  gHost.posturl = HostPostUrl;
  gHost.requestread = HostRequestRead;
  gHost.newstream = HostNewStream;
  gHost.write = HostWrite;
  gHost.destroystream = HostDestroyStream;
  gHost.status = HostStatus;
  gHost.uagent = HostUserAgent;
  gHost.memalloc = HostMemAlloc;
  gHost.memfree = HostMemFree;
  gHost.memflush = HostMemFlush;
  gHost.reloadplugins = HostReloadPlugins;
  gHost.geturlnotify = HostGetUrlNotify;
  gHost.posturlnotify = HostPostUrlNotify;
  gHost.getvalue = HostGetValue;
  gHost.setvalue = HostSetValue;
  gHost.invalidaterect = HostInvalidateRect;
  gHost.invalidateregion = HostInvalidateRegion;
  gHost.forceredraw = HostForceRedraw;
  gHost.getstringidentifier = HostGetStringIdentifier;
  gHost.getstringidentifiers = HostGetStringIdentifiers;
  gHost.getintidentifier = HostGetIntIdentifier;
  gHost.identifierisstring = HostIdentifierIsString;
  gHost.utf8fromidentifier = HostUtf8FromIdentifier;
  gHost.intfromidentifier = HostIntFromIdentifier;
  gHost.createobject = HostCreateObject;
  gHost.retainobject = HostRetainObject;
  gHost.releaseobject = HostReleaseObject;
  gHost.invoke = HostInvoke;
  gHost.invokeDefault = HostInvokeDefault;
  gHost.evaluate = HostEvaluate;
  gHost.getproperty = HostGetProperty;
  gHost.setproperty = HostSetProperty;
  gHost.removeproperty = HostRemoveProperty;
  gHost.hasproperty = HostHasProperty;
  gHost.hasmethod = HostHasMethod;
  gHost.releasevariantvalue = HostReleaseVariantValue;
  gHost.setexception = HostSetException;
}

void ReleaseHostFunctionTable() {
  // Pre-decrement: only the player that takes the count from 1 to 0 tears everything down.
  if (--gPlayers > 0) return;
  Module& module = TheModule();
  if (module.handle != nullptr) {
    // The library's shutdown runs before the library is closed.
    if (module.shutdown != nullptr) module.shutdown();
    ::dlclose(module.handle);
  }
  // Reset so that a later first player loads the library anew.
  module = Module{};
  gHost = PlnHostFuncs{};
}

// Loads the library once; later loads copy the cached table.
bool LoadModule(const std::string& path, PlnPluginFuncs& functions) {
  Module& module = TheModule();
  // Once a library is loaded, path is ignored and the cached table is returned.
  if (module.handle != nullptr) {
    functions = module.functions;
    return true;
  }
  // A plug-in may start threads of its own (a browser does): its code stays mapped when it is
  // closed, so nothing of it can run from unmapped pages.
  void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) return false;
  // The optional entry is called only when present, and before the entry points are asked for.
  auto disable = reinterpret_cast<PlnDisableLocalSecurityProc>(::dlsym(handle, "PlnDisableLocalSecurity"));
  auto getEntryPoints = reinterpret_cast<PlnGetEntryPointsProc>(::dlsym(handle, "PlnGetEntryPoints"));
  auto initialize = reinterpret_cast<PlnInitializeProc>(::dlsym(handle, "PlnInitialize"));
  auto shutdown = reinterpret_cast<PlnShutdownProc>(::dlsym(handle, "PlnShutdown"));
  // The entry-points and initialize entries are required; without either the library is closed
  // again.
  if (getEntryPoints == nullptr || initialize == nullptr) {
    ::dlclose(handle);
    return false;
  }
  if (disable != nullptr) disable();
  PlnPluginFuncs table{};
  table.size = sizeof(PlnPluginFuncs);
  // size tells the library how large the table is; newp and destroy must be filled, and initialize
  // receives the host table only after the entry points succeed.
  if (getEntryPoints(&table) != kPlnNoError || table.newp == nullptr || table.destroy == nullptr ||
      initialize(&gHost) != kPlnNoError) {
    ::dlclose(handle);
    return false;
  }
  // Stored only after every step has succeeded, so a failed load leaves no cached state behind.
  module.handle = handle;
  module.functions = table;
  module.shutdown = shutdown;
  functions = table;
  return true;
}

// Owns a descriptor and closes it on destruction; a negative value, from a failed open, is never
// closed.
class File {
 public:
  explicit File(int fd) : fd_(fd) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

// The test override wins; otherwise the path is inside the bundle's Resources, and it is "" when
// there is no bundle, which LoadPlugin treats as failure.
std::string GetPreviewPluginPath() {
  if (!PluginPathOverride().empty()) return PluginPathOverride();
  const std::string bundle = host::bundle::BundlePath();
  return bundle.empty() ? std::string() : bundle + "/Resources/player-plugin.so";
}

void SetPreviewPluginPathForTesting(const std::string& path) { PluginPathOverride() = path; }
void SetPluginUrlOpenerForTesting(std::function<bool(const std::string&)> opener) { UrlOpener() = std::move(opener); }
// Null while no player exists.
const PlnHostFuncs* GetPluginHostFunctions() { return gPlayers > 0 ? &gHost : nullptr; }

PluginPlayer::PluginPlayer() { InitHostFunctionTable(); }

PluginPlayer::~PluginPlayer() {
  Unload();
  ReleaseHostFunctionTable();
}

bool PluginPlayer::LoadPlugin() {
  // Unloading first destroys any earlier instance, so loading again never leaks one.
  Unload();
  const std::string path = GetPreviewPluginPath();
  if (path.empty() || !LoadModule(path, functions_)) return false;
  // The zeroed block holds the instance's own address in its first bytes and becomes the host data
  // of both the instance and its streams.
  hostRecord_ = std::make_unique<uint8_t[]>(kHostRecordSize);
  std::memset(hostRecord_.get(), 0, kHostRecordSize);
  instance_ = std::make_unique<PlnInstance>();
  instance_->pluginData = nullptr;
  instance_->hostData = hostRecord_.get();
  PlnInstance* back = instance_.get();
  std::memcpy(hostRecord_.get(), &back, sizeof back);
  // Asks the library for a full-page instance of the movie type, with no arguments and no saved
  // data.
  if (functions_.newp(kSwfType, instance_.get(), kPlnFullPage, 0, nullptr, nullptr, nullptr) == kPlnNoError)
    return true;
  // An instance the plug-in refused is not one to destroy later.
  instance_.reset();
  hostRecord_.reset();
  return false;
}

void PluginPlayer::Unload() {
  // destroy is called only for an instance the plug-in accepted; any saved data it returns is
  // discarded.
  if (instance_ != nullptr && functions_.destroy != nullptr) {
    void* saved = nullptr;
    functions_.destroy(instance_.get(), &saved);
  }
  instance_.reset();
  hostRecord_.reset();
  window_ = PlnWindow{};
  port_ = nullptr;
  stream_ = PlnStream{};
}

void PluginPlayer::SetPort(PlnPort* port) {
  // A null port is ignored and the earlier port is kept; otherwise the window is reset, so
  // SetWindowRect has to follow.
  if (port == nullptr) return;
  port_ = port;
  port_->portX = 0;
  port_->portY = 0;
  window_ = PlnWindow{};
  window_.window = port_;
}

// With top 10, left 20, bottom 110 and right 320, this gives width 300, height 100, and a clip
// rectangle from 0,0 to 100,300.
void PluginPlayer::SetWindowRect(int top, int left, int bottom, int right) {
  window_.width = static_cast<uint32_t>(right - left);
  window_.height = static_cast<uint32_t>(bottom - top);
  window_.clipRect = {0, 0, static_cast<uint16_t>(window_.height), static_cast<uint16_t>(window_.width)};
  // The plug-in is told only when an instance exists; otherwise the size is just kept for later.
  if (instance_ != nullptr && functions_.setwindow != nullptr) functions_.setwindow(instance_.get(), &window_);
}

void PluginPlayer::GetWindowSize(int& width, int& height) const {
  width = static_cast<int>(window_.width);
  height = static_cast<int>(window_.height);
}

bool PluginPlayer::StreamFile(const WideString& path) {
  if (instance_ == nullptr) return false;
  stream_ = PlnStream{};
  uint16_t streamType = kPlnNormalStream;
  const std::string absolute = WideToUtf8(MakeAbsolutePath(path, kPosixPathStyle));
  // O_NONBLOCK keeps the open of a FIFO or a device from blocking, and the regular-file check
  // below then refuses it; O_CLOEXEC keeps the descriptor out of child processes.
  const File file(::open(absolute.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat st {};
  if (file.Get() < 0 || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    ui::ShowErrorBox(nullptr, L"Error", L"Unable to open the SWF");
    return false;
  }
  if (st.st_size < kSmallestMovie) {
    ui::ShowErrorBox(nullptr, L"Error", L"This SWF appears to be invalid or corrupt");
    return false;
  }
  // One write carries the whole file, and its length travels as a signed 32-bit count.
  if (st.st_size > INT32_MAX) return false;
  // Kept in a member so that stream_.url stays valid while the plug-in holds the stream.
  streamUrl_ = absolute;
  stream_.hostData = hostRecord_.get();
  stream_.url = streamUrl_.c_str();
  // end carries the file's byte count, which the check above keeps within 32 bits.
  stream_.end = static_cast<uint32_t>(st.st_size);
  if (functions_.newstream == nullptr ||
      functions_.newstream(instance_.get(), kSwfType, &stream_, 0, &streamType) != kPlnNoError) {
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  size_t got = 0;
  // Retries when interrupted and stops at end of file or on an error, leaving got short.
  while (got < bytes.size()) {
    const ssize_t n = ::read(file.Get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got != bytes.size()) {
    // A file that ends early is not handed over half.
    if (functions_.destroystream != nullptr) functions_.destroystream(instance_.get(), &stream_, kPlnGenericError);
    return false;
  }
  // The writeready answer is ignored; the whole file goes in a single write at offset 0.
  if (functions_.writeready != nullptr) functions_.writeready(instance_.get(), &stream_);
  if (functions_.write != nullptr) {
    functions_.write(instance_.get(), &stream_, 0, static_cast<int32_t>(bytes.size()), bytes.data());
  }
  // Succeeds only when the stream is closed as done and the plug-in reports no error.
  const bool done = functions_.destroystream != nullptr &&
                    functions_.destroystream(instance_.get(), &stream_, kPlnReasonDone) == kPlnNoError;
  stream_.url = nullptr;
  return done;
}

void PluginPlayer::HandleEvent(const PlnEvent& event) {
  if (instance_ == nullptr || functions_.event == nullptr) return;
  // Any other event is passed on as a copy, so the caller's record is never handed to the plug-in.
  PlnEvent record = event.what == kOsEvent ? PlnEvent{} : event;
  functions_.event(instance_.get(), &record);
}

void PluginPlayer::SendIdleEvent() {
  if (instance_ == nullptr || functions_.event == nullptr) return;
  // An all-zero record serves as the idle event.
  PlnEvent record{};
  functions_.event(instance_.get(), &record);
}
