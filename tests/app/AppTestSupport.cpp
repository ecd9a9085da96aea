/*
 * Starts the widget layer offscreen for the application's tests and implements the helpers they
 * share. A global test environment creates the application and a modal-loop watchdog before the
 * first test. AppScratch points the XDG folders at a scratch folder and installs responders that
 * record each alert and file chooser, answering them from queues the test fills; its destructor
 * removes the responders before restoring the variables. WriteMovie and WriteLargeMovie write SWF
 * files, the second byte by byte so its size is exact. ReadOnlyFolder makes a folder unwritable by
 * permissions or, for the superuser, by a read-only bind mount.
 */
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "host/ui/Application.h"
#include "host/ui/Control.h"
#include "host/ui/Event.h"
#include "platform/WideString.h"
#include "platform/WideTextBuffer.h"
#include "swf/ControlTags.h"
#include "swf/DisplayListTags.h"
#include "swf/SwfFileWriter.h"

namespace apptest {
namespace {

// The application's tests run without a display, with a watchdog that ends any modal loop
// still running after 20 seconds.
class AppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // An overwrite flag of 0 keeps a platform the runner has already chosen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    host::ui::EnsureApplication();
    host::ui::SetModalLoopWatchdog(20000);
  }
};

// Registering at static initialisation makes gtest run SetUp before any test; gtest owns the
// environment.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace

AppScratch::AppScratch() : folder_("plenwick-app"), root_(folder_.Path()) {
  // The XDG base directory rules want the runtime folder at mode 0700.
  for (const char* name : {"config", "run", "cache"}) ::mkdir(Path(name).c_str(), 0700);
  for (const auto& [variable, folder] : {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_RUNTIME_DIR", "run"},
                                         std::pair{"XDG_CACHE_HOME", "cache"}}) {
    const char* old = std::getenv(variable);
    // "\x01" stands for a variable that was unset, so the destructor can unset it again rather
    // than set it empty.
    saved_.emplace_back(variable, old != nullptr ? std::string(old) : std::string("\x01"));
    setenv(variable, Path(folder).c_str(), 1);
  }
  host::ui::SetAlertResponder([this](const host::ui::AlertSpec& spec, host::ui::Window* parent) {
    alerts_.push_back({spec.icon, spec.heading, spec.detail, parent != nullptr && parent->IsVisible()});
    // With no queued answer the alert gets 1, its default button.
    if (buttons_.empty()) return 1;
    const int button = buttons_.front();
    buttons_.pop_front();
    return button;
  });
  host::ui::SetFileChooserResponder([this](const host::ui::ChooserSpec& chooser, host::ui::Window*) {
    choosers_.push_back({chooser.kind, chooser.defaultName, chooser.folder, chooser.title});
    host::ui::ChooserResult result;
    // An empty queue, or an empty path, leaves `chosen` false: the chooser was cancelled.
    if (paths_.empty()) return result;
    const std::wstring path = paths_.front();
    paths_.pop_front();
    if (path.empty()) return result;
    std::error_code ec;
    // If `exists` fails, `ec` is set and the file counts as absent, so no replacement is asked.
    choosers_.back().askedToReplace = chooser.kind == host::ui::ChooserKind::kSave &&
                                      std::filesystem::exists(WideToUtf8(path), ec) &&
                                      !(chooser.refuses && chooser.refuses(path));
    result.chosen = true;
    result.paths.push_back(path);
    return result;
  });
}

AppScratch::~AppScratch() {
  // The responders capture `this`, so they go before the object does.
  host::ui::SetAlertResponder({});
  host::ui::SetFileChooserResponder({});
  for (const auto& [variable, value] : saved_) {
    if (value == "\x01")
      unsetenv(variable.c_str());
    else
      setenv(variable.c_str(), value.c_str(), 1);
  }
}

void WriteMovie(const std::string& path, int width, int height, float fps, std::optional<uint32_t> background) {
  SwfFileWriter writer;
  // The stage is given in twips, 20 to a pixel: 550 x 400 pixels become 11000 x 8000.
  writer.SetMovieParameters(width * 20, height * 20, fps, 6);
  ASSERT_TRUE(writer.Open(Utf8ToWide(path), true));
  if (background) {
    // 0xRRGGBB is split by shifts and truncation: 0x336699 gives 0x33, 0x66, 0x99.
    writer.AddTag(std::make_unique<SetBackgroundColorTag>(static_cast<uint8_t>(*background >> 16),
                                                          static_cast<uint8_t>(*background >> 8),
                                                          static_cast<uint8_t>(*background)));
  }
  writer.AddTag(std::make_unique<ShowFrameTag>());
  writer.AddTag(std::make_unique<EndTag>());
  ASSERT_NE(writer.Close(), 0u);
}

