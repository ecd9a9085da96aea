#include "tests/support/XSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

extern char** environ;

namespace testsupport {
namespace {

constexpr const char* kPath = "/usr/bin:/bin:/usr/local/bin";

bool Installed(const char* tool) {
  std::string path = kPath;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = path.find(':', start);
    const std::string folder = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (::access((folder + "/" + tool).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

// The test's environment with the changes (an empty value removes the variable).
std::vector<std::string> Environment(const std::map<std::string, std::string>& changes) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (changes.count(name) == 0) out.push_back(entry);
  }
  for (const auto& [name, value] : changes)
    if (!value.empty()) out.push_back(name + "=" + value);
  return out;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Spawns argv[0] (searched in PATH) with the environment; stdin from /dev/null, stdout and
// stderr to `log` (appended; /dev/null when empty) unless `out` is given, which then receives
// stdout; `keepFd` is handed to the child as descriptor 3.
pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env, const std::string& log, int out = -1,
            int keepFd = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::string sink = log.empty() ? std::string("/dev/null") : log;
  posix_spawn_file_actions_addopen(&actions, 2, sink.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (out >= 0)
    posix_spawn_file_actions_adddup2(&actions, out, 1);
  else
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
  if (keepFd >= 0) posix_spawn_file_actions_adddup2(&actions, keepFd, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with the default action of every signal and none blocked.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<char*> args = Pointers(argv);
  std::vector<char*> envp = Pointers(env);
  pid_t pid = -1;
  const int failed = ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

void EndProcess(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 60; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// What the leak checker of a program on the real X server passes over: the list the test's own
// LSAN_OPTIONS names, and what the system's libraries keep there until the end. The session bus
// library keeps a read buffer of Qt's bus thread (the program itself never talks to a bus), and
// the X extension library its record of a display opened for drawing with OpenGL, and the
// undefined-behaviour checker's runtime two small blocks under objects Qt WebEngine keeps (the
// fast unwinder stops inside that runtime, short of Qt WebEngine's frames, which the player's
// own suppression names). The list goes into `file`; the options that name it are returned.
std::string LeakOptions(const std::string& file) {
  const char* given = std::getenv("LSAN_OPTIONS");
  std::string options = given != nullptr ? given : "";
  std::string list;
  const std::string key = "suppressions=";
  if (const size_t at = options.rfind(key); at != std::string::npos) {
    const size_t start = at + key.size();
    const std::string path = options.substr(start, options.find_first_of(": ", start) - start);
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    list = text.str();
  }
  std::ofstream(file, std::ios::trunc) << list << "\nleak:libdbus-1.so\nleak:XextAddDisplay\nleak:libubsan.so\n";
  return options + (options.empty() ? "" : ":") + key + file;
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

bool XSession::Sleep50() {
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return true;
}

bool XSession::ToolsInstalled() { return Installed("Xvfb") && Installed("openbox") && Installed("xdotool"); }

XSession::XSession(const std::string& screen) {
  char pattern[] = "/tmp/plenwick-x-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    why_ = "no scratch folder";
    return;
  }
  home_ = pattern;
  for (const char* name : {"config", "data", "cache", "run"}) ::mkdir(Path(name).c_str(), 0700);
  if (!ToolsInstalled()) {
    why_ = "Xvfb, openbox or xdotool is not installed";
    return;
  }
  // The server picks a free display and writes its number to descriptor 3 once it listens.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    why_ = "no pipe";
    return;
  }
  // The server keeps its screen in a file of the session too (Capture reads it).
  server_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset", "-fbdir", home_},
                  Environment({}), Path("xvfb.log"), -1, fds[1]);
  ::close(fds[1]);
  std::string number;
  for (int round = 0; round < 300 && server_ > 0; ++round) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char c = 0;
    const ssize_t n = ::read(fds[0], &c, 1);
    if (n <= 0 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (server_ <= 0 || number.empty()) {
    why_ = "Xvfb did not start (see " + Path("xvfb.log") + ")";
    return;
  }
  display_ = ":" + number;
  manager_ =
      Spawn({"openbox", "--sm-disable"}, Environment({{"DISPLAY", display_}, {"HOME", home_}}), Path("openbox.log"));
  // The window manager is up once it answers for the desktops.
  if (manager_ <= 0 || !WaitUntil([this] { return Tool({"get_num_desktops"}); }, 20)) {
    why_ = "openbox did not start";
    return;
  }
  ready_ = true;
}

XSession::~XSession() {
  for (pid_t pid : programs_) EndProcess(pid);
  EndProcess(manager_);
  EndProcess(server_);
  std::error_code ec;
  if (!home_.empty() && !std::getenv("PLENWICK_KEEP_X_HOME")) std::filesystem::remove_all(home_, ec);
}

void XSession::WriteQuietSettings(bool palette) const {
  std::filesystem::create_directories(Path("config/Plenwick"));
  std::ofstream(Path("config/Plenwick/Plenwick.xml")) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences>\n"
                                                         "<bool key=\"check_software_updates\" value=\"false\" />\n"
                                                         "<bool key=\"preloaders_window_visible\" value=\""
                                                      << (palette ? "true" : "false") << "\" />\n</preferences>\n";
}

pid_t XSession::Start(const std::vector<std::string>& argv,
                      const std::vector<std::pair<std::string, std::string>>& environment) {
  std::map<std::string, std::string> changes{{"DISPLAY", display_},
                                             {"QT_QPA_PLATFORM", "xcb"},
                                             {"HOME", home_},
                                             {"XDG_CONFIG_HOME", Path("config")},
                                             {"XDG_DATA_HOME", Path("data")},
                                             {"XDG_CACHE_HOME", Path("cache")},
                                             {"XDG_RUNTIME_DIR", Path("run")},
                                             {"WAYLAND_DISPLAY", ""}};
  if (::geteuid() == 0) changes["QTWEBENGINE_CHROMIUM_FLAGS"] = "--no-sandbox";
  // Under the address checker: the X keyboard library hands strndup a counted name that has no
  // terminating zero, which is allowed, so a program on a real X server runs without the
  // checker's strict string rule (every other check stays).
  if (const char* asan = std::getenv("ASAN_OPTIONS"); asan != nullptr && *asan != '\0') {
    changes["ASAN_OPTIONS"] = std::string(asan) + ":strict_string_checks=0";
    changes["LSAN_OPTIONS"] = LeakOptions(Path("lsan.supp"));
    // The web engine draws without its GPU thread: that thread reads freed memory when the
    // program ends while it is still setting up its OpenGL context.
    changes["QTWEBENGINE_CHROMIUM_FLAGS"] += " --disable-gpu";
  }
  for (const auto& [name, value] : environment) changes[name] = value;
  const std::string name = std::filesystem::path(argv.front()).filename().string();
  const pid_t pid = Spawn(argv, Environment(changes), Path(name + ".log"));
  if (pid > 0) programs_.push_back(pid);
  return pid;
}

int XSession::WaitForExit(pid_t pid, double seconds) {
  int result = -1;
  WaitUntil(
      [&] {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) != pid) return false;
        result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::erase(programs_, pid);
        return true;
      },
      seconds);
  return result;
}

bool XSession::Running(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, WNOHANG) == pid) {
    std::erase(programs_, pid);
    return false;
  }
  return ::kill(pid, 0) == 0;
}

bool XSession::Tool(const std::vector<std::string>& args, std::string* out) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(std::move(argv), out);
}

bool XSession::Run(std::vector<std::string> argv, std::string* out) {
  if (display_.empty()) return false;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t pid = Spawn(argv, Environment({{"DISPLAY", display_}}), std::string(), fds[1]);
  ::close(fds[1]);
  std::string text;
  bool ended = false;
  bool closed = false;
  int status = 0;
  // At most ten seconds; once its output is closed, only its end is waited for.
  for (int round = 0; round < 200 && pid > 0 && !ended; ++round) {
    if (!closed) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) {
        char buffer[512];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0) text.append(buffer, static_cast<size_t>(n));
        closed = n <= 0;
      }
    } else {
      Sleep50();
    }
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
  }
  for (char buffer[512];;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  if (pid > 0 && !ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return false;
  }
  if (out != nullptr) *out = Trim(text);
  return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string XSession::WaitForWindow(const std::string& name, double seconds) {
  std::string id;
  WaitUntil(
      [&] {
        std::string found;
        if (!Tool({"search", "--onlyvisible", "--name", name}, &found) || found.empty()) return false;
        id = found.substr(0, found.find('\n'));
        return true;
      },
      seconds);
  return id;
}

bool XSession::WaitUntilNoWindow(const std::string& name, double seconds) {
  return WaitUntil(
      [&] {
        std::string found;
        return !Tool({"search", "--onlyvisible", "--name", name}, &found) || found.empty();
      },
      seconds);
}

std::string XSession::ActiveWindow() {
  std::string active;
  Tool({"getactivewindow"}, &active);
  return active;
}

std::string XSession::WindowName(const std::string& window) {
  std::string name;
  Tool({"getwindowname", window}, &name);
  return name;
}

bool XSession::WatchTitles(const std::string& window) {
  if (display_.empty() || window.empty()) return false;
  // Every title in bytes written in hex ("_NET_WM_NAME(UTF8_STRING) = 0x42, 0x75, ..."), which read
  // back exactly whatever the title holds.
  const pid_t pid = Spawn({"xprop", "-spy", "-id", window, "-f", "_NET_WM_NAME", "8x", "_NET_WM_NAME"},
                          Environment({{"DISPLAY", display_}}), Path("titles-" + window + ".log"));
  if (pid <= 0) return false;
  programs_.push_back(pid);
  return WaitUntil([&] { return !WatchedTitles(window).empty(); }, 10);
}

std::vector<std::string> XSession::WatchedTitles(const std::string& window) const {
  std::ifstream in(Path("titles-" + window + ".log"), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string log = text.str();
  std::vector<std::string> titles;
  // Whole lines only: the watcher may be writing the last.
  for (size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = log.substr(start, end - start);
    const std::string name = "_NET_WM_NAME(";
    const size_t equals = line.find(") = ");
    if (line.rfind(name, 0) != 0 || equals == std::string::npos) continue;
    std::string title;
    for (size_t at = line.find("0x", equals); at != std::string::npos; at = line.find("0x", at + 2))
      title += static_cast<char>(std::strtoul(line.c_str() + at + 2, nullptr, 16));
    if (titles.empty() || titles.back() != title) titles.push_back(title);
  }
  return titles;
}

std::vector<std::string> XSession::StackingOrder() {
  // "_NET_CLIENT_LIST_STACKING: window id # 0x200007, 0x600003"
  std::string text;
  std::vector<std::string> order;
  if (!Run({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}, &text)) return order;
  const size_t hash = text.find('#');
  if (hash == std::string::npos) return order;
  std::istringstream ids(text.substr(hash + 1));
  for (std::string id; std::getline(ids, id, ',');) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(id.c_str(), &end, 16);
    if (end != id.c_str()) order.push_back(std::to_string(value));
  }
  return order;
}

bool XSession::Above(const std::string& upper, const std::string& lower) {
  const std::vector<std::string> order = StackingOrder();
  const auto up = std::find(order.begin(), order.end(), upper), low = std::find(order.begin(), order.end(), lower);
  return up != order.end() && low != order.end() && up > low;
}

bool XSession::Focus(const std::string& window) {
  Tool({"windowactivate", window});
  return WaitUntil(
      [&] {
        std::string active;
        if (Tool({"getactivewindow"}, &active) && active == window) return true;
        Tool({"windowactivate", window});
        return false;
      },
      10);
}

bool XSession::Keys(const std::vector<std::string>& keys, int delayMs) {
  std::vector<std::string> args{"key", "--delay", std::to_string(delayMs)};
  args.insert(args.end(), keys.begin(), keys.end());
  return Tool(args);
}

bool XSession::Type(const std::string& text) { return Tool({"type", "--delay", "40", text}); }

XSession::Image XSession::Capture() const {
  // The file is in the X window dump format: a header of big-endian 32-bit fields, the colour
  // map, then the pixels (24 bits in 32, in the byte order the header gives).
  Image image;
  std::ifstream in(home_ + "/Xvfb_screen0", std::ios::binary);
  unsigned char header[100];
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return image;
  const auto field = [&](int i) {
    const unsigned char* p = header + 4 * i;
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  };
  const uint32_t headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7),
                 bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
  if (bitsPerPixel != 32 || width == 0 || height == 0 || width > 16384 || height > 16384 || bytesPerLine < width * 4 ||
      headerSize < sizeof header)
    return image;
  in.seekg(static_cast<std::streamoff>(headerSize) + 12 * static_cast<std::streamoff>(colours));
  std::vector<unsigned char> row(bytesPerLine);
  image.pixels.reserve(static_cast<size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    if (!in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size()))) return Image();
    for (uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = row.data() + 4 * x;
      const uint32_t pixel = byteOrder == 0 ? uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16
                                            : uint32_t{p[3]} | uint32_t{p[2]} << 8 | uint32_t{p[1]} << 16;
      image.pixels.push_back(pixel);
    }
  }
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  return image;
}

