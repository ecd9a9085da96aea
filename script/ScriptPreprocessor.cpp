/*
 * Turns script text into preprocessed lines and a parallel line map by walking the tokens of the
 * preprocessor lexer. Preprocess resets the include bookkeeping and calls Run, which builds one
 * line at a time. Comments and line ends record lines, directive keywords set flags in a
 * Directives value, and TakeOperand hands the next token to the flag that waits for it. An include
 * resolves its path, passes the recursion, depth and count checks, and calls Run again on that
 * file, so the file's lines are recorded before the line holding the directive. Every recorded
 * line goes through Record, whose CheckSize keeps output_ and lineMap_ within the bounds, while
 * defines_ persists across calls.
 */
#include "script/ScriptPreprocessor.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "PreprocessorLexer.hpp"
#include "PreprocessorLexerTokenTypes.hpp"

void ScriptLineMap::Clear() { entries_.clear(); }

void ScriptLineMap::Add(const std::string& file, int32_t line, const std::string& text) {
  entries_.push_back({file, line, text});
}

ScriptLineMap::Location ScriptLineMap::Locate(int n) const {
  if (n <= 0 || static_cast<size_t>(n) > entries_.size()) {
    return {ScriptPreprocessor::kMainFileName, 0, "No Line"};
  }
  return entries_[static_cast<size_t>(n) - 1];
}

ScriptPreprocessor::ScriptPreprocessor() : includeDirectories_{"."} {}

void ScriptPreprocessor::AddIncludeDirectory(const std::string& directory) { includeDirectories_.push_back(directory); }

void ScriptPreprocessor::ClearOutput() {
  output_.clear();
  lineMap_.Clear();
}

void ScriptPreprocessor::Preprocess(std::istream& input, const std::string& fileName) {
  // Only the include bookkeeping restarts, so the depth and count limits apply per call; output
  // and line map keep growing until ClearOutput, which leaves the defines.
  openFiles_.clear();
  includes_ = 0;
  Run(input, fileName);
}

std::string ScriptPreprocessor::ResolveIncludePath(const std::string& name, const std::string& from) const {
  std::string bare = name;
  // At most one quote is removed from each end, so "a.as" in quotes becomes a.as and an unquoted
  // name passes unchanged.
  if (!bare.empty() && bare.front() == '"') bare.erase(0, 1);
  if (!bare.empty() && bare.back() == '"') bare.pop_back();
  // The including file's own folder comes first.
  std::vector<std::string> directories;
  if (from == kMainFileName) {
    // The script's folder is searched only when SetMainFolder gave one, and "." from the
    // constructor always leads includeDirectories_.
    if (!mainFolder_.empty()) directories.push_back(mainFolder_);
  } else {
    std::string folder = std::filesystem::path(from).parent_path().string();
    // A bare file name has an empty parent path, which is searched as ".".
    directories.push_back(folder.empty() ? "." : folder);
  }
  directories.insert(directories.end(), includeDirectories_.begin(), includeDirectories_.end());
  for (const std::string& directory : directories) {
    std::string candidate = directory + "/" + bare;
    for (char& c : candidate) {
      // For example, folder inc and name lib\a.as give inc/lib/a.as; backslashes in the folder are
      // converted too.
      if (c == '\\') c = '/';
    }
    // Only a regular file: opening a pipe or a device could wait for ever or never end.
    struct stat info;
    if (stat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // The open only shows that the file is readable; the file is closed at once and Include opens
    // it again.
    if (std::FILE* file = std::fopen(candidate.c_str(), "rb")) {
      std::fclose(file);
      return candidate;
    }
  }
  return {};
}

void ScriptPreprocessor::Record(const std::string& fileName, int32_t line, const std::string& text) {
  // The extra byte is the newline appended below, and the check runs before anything changes, so a
  // refused line leaves output and map as they were.
  CheckSize(text.size() + 1, fileName, line, 0);
  lineMap_.Add(fileName, line, text);
  output_ += text;
  output_ += '\n';
}

void ScriptPreprocessor::CheckSize(size_t pending, const std::string& fileName, int line, int column) const {
  // The line count is checked before adding: with 65536 entries the next Record throws, so the map
  // never holds more than kMaxOutputLines lines.
  if (output_.size() + pending > kMaxOutputBytes || lineMap_.Size() >= kMaxOutputLines) {
    throw ScriptPreprocessorError("The preprocessed script is too long", fileName, line, column);
  }
}

void ScriptPreprocessor::Include(const std::string& quotedName, const std::string& fileName, int line, int column) {
  std::string path = ResolveIncludePath(quotedName, fileName);
  if (path.empty()) {
    throw ScriptPreprocessorError("Could not find file: " + quotedName, fileName, line, column);
  }
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    throw ScriptPreprocessorError("Could not find file: " + quotedName, fileName, line, column);
  }
  // The whole file is read into one run; a file larger than any result could be is refused
  // before a byte of it is read.
  if (static_cast<uint64_t>(info.st_size) > kMaxOutputBytes) {
    throw ScriptPreprocessorError("The preprocessed script is too long", fileName, line, column);
  }
  // Device and inode identify the file whatever path reached it, so a.as and ./a.as count as one
  // file for the recursion check.
  FileIdentity identity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  for (const FileIdentity& open : openFiles_) {
    if (open.device == identity.device && open.inode == identity.inode) {
      throw ScriptPreprocessorError("Recursive #include of file: " + quotedName, fileName, line, column);
    }
  }
  if (static_cast<int>(openFiles_.size()) >= kMaxIncludeDepth) {
    throw ScriptPreprocessorError("Too deeply nested #include of file: " + quotedName, fileName, line, column);
  }
  // The count is raised before this check and before the open, and it spans every file of one
  // Preprocess call.
  if (++includes_ > kMaxIncludes) {
    throw ScriptPreprocessorError("Too many #include directives at file: " + quotedName, fileName, line, column);
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw ScriptPreprocessorError("Could not find file: " + quotedName, fileName, line, column);
  }
  // The identity stays on openFiles_ only while that file is read; if Run throws, the entry
  // remains until the next Preprocess clears it.
  openFiles_.push_back(identity);
  Run(file, path);
  openFiles_.pop_back();
}

