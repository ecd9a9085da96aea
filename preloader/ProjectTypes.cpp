#include "preloader/ProjectTypes.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/Paths.h"
#include "platform/XmlText.h"
#include "preloader/BuildPaths.h"

namespace {

const wchar_t* const kHAlign[] = {L"left", L"center", L"right"};
const wchar_t* const kVAlign[] = {L"top", L"center", L"bottom"};
const wchar_t* const kStart[] = {L"time", L"percent"};
const wchar_t* const kEnd[] = {L"done", L"time", L"percent"};
const wchar_t* const kRotate[] = {L"normal", L"skew"};
const wchar_t* const kMode[] = {L"simple", L"smart"};
const wchar_t* const kTarget[] = {L"external_7", L"external", L"merge"};
const wchar_t* const kLoop[] = {L"no_change", L"loop", L"no_loop"};

int32_t g_modificationCount = 0;

// Where the reading of a project notes numbers that are not plain, and what it reads.
thread_local std::vector<projectxml::NumberNote>* g_notes = nullptr;
thread_local std::vector<projectxml::NumberNote>* g_spellings = nullptr;
thread_local std::string g_where;
// The spellings the number writers write as they were (NumbersAsWritten).
thread_local const std::vector<projectxml::NumberNote>* g_asWritten = nullptr;

// A whole number written plainly, whatever its size: a '-' at most, then decimal digits.
bool AllDigits(const WideString& text) {
  const size_t first = !text.empty() && text[0] == L'-' ? 1 : 0;
  if (text.size() == first) return false;
  for (size_t i = first; i < text.size(); ++i)
    if (text[i] < L'0' || text[i] > L'9') return false;
  return true;
}

// An address for the player, a web address or a "file:" one, rather than a path.
bool IsAddress(const WideString& text) { return IsWebAddress(text) || !FileAddressPath(text).empty(); }

// A real number written plainly, whatever its size: decimal digits after a '-' at most, with a
// fraction and an exponent or without; not "inf" or "nan", which name no number of a project.
bool PlainReal(const WideString& text) {
  std::string narrow;
  for (const wchar_t c : text) {
    if (c < 0x20 || c > 0x7E) return false;
    narrow += static_cast<char>(c);
  }
  const size_t first = !narrow.empty() && narrow[0] == '-' ? 1 : 0;
  if (narrow.size() == first || !((narrow[first] >= '0' && narrow[first] <= '9') || narrow[first] == '.')) return false;
  double value = 0;
  const char* end = narrow.data() + narrow.size();
  const auto [stop, error] = std::from_chars(narrow.data(), end, value, std::chars_format::general);
  return stop == end && (error == std::errc() || error == std::errc::result_out_of_range);
}

// The start of a number's text, as a note or a message shows it: a value may be long.
std::string ShownText(const WideString& text) {
  constexpr size_t kShown = 40;
  std::string shown = WideToUtf8(text.substr(0, kShown));
  if (text.size() > kShown) shown += "\u2026";
  return shown;
}

void Open(XmlWriter& w, const wchar_t* name) { w.WriteRaw(L" ").WriteRaw(name).WriteRaw(L"=\""); }

// Writes the number as the user wrote it, when a spelling kept for writing holds it (the
// program's text for the value is `text`); false when none does.
bool WriteAsWritten(XmlWriter& w, const wchar_t* name, const std::string& text) {
  const std::string attribute = WideToUtf8(name);
  for (const projectxml::NumberNote& spelling : *g_asWritten) {
    if (spelling.where != g_where || spelling.attribute != attribute || spelling.taken != text) continue;
    w.WriteEscaped(Utf8ToWide(spelling.whole)).WriteRaw(L"\"");
    return true;
  }
  return false;
}

}  // namespace

const WordList kHAlignWords = {kHAlign, 3};
const WordList kVAlignWords = {kVAlign, 3};
const WordList kStartTypeWords = {kStart, 2};
const WordList kEndTypeWords = {kEnd, 3};
const WordList kRotateTypeWords = {kRotate, 2};
const WordList kPreloadModeWords = {kMode, 2};
const WordList kTargetTypeWords = {kTarget, 3};
const WordList kLoopTypeWords = {kLoop, 3};

