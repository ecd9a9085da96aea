// The names of the controls and commands the program addresses, one namespace for each window
// and one for the menus. A control's signature is named after its object in the window's
// interface file (document_page::kChooseTarget is the object "chooseTarget" of the pane
// "documentPane" in IDD_MAIN_DIALOG.ui).
#pragma once

#include <cstdint>

#include "host/ui/Event.h"

// The menu and tool-bar commands: the actions of IDR_MENU.ui, each named after its action
// (kSaveAs is "actionSaveAs"); the tool-bar buttons of IDD_MAIN_DIALOG.ui carry the same
// commands.
namespace commands {

// No command value in this namespace equals any control signature further down in this header, so
// commands and control signatures can stand in one switch without duplicate case labels.
inline constexpr uint32_t kNew = host::ui::FourCC("new ");
inline constexpr uint32_t kOpen = host::ui::FourCC("open");
inline constexpr uint32_t kSave = host::ui::FourCC("save");
inline constexpr uint32_t kSaveAs = host::ui::FourCC("svas");
inline constexpr uint32_t kBuild = host::ui::FourCC("mExs");
inline constexpr uint32_t kExportFla = host::ui::FourCC("mExf");
// kPreview differs in value from display_page::kDisplayPreview, so the command and the Display
// page's preview control are separate values.
inline constexpr uint32_t kPreview = host::ui::FourCC("mPrv");
// The File menu's places for the recent projects and movies, which their submenus take.
inline constexpr uint32_t kRecentProjects = host::ui::FourCC("rcnp");
// kRecentProjects and kRecentMovies share their names with preferences_dialog members of different
// value, so wherever both namespaces are in scope the namespace must be written out to get the
// right one.
inline constexpr uint32_t kRecentMovies = host::ui::FourCC("rcnm");
inline constexpr uint32_t kQuit = host::ui::FourCC("quit");
// kUndo and kRedo, like kCut, kCopy, kPaste and kSelectAll after them, each have a value that
// differs from every other command in this namespace.
inline constexpr uint32_t kUndo = host::ui::FourCC("undV");
inline constexpr uint32_t kRedo = host::ui::FourCC("redV");
inline constexpr uint32_t kCut = host::ui::FourCC("cut ");
inline constexpr uint32_t kCopy = host::ui::FourCC("copy");
inline constexpr uint32_t kPaste = host::ui::FourCC("past");
inline constexpr uint32_t kSelectAll = host::ui::FourCC("sall");
inline constexpr uint32_t kPrefs = host::ui::FourCC("pref");
// kPalette differs in value from preloaders_palette::kPreloaderList, the list inside the palette
// window.
inline constexpr uint32_t kPalette = host::ui::FourCC("mPrl");
inline constexpr uint32_t kHelp = host::ui::FourCC("help");
inline constexpr uint32_t kAbout = host::ui::FourCC("abou");

}  // namespace commands

// The main window's own controls in IDD_MAIN_DIALOG.ui, outside the five panes; the tool-bar
// buttons there carry their commands.
namespace main_window {

// kPageTabs differs from preferences_dialog::kPrefTabs, so the main window's tabs and the
// preferences tabs can be told apart by value alone.
inline constexpr uint32_t kPageTabs = host::ui::FourCC("tbPl");

}  // namespace main_window

