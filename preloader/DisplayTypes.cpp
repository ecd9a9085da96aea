/*
 * Identifies a library movie's display type from the variables it declares, makes a display of
 * that type from the name table, and, for LoadPreloaderDisplay, reads and checks its description
 * and test-loads its artwork. Each failing step writes its reason to the caller's string when one
 * is given and returns null.
 */
#include "preloader/DisplayTypes.h"

#include <array>

#include "platform/TextConversions.h"
#include "preloader/AnimatedDisplays.h"
#include "preloader/BarDisplays.h"
#include "preloader/DisplayArtwork.h"
#include "preloader/PieDisplay.h"
#include "preloader/PoleAndRotateDisplays.h"
#include "preloader/SegmentsDisplay.h"
#include "swf/MovieVariableReader.h"

namespace {

template <typename Display>
std::unique_ptr<PreloaderDisplay> Make() {
  // Instantiated once per type so each table entry holds a plain function pointer.
  return std::make_unique<Display>();
}

struct DisplayType {
  const wchar_t* name;  // as a library movie's "type" declares it, in any letter case
  std::unique_ptr<PreloaderDisplay> (*make)();
};

// The display types in the order their names are tried.
constexpr std::array<DisplayType, 8> kDisplayTypes{{
    {L"hbar", Make<HBarDisplay>},
    {L"bar_seg", Make<BarSegDisplay>},
    {L"animation", Make<AnimationDisplay>},
    {L"frame_based", Make<FrameBasedDisplay>},
    {L"pie", Make<PieDisplay>},
    {L"pole", Make<PoleDisplay>},
    {L"rotate", Make<RotateDisplay>},
    {L"segments", Make<SegmentsDisplay>},
}};

std::unique_ptr<PreloaderDisplay> MakeDisplayOfType(const WideString& type) {
  for (const DisplayType& known : kDisplayTypes) {
    // Letter case is ignored and the first matching name wins; an unknown name gives null.
    if (CompareWideNoCase(type, known.name) == 0) return known.make();
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<PreloaderDisplay> CreatePreloaderDisplay(const WideString& path, std::string* why) {
  std::string ignored;
  // With no why given, reasons go to a local string, so each step below writes them one way.
  std::string& reason = why != nullptr ? *why : ignored;
  MovieVariableReader reader;
  if (!reader.ReadFile(path, 0)) {
    reason = "it cannot be read as a SWF movie";
    return nullptr;
  }
  WideString text;
  // A missing format and a different one are refused alike; the comparison ignores letter case.
  if (!reader.GetValue(L"format", text) || CompareWideNoCase(text, L"plenwick") != 0) {
    reason = "its first frame does not declare the format \"plenwick\"";
    return nullptr;
  }
  if (!reader.GetValue(L"type", text)) {
    reason = "its first frame declares no display type";
    return nullptr;
  }
  std::unique_ptr<PreloaderDisplay> display = MakeDisplayOfType(text);
  if (!display) reason = "its display type \"" + WideToUtf8(text) + "\" is not one this program knows";
  return display;
}

std::unique_ptr<PreloaderDisplay> LoadPreloaderDisplay(const WideString& path, std::string* why) {
  std::string ignored;
  std::string& reason = why != nullptr ? *why : ignored;
  std::unique_ptr<PreloaderDisplay> display = CreatePreloaderDisplay(path, &reason);
  if (!display) return nullptr;
  if (!display->ReadDescription(path)) {
    reason = "it cannot be read as a SWF movie";
    return nullptr;
  }
  if (!display->CheckDescription(reason)) return nullptr;
  // The artwork is loaded only to prove it complete and is then dropped; the display returned does
  // not keep it.
  DisplayArtwork artwork;
  if (!artwork.Load(path, reason)) return nullptr;
  return display;
}