void ResetModificationCount() { g_modificationCount = 0; }
void CountModification() { ++g_modificationCount; }
int32_t PeekModificationCount() { return g_modificationCount; }
void SetModificationCount(int32_t count) { g_modificationCount = count; }

namespace projectxml {

void Text(XmlWriter& w, const wchar_t* name, const WideString& value) {
  Open(w, name);
  w.WriteEscaped(value).WriteRaw(L"\"");
}
WideString WholeFilePath(const WideString& path, const WideString& folder) {
  if (path.empty() || IsAddress(path)) return path;
  if (folder.empty() || !IsRelativePath(path)) return MakeWholePath(FromWorkingFolder(path));
  return MakeWholePath(folder + path);
}
void Path(XmlWriter& w, const wchar_t* name, const WideString& path) { Text(w, name, WholeFilePath(path)); }
void Int(XmlWriter& w, const wchar_t* name, int32_t value) {
  Open(w, name);
  if (g_asWritten != nullptr && WriteAsWritten(w, name, std::to_string(value))) return;
  w.WriteLong(value).WriteRaw(L"\"");
}
void UInt(XmlWriter& w, const wchar_t* name, uint32_t value) {
  Open(w, name);
  if (g_asWritten != nullptr && WriteAsWritten(w, name, std::to_string(value))) return;
  w.WriteULong(value).WriteRaw(L"\"");
}
void Bool(XmlWriter& w, const wchar_t* name, bool value) {
  Open(w, name);
  w.WriteBool(value).WriteRaw(L"\"");
}
void Float(XmlWriter& w, const wchar_t* name, float value) {
  Open(w, name);
  if (g_asWritten != nullptr && WriteAsWritten(w, name, XmlFormatFloat(value))) return;
  w.WriteFloat(value).WriteRaw(L"\"");
}
void Double(XmlWriter& w, const wchar_t* name, double value) {
  Open(w, name);
  if (g_asWritten != nullptr && WriteAsWritten(w, name, XmlFormatDouble(value))) return;
  w.WriteDouble(value).WriteRaw(L"\"");
}
void Word(XmlWriter& w, const wchar_t* name, int32_t value, const WordList& words) {
  Open(w, name);
  if (value >= 0 && static_cast<size_t>(value) < words.count) w.WriteRaw(words.words[value]);
  w.WriteRaw(L"\"");
}

bool Attributes::Has(const char* name) const {
  XmlElement value;
  return attributes_.Find(name, value);
}

bool Attributes::Text(const char* name, WideString& out) const {
  XmlElement value;
  if (!attributes_.Find(name, value)) return false;
  out = value.GetString();
  return true;
}

bool Attributes::Path(const char* name, WideString& out) const {
  XmlElement value;
  if (!attributes_.Find(name, value)) return false;
  out = value.GetString();
  const XmlDocument* document = value.GetDocument();
  const WideString folder = document != nullptr ? document->GetPathsFolder() : WideString();
  // Without a folder of the document's, a relative path stays as written; with one, it is
  // beside the document only: a name that is not there is a file that is missing, never one of
  // the working folder's.
  if (folder.empty() && IsRelativePath(out)) return true;
  out = WholeFilePath(out, folder);
  return true;
}

std::string NumberNote::Sentence() const {
  std::string sentence = where.empty() ? "The project" : where;
  if (!sentence.empty() && sentence[0] >= 'a' && sentence[0] <= 'z') sentence[0] = static_cast<char>(sentence[0] - 32);
  sentence += " (element " + element + "): " + attribute + "=\"" + written + "\" is ";
  sentence += plain ? "beyond the numbers a project holds" : "not a plain number";
  return sentence + "; it is read as " + taken + ".";
}

NumberNotes::NumberNotes(std::vector<NumberNote>& notes, std::vector<NumberNote>& spellings)
    : previous_(g_notes), previousSpellings_(g_spellings) {
  g_notes = &notes;
  g_spellings = &spellings;
}
NumberNotes::~NumberNotes() {
  g_notes = previous_;
  g_spellings = previousSpellings_;
}

NumbersAsWritten::NumbersAsWritten(const std::vector<NumberNote>& spellings) : previous_(g_asWritten) {
  g_asWritten = &spellings;
}
NumbersAsWritten::~NumbersAsWritten() { g_asWritten = previous_; }

ReadingPlace::ReadingPlace(std::string where) : previous_(std::move(g_where)) { g_where = std::move(where); }
ReadingPlace::~ReadingPlace() { g_where = std::move(previous_); }

void Attributes::Note(const char* name, const XmlElement& value, bool plain, std::string taken) const {
  if (g_notes == nullptr) return;
  g_notes->push_back({g_where, WideToUtf8(element_), name, ShownText(value.GetString()), std::move(taken), plain, {}});
}

void Attributes::Spelling(const char* name, const XmlElement& value, const std::string& taken) const {
  if (g_spellings == nullptr) return;
  const WideString text = value.GetString();
  if (text == Utf8ToWide(taken)) return;
  g_spellings->push_back({g_where, WideToUtf8(element_), name, ShownText(text), taken, false, WideToUtf8(text)});
}

bool Attributes::Int(const char* name, int32_t& out) const {
  XmlElement value;
  if (!attributes_.Find(name, value)) return false;
  out = value.GetInt(0);
  if (!value.IsPlainInteger(INT32_MIN, INT32_MAX)) Note(name, value, AllDigits(value.GetString()), std::to_string(out));
  Spelling(name, value, std::to_string(out));
  return true;
}

bool Attributes::UInt(const char* name, uint32_t& out) const {
  XmlElement value;
  if (!attributes_.Find(name, value)) return false;
  // Colours are saved unsigned (16777215) by some writers and signed by others; both forms
  // name the same 32 bits.
  const double number = value.GetDouble(0.0);
  if (number >= 2147483648.0 && number <= 4294967295.0) {
    out = static_cast<uint32_t>(number);
  } else {
    out = static_cast<uint32_t>(value.GetInt(0));
  }
  if (!value.IsPlainInteger(INT32_MIN, UINT32_MAX))
    Note(name, value, AllDigits(value.GetString()), std::to_string(out));
  Spelling(name, value, std::to_string(out));
  return true;
}

bool Attributes::Double(const char* name, double& out) const {
  XmlElement value;
  if (!attributes_.Find(name, value)) return false;
  out = Real(name, value, false);
  Spelling(name, value, XmlFormatDouble(out));
  return true;
}

bool Attributes::Float(const char* name, float& out) const {
  XmlElement value;
  if (!attributes_.Find(name, value)) return false;
  out = static_cast<float>(Real(name, value, true));
  Spelling(name, value, XmlFormatFloat(out));
  return true;
}

double Attributes::Real(const char* name, const XmlElement& value, bool single) const {
  const double read = value.GetDouble(0.0);
  // A float holds the upper bound only rounded (2147483647 as 2147483648): that float is within
  // the bound, so that a float saved at the bound reads back as the same.
  const bool boundsFloat = single && read == static_cast<double>(static_cast<float>(kRealMax));
  // A real holds the numbers a whole number holds: one beyond them is taken at the nearer
  // bound, and "nan", which names no number, as 0, as a whole number's text without digits is.
  // The movie then gets a number it can draw by.
  double taken = read;
  if (std::isnan(read)) {
    taken = 0.0;
  } else if (read > kRealMax && !boundsFloat) {
    taken = kRealMax;
  } else if (read < kRealMin) {
    taken = kRealMin;
  }
  const bool plain = PlainReal(value.GetString());
  if (!plain || taken != read || !value.IsPlainNumber())
    Note(name, value, plain && taken != read, XmlFormatDouble(taken));
  return taken;
}

double NumberNote::TakenReal() const {
  double value = 0;
  std::from_chars(taken.data(), taken.data() + taken.size(), value);
  return value;
}

bool Attributes::Bool(const char* name, bool& out) const {
  XmlElement value;
  if (!attributes_.Find(name, value)) return false;
  out = value.GetBool();
  return true;
}

bool Attributes::Word(const char* name, const WordList& words, int32_t& out) const {
  XmlElement value;
  if (!attributes_.Find(name, value)) return false;
  const WideString text = value.GetString();
  for (size_t i = 0; i < words.count; ++i) {
    if (text == words.words[i]) {
      out = static_cast<int32_t>(i);
      return true;
    }
  }
  return false;
}

}  // namespace projectxml
