/*
 * Plays movies in a browser through a Node.js driver script and turns what the driver reports into
 * results the tests can check. Play writes a JSON manifest of the movies into a scratch folder. It
 * then either hands that manifest to a running player server over a loopback socket or runs node
 * with the driver itself, and parses the results file with a small JSON reader into one
 * MovieResult per movie, matched by position. PlayerUnavailableReason checks what a run needs
 * before anything starts. The remaining helpers read PPM screenshots, compare colours and describe
 * where a trace first departs from an expected log.
 */
#include "tests/support/PlayerRunner.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "tests/support/Scratch.h"

// The process environment, handed unchanged to the spawned driver by posix_spawn.
extern char** environ;

namespace playertest {
namespace {

namespace fs = std::filesystem;

// The driver script given by the build; node runs it with the manifest and results paths as its
// two arguments.
const char* const kDriver = PLENWICK_PLAYER_DRIVER;
// The folder whose node_modules must hold the packages that PlayerUnavailableReason looks for.
const char* const kNpmDir = PLENWICK_NPM_DIR;

// ---------------------------------------------------------------------------------------------
// A small JSON reader for the driver's results: bounded depth and size, any bytes give an
// error rather than a crash.

struct Json {
  // One parsed value: only the fields of its kind are filled and the rest keep their defaults, so
  // asking a number for its text gives "" and asking a string for its number gives 0.
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  // Members by name in sorted order; when a name appears twice, Object keeps the later value.
  std::map<std::string, Json> members;

  // Null both when the key is absent and when this value is not an object, because members is then
  // empty.
  const Json* Member(const std::string& key) const {
    auto it = members.find(key);
    return it == members.end() ? nullptr : &it->second;
  }
};

// Recursive descent over the text, one character position at a time, with a single error message
// kept for the whole read.
class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : s_(text) {}

  // Succeeds only when the whole text is one value with optional blanks around it; `error` then
  // gets the first failure and the byte where reading stopped.
  bool Read(Json& out, std::string& error) {
    if (!Value(out, 0)) {
      error = error_ + " at byte " + std::to_string(pos_);
      return false;
    }
    Space();
    if (pos_ != s_.size()) {
      error = "text after the value at byte " + std::to_string(pos_);
      return false;
    }
    return true;
  }

 private:
  // The top value is read at depth 0 and each element or member one deeper, so a value more than
  // 32 containers deep fails.
  static constexpr int kMaxDepth = 32;

