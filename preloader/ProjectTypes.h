// Value types shared by the project's elements, the one modification counter, and the small
// helpers with which the elements write and read their XML attributes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/WideString.h"
#include "platform/XmlDocument.h"
#include "platform/XmlWriter.h"

enum HAlign : int32_t { kHAlignLeft = 0, kHAlignCenter = 1, kHAlignRight = 2 };
enum VAlign : int32_t { kVAlignTop = 0, kVAlignCenter = 1, kVAlignBottom = 2 };
enum StartType : int32_t { kStartTime = 0, kStartPercent = 1 };
enum EndType : int32_t { kEndDone = 0, kEndTime = 1, kEndPercent = 2 };
enum RotateType : int32_t { kRotateNormal = 0, kRotateSkew = 1 };
enum PreloadMode : int32_t { kPreloadSimple = 0, kPreloadSmart = 1 };
enum TargetType : int32_t { kTargetExternal7 = 0, kTargetExternal = 1, kTargetMerge = 2 };
enum TargetLoopType : int32_t { kLoopNoChange = 0, kLoopLoop = 1, kLoopNoLoop = 2 };

// The stage the project's display, messages and imports align to: the target's size in pixels.
struct StageSize {
  int32_t width = 0;
  int32_t height = 0;
};

// The words in which an enumeration is saved, indexed by its value.
struct WordList {
  const wchar_t* const* words;
  size_t count;
};
extern const WordList kHAlignWords;       // left center right
extern const WordList kVAlignWords;       // top center bottom
extern const WordList kStartTypeWords;    // time percent
extern const WordList kEndTypeWords;      // done time percent
extern const WordList kRotateTypeWords;   // normal skew
extern const WordList kPreloadModeWords;  // simple smart
extern const WordList kTargetTypeWords;   // external_7 external merge
extern const WordList kLoopTypeWords;     // no_change loop no_loop

// The one modification counter of the process. Every setter of the project and of its
// elements that really changes a value adds 1; an edit resets it first and looks afterwards.
void ResetModificationCount();
void CountModification();
int32_t PeekModificationCount();
// Puts the counter back to a value read before work that is no edit of the project.
void SetModificationCount(int32_t count);

// Stores the value and counts one change when it differs from the field.
template <typename T>
bool ChangeValue(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  CountModification();
  return true;
}

// A range-checked setter's work: a value within low..high is stored as ChangeValue stores it
// (true); a value outside (or a NaN) is refused (false) and the field stays.
template <typename T>
bool ChangeValueInRange(T& field, const std::type_identity_t<T>& value, const std::type_identity_t<T>& low,
                        const std::type_identity_t<T>& high) {
  if (!(value >= low && value <= high)) return false;
  ChangeValue(field, value);
  return true;
}

namespace projectxml {

// Attribute writers: a blank, the name, '=', and the value in double quotes.
void Text(XmlWriter& w, const wchar_t* name, const WideString& value);
// The path of a file as a project holds it, whole (MakeWholePath): a relative one names the file
// in `folder` (a folder path ending in '/'), there or not, or without a folder the working
// folder's, as the build opens it; an address (a web or a "file:" one) stays as written.
WideString WholeFilePath(const WideString& path, const WideString& folder = WideString());
// The path of a file, whole (WholeFilePath, a relative one from the working folder).
void Path(XmlWriter& w, const wchar_t* name, const WideString& path);
void Int(XmlWriter& w, const wchar_t* name, int32_t value);
void UInt(XmlWriter& w, const wchar_t* name, uint32_t value);
void Bool(XmlWriter& w, const wchar_t* name, bool value);
void Float(XmlWriter& w, const wchar_t* name, float value);
void Double(XmlWriter& w, const wchar_t* name, double value);
// The value's word; nothing between the quotes for a value outside the list.
void Word(XmlWriter& w, const wchar_t* name, int32_t value, const WordList& words);

// A number of a project file that is not written as a plain number (the program writes only
// plain ones), or that lies beyond the 32 bits its value takes: where it stands, the text as
// written and the value it was read as.
struct NumberNote {
  std::string where;      // what the element holds, as the user knows it ("load message 2")
  std::string element;    // the element's name
  std::string attribute;  // the attribute's name
  std::string written;    // the text as written, cut when long
  std::string taken;      // the value read from it
  bool plain = false;     // a plain number, beyond the value's range
  std::string whole;      // of a number kept as written (NumberNotes' spellings): the text whole
  // The warning: the element, the attribute, the text as written and the value taken.
  std::string Sentence() const;
  // The value taken, of a real attribute.
  double TakenReal() const;
};

// The numbers a real attribute holds: those a whole number holds.
inline constexpr double kRealMin = -2147483648.0;
inline constexpr double kRealMax = 2147483647.0;

// While one lives, the attribute readers note each such number in `notes`, and keep in
// `spellings` every number whose text is not the one the program writes for the value it was
// read as (each noted number, and also "-0", "007", ".5", or a frame rate of "2147483647" that a
// float holds as 2147483648), so that a message can show the value as written.
class NumberNotes {
 public:
  NumberNotes(std::vector<NumberNote>& notes, std::vector<NumberNote>& spellings);
  ~NumberNotes();
  NumberNotes(const NumberNotes&) = delete;
  NumberNotes& operator=(const NumberNotes&) = delete;