// The Document page's controls: the pane "documentPane" of IDD_MAIN_DIALOG.ui.
namespace document_page {

// kChooseTarget has the same value as imports_page::kImportsBrowse and
// background_image_dialog::kChooseImage; the value alone does not say which of the three buttons
// was meant.
inline constexpr uint32_t kChooseTarget = host::ui::FourCC("bBrw");
inline constexpr uint32_t kReadTargetAgain = host::ui::FourCC("bSyn");
inline constexpr uint32_t kTargetPath = host::ui::FourCC("eTgt");
inline constexpr uint32_t kTargetWidth = host::ui::FourCC("sWid");
inline constexpr uint32_t kTargetHeight = host::ui::FourCC("sHei");
inline constexpr uint32_t kTargetRate = host::ui::FourCC("sFps");
inline constexpr uint32_t kTargetVersion = host::ui::FourCC("sVer");
inline constexpr uint32_t kTargetSize = host::ui::FourCC("sSiz");
inline constexpr uint32_t kTargetFrames = host::ui::FourCC("sFrm");
// kStageWidth and kStageHeight equal display_page::kDisplayWidth and kDisplayHeight, so a
// comparison of the bare value cannot tell the stage size on this page from the size on the
// Display page.
inline constexpr uint32_t kStageWidth = host::ui::FourCC("eWid");
inline constexpr uint32_t kStageHeight = host::ui::FourCC("eHei");
inline constexpr uint32_t kStageRate = host::ui::FourCC("eFps");
inline constexpr uint32_t kBackgroundColor = host::ui::FourCC("bBgc");
inline constexpr uint32_t kBackgroundImage = host::ui::FourCC("cBgi");
inline constexpr uint32_t kBackgroundImageSettings = host::ui::FourCC("sBgi");
inline constexpr uint32_t kPreloadSimple = host::ui::FourCC("rSmp");
inline constexpr uint32_t kPreloadPercent = host::ui::FourCC("ePct");
inline constexpr uint32_t kPreloadSmart = host::ui::FourCC("rSma");
inline constexpr uint32_t kPreloadBuffer = host::ui::FourCC("eBuf");
// kTargetExternal7, kTargetExternal and kTargetMerge are three distinct values, as are the three
// loop choices below, so each radio button in a group can be recognised by its value.
inline constexpr uint32_t kTargetExternal7 = host::ui::FourCC("rEx7");
inline constexpr uint32_t kTargetExternal = host::ui::FourCC("rExt");
inline constexpr uint32_t kTargetMerge = host::ui::FourCC("rMrg");
inline constexpr uint32_t kLoopNoChange = host::ui::FourCC("rNoc");
inline constexpr uint32_t kLoopLoop = host::ui::FourCC("rLop");
inline constexpr uint32_t kLoopNoLoop = host::ui::FourCC("rStp");
// kRemovalEffect and kRemovalTime have values used nowhere else in this header, unlike the Message
// page's start and end controls, which the Imports page shares.
inline constexpr uint32_t kRemovalEffect = host::ui::FourCC("mFxo");
inline constexpr uint32_t kRemovalTime = host::ui::FourCC("eFxt");
inline constexpr uint32_t kProtectMovie = host::ui::FourCC("cLok");
inline constexpr uint32_t kCompressMovie = host::ui::FourCC("cCmp");
inline constexpr uint32_t kBuiltSize = host::ui::FourCC("sPsz");

}  // namespace document_page

// The Display page's controls: the pane "displayPane" of IDD_MAIN_DIALOG.ui.
namespace display_page {

inline constexpr uint32_t kUseDisplay = host::ui::FourCC("cDsp");
// kDisplayPreview differs in value from commands::kPreview and from
// background_image_dialog::kImagePreview.
inline constexpr uint32_t kDisplayPreview = host::ui::FourCC("uPrv");
inline constexpr uint32_t kDisplayName = host::ui::FourCC("sNam");
inline constexpr uint32_t kDisplayNotice = host::ui::FourCC("sNtc");
inline constexpr uint32_t kDisplayWidth = host::ui::FourCC("eWid");
inline constexpr uint32_t kDisplayHeight = host::ui::FourCC("eHei");
inline constexpr uint32_t kDisplayX = host::ui::FourCC("eSkx");
inline constexpr uint32_t kDisplayY = host::ui::FourCC("eSky");
// kDisplayAlignToDoc equals message_page::kMessageAlignToStage and
// imports_page::kImportsAlignToDoc, while progress_page::kProgressAlignToDoc has a value of its
// own.
inline constexpr uint32_t kDisplayAlignToDoc = host::ui::FourCC("cAld");
// The six alignment buttons here have values used nowhere else in this header; the Progress page's
// six are likewise its own.
inline constexpr uint32_t kDisplayAlignLeft = host::ui::FourCC("bSal");
inline constexpr uint32_t kDisplayAlignCenter = host::ui::FourCC("bSac");
inline constexpr uint32_t kDisplayAlignRight = host::ui::FourCC("bSar");
inline constexpr uint32_t kDisplayAlignTop = host::ui::FourCC("bSat");
inline constexpr uint32_t kDisplayAlignMiddle = host::ui::FourCC("bSam");
inline constexpr uint32_t kDisplayAlignBottom = host::ui::FourCC("bSab");
inline constexpr uint32_t kDisplayTypePanel = host::ui::FourCC("uTyp");
// kDisplayRotate through kDisplaySkew1 equal, one for one, the rotate, angle and skew controls of
// progress_page and message_page, so all three panes share these five values.
inline constexpr uint32_t kDisplayRotate = host::ui::FourCC("rRot");
inline constexpr uint32_t kDisplayAngle = host::ui::FourCC("eRot");
inline constexpr uint32_t kDisplaySkew = host::ui::FourCC("rSkw");
inline constexpr uint32_t kDisplaySkew0 = host::ui::FourCC("eSk0");
inline constexpr uint32_t kDisplaySkew1 = host::ui::FourCC("eSk1");

}  // namespace display_page