  // Only the first reason is kept, so a failure deep inside is reported rather than the callers'
  // later ones.
  bool Fail(const char* why) {
    if (error_.empty()) error_ = why;
    return false;
  }
  void Space() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t')) ++pos_;
  }
  // compare clamps at the end of the text, so a cut-off word such as "tru" fails instead of
  // reading past it.
  bool Literal(const char* word) {
    size_t n = std::strlen(word);
    if (s_.compare(pos_, n, word) != 0) return Fail("unknown literal");
    pos_ += n;
    return true;
  }
  // Anything that is not a container, string or literal goes to Number, which fails with "not a
  // value" when no digit follows.
  bool Value(Json& out, int depth) {
    if (depth > kMaxDepth) return Fail("nested too deeply");
    Space();
    if (pos_ >= s_.size()) return Fail("unexpected end");
    char c = s_[pos_];
    if (c == '{') return Object(out, depth);
    if (c == '[') return Array(out, depth);
    if (c == '"') {
      out.kind = Json::Kind::String;
      return String(out.text);
    }
    if (c == 't') {
      out.kind = Json::Kind::Bool;
      out.boolean = true;
      return Literal("true");
    }
    if (c == 'f') {
      out.kind = Json::Kind::Bool;
      return Literal("false");
    }
    if (c == 'n') {
      out.kind = Json::Kind::Null;
      return Literal("null");
    }
    return Number(out);
  }
  // Takes a loose run of sign, digit, point and exponent characters and lets the stream decide the
  // value; a run without any digit, such as "-", fails.
  bool Number(Json& out) {
    size_t start = pos_;
    if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
    bool digits = false;
    while (pos_ < s_.size() && ((s_[pos_] >= '0' && s_[pos_] <= '9') || s_[pos_] == '.' || s_[pos_] == 'e' ||
                                s_[pos_] == 'E' || s_[pos_] == '+' || s_[pos_] == '-')) {
      digits = digits || (s_[pos_] >= '0' && s_[pos_] <= '9');
      ++pos_;
    }
    if (!digits) return Fail("not a value");
    // The driver writes numbers the way JSON does, with a '.' decimal point: read them
    // in the C locale whatever the process locale is.
    std::istringstream in(s_.substr(start, pos_ - start));
    in.imbue(std::locale::classic());
    in >> out.number;
    if (in.fail()) return Fail("bad number");
    out.kind = Json::Kind::Number;
    return true;
  }
  // Encodes a code point as one to four UTF-8 bytes; for example U+00E9 becomes 0xC3 0xA9 (0xC0 |
  // 3, then 0x80 | 0x29).
  static void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  // Reads exactly four hex digits into `v`, moving pos_ past each one it reads; fewer than four
  // bytes left fails at once.
  bool Hex4(uint32_t& v) {
    if (s_.size() - pos_ < 4) return Fail("short \\u escape");
    v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s_[pos_++];
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        v |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        v |= static_cast<uint32_t>(c - 'A' + 10);
      else
        return Fail("bad \\u escape");
    }
    return true;
  }
  // Called with pos_ on the opening quote; leaves pos_ just past the closing one. Bytes at or
  // above 0x20 are copied unchanged, so UTF-8 in the text passes straight through.
  bool String(std::string& out) {
    ++pos_;  // opening quote
    for (;;) {
      if (pos_ >= s_.size()) return Fail("unterminated string");
      char c = s_[pos_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= s_.size()) return Fail("unterminated string");
      char e = s_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t cp = 0;
          if (!Hex4(cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00 && s_.compare(pos_, 2, "\\u") == 0) {
            size_t save = pos_;
            pos_ += 2;
            uint32_t low = 0;
            if (!Hex4(low)) return false;
            if (low >= 0xDC00 && low < 0xE000) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              // Not a low surrogate: rewind so the second escape is decoded on its own in the next
              // pass of the loop.
              pos_ = save;
            }
          }
          // A surrogate without its partner stands for a character UTF-8 can't hold.
          if (cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;
          AppendUtf8(out, cp);
          break;
        }
        default: return Fail("bad escape");
      }
    }
  }
  // Called with pos_ on '['. After a comma a value must follow, so "[1,]" fails in Number with
  // "not a value".
  bool Array(Json& out, int depth) {
    out.kind = Json::Kind::Array;
    ++pos_;
    Space();
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      out.items.emplace_back();
      if (!Value(out.items.back(), depth + 1)) return false;
      Space();
      if (pos_ >= s_.size()) return Fail("unterminated list");
      char c = s_[pos_++];
      if (c == ']') return true;
      if (c != ',') return Fail("expected ',' or ']'");
    }
  }
  // Called with pos_ on '{'; member names must be strings, and a repeated name replaces the
  // earlier value.
  bool Object(Json& out, int depth) {
    out.kind = Json::Kind::Object;
    ++pos_;
    Space();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      Space();
      if (pos_ >= s_.size() || s_[pos_] != '"') return Fail("expected a member name");
      std::string key;
      if (!String(key)) return false;
      Space();
      if (pos_ >= s_.size() || s_[pos_++] != ':') return Fail("expected ':'");
      Json value;
      if (!Value(value, depth + 1)) return false;
      out.members[key] = std::move(value);
      Space();
      if (pos_ >= s_.size()) return Fail("unterminated object");
      char c = s_[pos_++];
      if (c == '}') return true;
      if (c != ',') return Fail("expected ',' or '}'");
    }
  }

  // Borrowed, not owned: the text must outlive the reader, as the temporary in Play does until the
  // end of its statement.
  const std::string& s_;
  size_t pos_ = 0;
  std::string error_;
};

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          static const char* const kHex = "0123456789abcdef";
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// ---------------------------------------------------------------------------------------------

std::string FindInPath(const std::string& program) {
  // Looks through PATH as a shell would and returns the first directory holding an executable
  // `program`, or "" when there is none. Without PATH it falls back to three usual directories.
  const char* pathVar = std::getenv("PATH");
  std::string dirs = pathVar != nullptr ? pathVar : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // `<=` also visits the entry after the last ':'; empty entries, as in "a::b", are skipped, not
  // taken as the current folder.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/" + program;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return {};
}