 private:
  std::vector<NumberNote>* previous_;
  std::vector<NumberNote>* previousSpellings_;
};

// While one lives, the number writers write each number of a spelling kept by NumberNotes as
// it was written (its text whole) where the place written (WritingPlace), the attribute and the
// value are those of the spelling, so that a file written for another reader (the builder the
// window runs) shows that reader the value as the user wrote it.
class NumbersAsWritten {
 public:
  explicit NumbersAsWritten(const std::vector<NumberNote>& spellings);
  ~NumbersAsWritten();
  NumbersAsWritten(const NumbersAsWritten&) = delete;
  NumbersAsWritten& operator=(const NumbersAsWritten&) = delete;

 private:
  const std::vector<NumberNote>* previous_;
};

// While one lives, the notes say that the elements read belong to `where`, and the writers
// that the elements written do.
class ReadingPlace {
 public:
  explicit ReadingPlace(std::string where);
  ~ReadingPlace();
  ReadingPlace(const ReadingPlace&) = delete;
  ReadingPlace& operator=(const ReadingPlace&) = delete;

 private:
  std::string previous_;
};
using WritingPlace = ReadingPlace;

// The attributes of one element, looked up by name.
class Attributes {
 public:
  // False when the element has no attributes.
  bool Load(const XmlElement& element) {
    element_ = element.GetName();
    return element.GetAttributes(attributes_);
  }
  bool Has(const char* name) const;
  bool Text(const char* name, WideString& out) const;
  // The text as the path of a file, whole (MakeWholePath): a relative one names the file in the
  // document's paths folder (XmlDocument::SetPathsFolder), whether it is there or not; without
  // such a folder it stays as written, and so does an address (a web or a "file:" one).
  bool Path(const char* name, WideString& out) const;
  bool Int(const char* name, int32_t& out) const;
  // A decimal integer taken as the 32 bits of an unsigned value ("16777215", "-1").
  bool UInt(const char* name, uint32_t& out) const;
  // A real number. One beyond kRealMin..kRealMax (infinities too) is taken at the nearer
  // bound and "nan" as 0, each noted; a text not written plainly is read by its leading number
  // and noted.
  bool Double(const char* name, double& out) const;
  // The same for a value held as a float (read as a double and narrowed); the upper bound's own
  // float (2147483648) is within the bound.
  bool Float(const char* name, float& out) const;
  bool Bool(const char* name, bool& out) const;
  // True only when the attribute is present and its text is one of the words (exactly).
  bool Word(const char* name, const WordList& words, int32_t& out) const;
  bool Find(const char* name, XmlElement& value) const { return attributes_.Find(name, value); }

 private:
  // Notes the number when its text is not plain.
  void Note(const char* name, const XmlElement& value, bool plain, std::string taken) const;
  // Keeps the number's text when it is not `taken`, the text of the value held.
  void Spelling(const char* name, const XmlElement& value, const std::string& taken) const;
  // Double and Float (`single`): the value read and taken within the bounds, noted.
  double Real(const char* name, const XmlElement& value, bool single) const;

  XmlAttributes attributes_;
  WideString element_;
};

}  // namespace projectxml
