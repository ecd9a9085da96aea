/*
 * Turns a style word into a host alert and the pressed item into a result code. AlertForStyle
 * picks the icon and button texts, RunAlert shows them, and MapResult maps item 1, 2 or 3 back to
 * Ok, Cancel or No. Every Show function ends in ShowMessageSheet. The formatted ones first fill
 * the detail with FormatMessage, and the numbered ones first look their texts up in the main
 * string table.
 */
#include "ui/MessageBox.h"

#include "host/StringTable.h"

namespace ui {
namespace {

std::wstring Numbered(int number, const wchar_t* fallback) {
  // A number missing from the table gives the fallback text.
  const std::wstring* text = host::strings::MainStringTable().Find(number);
  return text != nullptr ? *text : std::wstring(fallback);
}

// Style buttons as flags, first one set wins; 0 when none is set.
MessageBoxStyle ButtonFlag(MessageBoxStyle style) {
  // The order decides on mixed bits: 0x0A (OK/Cancel plus Yes/No) counts as kStyleOkCancel.
  for (MessageBoxStyle f : {kStyleOk, kStyleOkCancel, kStyleRetryCancel, kStyleYesNo, kStyleYesCancelNo,
                            kStyleSaveChanges, kStyleRetryIgnoreAbort}) {
    if ((style & f) != 0) return f;
  }
  return 0;
}

}  // namespace

host::ui::AlertSpec AlertForStyle(MessageBoxStyle style) {
  host::ui::AlertSpec spec;
  // Icons rank Stop, Caution, Note, so 0x300 shows the stop icon.
  spec.icon = (style & kStyleStop) != 0      ? host::ui::AlertIcon::kStop
              : (style & kStyleCaution) != 0 ? host::ui::AlertIcon::kCaution
              : (style & kStyleNote) != 0    ? host::ui::AlertIcon::kNote
                                             : host::ui::AlertIcon::kPlain;
  switch (ButtonFlag(style)) {
    case kStyleOkCancel:
      // Texts 11100 to 11103 come from the table with English fallbacks; the other button texts
      // are fixed.
      spec.defaultText = Numbered(11100, L"OK");
      spec.cancelText = Numbered(11101, L"Cancel");
      break;
    case kStyleRetryCancel:
      spec.defaultText = L"Retry";
      spec.cancelText = Numbered(11101, L"Cancel");
      break;
    case kStyleYesNo:
      spec.defaultText = Numbered(11102, L"Yes");
      spec.cancelText = Numbered(11103, L"No");
      break;
    case kStyleYesCancelNo:
      spec.defaultText = Numbered(11102, L"Yes");
      spec.cancelText = Numbered(11101, L"Cancel");
      spec.otherText = Numbered(11103, L"No");
      break;
    case kStyleSaveChanges:
      spec.defaultText = L"Save";
      spec.cancelText = L"Cancel";
      spec.otherText = L"Don't Save";
      break;
    case kStyleRetryIgnoreAbort:
      spec.defaultText = L"Retry";
      spec.cancelText = L"Ignore";
      spec.otherText = L"Abort";
      break;
    default: break;  // one OK button with the system's text
  }
  return spec;
}

MessageResult MapResult(MessageBoxStyle style, int item) {
  // Items outside 1..3, such as 0 when the alert was not shown, count as Cancel.
  if (item < 1 || item > 3) return kResultCancel;
  switch (ButtonFlag(style)) {
    // A single OK button makes any shown item OK.
    case kStyleOk: return kResultOk;
    // Yes/No: item 2 (No) gives kResultNo and item 3 gives Cancel.
    case kStyleYesNo: return item == 1 ? kResultOk : item == 2 ? kResultNo : kResultCancel;
    case kStyleYesCancelNo:
    case kStyleSaveChanges:
    // Three-button styles put Cancel on item 2 and the other button (No, Don't Save, Abort) on
    // item 3.
    case kStyleRetryIgnoreAbort: return item == 1 ? kResultOk : item == 2 ? kResultCancel : kResultNo;
    // Two-button and plain styles: only item 1 is OK.
    default: return item == 1 ? kResultOk : kResultCancel;
  }
}

MessageResult ShowMessageSheet(WindowRef parent, MessageBoxStyle style, std::wstring_view heading,
                               std::wstring_view detail) {
  host::ui::AlertSpec spec = AlertForStyle(style);
  spec.heading = heading;
  spec.detail = detail;
  return MapResult(style, host::ui::RunAlert(spec, parent));
}

MessageResult ShowMessageBox(WindowRef parent, MessageBoxStyle style, std::wstring_view heading,
                             std::wstring_view format, MessageArgs args) {
  std::wstring detail;
  // A detail the arguments don't fit is shown unformatted.
  if (!FormatMessage(format, std::span<const MessageArg>(args.begin(), args.size()), detail)) detail = format;
  return ShowMessageSheet(parent, style, heading, detail);
}

MessageResult ShowNoteBox(WindowRef parent, std::wstring_view heading, std::wstring_view format, MessageArgs args) {
  return ShowMessageBox(parent, kStyleNote | kStyleOk, heading, format, args);
}

MessageResult ShowErrorBox(WindowRef parent, std::wstring_view heading, std::wstring_view format, MessageArgs args) {
  return ShowMessageBox(parent, kStyleStop | kStyleOk, heading, format, args);
}

MessageResult ShowErrorCodeBox(WindowRef parent, int code) {
  std::wstring heading;
  // Code 5 gives the heading "Err: 5" and the detail "Type: 5".
  FormatMessage(L"Err: %d", std::initializer_list<MessageArg>{(long long)code}, heading);
  return ShowMessageBox(parent, kStyleStop | kStyleOk, heading, L"Type: %d", {(long long)code});
}

MessageResult ShowMessageBoxById(WindowRef parent, MessageBoxStyle style, int headingNumber, int detailNumber,
                                 MessageArgs args) {
  // A missing number gives an empty heading or detail.
  return ShowMessageBox(parent, style, Numbered(headingNumber, L""), Numbered(detailNumber, L""), args);
}

MessageResult ShowErrorBoxById(WindowRef parent, int headingNumber, int detailNumber, MessageArgs args) {
  const std::wstring* heading = host::strings::MainStringTable().Find(headingNumber);
  // A missing heading becomes "Error".
  return ShowErrorBoxById(parent, heading != nullptr ? std::wstring_view(*heading) : L"Error", detailNumber, args);
}

MessageResult ShowErrorBoxById(WindowRef parent, std::wstring_view heading, int detailNumber, MessageArgs args) {
  const std::wstring* detail = host::strings::MainStringTable().Find(detailNumber);
  // Without the detail text, "Error" is shown as it stands and the arguments are not used.
  if (detail == nullptr) return ShowMessageSheet(parent, kStyleStop | kStyleOk, heading, L"Error");
  return ShowMessageBox(parent, kStyleStop | kStyleOk, heading, *detail, args);
}

MessageResult ShowNoteBoxById(WindowRef parent, int headingNumber, int detailNumber, MessageArgs args) {
  return ShowMessageBoxById(parent, kStyleNote | kStyleOk, headingNumber, detailNumber, args);
}

}  // namespace ui