bool ScriptPreprocessor::TakeOperand(int type, const std::string& text, const std::string& fileName, int line,
                                     int column, Directives& d) {
  if (type == PreprocessorLexerTokenTypes::STRING_LITERAL && d.includePending) {
    Include(text, fileName, line, column);
    d.includePending = false;
    return true;
  }
  if (type == PreprocessorLexerTokenTypes::IDENTIFIER) {
    // The name is stored but definePending stays set, so a following number becomes its value, or
    // the line end gives it an empty one.
    if (d.definePending) {
      d.defineName = text;
      return true;
    }
    if (d.ifdefPending) {
      d.active = defines_.count(text) != 0;
      d.ifdefPending = false;
      return true;
    }
    if (d.ifndefPending) {
      d.active = defines_.count(text) == 0;
      d.ifndefPending = false;
      return true;
    }
  }
  if (type == PreprocessorLexerTokenTypes::NUMERIC_LITERAL && d.definePending) {
    if (d.defineName.empty()) {
      throw ScriptPreprocessorError("Unsupported value for #define: " + text, fileName, line, column);
    }
    // emplace leaves an existing entry alone, so the first definition of a name is kept.
    defines_.emplace(d.defineName, text);
    d.defineName.clear();
    d.definePending = false;
    return true;
  }
  return false;
}

void ScriptPreprocessor::Run(std::istream& input, const std::string& fileName) {
  PreprocessorLexer lexer(input);
  lexer.setFilename(fileName);

  std::string lineText;
  int32_t counter = 0;
  Directives d;

  // Plain text is kept while active, except while both an include and a define wait for their
  // operand.
  auto keepsText = [&] { return d.active && !(d.includePending && d.definePending); };

  while (true) {
    antlr::RefToken token = lexer.nextToken();
    const int type = token->getType();
    const int line = token->getLine();
    const int column = token->getColumn();

    if (type == antlr::Token::EOF_TYPE) {
      // A last line without a line end is recorded under the next number.
      if (!lineText.empty()) Record(fileName, ++counter, lineText);
      return;
    }
    switch (type) {
      case PreprocessorLexerTokenTypes::SL_COMMENT:
        // The comment took the line end with it: the line ends here, and the text before the
        // comment moves on to the next line, after one blank in the comment's place.
        counter = line;
        Record(fileName, counter, std::string());
        if (keepsText()) lineText += ' ';
        continue;
      case PreprocessorLexerTokenTypes::ML_COMMENT:
        while (true) {
          int32_t v = counter++;
          if (v >= line) break;
          Record(fileName, counter, std::string());
        }
        if (keepsText()) lineText += ' ';
        continue;
      case PreprocessorLexerTokenTypes::NEWLINE:
        // A #define whose line ended without a number declares its name with an empty value.
        if (d.definePending) {
          defines_.emplace(d.defineName, std::string());
          d.defineName.clear();
          d.definePending = false;
        }
        counter = line;
        Record(fileName, counter, lineText);
        lineText.clear();
        continue;
      case PreprocessorLexerTokenTypes::INCLUDE: d.includePending = true; continue;
      case PreprocessorLexerTokenTypes::DEFINE: d.definePending = true; continue;
      case PreprocessorLexerTokenTypes::IFDEF: d.ifdefPending = true; continue;
      case PreprocessorLexerTokenTypes::IFNDEF: d.ifndefPending = true; continue;
      case PreprocessorLexerTokenTypes::ELSE: d.active = !d.active; continue;
      case PreprocessorLexerTokenTypes::ENDIF: d.active = true; continue;
      default: break;
    }
    if (TakeOperand(type, token->getText(), fileName, line, column, d)) continue;
    if (keepsText()) {
      const std::string& text = token->getText();
      // The line being built counts against the byte bound before it is recorded, so one long line
      // cannot grow past it.
      CheckSize(lineText.size() + text.size(), fileName, line, column);
      lineText += text;
    }
  }
}