// The browser the driver uses: $PLENWICK_CHROMIUM when set and non-empty, else the usual system
// path.
std::string BrowserPath() {
  const char* env = std::getenv("PLENWICK_CHROMIUM");
  return env != nullptr && *env != '\0' ? env : "/usr/bin/chromium";
}

// Runs the program with stdin from /dev/null and stdout and stderr into `log`. Returns its
// exit status (0..255), or -1 with `error` set when it could not run or died by a signal.
int RunProgram(const std::string& program, const std::vector<std::string>& args, const fs::path& log,
               std::string& error) {
  // The actions run in the child in this order: stdin from /dev/null, then the log opened as fd 1
  // (created, truncated, owner-only), then fd 2 made a copy of fd 1. The copy needs the log
  // already open.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so `program` must be a full path, as FindInPath gives; an
  // empty one fails here with the error set.
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    error = "cannot start " + program + ": " + std::strerror(rc);
    return -1;
  }
  int status = 0;
  // A signal arriving during the wait interrupts it with EINTR; waiting again keeps a signal from
  // being taken for a failed run.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      error = std::string("waitpid failed: ") + std::strerror(errno);
      return -1;
    }
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  error = program + " ended by signal " + std::to_string(WTERMSIG(status));
  return -1;
}

// The player server of the test run (the driver's --start), when PLENWICK_PLAYER_SERVER names
// its port file and it takes the request: plays the manifest and sets `answer` to its answer
// line ("ok" once the results are written). False when there is no server to ask; the caller
// then starts a browser of its own.
bool AskPlayerServer(const fs::path& manifestFile, const fs::path& resultsFile, std::string& answer) {
  const char* portFile = std::getenv("PLENWICK_PLAYER_SERVER");
  if (portFile == nullptr || *portFile == '\0') return false;
  // The port file holds the port in decimal; anything unreadable, or outside 1..65535, counts as
  // no server.
  std::istringstream in(ReadTextFile(portFile));
  in.imbue(std::locale::classic());
  long port = 0;
  if (!(in >> port) || port <= 0 || port > 65535) return false;
  // SOCK_CLOEXEC keeps this socket from being inherited by programs spawned while it is open.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Nobody listening means no server: the caller falls back to running the driver itself.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return false;
  }
  // One JSON line naming the manifest to play and where to write the results.
  const std::string request = "{\"manifest\": " + JsonString(manifestFile.string()) +
                              ", \"results\": " + JsonString(resultsFile.string()) + "}\n";
  size_t sent = 0;
  while (sent < request.size()) {
    // MSG_NOSIGNAL makes a server that has gone away an error return instead of a SIGPIPE that
    // would end the test process.
    ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    sent += static_cast<size_t>(n);
  }
  // The answer comes once every movie has played; the test's own time limit bounds the wait.
  answer.clear();
  char buffer[4096];
  for (;;) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Reads until the server closes. Appending stops once 64 KiB are held, so at most one more 4
    // KiB read past that is kept.
    if (answer.size() < 65536) answer.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  // Only the first line is the answer; "ok" means the results file is written, and anything else
  // is passed up as the failure.
  if (size_t end = answer.find('\n'); end != std::string::npos) answer.resize(end);
  if (answer.empty()) answer = "error the player server ended without an answer";
  return true;
}

// Splits on '\n' only. A final newline adds no empty line: "a\n\nb\n" gives "a", "", "b", and ""
// gives none.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Keeps the first 200 bytes and adds "..." so one long line cannot flood a failure message.
std::string Shorten(const std::string& line) {
  constexpr size_t kMax = 200;
  return line.size() <= kMax ? line : line.substr(0, kMax) + "...";
}

}  // namespace

// "" when node, the browser and both npm packages are present; otherwise the first missing one,
// with what to run.
std::string PlayerUnavailableReason() {
  if (FindInPath("node").empty()) return "Node.js (node) is not installed; run tools/install-deps.sh";
  if (::access(BrowserPath().c_str(), X_OK) != 0)
    return "no browser at " + BrowserPath() + "; run tools/install-deps.sh";
  for (const char* package : {"playwright-core", "@ruffle-rs/ruffle"}) {
    fs::path manifest = fs::path(kNpmDir) / "node_modules" / package / "package.json";
    if (!fs::is_regular_file(manifest))
      return std::string("the npm package ") + package + " is not installed; run tools/install-deps.sh";
  }
  return {};
}