// The Progress page's controls: the pane "progressPane" of IDD_MAIN_DIALOG.ui.
namespace progress_page {

// These values are repeated under the same names in ProgressPageControls.h; keep the two headers
// alike whenever a signature here changes.
inline constexpr uint32_t kProgressList = host::ui::FourCC("lPrg");
inline constexpr uint32_t kProgressAdd = host::ui::FourCC("bAdd");
inline constexpr uint32_t kProgressRemove = host::ui::FourCC("bRem");
inline constexpr uint32_t kProgressFormat = host::ui::FourCC("mPfm");
inline constexpr uint32_t kProgressText = host::ui::FourCC("ePfm");
inline constexpr uint32_t kProgressFont = host::ui::FourCC("bPfo");
inline constexpr uint32_t kProgressColor = host::ui::FourCC("bPco");
inline constexpr uint32_t kProgressAlpha = host::ui::FourCC("ePal");
inline constexpr uint32_t kProgressX = host::ui::FourCC("ePtx");
inline constexpr uint32_t kProgressY = host::ui::FourCC("ePty");
inline constexpr uint32_t kProgressAlignToDoc = host::ui::FourCC("cPad");
inline constexpr uint32_t kProgressLeading = host::ui::FourCC("ePle");
inline constexpr uint32_t kProgressLeft = host::ui::FourCC("bPal");
inline constexpr uint32_t kProgressCenter = host::ui::FourCC("bPac");
inline constexpr uint32_t kProgressRight = host::ui::FourCC("bPar");
inline constexpr uint32_t kProgressTop = host::ui::FourCC("bPat");
inline constexpr uint32_t kProgressMiddle = host::ui::FourCC("bPam");
inline constexpr uint32_t kProgressBottom = host::ui::FourCC("bPab");
inline constexpr uint32_t kProgressRotate = host::ui::FourCC("rRot");
inline constexpr uint32_t kProgressRotation = host::ui::FourCC("eRot");
inline constexpr uint32_t kProgressSkew = host::ui::FourCC("rSkw");
inline constexpr uint32_t kProgressSkew0 = host::ui::FourCC("eSk0");
inline constexpr uint32_t kProgressSkew1 = host::ui::FourCC("eSk1");

}  // namespace progress_page

// The Message page's controls: the pane "messagePane" of IDD_MAIN_DIALOG.ui.
namespace message_page {

inline constexpr uint32_t kMessageList = host::ui::FourCC("lMsg");
// kAddMessage and kRemoveMessage equal progress_page::kProgressAdd and kProgressRemove and
// imports_page::kImportsAdd and kImportsRemove, so the three pages with a list share these two
// button values.
inline constexpr uint32_t kAddMessage = host::ui::FourCC("bAdd");
inline constexpr uint32_t kRemoveMessage = host::ui::FourCC("bRem");
inline constexpr uint32_t kMessageText = host::ui::FourCC("eTxt");
// kMessageFont and kMessageColor differ from progress_page::kProgressFont and kProgressColor, so
// the two pages' font and colour buttons are distinct values.
inline constexpr uint32_t kMessageFont = host::ui::FourCC("bFnt");
inline constexpr uint32_t kMessageColor = host::ui::FourCC("bFco");
inline constexpr uint32_t kMessageAlpha = host::ui::FourCC("eAlp");
inline constexpr uint32_t kMessageX = host::ui::FourCC("eTxx");
inline constexpr uint32_t kMessageY = host::ui::FourCC("eTxy");
inline constexpr uint32_t kMessageAlignToStage = host::ui::FourCC("cAld");
// kMessageAlignHal to kMessageAlignVab equal imports_page::kImportsLeft to kImportsBottom in the
// same order.
inline constexpr uint32_t kMessageAlignHal = host::ui::FourCC("bHal");
inline constexpr uint32_t kMessageAlignHac = host::ui::FourCC("bHac");
inline constexpr uint32_t kMessageAlignHar = host::ui::FourCC("bHar");
inline constexpr uint32_t kMessageAlignVat = host::ui::FourCC("bVat");
inline constexpr uint32_t kMessageAlignVac = host::ui::FourCC("bVac");
inline constexpr uint32_t kMessageAlignVab = host::ui::FourCC("bVab");
inline constexpr uint32_t kMessageTracking = host::ui::FourCC("eTrk");
inline constexpr uint32_t kMessageLeading = host::ui::FourCC("eLed");
inline constexpr uint32_t kMessageEffect = host::ui::FourCC("mTfx");
inline constexpr uint32_t kMessageEffectProperties = host::ui::FourCC("bTfx");
// kMessageStartType to kMessageEndUnit equal imports_page::kImportsStartType to kImportsEndUnit
// one for one.
inline constexpr uint32_t kMessageStartType = host::ui::FourCC("mStr");
inline constexpr uint32_t kMessageStart = host::ui::FourCC("eStr");
inline constexpr uint32_t kMessageStartUnit = host::ui::FourCC("sStr");
inline constexpr uint32_t kMessageEndType = host::ui::FourCC("mEnd");
inline constexpr uint32_t kMessageEnd = host::ui::FourCC("eEnd");
inline constexpr uint32_t kMessageEndUnit = host::ui::FourCC("sEnd");
inline constexpr uint32_t kMessageRotate = host::ui::FourCC("rRot");
inline constexpr uint32_t kMessageRotation = host::ui::FourCC("eRot");
inline constexpr uint32_t kMessageSkew = host::ui::FourCC("rSkw");
inline constexpr uint32_t kMessageSkew0 = host::ui::FourCC("eSk0");
inline constexpr uint32_t kMessageSkew1 = host::ui::FourCC("eSk1");

}  // namespace message_page

