// Project files that are too big for a project, and read failures: each is refused with the
// cause named (the system's error, or the bound the document broke), before a large tree is
// built and with the open project left as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ProjectTestSupport.h"
#include "platform/XmlText.h"
#include "preloader/ImportItem.h"
#include "preloader/Messages.h"
#include "preloader/PreloaderData.h"
#include "preloader/PreloaderDisplay.h"
#include "preloader/ProjectDocument.h"

namespace {

using projecttest::Describe;
using projecttest::FileWith;
using projecttest::ScratchDir;
using projecttest::WriteText;

// A project document with `inside` in its "imports" list.
std::string ProjectHolding(const std::string& inside, const std::string& attributes = "") {
  return FileWith("<preloader_data percent=\"7\" " + attributes + " >\n<imports selection=\"-1\" >\n" + inside +
                  "</imports>\n</preloader_data>\n");
}

std::string Repeat(const std::string& text, size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

TEST(ProjectDocumentBounds, DocumentsBeyondWhatAProjectHoldsAreRefused) {
  const host::xml::Limits& bounds = ProjectDocumentLimits();
  std::string manyAttributes;
  for (size_t i = 0; i <= bounds.maxAttributes; ++i) manyAttributes += 'a' + std::to_string(i) + "=\"\" ";
  // Elements that fit every other bound but together take more memory than a project may.
  std::string wide = "<imports ";
  for (size_t i = 0; i < bounds.maxAttributes; ++i) wide += 'a' + std::to_string(i) + "=\"\" ";
  wide += "/>\n";
  const std::string longValue(bounds.maxValueBytes + 1, 'q');
  const struct {
    const char* what;
    std::string document;
    const char* reason;
  } cases[] = {
      {"a file larger than a project may be", ProjectHolding("<!--" + std::string(bounds.maxInputBytes, ' ') + "-->\n"),
       "the file is larger than 8 MB"},
      {"too many elements", ProjectHolding(Repeat("<imports />", bounds.maxNodes)),
       "the document has more than 100000 elements and texts"},
      {"too many attributes", ProjectHolding("<imports " + manyAttributes + "/>\n"),
       "an element has more than 256 attributes"},
      {"a value too long", ProjectHolding("", "target_url=\"" + longValue + "\""),
       "an attribute value is longer than 1 MB"},
      {"a text too long", ProjectHolding("<imports >" + longValue + "</imports>\n"), "a text is longer than 1 MB"},
      {"too much memory", ProjectHolding(Repeat(wide, bounds.maxInputBytes / wide.size() - 1)),
       "the document needs more than 64 MB of memory"},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(dir.Native("big.plw"), c.document);
    for (const bool snapshot : {false, true}) {
      PreloaderData project;
      const std::string before = Describe(project);
      std::string error;
      const bool read = snapshot ? ReadProjectSnapshot(dir.Path("big.plw"), project, &error)
                                 : OpenProjectFile(dir.Path("big.plw"), project, &error);
      EXPECT_FALSE(read);
      EXPECT_NE(error.find(c.reason), std::string::npos) << error.substr(0, 200);
      EXPECT_LT(error.size(), 200u) << "the message echoes the document";
      EXPECT_EQ(Describe(project), before);
    }
  }
  // A value right at the bound is read.
  WriteText(dir.Native("fits.plw"),
            ProjectHolding("", "target_url=\"" + std::string(bounds.maxValueBytes, 'q') + "\""));
  PreloaderData project;
  std::string error;
  ASSERT_TRUE(OpenProjectFile(dir.Path("fits.plw"), project, &error)) << error;
  // Whole, as the name of a file beside the project.
  EXPECT_EQ(WideToUtf8(project.GetTargetUrl()), dir.Native(std::string(bounds.maxValueBytes, 'q')));
  // A path of as many names and ".." as a value holds is made whole in one pass, and saved so.
  const size_t pairs = (bounds.maxValueBytes - 8) / 10;
  WriteText(dir.Native("deep.plw"),
            ProjectHolding("", "target_url=\"" + Repeat("d/", pairs) + Repeat("../", pairs) + "t.swf\""));
  ASSERT_TRUE(OpenProjectFile(dir.Path("deep.plw"), project, &error)) << error;
  EXPECT_EQ(WideToUtf8(project.GetTargetUrl()), dir.Native("t.swf"));
  ASSERT_TRUE(SaveProjectFile(dir.Path("deep.plw"), project, &error)) << error;
  EXPECT_EQ(project.GetPercent(), 7);
}

TEST(ProjectDocumentBounds, ReadAndWriteFailuresNameTheirCause) {
  ScratchDir dir;
  WriteText(dir.Native("not-xml.plw"), "this is not a project");
  WriteText(dir.Native("other.plw"), "<xml version=\"1.0\" encoding=\"UTF-8\">\n<other />\n</xml>\n");
  std::filesystem::create_directory(dir.Native("folder.plw"));
  const struct {
    const char* file;
    const char* cause;
    bool snapshotToo;
  } reads[] = {
      {"missing.plw", std::strerror(ENOENT), true},
      {"folder.plw", "it is a folder", true},
      {"not-xml.plw", "it is another kind of file, or a damaged one (line 1)", true},
      {"other.plw", "the file is no project", false},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.file);
    PreloaderData project;
    std::string error;
    EXPECT_FALSE(OpenProjectFile(dir.Path(r.file), project, &error));
    EXPECT_NE(error.find(r.cause), std::string::npos) << error;
    if (r.snapshotToo) {
      error.clear();
      EXPECT_FALSE(ReadProjectSnapshot(dir.Path(r.file), project, &error));
      EXPECT_NE(error.find(r.cause), std::string::npos) << error;
    }
  }
  const struct {
    const char* file;
    const char* cause;
  } writes[] = {
      {"folder.plw", std::strerror(EISDIR)},
      {"no/such/folder.plw", std::strerror(ENOENT)},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w.file);
    PreloaderData project;
    std::string error;
    EXPECT_FALSE(SaveProjectFile(dir.Path(w.file), project, &error));
    EXPECT_NE(error.find(w.cause), std::string::npos) << error;
  }
}