// Cores this process may run on, from its affinity mask, else the machine's count; never less than
// 1.
int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Play with no pixel captures.
PlayRun Play(const std::vector<Movie>& movies, int pages) { return Play(movies, {}, pages); }

// On any failure `run.error` says why and `results` is empty; otherwise `results` holds one entry
// per movie in the given order.
PlayRun Play(const std::vector<Movie>& movies, const std::vector<Capture>& captures, int pages) {
  PlayRun run;
  if (movies.empty()) return run;
  if (std::string why = PlayerUnavailableReason(); !why.empty()) {
    run.error = why;
    return run;
  }
  // A private folder of our own for the run, removed with everything in it at the end.
  std::optional<testutil::ScratchFolder> folder;
  try {
    folder.emplace("plenwick-player");
  } catch (const std::runtime_error&) {
    run.error = std::string("cannot make a temporary folder: ") + std::strerror(errno);
    return run;
  }
  // Each page starts a player of its own, which costs a few seconds of a core: a page is only
  // worth it for a share of several movies.
  constexpr size_t kMoviesPerPage = 6;
  // One page per six movies, rounded up, within 1 and the pages asked for: 13 movies give 3, so 8
  // pages asked become 3, 2 asked stay 2 and 0 asked become 1.
  const size_t worthwhile = (movies.size() + kMoviesPerPage - 1) / kMoviesPerPage;
  pages = static_cast<int>(std::clamp<size_t>(worthwhile, 1, static_cast<size_t>(std::max(pages, 1))));
  // The manifest is written by hand; every string goes through JsonString and every number through
  // to_string or to_chars.
  std::string manifest = "{\"workers\": " + std::to_string(pages) + ", \"movies\": [\n";
  for (size_t i = 0; i < movies.size(); ++i) {
    const Movie& m = movies[i];
    fs::path swf = fs::absolute(m.swf);
    // Without a folder of its own, a movie is served from the folder holding its file.
    fs::path root = m.folder.empty() ? swf.parent_path() : fs::absolute(m.folder);
    manifest += "{\"name\": " + JsonString(m.name) + ", \"swf\": " + JsonString(swf.string()) +
                ", \"root\": " + JsonString(root.string()) + ", \"frames\": " + std::to_string(m.frames) +
                ", \"timeLimitMs\": " + std::to_string(m.timeLimitMs);
    const Capture* capture = nullptr;
    // Captures name movies by index; when several name the same movie, the last one wins.
    for (const Capture& c : captures) capture = c.movie == i ? &c : capture;
    // The movie's own screenshot path comes first, then the capture's; with neither, no screenshot
    // is asked for.
    const fs::path screenshot = !m.screenshot.empty() ? m.screenshot
                                : capture != nullptr  ? capture->screenshot
                                                      : fs::path();
    if (!screenshot.empty()) manifest += ", \"screenshot\": " + JsonString(fs::absolute(screenshot).string());
    if (!m.renderer.empty()) manifest += ", \"renderer\": " + JsonString(m.renderer);
    if (m.audio) manifest += ", \"audio\": true";
    if (!m.slowFile.empty())
      manifest +=
          ", \"slow\": {\"file\": " + JsonString(m.slowFile) + ", \"frames\": " + std::to_string(m.slowFrames) + "}";
    // Numbers as JSON writes them, whatever the locale.
    auto number = [](double value) {
      char text[64];
      // to_chars writes the shortest text that reads back as the same double, for example 0.1 as
      // "0.1", with a '.' in any locale.
      auto written = std::to_chars(text, text + sizeof text, value);
      return std::string(text, written.ptr);
    };
    if (!m.clicks.empty()) {
      manifest += ", \"clicks\": [";
      for (size_t k = 0; k < m.clicks.size(); ++k) {
        // Each click goes as [afterFrame, x, y].
        manifest += (k ? ", [" : "[") + std::to_string(m.clicks[k].afterFrame) + ", " + number(m.clicks[k].x) + ", " +
                    number(m.clicks[k].y) + "]";
      }
      manifest += "]";
    }
    if (capture != nullptr && !capture->pixels.empty()) {
      manifest += ", \"pixels\": [";
      const auto& points = capture->pixels;
      for (size_t k = 0; k < points.size(); ++k) {
        manifest += (k ? ", [" : "[") + number(points[k].first) + ", " + number(points[k].second) + "]";
      }
      manifest += "]";
    }
    manifest += "}";
    // A comma between entries and none after the last, so the list stays valid JSON.
    manifest += i + 1 < movies.size() ? ",\n" : "\n";
  }
  manifest += "]}\n";
  const fs::path manifestFile = *folder / "manifest.json";
  const fs::path resultsFile = *folder / "results.json";
  const fs::path logFile = *folder / "driver.log";
  if (!testutil::WriteFile(manifestFile, manifest)) {
    run.error = "cannot write " + manifestFile.string();
    return run;
  }
  std::string error;
  // A running player server is asked first. Only when none takes the request does node run the
  // driver here, with its output in driver.log.
  if (std::string answer; AskPlayerServer(manifestFile, resultsFile, answer)) {
    if (answer != "ok") {
      run.error = "the player server failed: " + (answer.rfind("error ", 0) == 0 ? answer.substr(6) : answer);
      return run;
    }
  } else if (int status =
                 RunProgram(FindInPath("node"), {kDriver, manifestFile.string(), resultsFile.string()}, logFile, error);
             status != 0) {
    std::string log = ReadTextFile(logFile);
    // A long log keeps only its last 4000 bytes.
    if (log.size() > 4000) log = log.substr(log.size() - 4000);
    run.error = (status < 0 ? error : "the player driver failed (exit status " + std::to_string(status) + ")") +
                (log.empty() ? "" : ":\n" + log);
    return run;
  }
  std::error_code ec;
  // The results file must exist and be at most 1 GiB before it is read whole into memory.
  auto size = fs::file_size(resultsFile, ec);
  constexpr uintmax_t kMaxResults = uintmax_t{1} << 30;
  if (ec || size > kMaxResults) {
    run.error = "the player driver wrote no usable results file";
    return run;
  }
  Json doc;
  if (!JsonReader(ReadTextFile(resultsFile)).Read(doc, error)) {
    run.error = "the player's results are not valid JSON: " + error;
    return run;
  }
  const Json* list = doc.Member("movies");
  // Results are matched to movies by position, so the list must have exactly one entry per movie.
  if (list == nullptr || list->kind != Json::Kind::Array || list->items.size() != movies.size()) {
    run.error = "the player's results do not list every movie";
    return run;
  }
  for (size_t i = 0; i < movies.size(); ++i) {
    const Json& item = list->items[i];
    MovieResult r;
    r.name = movies[i].name;
    if (const Json* t = item.Member("trace"); t != nullptr && t->kind == Json::Kind::Array) {
      // Trace entries that are not strings become empty lines.
      for (const Json& line : t->items) r.trace.push_back(line.text);
    }
    if (const Json* e = item.Member("error"); e != nullptr && e->kind == Json::Kind::String) r.error = e->text;
    if (const Json* f = item.Member("frameRate"); f != nullptr && f->kind == Json::Kind::Number)
      r.frameRate = f->number;
    if (const Json* p = item.Member("pageErrors"); p != nullptr && p->kind == Json::Kind::Array) {
      for (const Json& line : p->items) r.pageErrors.push_back(line.text);
    }
    if (const Json* n = item.Member("slowFetches"); n != nullptr && n->kind == Json::Kind::Number)
      r.slowFetches = static_cast<int>(n->number);
    if (const Json* p = item.Member("pixels"); p != nullptr && p->kind == Json::Kind::Array) {
      // Colours arrive as numbers; an entry that is not a number gives 0.
      for (const Json& colour : p->items) r.pixels.push_back(static_cast<uint32_t>(colour.number));
    }
    if (const Json* a = item.Member("audio"); a != nullptr && a->kind == Json::Kind::Object) {
      auto number = [a](const char* name) {
        const Json* n = a->Member(name);
        return n != nullptr && n->kind == Json::Kind::Number ? n->number : 0.0;
      };
      // An audio object marks the sound as recorded even when some of its fields are missing;
      // those read as 0.
      r.audio.recorded = true;
      r.audio.rate = number("rate");
      r.audio.samples = static_cast<int64_t>(number("samples"));
      r.audio.first = static_cast<int64_t>(number("first"));
      r.audio.last = static_cast<int64_t>(number("last"));
      r.audio.crossings = static_cast<int64_t>(number("crossings"));
      r.audio.peak = number("peak");
      if (const Json* at = a->Member("traceAt"); at != nullptr && at->kind == Json::Kind::Array) {
        for (const Json& n : at->items) r.audio.traceAt.push_back(static_cast<int64_t>(n.number));
      }
    }
    // An entry that is not an object, or that has no trace, overrides any error read above.
    if (item.kind != Json::Kind::Object || item.Member("trace") == nullptr)
      r.error = "the player reported nothing for this movie";
    // Only a movie's own screenshot path is read back, and only when it played without error; the
    // image is taken from the ".ppm" file beside that path.
    if (!movies[i].screenshot.empty() && r.error.empty()) {
      fs::path ppm = fs::absolute(movies[i].screenshot);
      ppm += ".ppm";
      r.screenshot = ReadPpm(ppm);
    }
    run.results.push_back(std::move(r));
  }
  return run;
}

