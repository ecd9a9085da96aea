/*
 * Splits the program's arguments into known flags, documents and the toolkit's own options, and
 * builds the help text from the same option table. The parser and the help both read kOptions, so
 * an option added there is recognised and listed without other changes.
 */
#include "app/CommandLine.h"

#include "host/ui/Application.h"

namespace {

struct Option {
  const char* shortName;  // null when there is none
  const char* longName;
  // A pointer to a member, so the parse loop sets the matching field with line.*flag and needs no
  // code for each option.
  bool CommandLine::*flag;
  const char* meaning;
};

constexpr Option kOptions[] = {
    {"-h", "--help", &CommandLine::help, "show these options and end"},
    {nullptr, "--version", &CommandLine::version, "show the version and the bundle found, and end"},
};

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  bool options = true;
  // Parsing stops at the first null entry even if argc is larger.
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const std::string word = argv[i];
    if (word.empty()) continue;
    if (options && word == "--") {
      options = false;
      continue;
    }
    if (!options || word[0] != '-') {
      line.documents.push_back(word);
      continue;
    }
    // Counts argv[i] itself, so for 2 the option and its value are kept, and i advances by one
    // before the loop's own ++i steps past the value.
    if (const int words = host::ui::ToolkitOptionWords(word)) {
      if (words > 1 && (i + 1 >= argc || argv[i + 1] == nullptr)) {
        // Only the first error is kept, and parsing goes on past it.
        if (line.error.empty()) line.error = "plenwick: the option \"" + word + "\" needs a value";
        continue;
      }
      for (int w = 0; w < words; ++w) line.toolkit.push_back(argv[i + w]);
      i += words - 1;
      continue;
    }
    bool known = false;
    for (const Option& option : kOptions) {
      if (word == option.longName || (option.shortName != nullptr && word == option.shortName)) {
        line.*option.flag = true;
        known = true;
      }
    }
    if (!known && line.error.empty())
      line.error = "plenwick: unknown option \"" + word +
                   "\" (plenwick --help lists the options; a document whose name starts with \"-\" goes after \"--\")";
  }
  return line;
}

std::string CommandLineHelp() {
  std::string text =
      "Usage: plenwick [OPTION]... [--] [PROJECT]\n"
      "Opens Plenwick's window, with the project named, if any.\n\n";
  for (const Option& option : kOptions) {
    std::string names = "  ";
    if (option.shortName != nullptr) names += std::string(option.shortName) + ", ";
    names += option.longName;
    // Pads the names to 20 columns so the meanings line up: "  -h, --help" is 12 characters and
    // gets 8 spaces.
    if (names.size() < 20) names.resize(20, ' ');
    text += names + option.meaning + "\n";
  }
  text += "  --                take every word after it as a document\n";
  text += "The toolkit's own options (-style, -platform, -display, -reverse ...) are taken too.\n";
  return text;
}
