/*
 * Keeps the help path in a function-local static that RegisterHelpBook sets and that ShowHelpPage
 * checks on disk before opening it.
 */
#include "platform/HelpBook.h"

#include <sys/stat.h>

#include "platform/Processes.h"

namespace {

WideString& HelpPath() {
  static WideString path;
  return path;
}

bool Exists(const WideString& path) {
  struct stat st {};
  return !path.empty() && ::stat(WideToUtf8(path).c_str(), &st) == 0;
}

}  // namespace

bool RegisterHelpBook(const WideString& helpPath) {
  HelpPath() = helpPath;
  return Exists(helpPath);
}

bool ShowHelpPage(const wchar_t*, const wchar_t*, host::process::DetachedProgram* opener) {
  const WideString& path = HelpPath();
  // Checked at each call, since the help may be gone after it was registered.
  if (!Exists(path)) return false;
  return OpenInFinder(path, opener);
}

const WideString& GetHelpBookPath() { return HelpPath(); }