void WriteLargeMovie(const std::string& path, int megabytes) {
  // The header, then FileAttributes, the background, one DefineBinaryData tag of a megabyte
  // (a long tag: id, 4 reserved bytes, the data) per megabyte, ShowFrame and End.
  constexpr uint32_t kData = 1u << 20;
  const auto le32 = [](std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
  };
  const auto le16 = [](std::string& out, uint16_t v) {
    out += static_cast<char>(v);
    out += static_cast<char>(v >> 8);
  };
  const auto shortTag = [&](std::string& out, int code, const std::string& body) {
    // A short tag header keeps the code in the upper 10 bits and the length in the lower 6, so a
    // body must stay under 63 bytes: code 9 with 3 bytes gives 9 << 6 | 3 = 0x0243.
    le16(out, static_cast<uint16_t>(code << 6 | static_cast<int>(body.size())));
    out += body;
  };
  std::string head = "FWS";
  head += static_cast<char>(8);
  // This placeholder is patched once the total length is known.
  le32(head, 0);  // the length, below
  // The stage rectangle 0..11000 x 0..8000 twips in 15-bit fields: 5 + 4 * 15 bits.
  const std::string stage = {static_cast<char>(0x78), 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F,
                             static_cast<char>(0xA0), 0x00};
  head += stage;
  // The rate is 8.8 fixed point, so 12 << 8 is 12 fps; the next field is the frame count, 1.
  le16(head, 12 << 8);
  le16(head, 1);
  shortTag(head, 69, std::string(4, '\0'));
  shortTag(head, 9, std::string{static_cast<char>(0xFF), static_cast<char>(0xFF), static_cast<char>(0xFF)});
  std::string tail;
  shortTag(tail, 1, "");
  shortTag(tail, 0, "");
  // Each data tag adds 12 bytes to its megabyte: a 2-byte header, a 4-byte length, a 2-byte id and
  // 4 reserved bytes; its length field counts kData + 6.
  const uint64_t tagBytes = uint64_t{kData + 6 + 6} * static_cast<uint64_t>(megabytes);
  const uint64_t length = head.size() + tagBytes + tail.size();
  // The file length has to fit the header's 32-bit field.
  ASSERT_LT(length, uint64_t{1} << 31);
  for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<char>(length >> (8 * i));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(head.data(), static_cast<std::streamsize>(head.size()));
  // A xorshift generator fills the data, so it doesn't compress; its state must never be zero.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  std::string tag;
  for (int m = 0; m < megabytes; ++m) {
    tag.clear();
    // 0x3F in the length bits marks a long tag, whose 32-bit length follows.
    le16(tag, static_cast<uint16_t>(87 << 6 | 0x3F));
    le32(tag, kData + 6);
    // Tag ids start at 1.
    le16(tag, static_cast<uint16_t>(m + 1));
    le32(tag, 0);
    tag.resize(tag.size() + kData);
    char* data = tag.data() + tag.size() - kData;
    for (uint32_t i = 0; i < kData; i += 8) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      std::memcpy(data + i, &state, 8);
    }
    out.write(tag.data(), static_cast<std::streamsize>(tag.size()));
  }
  out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
  // `flush` returns the stream, whose state reflects every write before it.
  ASSERT_TRUE(out.flush());
}

QWidget* WidgetOf(host::ui::Window* window, uint32_t signature, int id) {
  if (window == nullptr) return nullptr;
  std::shared_ptr<host::ui::Control> c = window->FindControl(signature, id);
  return c ? c->Widget() : nullptr;
}

std::wstring Numbered(int number) {
  WideTextBuffer text;
  // A missing string, or one without text, gives an empty string.
  if (!text.LoadLocalizedString(number) || text.GetText() == nullptr) return {};
  return text.GetText();
}

std::wstring Filled(int number, std::initializer_list<ui::MessageArg> args) {
  std::wstring out;
  std::vector<ui::MessageArg> list(args);
  EXPECT_TRUE(ui::FormatMessage(Numbered(number), list, out)) << number;
  return out;
}

ReadOnlyFolder::ReadOnlyFolder(std::string folder) : folder_(std::move(folder)) {
  // Anyone but the superuser is held back by permissions: 0500 leaves the owner read and search.
  if (::geteuid() != 0) {
    made_ = ::chmod(folder_.c_str(), 0500) == 0;
    if (!made_) why_ = std::string("chmod: ") + std::strerror(errno);
    return;
  }
  // The namespace is unshared and / made recursively private so that the bind mount stays out of
  // the rest of the system.
  if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    why_ = std::string("no mount namespace of its own: ") + std::strerror(errno);
    return;
  }
  mounted_ = ::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) == 0;
  // A bind mount can't be made read-only as it is created; it takes a second remount with
  // MS_RDONLY.
  made_ = mounted_ && ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  if (!made_) why_ = std::string("read-only bind mount: ") + std::strerror(errno);
}

ReadOnlyFolder::~ReadOnlyFolder() {
  // MNT_DETACH unmounts even while the folder is still in use; the permissions case gets 0700
  // back.
  if (mounted_)
    ::umount2(folder_.c_str(), MNT_DETACH);
  else if (made_)
    ::chmod(folder_.c_str(), 0700);
}

}  // namespace apptest
