// What the program's command line asks: the options it knows, and the documents to open.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
  bool help = false;
  bool version = false;
  // The documents to open, as written (after "--" every word is one, whatever it starts with).
  std::vector<std::string> documents;
  // The toolkit's own options (-style fusion, -reverse ...), with their values, in order: the
  // window's toolkit reads them.
  std::vector<std::string> toolkit;
  // Set when a word names no option the program knows: the line that says so.
  std::string error;
};

// Reads the words after the program's name. The toolkit's options are kept for it; any other
// option the program does not know is refused, never taken for a document.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// What --help prints: how the program is started and every option, a line each.
std::string CommandLineHelp();
