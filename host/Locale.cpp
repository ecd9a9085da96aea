/*
 * Sets up the process locale from the environment with UTF-8 character classes and "C" numbers. It
 * also provides a fixed classic locale, the user's own decimal separator, and a guard that
 * switches the calling thread's locale.
 */
#include "host/Locale.h"

#include <langinfo.h>

#include <cstring>

namespace host::locale {

namespace {

bool CtypeIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  // Only these two spellings count as UTF-8; any other codeset name does not.
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

std::string SetUpProcessLocale() {
  if (setlocale(LC_ALL, "") == nullptr) {
    // The environment names a locale that is not installed: keep C, then try for UTF-8.
    setlocale(LC_ALL, "C");
  }
  if (!CtypeIsUtf8()) {
    if (setlocale(LC_CTYPE, "C.UTF-8") == nullptr) setlocale(LC_CTYPE, "C.utf8");
  }
  // Set last, so it overrides whatever LC_ALL "" chose for numbers.
  setlocale(LC_NUMERIC, "C");
  const char* ctype = setlocale(LC_CTYPE, nullptr);
  return ctype != nullptr ? std::string(ctype) : std::string();
}

locale_t ClassicLocale() {
  // Built once as a thread-safe function static, trying C.UTF-8, then C.utf8, then plain C.
  static const locale_t classic = [] {
    locale_t loc = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr)) loc = newlocale(LC_ALL_MASK, "C.utf8", static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr)) loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
  }();
  return classic;
}

wchar_t UserDecimalSeparator() {
  const locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (user == static_cast<locale_t>(nullptr)) return L'.';
  const char* radix = nl_langinfo_l(RADIXCHAR, user);
  // Separators are ASCII in every locale glibc ships; anything else reads as the point.
  const wchar_t separator =
      radix != nullptr && radix[0] > 0 && radix[0] < 0x7F && radix[1] == '\0' ? wchar_t(radix[0]) : L'.';
  // Freed only after the separator has been copied out, since radix points into the locale's data.
  freelocale(user);
  return separator;
}

// uselocale returns the thread's previous locale, which the destructor restores.
ScopedClassicLocale::ScopedClassicLocale() : previous_(uselocale(ClassicLocale())) {}

ScopedClassicLocale::~ScopedClassicLocale() { uselocale(previous_); }

}  // namespace host::locale