// Accepts only binary P6 with a maximum of 255 and exactly width × height × 3 bytes after the
// header (a 2 × 3 image needs 18); anything else gives back the Image as default-constructed.
Image ReadPpm(const fs::path& path) {
  Image image;
  const std::string bytes = ReadTextFile(path);
  // "P6", blank, width, blank, height, blank, "255", one blank, then the rows.
  size_t pos = 0;
  auto number = [&](int& value) {
    while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
    size_t start = pos;
    value = 0;
    // At most six digits, so a value stays below 1,000,000 and cannot overflow int.
    while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9' && pos - start < 6)
      value = value * 10 + (bytes[pos++] - '0');
    return pos > start;
  };
  if (bytes.compare(0, 2, "P6") != 0) return image;
  pos = 2;
  int width = 0, height = 0, maxValue = 0;
  if (!number(width) || !number(height) || !number(maxValue) || maxValue != 255 || width <= 0 || height <= 0)
    return image;
  // Exactly one blank after "255"; a further blank would be counted as pixel data and fail the
  // size check.
  ++pos;  // the one blank before the rows
  const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
  // pos_ can pass the end when the header runs right to it; both checks keep the subtraction and
  // the copy within the bytes.
  if (pos > bytes.size() || bytes.size() - pos != size) return image;
  image.width = width;
  image.height = height;
  image.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.end());
  return image;
}