// The Imports page's controls: the pane "importsPane" of IDD_MAIN_DIALOG.ui.
namespace imports_page {

// kImportsList differs from kMessageList and kProgressList, while the add and remove buttons that
// follow share their values with those two pages.
inline constexpr uint32_t kImportsList = host::ui::FourCC("lImp");
inline constexpr uint32_t kImportsAdd = host::ui::FourCC("bAdd");
inline constexpr uint32_t kImportsRemove = host::ui::FourCC("bRem");
inline constexpr uint32_t kImportsBrowse = host::ui::FourCC("bBrw");
inline constexpr uint32_t kImportsPath = host::ui::FourCC("ePth");
inline constexpr uint32_t kImportsStartWidth = host::ui::FourCC("eWds");
inline constexpr uint32_t kImportsWidthScale = host::ui::FourCC("eWdx");
inline constexpr uint32_t kImportsFinalWidth = host::ui::FourCC("eWdf");
inline constexpr uint32_t kImportsStartHeight = host::ui::FourCC("eHes");
inline constexpr uint32_t kImportsHeightScale = host::ui::FourCC("eHex");
inline constexpr uint32_t kImportsFinalHeight = host::ui::FourCC("eHef");
inline constexpr uint32_t kImportsX = host::ui::FourCC("eImx");
inline constexpr uint32_t kImportsY = host::ui::FourCC("eImy");
inline constexpr uint32_t kImportsAlignToDoc = host::ui::FourCC("cAld");
inline constexpr uint32_t kImportsLeft = host::ui::FourCC("bHal");
inline constexpr uint32_t kImportsCenter = host::ui::FourCC("bHac");
inline constexpr uint32_t kImportsRight = host::ui::FourCC("bHar");
inline constexpr uint32_t kImportsTop = host::ui::FourCC("bVat");
inline constexpr uint32_t kImportsMiddle = host::ui::FourCC("bVac");
inline constexpr uint32_t kImportsBottom = host::ui::FourCC("bVab");
inline constexpr uint32_t kImportsStartType = host::ui::FourCC("mStr");
inline constexpr uint32_t kImportsStart = host::ui::FourCC("eStr");
inline constexpr uint32_t kImportsStartUnit = host::ui::FourCC("sStr");
inline constexpr uint32_t kImportsEndType = host::ui::FourCC("mEnd");
inline constexpr uint32_t kImportsEnd = host::ui::FourCC("eEnd");
inline constexpr uint32_t kImportsEndUnit = host::ui::FourCC("sEnd");
inline constexpr uint32_t kImportsEmbed = host::ui::FourCC("cEmb");
inline constexpr uint32_t kImportsExportLabel = host::ui::FourCC("sExp");
// kImportsExportType, kImportsQualityLabel and kImportsQuality equal background_image_dialog's
// kExportType, kQualityCaption and kQuality.
inline constexpr uint32_t kImportsExportType = host::ui::FourCC("mExp");
inline constexpr uint32_t kImportsQualityLabel = host::ui::FourCC("sQul");
inline constexpr uint32_t kImportsQuality = host::ui::FourCC("eQul");
// kImportsBitmapShift and background_image_dialog::kAdjustBitmapShift are different values despite
// their similar names.
inline constexpr uint32_t kImportsBitmapShift = host::ui::FourCC("cBsh");

}  // namespace imports_page