// The program writes only plain numbers. A number written otherwise (by hand, by another
// program) is read by its leading digits, as ever, but no longer silently: each one is noted
// with its element, its attribute, the text as written and the value taken. Nothing the program
// wrote is noted.
TEST(ProjectDocumentBounds, NumbersNotWrittenPlainlyAreNotedAsWritten) {
  const struct {
    const char* what;
    std::string attributes;  // of preloader_data
    std::string children;
    std::string value;  // what the project holds then, read back
    std::string note;   // "" when nothing is noted
  } cases[] = {
      {"an exponent", "", "<load_messages >\n<load_message font_size=\"1e308\" >\n</load_message>\n</load_messages>\n",
       "1", "Load message 1 (element load_message): font_size=\"1e308\" is not a plain number; it is read as 1."},
      {"letters after the digits", "",
       "<load_messages >\n<load_message />\n<load_message font_size=\"5abc\" />\n</load_messages>\n", "5",
       "Load message 2 (element load_message): font_size=\"5abc\" is not a plain number; it is read as 5."},
      {"beyond 32 bits", "", "<load_messages >\n<load_message font_size=\"4294967296\" />\n</load_messages>\n",
       "2147483647",
       "Load message 1 (element load_message): font_size=\"4294967296\" is beyond the numbers a project holds; it "
       "is read as 2147483647."},
      {"a plus sign", "", "<progress_messages >\n<progress_message font_size=\"+5\" />\n</progress_messages>\n", "5",
       "Progress message 1 (element progress_message): font_size=\"+5\" is not a plain number; it is read as 5."},
      {"a blank before", "", "<progress_messages >\n<progress_message font_size=\" 5\" />\n</progress_messages>\n", "5",
       "Progress message 1 (element progress_message): font_size=\" 5\" is not a plain number; it is read as 5."},
      {"hexadecimal", "", "<progress_messages >\n<progress_message font_size=\"0x10\" />\n</progress_messages>\n", "0",
       "Progress message 1 (element progress_message): font_size=\"0x10\" is not a plain number; it is read as 0."},
      {"no text", "", "<progress_messages >\n<progress_message font_size=\"\" />\n</progress_messages>\n", "0",
       "Progress message 1 (element progress_message): font_size=\"\" is not a plain number; it is read as 0."},
      // The same sign and digits written another way: the value is exact, nothing to say.
      {"minus zero", "", "<progress_messages >\n<progress_message font_size=\"-0\" />\n</progress_messages>\n", "0",
       ""},
      {"leading zeros", "", "<progress_messages >\n<progress_message font_size=\"007\" />\n</progress_messages>\n", "7",
       ""},
      {"a decimal comma", "target_fps=\"12,5\"", "", "12",
       "The project (element preloader_data): target_fps=\"12,5\" is not a plain number; it is read as 12."},
      {"a fraction", "target_fps=\"12.5\"", "", "12.5", ""},
      {"a fraction beyond a double", "buffer_factor=\"1e999\"", "", "2147483647",
       "The project (element preloader_data): buffer_factor=\"1e999\" is beyond the numbers a project holds; it is "
       "read as 2147483647."},
      {"a colour in hexadecimal", "bg_color=\"0xFFFFFF\"", "", "0",
       "The project (element preloader_data): bg_color=\"0xFFFFFF\" is not a plain number; it is read as 0."},
      {"a colour unsigned", "bg_color=\"4294967295\"", "", "4294967295", ""},
      {"a colour signed", "bg_color=\"-1\"", "", "4294967295", ""},
      {"a position with a unit", "", "<bg_image enable=\"true\" src=\"\" x=\"12px\" />\n", "12",
       "The background image (element bg_image): x=\"12px\" is not a plain number; it is read as 12."},
      {"a long value, cut", "target_xpos=\"" + std::string(60, '7') + "\"", "", "2147483647",
       "The project (element preloader_data): target_xpos=\"" + std::string(40, '7') +
           "\u2026\" is beyond the numbers a project holds; it is read as 2147483647."},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(dir.Native("p.plw"),
              FileWith("<preloader_data " + c.attributes + " >\n" + c.children + "</preloader_data>\n"));
    PreloaderData project;
    std::string error;
    ASSERT_TRUE(OpenProjectFile(dir.Path("p.plw"), project, &error)) << error;
    std::string value;
    if (project.GetLoadMessageCount() > 0) {
      value = std::to_string(project.GetLoadMessage(project.GetLoadMessageCount() - 1)->GetFont().GetSize());
    } else if (project.GetProgressMessageCount() > 0) {
      value = std::to_string(project.GetProgressMessage(0)->GetFont().GetSize());
    } else if (c.attributes.starts_with("target_fps")) {
      value = XmlFormatDouble(project.GetTargetFps());
    } else if (c.attributes.starts_with("buffer_factor")) {
      value = XmlFormatDouble(project.GetBufferFactor());
    } else if (c.attributes.starts_with("bg_color")) {
      value = std::to_string(project.GetBackgroundColor());
    } else if (c.attributes.starts_with("target_xpos")) {
      value = std::to_string(project.GetTargetXPos());
    } else {
      value = std::to_string(project.GetBackgroundImage().GetX());
    }
    EXPECT_EQ(value, c.value);
    std::vector<std::string> notes;
    for (const projectxml::NumberNote& note : project.GetNumberNotes()) notes.push_back(note.Sentence());
    EXPECT_EQ(notes, c.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note});
    // Saved by the program and read again: plain numbers only, nothing to note.
    ASSERT_TRUE(SaveProjectFile(dir.Path("saved.plw"), project, &error)) << error;
    PreloaderData again;
    ASSERT_TRUE(OpenProjectFile(dir.Path("saved.plw"), again, &error)) << error;
    EXPECT_EQ(again.GetNumberNotes().size(), 0u);
  }
}