// Reads the whole file through the scratch-file helper.
std::string ReadTextFile(const fs::path& path) { return testutil::ReadFile(path); }

// Compares the low three bytes channel by channel; the top byte is ignored. 0x102030 and 0x122030
// are near with a tolerance of 2, not with 1.
bool NearColour(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
      return false;
  }
  return true;
}

// Six uppercase hex digits, zero-padded: 0xFF gives "0000FF"; a value above 24 bits gives more
// digits.
std::string ColourHex(uint32_t colour) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", colour);
  return text;
}

// Each line followed by '\n'; an empty trace gives "".
std::string TraceText(const std::vector<std::string>& trace) {
  std::string text;
  for (const std::string& line : trace) text += line + "\n";
  return text;
}

std::string DescribeTraceDifference(const std::vector<std::string>& trace, const std::string& expectedLog) {
  std::string expected;
  expected.reserve(expectedLog.size());
  for (size_t i = 0; i < expectedLog.size(); ++i) {
    // Turns CRLF into LF; a lone '\r' is kept and must match.
    if (expectedLog[i] == '\r' && i + 1 < expectedLog.size() && expectedLog[i + 1] == '\n') continue;
    expected += expectedLog[i];
  }
  // A log without a final newline still matches, because TraceText ends every line with one.
  if (!expected.empty() && expected.back() != '\n') expected += '\n';
  const std::string actual = TraceText(trace);
  if (actual == expected) return {};
  const std::vector<std::string> want = SplitLines(expected);
  const std::vector<std::string> got = SplitLines(actual);
  // `n` counts the leading lines both agree on; when one side simply ends first, it is reported as
  // "the end of the output".
  size_t n = 0;
  while (n < want.size() && n < got.size() && want[n] == got[n]) ++n;
  std::string out = "line " + std::to_string(n + 1) + ": expected ";
  out += n < want.size() ? "\"" + Shorten(want[n]) + "\"" : "the end of the output";
  out += ", got ";
  out += n < got.size() ? "\"" + Shorten(got[n]) + "\"" : "the end of the output";
  out += " (" + std::to_string(want.size()) + " lines expected, " + std::to_string(got.size()) + " traced)";
  return out;
}

}  // namespace playertest
