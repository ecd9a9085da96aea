#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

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
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    host::ui::EnsureApplication();
    host::ui::SetModalLoopWatchdog(20000);
  }
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace

AppScratch::AppScratch() : folder_("plenwick-app"), root_(folder_.Path()) {
  for (const char* name : {"config", "run", "cache"}) ::mkdir(Path(name).c_str(), 0700);
  for (const auto& [variable, folder] : {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_RUNTIME_DIR", "run"},
                                         std::pair{"XDG_CACHE_HOME", "cache"}}) {
    const char* old = std::getenv(variable);
    saved_.emplace_back(variable, old != nullptr ? std::string(old) : std::string("\x01"));
    setenv(variable, Path(folder).c_str(), 1);
  }
  host::ui::SetAlertResponder([this](const host::ui::AlertSpec& spec, host::ui::Window*) {
    alerts_.push_back({spec.icon, spec.heading, spec.detail});
    if (buttons_.empty()) return 1;
    const int button = buttons_.front();
    buttons_.pop_front();
    return button;
  });
  host::ui::SetFileChooserResponder([this](const host::ui::ChooserSpec& chooser, host::ui::Window*) {
    choosers_.push_back({chooser.kind, chooser.defaultName, chooser.folder, chooser.title});
    host::ui::ChooserResult result;
    if (paths_.empty()) return result;
    const std::wstring path = paths_.front();
    paths_.pop_front();
    if (path.empty()) return result;
    result.chosen = true;
    result.paths.push_back(path);
    return result;
  });
}

AppScratch::~AppScratch() {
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
  writer.SetMovieParameters(width * 20, height * 20, fps, 6);
  ASSERT_TRUE(writer.Open(Utf8ToWide(path), true));
  if (background) {
    writer.AddTag(std::make_unique<SetBackgroundColorTag>(static_cast<uint8_t>(*background >> 16),
                                                          static_cast<uint8_t>(*background >> 8),
                                                          static_cast<uint8_t>(*background)));
  }
  writer.AddTag(std::make_unique<ShowFrameTag>());
  writer.AddTag(std::make_unique<EndTag>());
  ASSERT_NE(writer.Close(), 0u);
}

QWidget* WidgetOf(host::ui::Window* window, uint32_t signature, int id) {
  if (window == nullptr) return nullptr;
  std::shared_ptr<host::ui::Control> c = window->FindControl(signature, id);
  return c ? c->Widget() : nullptr;
}

std::wstring Numbered(int number) {
  WideTextBuffer text;
  if (!text.LoadLocalizedString(number) || text.GetText() == nullptr) return {};
  return text.GetText();
}

std::wstring Filled(int number, std::initializer_list<ui::MessageArg> args) {
  std::wstring out;
  std::vector<ui::MessageArg> list(args);
  EXPECT_TRUE(ui::FormatMessage(Numbered(number), list, out)) << number;
  return out;
}

}  // namespace apptest