bool XSession::Screenshot(const std::string& png) {
  const Image image = Capture();
  if (image.width == 0) return false;
  // A PNG of 8-bit RGB rows, each after its filter byte 0, in one deflated chunk.
  std::string raw;
  raw.reserve(static_cast<size_t>(image.width * 3 + 1) * image.height);
  for (int y = 0; y < image.height; ++y) {
    raw += '\0';
    for (int x = 0; x < image.width; ++x) {
      const uint32_t pixel = image.At(x, y);
      raw += static_cast<char>(pixel >> 16);
      raw += static_cast<char>(pixel >> 8);
      raw += static_cast<char>(pixel);
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
               static_cast<uLong>(raw.size())) != Z_OK)
    return false;
  packed.resize(packedSize);
  const auto big = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  std::string file = "\x89PNG\r\n\x1a\n";
  const auto chunk = [&](const std::string& type, const std::string& data) {
    file += big(static_cast<uint32_t>(data.size())) + type + data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    file += big(static_cast<uint32_t>(crc));
  };
  chunk("IHDR", big(static_cast<uint32_t>(image.width)) + big(static_cast<uint32_t>(image.height)) +
                    std::string{8, 2, 0, 0, 0});
  chunk("IDAT", packed);
  chunk("IEND", std::string());
  std::ofstream out(png, std::ios::binary | std::ios::trunc);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace testsupport
