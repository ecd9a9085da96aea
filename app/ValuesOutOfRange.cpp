#include "app/ValuesOutOfRange.h"

#include <cstdint>

#include "platform/TextConversions.h"
#include "preloader/PreloaderData.h"
#include "ui/EditTextField.h"

namespace {

std::wstring Line(const wchar_t* field, const std::string& written, long long minimum, long long maximum) {
  return L"\n" + std::wstring(field) + L": " + EditTextField::LocalNumberText(Utf8ToWide(written)) + L" (" +
         std::to_wstring(minimum) + L" to " + std::to_wstring(maximum) + L")";
}

bool Outside(int32_t value, int32_t minimum, int32_t maximum) { return value < minimum || value > maximum; }

}  // namespace

std::wstring ValuesOutOfRange(const PreloaderData& project) {
  std::wstring lines;
  const int32_t width = project.GetTargetWidth(), height = project.GetTargetHeight();
  if (Outside(width, PreloaderData::GetTargetWidthMin(), PreloaderData::GetTargetWidthMax()))
    lines += Line(L"Stage width", project.NumberAsWritten("", "target_width", width),
                  PreloaderData::GetTargetWidthMin(), PreloaderData::GetTargetWidthMax());
  if (Outside(height, PreloaderData::GetTargetHeightMin(), PreloaderData::GetTargetHeightMax()))
    lines += Line(L"Stage height", project.NumberAsWritten("", "target_height", height),
                  PreloaderData::GetTargetHeightMin(), PreloaderData::GetTargetHeightMax());
  // As the builder reads it: a rate that is no number is outside too.
  const float fps = project.GetTargetFps();
  if (!(fps >= PreloaderData::GetTargetFpsMin() && fps <= PreloaderData::GetTargetFpsMax()))
    lines += Line(L"Frame rate", project.RealAsWritten("", "target_fps", fps),
                  static_cast<long long>(PreloaderData::GetTargetFpsMin()),
                  static_cast<long long>(PreloaderData::GetTargetFpsMax()));
  if (Outside(project.GetPercent(), PreloaderData::GetPercentMin(), PreloaderData::GetPercentMax()))
    lines += Line(L"Percentage to load", project.NumberAsWritten("", "percent", project.GetPercent()),
                  PreloaderData::GetPercentMin(), PreloaderData::GetPercentMax());
  return lines;
}
