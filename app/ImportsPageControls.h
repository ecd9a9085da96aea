// The Imports page's controls: the pane "importsPane" of IDD_MAIN_DIALOG.ui.
// Each signature is named after its object there: kChooseTarget is the object "chooseTarget".
#pragma once

#include <cstdint>

#include "host/ui/Event.h"

namespace imports_page {

// The first letter follows the control's kind in ImportsPage: l the list, b push and radio
// buttons, e text fields, c check boxes, m popups, s labels. All thirty-two strings differ.
inline constexpr uint32_t kImportsList = host::ui::FourCC("lImp");
inline constexpr uint32_t kImportsAdd = host::ui::FourCC("bAdd");
inline constexpr uint32_t kImportsRemove = host::ui::FourCC("bRem");
inline constexpr uint32_t kImportsBrowse = host::ui::FourCC("bBrw");
inline constexpr uint32_t kImportsPath = host::ui::FourCC("ePth");
// Each dimension has three fields: start size, scale and final size. The size is taken as a scale
// in percent or as a final size in pixels.
inline constexpr uint32_t kImportsStartWidth = host::ui::FourCC("eWds");
inline constexpr uint32_t kImportsWidthScale = host::ui::FourCC("eWdx");
inline constexpr uint32_t kImportsFinalWidth = host::ui::FourCC("eWdf");
inline constexpr uint32_t kImportsStartHeight = host::ui::FourCC("eHes");
inline constexpr uint32_t kImportsHeightScale = host::ui::FourCC("eHex");
inline constexpr uint32_t kImportsFinalHeight = host::ui::FourCC("eHef");
inline constexpr uint32_t kImportsX = host::ui::FourCC("eImx");
inline constexpr uint32_t kImportsY = host::ui::FourCC("eImy");
inline constexpr uint32_t kImportsAlignToDoc = host::ui::FourCC("cAld");
// Alignment() groups these six: left, center and right across; top, middle and bottom down.
inline constexpr uint32_t kImportsLeft = host::ui::FourCC("bHal");
inline constexpr uint32_t kImportsCenter = host::ui::FourCC("bHac");
inline constexpr uint32_t kImportsRight = host::ui::FourCC("bHar");
inline constexpr uint32_t kImportsTop = host::ui::FourCC("bVat");
inline constexpr uint32_t kImportsMiddle = host::ui::FourCC("bVac");
inline constexpr uint32_t kImportsBottom = host::ui::FourCC("bVab");
// Start and end each have a type popup, a value field and a unit label. The field holds seconds or
// a percentage, as the type says.
inline constexpr uint32_t kImportsStartType = host::ui::FourCC("mStr");
inline constexpr uint32_t kImportsStart = host::ui::FourCC("eStr");
inline constexpr uint32_t kImportsStartUnit = host::ui::FourCC("sStr");
inline constexpr uint32_t kImportsEndType = host::ui::FourCC("mEnd");
inline constexpr uint32_t kImportsEnd = host::ui::FourCC("eEnd");
inline constexpr uint32_t kImportsEndUnit = host::ui::FourCC("sEnd");
// These are the picture settings that ShowImageSettings shows or hides. A click on the embed box,
// or a chosen export type, goes through OnImageExportChosen as one edit.
inline constexpr uint32_t kImportsEmbed = host::ui::FourCC("cEmb");
inline constexpr uint32_t kImportsExportLabel = host::ui::FourCC("sExp");
inline constexpr uint32_t kImportsExportType = host::ui::FourCC("mExp");
inline constexpr uint32_t kImportsQualityLabel = host::ui::FourCC("sQul");
inline constexpr uint32_t kImportsQuality = host::ui::FourCC("eQul");
inline constexpr uint32_t kImportsBitmapShift = host::ui::FourCC("cBsh");

}  // namespace imports_page