// A real number holds what a whole number holds. Beyond that (infinities too) it is taken at the
// nearer bound, and "nan", which names no number, as 0, as a whole number's text without digits
// is; each is noted as written. A skew is then an angle the movie can draw by, never one that
// hides what it turns. Every real attribute of the project is read so.
TEST(ProjectDocumentBounds, RealNumbersBeyondWhatAProjectHoldsAreTakenAtABoundAndNoted) {
  const struct Place {
    const char* attribute;
    const char* where;    // as the note names it
    const char* element;  // the element read
    std::string (*document)(const std::string& attribute);
    double (*value)(const PreloaderData& project);
  } places[] = {
      {"target_fps", "The project", "preloader_data",
       [](const std::string& a) { return "<preloader_data " + a + " >\n</preloader_data>\n"; },
       [](const PreloaderData& p) { return static_cast<double>(p.GetTargetFps()); }},
      {"buffer_factor", "The project", "preloader_data",
       [](const std::string& a) { return "<preloader_data " + a + " >\n</preloader_data>\n"; },
       [](const PreloaderData& p) { return p.GetBufferFactor(); }},
      {"skew0", "The display", "display",
       [](const std::string& a) {
         return "<preloader_data >\n<display enable=\"true\" name=\"Bar\" " + a + " />\n</preloader_data>\n";
       },
       [](const PreloaderData& p) { return p.GetDisplay() ? p.GetDisplay()->GetSkew0() : -1.0; }},
      {"skew1", "The display", "display",
       [](const std::string& a) {
         return "<preloader_data >\n<display enable=\"true\" name=\"Bar\" " + a + " />\n</preloader_data>\n";
       },
       [](const PreloaderData& p) { return p.GetDisplay() ? p.GetDisplay()->GetSkew1() : -1.0; }},
      {"skew0", "Progress message 1", "progress_message",
       [](const std::string& a) {
         return "<preloader_data >\n<progress_messages >\n<progress_message " + a +
                " />\n</progress_messages>\n</preloader_data>\n";
       },
       [](const PreloaderData& p) { return p.GetProgressMessage(0)->GetSkew0(); }},
      {"skew1", "Load message 1", "load_message",
       [](const std::string& a) {
         return "<preloader_data >\n<load_messages >\n<load_message " + a +
                " >\n</load_message>\n</load_messages>\n</preloader_data>\n";
       },
       [](const PreloaderData& p) { return p.GetLoadMessage(0)->GetSkew1(); }},
      {"width_scale", "Import 1", "imports",
       [](const std::string& a) {
         return "<preloader_data >\n<imports >\n<imports " + a + " />\n</imports>\n</preloader_data>\n";
       },
       [](const PreloaderData& p) { return p.GetImport(0)->GetWidthScale(); }},
      {"height_scale", "Import 1", "imports",
       [](const std::string& a) {
         return "<preloader_data >\n<imports >\n<imports " + a + " />\n</imports>\n</preloader_data>\n";
       },
       [](const PreloaderData& p) { return p.GetImport(0)->GetHeightScale(); }},
  };
  const struct Spelling {
    const char* text;
    double value;       // what the project holds then
    const char* taken;  // "" when nothing is noted
    bool plain;         // noted as a plain number beyond the bound
  } spellings[] = {
      {"nan", 0, "0", false},
      {"NaN", 0, "0", false},
      {"inf", 2147483647.0, "2147483647", false},
      {"-infinity", -2147483648.0, "-2147483648", false},
      {"1e308", 2147483647.0, "2147483647", true},
      {"-1e308", -2147483648.0, "-2147483648", true},
      {"99999999999999999999", 2147483647.0, "2147483647", true},
      {"-2147483649", -2147483648.0, "-2147483648", true},
      {"12.5x", 12.5, "12.5", false},
      // Within the bound, as the program writes them: taken, nothing to say.
      {"2147483647", 2147483647.0, "", false},
      {"-2.14748e+09", -2147480000.0, "", false},
      {"-12.25", -12.25, "", false},
  };
  ScratchDir dir;
  for (const Place& place : places) {
    for (const Spelling& spelling : spellings) {
      const std::string attribute = std::string(place.attribute) + "=\"" + spelling.text + "\"";
      SCOPED_TRACE(std::string(place.where) + ": " + attribute);
      WriteText(dir.Native("p.plw"), FileWith(place.document(attribute)));
      const auto withBar = [](PreloaderData& project) {
        auto owned = std::make_unique<ColorPairDisplay>();
        owned->SetName(L"Bar");
        owned->SetBaseSize(100, 20);
        std::unique_ptr<PreloaderDisplay> display(std::move(owned));
        project.GetPreloaderLibrary().Insert(display);
      };
      PreloaderData project;
      withBar(project);
      std::string error;
      ASSERT_TRUE(OpenProjectFile(dir.Path("p.plw"), project, &error)) << error;
      // The frame rate is held as a float.
      const bool single = std::string(place.attribute) == "target_fps";
      EXPECT_EQ(place.value(project),
                single ? static_cast<double>(static_cast<float>(spelling.value)) : spelling.value);
      std::vector<std::string> notes;
      for (const projectxml::NumberNote& note : project.GetNumberNotes()) notes.push_back(note.Sentence());
      const std::string note = std::string(place.where) + " (element " + place.element + "): " + attribute + " is " +
                               (spelling.plain ? "beyond the numbers a project holds" : "not a plain number") +
                               "; it is read as " + spelling.taken + ".";
      EXPECT_EQ(notes, *spelling.taken == 0 ? std::vector<std::string>{} : std::vector<std::string>{note});
      // Saved by the program and read again: nothing to note.
      ASSERT_TRUE(SaveProjectFile(dir.Path("saved.plw"), project, &error)) << error;
      PreloaderData again;
      withBar(again);
      ASSERT_TRUE(OpenProjectFile(dir.Path("saved.plw"), again, &error)) << error;
      EXPECT_EQ(again.GetNumberNotes().size(), 0u);
      EXPECT_EQ(place.value(again), place.value(project));
    }
  }
}

}  // namespace