// The background image dialog's controls: IDD_BGIMAGE_SETTINGS.ui.
namespace background_image_dialog {

inline constexpr uint32_t kChooseImage = host::ui::FourCC("bBrw");
inline constexpr uint32_t kImagePath = host::ui::FourCC("sPth");
inline constexpr uint32_t kImageSize = host::ui::FourCC("sDim");
inline constexpr uint32_t kImagePreview = host::ui::FourCC("uPvw");
inline constexpr uint32_t kExportType = host::ui::FourCC("mExp");
inline constexpr uint32_t kQualityCaption = host::ui::FourCC("sQul");
inline constexpr uint32_t kQuality = host::ui::FourCC("eQul");
inline constexpr uint32_t kTile = host::ui::FourCC("cTil");
inline constexpr uint32_t kScaleToFit = host::ui::FourCC("cScl");
inline constexpr uint32_t kAdjustBitmapShift = host::ui::FourCC("cAdj");
inline constexpr uint32_t kImageWidth = host::ui::FourCC("eBgw");
inline constexpr uint32_t kImageHeight = host::ui::FourCC("eBgh");
inline constexpr uint32_t kImageX = host::ui::FourCC("eBgx");
inline constexpr uint32_t kImageY = host::ui::FourCC("eBgy");
// kCancelButton and kOkButton have the same values as preferences_dialog's two buttons;
// build_progress::kCancel shares the Cancel value and page_host_dialog::kClose the OK value.
inline constexpr uint32_t kCancelButton = host::ui::FourCC("not!");
inline constexpr uint32_t kOkButton = host::ui::FourCC("ok  ");

}  // namespace background_image_dialog

// The preferences dialog's controls: IDD_PREFS.ui.
namespace preferences_dialog {

inline constexpr uint32_t kPrefTabs = host::ui::FourCC("tbPf");
// Unlike the commands of the same names, these two are controls of this dialog with values of
// their own; qualify them with the namespace where commands is also in scope.
inline constexpr uint32_t kRecentProjects = host::ui::FourCC("mRcp");
inline constexpr uint32_t kRecentMovies = host::ui::FourCC("mRci");
inline constexpr uint32_t kDefaultFont = host::ui::FourCC("bDff");
inline constexpr uint32_t kUseRelativePaths = host::ui::FourCC("cRel");
inline constexpr uint32_t kSaveRelativePaths = host::ui::FourCC("cPrr");
inline constexpr uint32_t kCheckUpdates = host::ui::FourCC("cUpd");
inline constexpr uint32_t kCheckNow = host::ui::FourCC("bUpd");
inline constexpr uint32_t kWarnImportImages = host::ui::FourCC("cImp");
inline constexpr uint32_t kWarnExternalTarget = host::ui::FourCC("cExt");
inline constexpr uint32_t kCancelButton = host::ui::FourCC("not!");
inline constexpr uint32_t kOkButton = host::ui::FourCC("ok  ");

}  // namespace preferences_dialog

// The preloaders palette's controls: IDD_PRELOADERS.ui.
namespace preloaders_palette {

// kPreloaderList's value appears nowhere else in this header.
inline constexpr uint32_t kPreloaderList = host::ui::FourCC("tPrl");
// Over the list while it is empty: where the library movies were looked for.
inline constexpr uint32_t kLibraryNote = host::ui::FourCC("sLib");

}  // namespace preloaders_palette

// The effect properties window's controls: IDD_FX_PROPERTIES.ui.
namespace page_host_dialog {

// kClose has the OK buttons' value, so the one button of this window matches kOkButton of the two
// dialogs above when compared by value.
inline constexpr uint32_t kClose = host::ui::FourCC("ok  ");

}  // namespace page_host_dialog

// The window a build runs under, IDD_BUILD_PROGRESS.ui.
namespace build_progress {

// kStep, kBar and kBytes have values used nowhere else in this header; kCancel equals the dialogs'
// kCancelButton.
inline constexpr uint32_t kStep = host::ui::FourCC("bStp");
inline constexpr uint32_t kBar = host::ui::FourCC("bBar");
inline constexpr uint32_t kBytes = host::ui::FourCC("bByt");
inline constexpr uint32_t kCancel = host::ui::FourCC("not!");

}  // namespace build_progress
