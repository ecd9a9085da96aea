// The build-preloader driver: a project document in, a movie out, its size on stdout, and a
// reason on stderr with a failing status when the build fails.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "preloader/ImportItem.h"
#include "preloader/Messages.h"
#include "preloader/PreloaderData.h"
#include "preloader/ProjectDocument.h"
#include "preloader/TextEffect.h"
#include "swf/ControlTags.h"
#include "swf/SwfFileWriter.h"
#include "swf/SwfRecord.h"
#include "swf/SwfTagCodes.h"
#include "tests/media/ImageFixtures.h"
#include "tests/preloader/MovieInspector.h"
#include "tests/preloader/ProjectTestSupport.h"
#include "tests/support/Scratch.h"

namespace {

// Outcome of one driver run. Out holds everything the driver printed on stdout and err holds what
// it wrote to stderr, read back from a file once the driver has ended.
struct DriverRun {
  // Stays -1 when popen fails or when the shell did not exit normally, for example when it was
  // ended by a signal. Either way it can never equal a real exit status.
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the driver with the arguments (in the folder when one is given, with the environment's
// assignments when given).
DriverRun Driver(const projecttest::ScratchDir& dir, const std::string& arguments, const std::string& folder = "",
                 const std::string& environment = "") {
  DriverRun run;
  // Stderr goes to a file, not to the pipe, so one pipe carries stdout alone and the two streams
  // never interleave. Every call writes the same file in the scratch folder, so each run
  // overwrites the last run's text.
  const std::string errPath = dir.Native("stderr.txt");
  // The command is a shell string. Arguments, folder and environment go in unescaped, so callers
  // quote paths with Quoted. The environment assignments stand before the program and apply to the
  // driver alone. Example: folder "/x" and environment "A='b' " give "cd '/x' && A='b'
  // <bundle>/bin/build-preloader <arguments> 2>'<errPath>'".
  const std::string command = (folder.empty() ? std::string() : "cd '" + folder + "' && ") + environment +
                              std::string(PLENWICK_BUNDLE_DIR) + "/bin/build-preloader " + arguments + " 2>'" +
                              errPath + "'";
  // popen runs the command through the shell; mode "r" reads the shell's stdout, which is the
  // driver's stdout.
  FILE* pipe = ::popen(command.c_str(), "r");
  // On failure the run keeps status -1 with empty out and err; the stderr file is not read.
  if (!pipe) return run;
  char buffer[256];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  // pclose waits for the shell and returns its wait status.
  const int status = ::pclose(pipe);
  // With "cd ... &&" in front, a failed cd gives the shell's own non-zero status instead of the
  // driver's.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read only after pclose, so the driver has ended and its stderr file is complete.
  run.err = projecttest::ReadText(errPath);
  return run;
}

// Single quotes make the shell take spaces and other special characters in the path literally.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The test's own environment, copied in StartDriver so the spawned driver inherits everything but
// its runtime folder.
extern "C" char** environ;

// Starts the driver with the arguments and the private temporary folder under `runtime`;
// its process number, or -1.
pid_t StartDriver(const std::vector<std::string>& arguments, const std::string& runtime) {
  // The same program that Driver runs through the shell, started here without a shell.
  const std::string program = std::string(PLENWICK_BUNDLE_DIR) + "/bin/build-preloader";
  std::vector<std::string> environment;
  // Keeps every entry except XDG_RUNTIME_DIR. The 16 bytes compared include the '=', so a longer
  // name that only begins with those letters is kept.
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0) environment.emplace_back(*e);
  }
  // The replacement entry puts the driver's private temporary folder under the test's own runtime
  // folder, where the test can list it.
  environment.push_back("XDG_RUNTIME_DIR=" + runtime);
  // argv[0] is the program path. The const_cast only matches posix_spawn's char* parameters; the
  // strings outlive the call.
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // Pointers into the strings of environment, which stay alive until posix_spawn returns.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  // No shell and no file actions, so each argument arrives as one word without quoting and the
  // child inherits the test's descriptors. The child is not waited for here; the caller reaps it
  // with waitpid.
  return ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) == 0 ? pid : -1;
}

// The names in a folder (none when it is missing).
std::vector<std::string> NamesIn(const std::string& folder) {
  // The error_code overload makes a missing folder yield an empty list instead of throwing. Names
  // come in the file system's order, so callers only compare against zero or one name.
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) names.push_back(entry.path().filename());
  return names;
}

// True when any name begins with start. rfind(start, 0) == 0 is a prefix test. An empty start
// matches any non-empty list.
bool AnyStartsWith(const std::vector<std::string>& names, const std::string& start) {
  for (const std::string& name : names) {
    if (name.rfind(start, 0) == 0) return true;
  }
  return false;
}

TEST(BuildDriverTest, BuildsEachKindOfProjectAndPrintsTheWrittenSize) {
  // Each case builds from the same version-6 target and reads back the movie's signature and its
  // size.
  projecttest::ScratchDir dir;
  const std::string target = dir.Native("target.swf");
  projecttest::WriteText(target, projecttest::MovieWithVersion(6));
  // Attributes are pasted into the preloader_data element; signature is the one the written movie
  // must start with. The last case asks for compression in a preview and still expects "FWS", an
  // uncompressed movie.
  struct Case {
    const char* attributes;
    const char* signature;
    bool preview;
  } cases[] = {
      {"target_type=\"external_7\"", "FWS", false},
      {"target_type=\"external\" lock_root=\"false\" compress=\"true\"", "CWS", false},
      {"target_type=\"external\" type=\"smart\"", "FWS", false},
      {"target_type=\"external_7\" compress=\"true\"", "FWS", true},
  };
  for (const Case& c : cases) {
    // The project and output names are reused, so each case overwrites the previous case's files.
    const std::string project = dir.Native("p.plw");
    projecttest::WriteText(project, projecttest::FileWith("<preloader_data target_url=\"" + target + "\" " +
                                                          c.attributes + " >\n</preloader_data>\n"));
    const std::string out = dir.Native("out.swf");
    // "--preview" goes before the two quoted paths when the case asks for a preview.
    const DriverRun run = Driver(dir, std::string(c.preview ? "--preview " : "") + Quoted(project) + " " + Quoted(out));
    // The driver's stderr is appended to the failure message to show why the status was not 0.
    EXPECT_EQ(run.status, 0) << c.attributes << run.err;
    EXPECT_EQ(run.err, "");
    const movieinspect::Movie m = movieinspect::ReadFile(out);
    ASSERT_EQ(m.error, "") << c.attributes;
    EXPECT_EQ(m.signature, c.signature) << c.attributes;
    // The driver prints the movie's length without its header, as the inspector measures them. For
    // example, a 1200-byte file with a 20-byte header must print "1180\n".
    EXPECT_EQ(run.out, std::to_string(m.fileSize - m.headerSize) + "\n") << c.attributes;
  }
}

