// Movies of the corpus (ruffle-avm1) whose merge the build refuses, each with the words its
// refusal states and why. The corpus tests that merge movies fail on any other refusal, and on
// a listed one that gives another reason; a listed movie that merges is reported.
#pragma once

#include <cstdio>
#include <map>
#include <string>

namespace corpusmerge {

struct ExpectedRefusal {
  const char* says;  // words the build's reason holds
  const char* why;
};

// A placement whose clip actions don't fit the tag: read as bytes, its ids and depth stay.
inline constexpr ExpectedRefusal kUnreadablePlaceObject2 = {
    "PlaceObject2 (tag code 26) could not be read and is kept as bytes",
    "a placement whose clip actions run past the tag can't be read, so its id and depth can't be moved"};
// Merging would break an ActionScript 3 movie; the build says so.
inline constexpr ExpectedRefusal kActionScript3 = {"is an ActionScript 3 movie, which cannot be merged",
                                                   "an ActionScript 3 movie"};

inline const std::map<std::string, ExpectedRefusal>& ExpectedRefusals() {
  static const std::map<std::string, ExpectedRefusal> refusals = {
      {"bad_placeobject_clipaction", kUnreadablePlaceObject2},
      {"define_font_glyph_table_order", kActionScript3},
      {"define_font_glyph_table_overlap", kActionScript3},
  };
  return refusals;
}

// What is wrong with the build's refusal to merge the movie: "" when it is listed and states
// its listed reason.
inline std::string CheckRefusal(const std::string& movie, const std::string& error) {
  const auto found = ExpectedRefusals().find(movie);
  if (found == ExpectedRefusals().end()) return movie + ": the merge is refused, and no refusal is expected: " + error;
  if (error.find(found->second.says) == std::string::npos)
    return movie + ": the merge is refused for another reason than the listed one (" + found->second.why +
           "): " + error;
  return {};
}

// A movie that merged although a refusal is listed for it: reported, not failed.
inline void NoteIfListed(const std::string& movie) {
  const auto found = ExpectedRefusals().find(movie);
  if (found != ExpectedRefusals().end())
    std::printf("note: %s merges now; it is listed as refused (%s)\n", movie.c_str(), found->second.why);
}

}  // namespace corpusmerge