TEST(BuildDriverTest, RelativePathsOnTheCommandLineGiveTheAddressFromTheOutputToTheTarget) {
  // A project and output named relative to the working folder give a target address relative to
  // the output's folder.
  projecttest::ScratchDir dir;
  std::filesystem::create_directories(dir.Native("movies"));
  std::filesystem::create_directories(dir.Native("site"));
  projecttest::WriteText(dir.Native("movies/t.swf"), projecttest::MovieWithVersion(6));
  projecttest::WriteText(dir.Native("p.plw"),
                         projecttest::FileWith("<preloader_data target_url=\"movies/t.swf\" target_type=\"external\" "
                                               "use_relative_swf_path=\"true\" >\n</preloader_data>\n"));
  // Run from the scratch folder. The output is in site/ and the target in movies/, so from the
  // output's folder the address is "../movies/t.swf".
  const DriverRun run = Driver(dir, "p.plw site/out.swf", dir.Native(""));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string movie = projecttest::ReadText(dir.Native("site/out.swf"));
  // The explicit length of 16 keeps the terminating NUL after the 15 letters. The match is then
  // the whole null-terminated address, not a prefix of a longer one.
  EXPECT_NE(movie.find(std::string("../movies/t.swf\0", 16)), std::string::npos);
}

// A project written by hand, or moved with its files, names them relative to itself: built from
// another folder it finds them beside it, merges or loads its target, and shows its pictures;
// the movie loads what it loads at run time by the addresses it carries built from there.
TEST(BuildDriverTest, RelativePathsOfAProjectAreFoundBesideIt) {
  namespace fs = std::filesystem;
  // The project, target, pictures and clip sit in proj/; the driver runs from elsewhere/, which
  // holds none of them.
  projecttest::ScratchDir dir;
  fs::create_directories(dir.Native("proj/pictures"));
  fs::create_directories(dir.Native("elsewhere"));
  {
    // The target: one frame labelled "bigframe".
    SwfFileWriter writer;
    // Frame size in twips, 12 frames per second, version 6. The label written next is how a merged
    // target is recognised later.
    writer.SetMovieParameters(11000, 8000, 12.0f, 6);
    ASSERT_TRUE(writer.Open(dir.Path("proj/big.swf"), true));
    writer.AddTag(std::make_unique<FrameLabelTag>(L"bigframe"));
    writer.AddTag(std::make_unique<ShowFrameTag>());
    writer.AddTag(std::make_unique<EndTag>());
    ASSERT_NE(writer.Close(), 0u);
  }
  // 8 x 8 RGB rows filled with the value 120, so 192 bytes. Both pictures get the same pixels.
  const imagetest::Bytes rows(8 * 8 * 3, 120);
  projecttest::WriteBytes(dir.Native("proj/pictures/sky.png"), imagetest::EncodePng(rows, 8, 8));
  projecttest::WriteBytes(dir.Native("proj/pictures/logo.png"), imagetest::EncodePng(rows, 8, 8));
  projecttest::WriteText(dir.Native("proj/clip.swf"), projecttest::MovieWithVersion(6));
  PreloaderData project;
  // Set as a full path; the folder is cut out of the saved text further down to make it relative.
  project.SetTargetUrl(dir.Path("proj/big.swf"));
  BackgroundImage& image = project.GetBackgroundImage();
  image.SetEnabled(true);
  image.SetPath(dir.Path("proj/pictures/sky.png"));
  // Both setters report success; the test stops if either size is refused.
  ASSERT_TRUE(image.SetWidth(8) && image.SetHeight(8));
  // Two imports: the logo embedded as a bitmap, and the clip left to load at run time by its
  // address.
  for (const auto& [file, embed] : {std::pair{"pictures/logo.png", true}, std::pair{"clip.swf", false}}) {
    auto item = std::make_unique<ImportItem>();
    item->SetPath(dir.Path("proj/" + std::string(file)));
    item->SetEmbedImage(embed);
    // Inserting at the current count appends, so the imports keep the order of this list.
    project.InsertImport(std::move(item), project.GetImportCount());
  }
  // Every bitmap-defining tag code. The output must hold exactly two of them, and none may come
  // from the clip or the target.
  const std::set<int> bitmaps = {kSwfTagDefineBits, kSwfTagDefineBitsJpeg2, kSwfTagDefineBitsJpeg3,
                                 kSwfTagDefineBitsLossless, kSwfTagDefineBitsLossless2};
  // The same project is reused for each target type; only the type changes between passes.
  for (const TargetType type : {kTargetMerge, kTargetExternal, kTargetExternal7}) {
    SCOPED_TRACE(type);
    project.SetTargetType(type);
    // The project as the program writes it, its folder then taken out of its paths.
    std::string text = projecttest::ProjectText(project, dir, "proj/whole.plw");
    const std::string folder = dir.Native("proj/");
    // Removes every copy of "<dir>/proj/", turning "<dir>/proj/big.swf" into "big.swf". Each find
    // starts again from the front, so no occurrence is skipped after an erase.
    for (size_t at; (at = text.find(folder)) != std::string::npos;) text.erase(at, folder.size());
    // Confirms the target's address really became relative before the file is written.
    ASSERT_NE(text.find("target_url=\"big.swf\""), std::string::npos) << text;
    projecttest::WriteText(dir.Native("proj/p.plw"), text);

    // Both paths are relative to elsewhere/, so the driver must find the files beside the project,
    // not in its working folder.
    const DriverRun run = Driver(dir, "../proj/p.plw ../proj/out.swf", dir.Native("elsewhere"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const movieinspect::Movie m = movieinspect::ReadFile(dir.Native("proj/out.swf"));
    ASSERT_EQ(m.error, "");
    const std::vector<int> codes = movieinspect::Codes(m.tags);
    EXPECT_EQ(std::count_if(codes.begin(), codes.end(), [&](int code) { return bitmaps.count(code) != 0; }), 2)
        << "the background and the embedded import";
    const std::string movie = projecttest::ReadText(dir.Native("proj/out.swf"));
    // The loaded import keeps its address as written beside the project; the NUL makes it a whole
    // string.
    EXPECT_NE(movie.find(std::string("clip.swf\0", 9)), std::string::npos);
    // The target merged (its frame's label), or its address beside the movie.
    const std::string target = type == kTargetMerge ? std::string("bigframe\0", 9) : std::string("big.swf\0", 8);
    EXPECT_NE(movie.find(target), std::string::npos);
  }
}

// Relative names, of the project's files and of the output, built from another folder: what the
// project names is read beside it only (a name that is not there is missing, whatever the working
// folder holds), an output over a file it names or where the movie would look for what it loads is
// refused, and the files stay as they were.
TEST(BuildDriverTest, RelativeNamesFromAnotherWorkingFolderAreReadBesideTheProjectAndKeptFromTheOutput) {
  namespace fs = std::filesystem;
  // proj holds the project's files. elsewhere is the working folder, holding decoys of the same
  // names. other receives most outputs.
  projecttest::ScratchDir dir;
  for (const char* folder : {"proj", "elsewhere", "other"}) fs::create_directories(dir.Native(folder));
  const std::string movie = projecttest::MovieWithVersion(6);
  // elsewhere/only-cwd.swf and elsewhere/tgt.swf exist only in the working folder. A lookup made
  // from there would wrongly find them.
  for (const char* file : {"proj/tgt.swf", "proj/clip.swf", "elsewhere/only-cwd.swf", "elsewhere/tgt.swf"})
    projecttest::WriteText(dir.Native(file), movie);
  const std::string project = dir.Native("proj/p.plw");
  struct Case {
    const char* what;
    std::string data;  // the preloader_data element's attributes and content
    const char* output;
    int status;
    std::string says;  // in the errors and warnings
  };
  // Loading with version 7; the trailing space separates it from the next attribute.
  const std::string external = "target_type=\"external_7\" ";
  // Outputs are relative to elsewhere/. "../other/tgt.swf" is a movie named tgt.swf, which would
  // load itself by the bare address unless the address is made from the output's folder.
  // "../proj/tgt.swf" is the merged target reached through "nosuch/..", refused although nosuch
  // does not exist. The last case builds and only warns.
  const Case cases[] = {
      {"target named like the output", external + "target_url=\"tgt.swf\" >\n", "../other/tgt.swf", 1,
       "The built movie would load itself in place of its target movie"},
      {"target found by its path", external + "use_relative_swf_path=\"true\" target_url=\"tgt.swf\" >\n",
       "../other/tgt.swf", 0, ""},
      {"target through nosuch/..", "target_type=\"merge\" target_url=\"nosuch/../tgt.swf\" >\n", "../proj/tgt.swf", 1,
       "is the target movie itself"},
      {"import named like the output",
       external + "target_url=\"http://example.com/t.swf\" >\n<imports selection=\"-1\" >\n<imports src=\"clip.swf\" "
                  "/>\n</imports>\n",
       "../other/clip.swf", 1, "The built movie would load itself in place of import 1"},
      {"merged target only in the working folder", "target_type=\"merge\" target_url=\"only-cwd.swf\" >\n",
       "../other/out.swf", 1, "The target movie \"" + dir.Native("proj/only-cwd.swf") + "\" cannot be read"},
      {"loaded target only in the working folder", external + "target_url=\"only-cwd.swf\" >\n", "../other/out.swf", 0,
       "The target movie \"" + dir.Native("proj/only-cwd.swf") + "\" does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case's text closes the element's opening tag, and this line closes the element.
    projecttest::WriteText(project, projecttest::FileWith("<preloader_data " + c.data + "</preloader_data>\n"));
    // Where the output lands. For example, "../other/tgt.swf" from elsewhere normalises to
    // "<dir>/other/tgt.swf".
    const std::string written = (fs::path(dir.Native("elsewhere")) / c.output).lexically_normal();
    // Taken before the run, so a refusal can be checked not to create a file that was not there.
    const bool there = fs::exists(written);
    const DriverRun run = Driver(dir, "../proj/p.plw " + Quoted(c.output), dir.Native("elsewhere"));
    EXPECT_EQ(run.status, c.status) << run.err;
    // An empty text means nothing is checked on stderr. A non-empty one is looked for whether the
    // build failed or only warned.
    if (!c.says.empty()) {
      EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    // After every case, refused or built, all four source movies still hold their original bytes.
    for (const char* file : {"proj/tgt.swf", "proj/clip.swf", "elsewhere/only-cwd.swf", "elsewhere/tgt.swf"})
      EXPECT_EQ(projecttest::ReadText(dir.Native(file)), movie) << file;
    // A refused build leaves no output behind where there was none before.
    if (c.status != 0 && !there) {
      EXPECT_FALSE(fs::exists(written));
    }
    // A built output is removed so a later case naming the same file does not start with it
    // already there.
    if (c.status == 0) fs::remove(written);
  }
}

TEST(BuildDriverTest, AnOutputThatIsTheProjectFileItselfIsRefused) {
  // Three spellings of the project file as the output must each be refused, with the project left
  // untouched.
  projecttest::ScratchDir dir;
  const std::string project = dir.Native("p.plw");
  const std::string text = projecttest::FileWith("<preloader_data target_type=\"external\" >\n</preloader_data>\n");
  projecttest::WriteText(project, text);
  // link.swf is a symbolic link to the project, so naming it as the output would write over the
  // project.
  std::filesystem::create_symlink(project, dir.Native("link.swf"));
  std::filesystem::create_directories(dir.Native("sub"));
  // The plain name, the link, and a path through the existing folder sub/ with ".." all lead to
  // the same file.
  for (const std::string& output : {project, dir.Native("link.swf"), dir.Native("sub/../p.plw")}) {
    const DriverRun run = Driver(dir, Quoted(project) + " " + Quoted(output));
    EXPECT_EQ(run.status, 1) << output;
    EXPECT_NE(run.err.find("is the project file itself"), std::string::npos) << output << ": " << run.err;
    // The refusal must leave the project's text exactly as written.
    EXPECT_EQ(projecttest::ReadText(project), text) << output;
  }
  // The project named through the link, the output by its own name.
  const DriverRun run = Driver(dir, Quoted(dir.Native("link.swf")) + " " + Quoted(project));
  // With the names swapped, the project named through the link and the output by its own name is
  // refused too.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(projecttest::ReadText(project), text);
}

// Ctrl-C, a time-out or a closed terminal during a compressed build leaves nothing of the build
// behind: neither the output's temporary beside it nor the uncompressed movie in the private
// temporary folder, and the old output stays. A build killed outright leaves both; the next
// build removes the private one.
TEST(BuildDriverTest, ABuildEndedBySignalLeavesNoTemporaryFiles) {
  projecttest::ScratchDir dir;
  // Passed to the driver as XDG_RUNTIME_DIR. Mode 0700 lets only the owner use it.
  const std::string runtime = dir.Native("run");
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  // The driver's private temporary folder inside the runtime folder, where the uncompressed movie
  // is kept during a compressed build.
  const std::string temp = runtime + "/plenwick";
  // A target large enough that its compression takes a while: 24 MB that do not deflate.
  {
    SwfFileWriter writer;
    // 550 x 400 pixels in twips, 12 frames per second, version 9.
    writer.SetMovieParameters(550 * 20, 400 * 20, 12, 9);
    ASSERT_TRUE(writer.Open(dir.Path("target.swf"), true));
    // Each step below multiplies, adds and keeps a high byte, so the bytes look random and deflate
    // cannot shrink them. That keeps compression slow enough for the signal to arrive mid-build.
    uint32_t noise = 12345;
    for (uint16_t id = 1; id <= 6; ++id) {
      // 4 MiB per tag and six tags, about 24 MiB of target.
      std::vector<uint8_t> body(4u << 20);
      // The body opens with a 16-bit character id. Its low byte is set here, while its high byte
      // and the following four reserved bytes stay zero, which is why the noise starts at byte 6.
      body[0] = static_cast<uint8_t>(id);
      for (size_t i = 6; i < body.size(); ++i) {
        noise = noise * 1103515245u + 12345u;
        body[i] = static_cast<uint8_t>(noise >> 23);
      }
      writer.AddTag(std::make_unique<RawTag>(87, std::move(body)));  // DefineBinaryData
    }
    writer.AddTag(std::make_unique<ShowFrameTag>());
    writer.AddTag(std::make_unique<EndTag>());
    ASSERT_NE(writer.Close(), 0u);
  }
  const std::string project = dir.Native("p.plw");
  // Merged and compressed, so the whole large target has to pass through compression.
  projecttest::WriteText(project, projecttest::FileWith("<preloader_data target_type=\"merge\" compress=\"true\" "
                                                        "target_url=\"" +
                                                        dir.Native("target.swf") + "\" >\n</preloader_data>\n"));
  const std::string out = dir.Native("out.swf");
  // Three signals the driver can catch, then SIGKILL, which no process can handle. SIGKILL is
  // last, so its extra check ends the loop.
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(::strsignal(signal));
    // An earlier output that every interrupted build must leave as it was.
    projecttest::WriteText(out, "old movie");
    // Spawned without waiting, so the test can signal it mid-build.
    const pid_t pid = StartDriver({project, out}, runtime);
    ASSERT_GT(pid, 0);
    // Once the compressed movie is being written beside the output, both temporaries exist.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Polls every 5 ms for the temporary beside the output, which appears only once the compressed
    // movie is being written. If the deadline passes, the checks below fail.
    while (!AnyStartsWith(NamesIn(dir.Native("")), ".out.swf.tmp-") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The private temporary carries the driver's process number, which tells this run's file from
    // others.
    EXPECT_TRUE(AnyStartsWith(NamesIn(temp), "_rrw_t0plw-" + std::to_string(pid) + "-"));
    ::kill(pid, signal);
    int status = 0;
    // Reaps the driver, so its process number is not left as a zombie.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the build ended before the signal came: make the target larger";
    // The driver cleans up and still ends by the signal it received, not by exiting with a status.
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(projecttest::ReadText(out), "old movie");
    // A catchable signal must remove both the temporary beside the output and everything in the
    // private folder.
    if (signal != SIGKILL) {
      EXPECT_FALSE(AnyStartsWith(NamesIn(dir.Native("")), ".out.swf.tmp-"));
      EXPECT_EQ(NamesIn(temp), std::vector<std::string>{});
      continue;
    }
    // A later build of another project removes what the killed one left in the private folder.
    EXPECT_FALSE(NamesIn(temp).empty());
    // A loaded target at a web address with compression on: a quick build that still uses the same
    // private folder.
    projecttest::WriteText(dir.Native("q.plw"),
                           projecttest::FileWith("<preloader_data target_type=\"external\" compress=\"true\" "
                                                 "target_url=\"http://example.com/t.swf\" >\n</preloader_data>\n"));
    const pid_t next = StartDriver({dir.Native("q.plw"), dir.Native("other.swf")}, runtime);
    ASSERT_GT(next, 0);
    ASSERT_EQ(::waitpid(next, &status, 0), next);
    // The later build must succeed while it clears the leftovers.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(NamesIn(temp), std::vector<std::string>{});
  }
}

TEST(BuildDriverTest, PrintsTheWarningsOfABuildThatSucceeds) {
  // The driver still exits 0 when the build only warns; each warning comes out on stderr.
  projecttest::ScratchDir dir;
  projecttest::WriteText(
      dir.Native("p.plw"),
      projecttest::FileWith("<preloader_data target_type=\"external\" target_url=\"http://example.com/t.swf\" >\n"
                            "<bg_image enable=\"true\" />\n"
                            "</preloader_data>\n"));
  const DriverRun run = Driver(dir, Quoted(dir.Native("p.plw")) + " " + Quoted(dir.Native("out.swf")));
  EXPECT_EQ(run.status, 0) << run.err;
  // Exact stderr: the web-target warning first, then the background image's, each with the
  // driver's prefix and its own line.
  EXPECT_EQ(run.err, "build-preloader: warning: " + projecttest::WebTargetWarning("http://example.com/t.swf") +
                         "\nbuild-preloader: warning: The background image is left out of the movie: it names no "
                         "image file.\n");
  // The size is still printed on stdout.
  EXPECT_FALSE(run.out.empty());
}

// Marks of direction between stacks of marks never reach the shaper, so those stacks are one
// stack on the letter before them: the builder keeps its first 30 marks and says so, in a load
// message or a progress text, in a build or a preview, whatever mark of direction stands
// between, and writes the movie in place of its temporary.
TEST(BuildDriverTest, MarksSeparatedByMarksOfDirectionAreBoundAsOneStack) {
  // letter carries the marks, mark is repeated, between is placed after each run of 30 marks,
  // progress chooses a progress message over a load message, and preview passes "--preview".
  struct Case {
    const char* what;
    wchar_t letter;
    wchar_t mark;
    const wchar_t* between;
    bool progress;
    bool preview;
  };
  const Case cases[] = {
      {"RLM", L'\u0628', L'\u064E', L"\u200F", false, false},
      {"ALM", L'\u0628', L'\u064E', L"\u061C", false, false},
      {"PDF", L'\u0628', L'\u064E', L"\u202C", false, false},
      {"RLE and PDF", L'\u0628', L'\u064E', L"\u202B\u202C", false, false},
      {"RLI and PDI", L'\u0628', L'\u064E', L"\u2067\u2069", false, false},
      {"Hebrew, RLM", L'\u05E9', L'\u05B8', L"\u200F", false, false},
      {"progress text, RLM", L'\u0628', L'\u064E', L"\u200F", true, false},
      {"preview, RLM", L'\u0628', L'\u064E', L"\u200F", false, true},
  };
  // 2200 groups of 30 marks: 66,000 marks, all of which must bind to the single letter.
  constexpr size_t kGroups = 2200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    projecttest::ScratchDir dir;
    // The text starts with one letter, followed by every group.
    WideString text(1, c.letter);
    for (size_t g = 0; g < kGroups; ++g) text += WideString(30, c.mark) + c.between;
    PreloaderData project;
    project.SetTargetUrl(L"http://example.com/t.swf");
    FontSpec font;
    // The font must be found by name on the system; without it the case stops here.
    ASSERT_TRUE(font.SetFontByName(L"DejaVu Sans"));
    font.SetSize(20);
    if (c.progress) {
      auto message = std::make_unique<ProgressMessage>();
      message->SetFont(font);
      message->SetText(text);
      project.InsertProgressMessage(std::move(message), 0);
    } else {
      auto message = std::make_unique<LoadMessage>();
      message->SetFont(font);
      message->SetText(text);
      // The text effect named "None" from the project's library.
      message->SetTextEffect(project.GetTextEffectLibrary().FindByName(L"None"));
      project.InsertLoadMessage(std::move(message), 0);
    }
    // The project is saved as a file, so the driver reads it the way a user's project is read.
    ASSERT_TRUE(SaveProjectFile(dir.Path("p.plw"), project));
    // A folder of its own, so listing it shows only what the build left there.
    std::filesystem::create_directories(dir.Native("out"));
    const DriverRun run = Driver(dir, std::string(c.preview ? "--preview " : "") + Quoted(dir.Native("p.plw")) + " " +
                                          Quoted(dir.Native("out/movie.swf")));
    EXPECT_EQ(run.status, 0) << run.err;
    // The count left out is every mark but the first 30: 2200 x 30 - 30 = 65,970, which shows the
    // marks were never split at the direction marks.
    const std::string warning = std::string("build-preloader: warning: The ") +
                                (c.progress ? "progress message 1" : "load message 1") +
                                " puts more than 30 combining marks on one character: the movie shows the first 30 "
                                "and leaves out the " +
                                std::to_string(kGroups * 30 - 30) + " past them.\n";
    EXPECT_NE(run.err.find(warning), std::string::npos) << run.err;
    // Only the finished movie remains in the folder; no temporary name is left beside it.
    EXPECT_EQ(NamesIn(dir.Native("out")), std::vector<std::string>{"movie.swf"});
  }
}

TEST(BuildDriverTest, AFileThatCannotBeReadOrWrittenIsReportedWithTheCause) {
  projecttest::ScratchDir dir;
  // A folder named like a movie, used both as a project and as a target.
  std::filesystem::create_directories(dir.Native("folder.swf"));
  projecttest::WriteText(dir.Native("text.swf"), "not a movie");
  // A short file with the "ZWS" signature, the form the expected message names as unread.
  projecttest::WriteText(dir.Native("lzma.swf"), "ZWS\x0D\x40\x01\x01\x01\x5D\x01\x01\x01\x01 not inflated");
  // The target attribute is left open; each case appends a file name and the closing quote.
  const std::string merge = "target_type=\"merge\" target_url=\"" + dir.Native("");
  struct Case {
    std::string project;     // the project file's name, or the attributes of the one written
    std::string attributes;  // "" to use the named file as it is
    std::string output;
    std::string says;
  } cases[] = {
      {"none.plw", "", "out.swf", "none.plw: can't open the file: No such file or directory"},
      {"folder.swf", "", "out.swf", "folder.swf: it is a folder, not a file"},
      {"p.plw", merge + "none.swf\"", "out.swf", "none.swf\" cannot be read: No such file or directory."},
      {"p.plw", merge + "folder.swf\"", "out.swf", "folder.swf\" cannot be read: it is not a regular file."},
      {"p.plw", merge + "text.swf\"", "out.swf", "text.swf\" cannot be read: it is no SWF movie"},
      {"p.plw", merge + "lzma.swf\"", "out.swf",
       "lzma.swf\" cannot be read: it is an LZMA-compressed \"ZWS\" movie, a compressed form the program does not "
       "read; saved uncompressed or with zlib compression it can be read."},
      {"p.plw", "target_type=\"external\" target_url=\"http://example.com/t.swf\"", "none/out.swf",
       "could not be written to " + dir.Native("none/out.swf") + ": the folder " + dir.Native("none") +
           " does not exist (No such file or directory). Choose a folder that exists."},
      {"p.plw", "target_type=\"external\" target_url=\"http://example.com/t.swf\" compress=\"true\"", "none/out.swf",
       "The movie could not be written to " + dir.Native("none/out.swf") + ": the folder " + dir.Native("none") +
           " does not exist (No such file or directory). Choose a folder that exists."},
  };
  for (const Case& c : cases) {
    // A case with no attributes uses the named file as it is: missing, or the folder.
    if (!c.attributes.empty())
      projecttest::WriteText(dir.Native(c.project),
                             projecttest::FileWith("<preloader_data " + c.attributes + " >\n</preloader_data>\n"));
    const DriverRun run = Driver(dir, Quoted(dir.Native(c.project)) + " " + Quoted(dir.Native(c.output)));
    // Every failure, of reading or writing, must exit with status 1 and give its cause.
    EXPECT_EQ(run.status, 1) << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.says << "\n" << run.err;
  }
}

// The report's lines up to its refusal ("heading" and "error"), without the notes on the
// project's numbers.
std::vector<std::string> ReportLines(const std::string& out) {
  // Example: "heading X\nwarning y\nerror z\n" gives {"heading X", "error z"}. Text after the last
  // newline is dropped.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = out.find('\n'); end != std::string::npos; start = end + 1, end = out.find('\n', start)) {
    const std::string line = out.substr(start, end - start);
    // Lines starting with "warning " are the notes left out; all others are kept in order.
    if (line.rfind("warning ", 0) != 0) lines.push_back(line);
  }
  return lines;
}

// A build refuses what it can tell from the project and the target's head before it starts
// on anything long (no step begun), and what to mend first: a target that is missing or no
// movie before a message its absence keeps from showing (the movie takes its version from the
// target), under a heading that says what is wrong.
TEST(BuildDriverTest, ARefusalComesBeforeTheLongWorkAndNamesWhatToMendFirst) {
  projecttest::ScratchDir dir;
  // Empty, a text file, and movies of version 5 and 6 give the different refusals.
  projecttest::WriteText(dir.Native("empty.swf"), "");
  projecttest::WriteText(dir.Native("text.swf"), "not a movie");
  projecttest::WriteText(dir.Native("five.swf"), projecttest::MovieWithVersion(5));
  projecttest::WriteText(dir.Native("six.swf"), projecttest::MovieWithVersion(6));
  // A progress message in Hebrew letters, which the expected errors say a version 5 movie cannot
  // show.
  const std::string hebrew =
      "<progress_messages >\n<progress_message txt=\"\u05E9\u05DC\u05D5\u05DD %percent%%\" />\n"
      "</progress_messages>\n";
  // heading is the report's first line when given, and says is the beginning of its single error
  // line.
  const struct {
    const char* type;
    const char* target;
    std::string children;
    const char* heading;  // "" for none
    std::string says;     // how the error starts
  } cases[] = {
      {"merge", "none.swf", hebrew, "Target movie not found",
       "The target movie \"" + dir.Native("none.swf") + "\" cannot be read: No such file or directory."},
      {"merge", "empty.swf", hebrew, "Target movie not readable",
       "The target movie \"" + dir.Native("empty.swf") +
           "\" cannot be read: the file is empty, with no movie in it. Choose the movie's own file as the target "
           "movie on the Document page, or copy the movie to that file again."},
      {"merge", "text.swf", hebrew, "Target movie not readable",
       "The target movie \"" + dir.Native("text.swf") + "\" cannot be read: it is no SWF movie"},
      {"external", "none.swf", hebrew, "Target movie not found",
       "The target movie \"" + dir.Native("none.swf") +
           "\" cannot be read: No such file or directory. The movie takes its version from it, and without it is "
           "version 5, which cannot show the character \"\u05E9\" (U+05E9) of the progress message 1. Choose the "
           "target movie anew, or set Loading to \"Load it (Flash 7)\" on the Document page, which makes a movie of "
           "version 7, or change the text."},
      {"external", "empty.swf", hebrew, "Target movie not readable",
       "The target movie \"" + dir.Native("empty.swf") + "\" cannot be read: the file is empty, with no movie in it."},
      {"merge", "five.swf", hebrew, "Message needs version 6",
       "The progress message 1 holds the character \"\u05E9\" (U+05E9), which a movie of version 5 cannot show. "
       "The movie is version 5: Loading set to \"Carry it inside the preloader\" on the Document page makes a movie "
       "of version 5, or of its target's version where that is later, and the target movie \"" +
           dir.Native("five.swf") +
           "\" is a version 5 movie. Set Loading to \"Load it (Flash 7)\" on the Document page, which makes a movie "
           "of version 7, or change the text of the progress message 1."},
      {"merge", "six.swf", "<preloader_fx_remove enable=\"true\" name=\"Exit Left\" duration=\"6000000\" />\n",
       "Removal effect too long", "The removal effect \"Exit Left\" lasts 6000 seconds"},
      {"external", "", "", "", "No target movie is named to load."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.target + " " + c.children);
    const std::string project = dir.Native("p.plw");
    // An empty target name makes target_url empty, the case that names no target.
    const std::string target = *c.target == '\0' ? std::string() : dir.Native(c.target);
    projecttest::WriteText(
        project, projecttest::FileWith("<preloader_data target_type=\"" + std::string(c.type) + "\" target_url=\"" +
                                       target + "\" >\n" + c.children + "</preloader_data>\n"));
    // "--report" makes the driver print its report on stdout as lines such as "heading ..." and
    // "error ...".
    const DriverRun run = Driver(dir, "--report " + Quoted(project) + " " + Quoted(dir.Native("out.swf")));
    EXPECT_EQ(run.status, 1);
    std::vector<std::string> lines = ReportLines(run.out);
    // Checks the heading and removes it, so exactly one error line must remain.
    if (*c.heading != '\0') {
      ASSERT_FALSE(lines.empty()) << run.out;
      EXPECT_EQ(lines.front(), std::string("heading ") + c.heading) << run.out;
      lines.erase(lines.begin());
    }
    ASSERT_EQ(lines.size(), 1u) << run.out;
    // Compares only the line's start: "error " is 6 characters plus the expected text, so any text
    // after it is ignored.
    EXPECT_EQ(lines[0].substr(0, 6 + c.says.size()), "error " + c.says) << run.out;
    // A refusal writes no movie at all.
    EXPECT_FALSE(std::filesystem::exists(dir.Native("out.swf")));
  }
}

// A folder that may not be written to is refused before the target is read (no step begun, no
// progress told, where a merged target of 24 MB would take a while), plain or compressed; the
// refusal says that an earlier file is kept only where there is one.
TEST(BuildDriverTest, AFolderThatMayNotBeWrittenIsRefusedBeforeTheTargetIsRead) {
  projecttest::ScratchDir dir;
  {
    SwfFileWriter writer;
    // About 24 MiB of zeros after each id. The size is there only so that reading the target would
    // take noticeable time.
    writer.SetMovieParameters(550 * 20, 400 * 20, 12, 9);
    ASSERT_TRUE(writer.Open(dir.Path("target.swf"), true));
    for (uint16_t id = 1; id <= 6; ++id) {
      std::vector<uint8_t> body(4u << 20);
      body[0] = static_cast<uint8_t>(id);
      writer.AddTag(std::make_unique<RawTag>(87, std::move(body)));  // DefineBinaryData
    }
    writer.AddTag(std::make_unique<ShowFrameTag>());
    writer.AddTag(std::make_unique<EndTag>());
    ASSERT_NE(writer.Close(), 0u);
  }
  // Plain and compressed builds, each with and without an earlier file at the output.
  for (const bool compress : {false, true}) {
    for (const bool earlier : {false, true}) {
      SCOPED_TRACE(std::string(compress ? "compressed" : "plain") + (earlier ? ", over an earlier file" : ""));
      const std::string project = dir.Native("p.plw");
      projecttest::WriteText(project,
                             projecttest::FileWith("<preloader_data target_type=\"merge\" compress=\"" +
                                                   std::string(compress ? "true" : "false") + "\" target_url=\"" +
                                                   dir.Native("target.swf") + "\" >\n</preloader_data>\n"));
      std::string why;
      // Runs the lambda on a fresh 64 KiB tmpfs. A negative result means no mount could be made,
      // and why tells the reason.
      const int result = testutil::RunOnFreshMount(
          "tmpfs", "size=64k",
          [&](const std::string& mnt) {
            const std::string out = mnt + "/out.swf";
            // The earlier file is written while the mount can still be written to.
            if (earlier) projecttest::WriteText(out, "old movie");
            // Binds the mount onto itself, then remounts that bind read-only. If either step
            // fails, code 11 skips the test.
            if (::mount(mnt.c_str(), mnt.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
              return 11;
            // The driver runs against the read-only folder and must refuse before reading the
            // target.
            const DriverRun run = Driver(dir, "--report " + Quoted(project) + " " + Quoted(out));
            // The whole report, exactly. The error text comes from strerror(EROFS), and the
            // sentence about the earlier file appears only when there is one.
            const std::string expected = "heading Folder not writable\nerror The movie could not be written to " + out +
                                         ": the folder " + mnt + " may not be written to (" + std::strerror(EROFS) +
                                         "). Choose another folder, or allow writing in this one." +
                                         (earlier ? " An earlier file of that name is kept as it was." : "") + "\n";
            // A different report is printed to stderr and signalled by code 12.
            if (run.status != 1 || run.out != expected) {
              std::fprintf(stderr, "status %d, report:\n%s\nexpected:\n%s", run.status, run.out.c_str(),
                           expected.c_str());
              return 12;
            }
            // The earlier file keeps its text, or with none, no file appears. A change gives code
            // 13.
            if (earlier ? projecttest::ReadText(out) != "old movie" : std::filesystem::exists(out)) return 13;
            return 0;
          },
          why);
      // A mount that failed, or could not be made read-only, skips the test.
      if (result == 11 || result < 0) GTEST_SKIP() << (result < 0 ? why : "cannot mount a folder read-only here");
      EXPECT_EQ(result, 0) << "12: another report (on stderr); 13: the output changed";
    }
  }
}

TEST(BuildDriverTest, AnOutputStreamThatCannotBeWrittenIsReportedWithTheCause) {
  projecttest::ScratchDir dir;
  projecttest::WriteText(
      dir.Native("p.plw"),
      projecttest::FileWith(
          "<preloader_data target_type=\"external\" target_url=\"http://example.com/t.swf\" >\n</preloader_data>\n"));
  // Stdout goes to /dev/full, so printing the size fails with "No space left on device" after the
  // movie is written.
  const std::string command = std::string(PLENWICK_BUNDLE_DIR) + "/bin/build-preloader " + Quoted(dir.Native("p.plw")) +
                              " " + Quoted(dir.Native("out.swf")) + " >/dev/full 2>" + Quoted(dir.Native("stderr.txt"));
  // std::system returns a wait status, read with the same macros as waitpid.
  const int status = std::system(command.c_str());
  // The driver exits 1 once it cannot print the size, even though the movie was built.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(projecttest::ReadText(dir.Native("stderr.txt")),
            "build-preloader: warning: " + projecttest::WebTargetWarning("http://example.com/t.swf") +
                "\nbuild-preloader: the movie is built, but its size could not be written: No space left on device\n");
}

// The display a project names comes from the installed library or from the user's.
TEST(BuildDriverTest, DisplaysComeFromTheInstalledAndTheUsersLibrary) {
  projecttest::ScratchDir dir;
  const std::string target = dir.Native("target.swf");
  projecttest::WriteText(target, projecttest::MovieWithVersion(6));
  // The user's library folder under the data home given to the driver in the environment below.
  std::filesystem::create_directories(dir.Native("data/Plenwick/Preloaders/Mine"));
  // A display from the test fixtures, placed in the user's library under the name "Letter Case".
  std::filesystem::copy_file(std::string(PLENWICK_PRELOADER_FIXTURES_DIR) + "/valid/letter-case.swf",
                             dir.Native("data/Plenwick/Preloaders/Mine/mine.swf"));
  // Points the driver at the installed bundle and at the test's data home for the user's library.
  const std::string environment =
      "PLENWICK_BUNDLE='" + std::string(PLENWICK_BUNDLE_DIR) + "' XDG_DATA_HOME='" + dir.Native("data") + "' ";
  // One display from the installed library, one from the user's, and one in neither.
  for (const char* name : {"Classic Bar", "Letter Case", "Nowhere"}) {
    const std::string project = dir.Native("p.plw");
    projecttest::WriteText(project, projecttest::FileWith("<preloader_data target_url=\"" + target +
                                                          "\" >\n<display enable=\"true\" name=\"" + name +
                                                          "\" width=\"120\" />\n</preloader_data>\n"));
    const std::string out = dir.Native("out.swf");
    const DriverRun run = Driver(dir, Quoted(project) + " " + Quoted(out), "", environment);
    EXPECT_EQ(run.status, 0) << name << run.err;
    // Only the missing display warns; the other two build with no stderr output.
    EXPECT_EQ(run.err, std::string(name) == "Nowhere"
                           ? "build-preloader: warning: The display \"Nowhere\" is left out of the movie: the "
                             "preloader library holds no display of that name.\n"
                           : "")
        << name;
    // A display's bar is an instance "ldrfg"; a display the library lacks is left out.
    const bool shown = projecttest::ReadText(out).find("ldrfg") != std::string::npos;
    // A display found in either library puts its bar in the movie; a missing one leaves it out.
    EXPECT_EQ(shown, std::string(name) != "Nowhere") << name;
  }
}

// Every real attribute of a project through the builder: a number that names none, or lies
// beyond what a project holds, is printed as a warning with its text as written and the value
// the build takes instead, and the build goes on with that value; a frame rate refused is named
// as written.
TEST(BuildDriverTest, RealNumbersAreNotedAndRefusedAsWritten) {
  projecttest::ScratchDir dir;
  const std::string environment =
      "PLENWICK_BUNDLE='" + std::string(PLENWICK_BUNDLE_DIR) + "' XDG_DATA_HOME='" + dir.Native("data") + "' ";
  const std::string project = dir.Native("p.plw");
  const std::string out = dir.Native("out.swf");
  // text is the attribute as written and taken is the value the build uses. plain tells a
  // well-formed number past the int32 range from NaN or an infinity. Example: "inf" is taken as
  // 2147483647 and "nan" as 0.
  const struct {
    const char* text;
    const char* taken;
    bool plain;
  } spellings[] = {
      {"nan", "0", false},           {"inf", "2147483647", false},    {"-inf", "-2147483648", false},
      {"1e308", "2147483647", true}, {"-1e308", "-2147483648", true}, {"99999999999999999999", "2147483647", true},
  };
  for (const auto& spelling : spellings) {
    SCOPED_TRACE(spelling.text);
    const std::string v = spelling.text;
    // Two attributes carrying the same spelled value, so each element gets two notes.
    const auto pair = [&v](const char* first, const char* second) {
      return std::string(" ") + first + "=\"" + v + "\" " + second + "=\"" + v + "\"";
    };
    const std::string elements =
        "<display enable=\"true\" name=\"Classic Bar\" rotate_type=\"skew\"" + pair("skew0", "skew1") +
        " />\n<progress_messages >\n<progress_message txt=\"p\"" + pair("skew0", "skew1") +
        " />\n</progress_messages>\n<load_messages >\n<load_message txt=\"m\"" + pair("skew0", "skew1") +
        " >\n</load_message>\n</load_messages>\n<imports >\n<imports src=\"http://example.com/i.swf\"" +
        pair("width_scale", "height_scale") + " />\n</imports>\n";
    // One warning line in the driver's format. Plain spellings are "beyond the numbers a project
    // holds"; the others are "not a plain number".
    const auto note = [&spelling](const std::string& where, const std::string& element, const std::string& attribute) {
      return "build-preloader: warning: " + where + " (element " + element + "): " + attribute + "=\"" + spelling.text +
             "\" is " + (spelling.plain ? "beyond the numbers a project holds" : "not a plain number") +
             "; it is read as " + spelling.taken + ".\n";
    };
    // The expected order: the project's own attribute first, then display, progress message, load
    // message and import.
    const std::string notes =
        note("The project", "preloader_data", "buffer_factor") + note("The display", "display", "skew0") +
        note("The display", "display", "skew1") + note("Progress message 1", "progress_message", "skew0") +
        note("Progress message 1", "progress_message", "skew1") + note("Load message 1", "load_message", "skew0") +
        note("Load message 1", "load_message", "skew1") + note("Import 1", "imports", "width_scale") +
        note("Import 1", "imports", "height_scale");
    projecttest::WriteText(project, projecttest::FileWith("<preloader_data target_type=\"external\" "
                                                          "target_url=\"http://example.com/t.swf\" buffer_factor=\"" +
                                                          v + "\" >\n" + elements + "</preloader_data>\n"));
    // Removes the last output so the display check reads this run's movie.
    std::filesystem::remove(out);
    DriverRun run = Driver(dir, Quoted(project) + " " + Quoted(out), "", environment);
    EXPECT_EQ(run.status, 0) << run.err;
    // Stderr must begin with exactly these notes; later warnings, such as the one for a web
    // target, may follow.
    EXPECT_EQ(run.err.substr(0, notes.size()), notes);
    // The display is in the movie.
    EXPECT_NE(projecttest::ReadText(out).find("ldrfg"), std::string::npos);

    // The frame rate, refused as written after its note.
    projecttest::WriteText(project, projecttest::FileWith("<preloader_data target_type=\"external\" "
                                                          "target_url=\"http://example.com/t.swf\" target_fps=\"" +
                                                          v + "\" >\n</preloader_data>\n"));
    // The same value as the frame rate ends the build with status 1.
    run = Driver(dir, Quoted(project) + " " + Quoted(out), "", environment);
    EXPECT_EQ(run.status, 1);
    // The note comes first, then the refusal, which names the rate as written, for example "inf",
    // not the value taken.
    EXPECT_EQ(run.err, note("The project", "preloader_data", "target_fps") + "build-preloader: The frame rate " + v +
                           " is outside 1 to 120 frames per second.\n");
  }
}

TEST(BuildDriverTest, FailuresGiveTheReasonAndAStatus) {
  projecttest::ScratchDir dir;
  const std::string project = dir.Native("p.plw");
  const std::string out = dir.Native("out.swf");

  // A merge target that is not there.
  projecttest::WriteText(project, projecttest::FileWith("<preloader_data target_url=\"" + dir.Native("none.swf") +
                                                        "\" target_type=\"merge\" >\n</preloader_data>\n"));
  // A merged target that does not exist fails the build.
  DriverRun run = Driver(dir, Quoted(project) + " " + Quoted(out));
  EXPECT_EQ(run.status, 1);
  // A failed build prints no size.
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("build-preloader: "), std::string::npos);
  // Something follows the driver's prefix, so a reason was given.
  EXPECT_GT(run.err.size(), std::string("build-preloader: \n").size());

  // A project that is not a project document.
  projecttest::WriteText(project, "not xml");
  // Text that is no project document fails, and the error names the project file.
  run = Driver(dir, Quoted(project) + " " + Quoted(out));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("p.plw"), std::string::npos);

  // With a single argument, the driver prints its usage text and exits with 2, kept apart from the
  // 1 of a failed build.
  run = Driver(dir, Quoted(project));
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("usage"), std::string::npos);
}

// The builder starts without FFmpeg: a build that imports no picture or sound never needs it,
// and its libraries with theirs were most of what the process loaded before it did anything.
TEST(BuildDriverTest, TheBuilderDoesNotLinkFfmpeg) {
  // readelf -d prints the program's dynamic section, with one "(NEEDED)" line per library it
  // links.
  const std::string command = "readelf -d '" + std::string(PLENWICK_BUNDLE_DIR) + "/bin/build-preloader'";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string dynamic;
  char buffer[256];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) dynamic.append(buffer, n);
  // A status of 0 means readelf ran and read the file.
  ASSERT_EQ(::pclose(pipe), 0);
  // Without any NEEDED line, the absence of the names below would prove nothing.
  ASSERT_NE(dynamic.find("(NEEDED)"), std::string::npos);
  // Every FFmpeg library must be absent from the program's needed libraries.
  for (const char* library : {"libavformat", "libavcodec", "libavutil", "libswscale", "libswresample"}) {
    EXPECT_EQ(dynamic.find(library), std::string::npos) << library;
  }
}

}  // namespace
