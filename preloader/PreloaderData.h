// The project: every setting of one preloader, its ordered lists of progress messages, load
// messages and imports with their selections, the background image, and the chosen display
// and removal effect. It reads and writes itself as the "preloader_data" element of the
// project document.
//
// Every setter checks its range first (false and no change outside it) and, when the value
// really changes, adds 1 to the one modification counter of the process (ProjectTypes.h),
// which the undo machinery reads around each edit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Signal.h"
#include "platform/WideString.h"
#include "preloader/BackgroundImage.h"
#include "preloader/ImportItem.h"
#include "preloader/Messages.h"
#include "preloader/PreloaderDisplay.h"
#include "preloader/ProjectTypes.h"
#include "preloader/RemovalEffect.h"
#include "preloader/SkipButton.h"
#include "preloader/TextEffect.h"

class PreloaderData {
 public:
  PreloaderData();
  ~PreloaderData();
  PreloaderData(const PreloaderData&) = delete;
  PreloaderData& operator=(const PreloaderData&) = delete;

  // Every setting back to its value for a new project, the lists emptied; counts nothing.
  void Reset();

  // --- settings ---
  bool SetTargetUrl(const WideString& url);
  // Both 1..5000. A real change fires the before-change signal (old size still stored),
  // stores the size, realigns the display, the messages and the imports, fits a background
  // picture that scales to the stage, then fires the after-change signal.
  bool SetTargetSize(int32_t width, int32_t height);
  // One side, checked by its own range alone: the other stays as it is stored, also where a
  // project file gave it outside its range (the build refuses such a stage). A change does
  // what SetTargetSize does.
  bool SetTargetWidth(int32_t width);
  bool SetTargetHeight(int32_t height);
  bool SetTargetOriginX(int32_t x);
  bool SetTargetOriginY(int32_t y);
  bool SetTargetFps(float fps);  // 1.0..120.0
  void SetBackgroundColor(uint32_t color);
  void SetPreloadMode(PreloadMode mode);
  void SetTargetType(TargetType type);
  void SetTargetLoopType(TargetLoopType type);
  bool SetPercent(int32_t percent);  // 0..100
  bool SetBufferFactor(double factor);
  void SetProtect(bool on);
  void SetCompress(bool on);
  void SetUseRelativeSwfPath(bool on);
  void SetLockRoot(bool on);
  void SetDisplayEnabled(bool on);
  void SetDisplay(PreloaderDisplay* display);
  void SetRemovalEffect(RemovalEffect* effect);
  void SetPreviewMode(bool preview, bool displayOnly);
  // The skip button (an entry of the skip-button list, or null) and whether the movie shows
  // it. Neither is saved, and no command sets them yet; a reset leaves the button.
  void SetSkipButton(SkipButton* button) { skipButton_ = button; }
  void SetSkipButtonEnabled(bool on) { skipButtonEnabled_ = on; }

  static constexpr int32_t GetTargetWidthMin() { return 1; }
  static constexpr int32_t GetTargetWidthMax() { return 5000; }
  static constexpr int32_t GetTargetHeightMin() { return 1; }
  static constexpr int32_t GetTargetHeightMax() { return 5000; }
  static constexpr float GetTargetFpsMin() { return 1.0f; }
  static constexpr float GetTargetFpsMax() { return 120.0f; }
  static constexpr int32_t GetPercentMin() { return 0; }
  static constexpr int32_t GetPercentMax() { return 100; }

  const WideString& GetTargetUrl() const { return targetUrl_; }
  int32_t GetTargetWidth() const { return targetWidth_; }
  int32_t GetTargetHeight() const { return targetHeight_; }
  StageSize GetStage() const { return {targetWidth_, targetHeight_}; }
  int32_t GetTargetXPos() const { return targetXPos_; }
  int32_t GetTargetYPos() const { return targetYPos_; }
  int32_t GetTargetOriginX() const { return targetOriginX_; }
  int32_t GetTargetOriginY() const { return targetOriginY_; }
  uint32_t GetBackgroundColor() const { return backgroundColor_; }
  float GetTargetFps() const { return targetFps_; }
  int32_t GetPreloadMode() const { return preloadMode_; }
  int32_t GetTargetType() const { return targetType_; }
  int32_t GetTargetLoopType() const { return loopType_; }
  double GetBufferFactor() const { return bufferFactor_; }
  int32_t GetPercent() const { return percent_; }
  uint32_t GetForcedMinDisplayMsec() const { return forcedMinDisplayMsec_; }
  bool IsDisplayEnabled() const { return displayEnabled_; }
  bool IsSkipButtonEnabled() const { return skipButtonEnabled_; }
  bool GetProtect() const { return protect_; }
  bool GetCompress() const { return compress_; }
  bool GetUseRelativeSwfPath() const { return useRelativeSwfPath_; }
  bool GetLockRoot() const { return lockRoot_; }
  bool IsPreview() const { return preview_; }
  bool IsDisplayOnlyPreview() const { return displayOnlyPreview_; }

  PreloaderDisplay* GetDisplay() const { return display_; }
  SkipButton* GetSkipButton() const { return skipButton_; }
  RemovalEffect* GetRemovalEffect() const { return removalEffect_; }
  BackgroundImage& GetBackgroundImage() { return backgroundImage_; }
  const BackgroundImage& GetBackgroundImage() const { return backgroundImage_; }
  PreloaderLibrary& GetPreloaderLibrary() { return preloaderLibrary_; }
  const PreloaderLibrary& GetPreloaderLibrary() const { return preloaderLibrary_; }
  TextEffectLibrary& GetTextEffectLibrary() { return textEffectLibrary_; }
  const TextEffectLibrary& GetTextEffectLibrary() const { return textEffectLibrary_; }
  RemovalEffectLibrary& GetRemovalEffectLibrary() { return removalEffectLibrary_; }
  SkipButtonList& GetSkipButtonList() { return skipButtonList_; }

  // The saved attributes of a "display" element whose display the library does not hold
  // (empty otherwise). They are written back as they were until a display is chosen.
  const std::vector<std::pair<std::wstring, std::wstring>>& GetUnresolvedDisplay() const { return unresolvedDisplay_; }

  // The numbers of the last document read that were not written as plain numbers, or lay
  // beyond what their values hold, each with the value it was read as (the program writes
  // only plain numbers: its own files have none).
  const std::vector<projectxml::NumberNote>& GetNumberNotes() const { return numberNotes_; }
  // The numbers of the last document read whose text is not the one the program writes for
  // the value read ("-0", "007", ".5", each noted one), each with its text whole.
  const std::vector<projectxml::NumberNote>& GetNumberSpellings() const { return numberSpellings_; }
  // A value as the user wrote it: the text it was read from ("-0", "007", "1e3", "5pt") where
  // that is not how the program writes the value, the attribute is that of the element that
  // `where` names ("load message 2", "" for the project's own attributes) and the value is
  // still the one read; else the value in decimal.
  std::string NumberAsWritten(const std::string& where, const char* attribute, int64_t value) const;
  // The same for a real value held as a float (the frame rate): the text it was read from
  // (".5", "4.9e-324", "2147483647" held as 2147483648), or the value as the program writes it
  // (XmlFormatFloat).
  std::string RealAsWritten(const std::string& where, const char* attribute, float value) const;

  // --- lists ---
  // Stores the index when it is valid, else -1; returns the list's length.
  int SelectProgressMessage(int index);
  int SelectLoadMessage(int index);
  int SelectImport(int index);
  int GetProgressMessageSelection() const { return progressSelection_; }
  int GetLoadMessageSelection() const { return loadSelection_; }
  int GetImportSelection() const { return importSelection_; }
  int GetProgressMessageCount() const { return static_cast<int>(progressMessages_.size()); }
  int GetLoadMessageCount() const { return static_cast<int>(loadMessages_.size()); }
  int GetImportCount() const { return static_cast<int>(imports_.size()); }
  // Null for an index outside the list.
  ProgressMessage* GetProgressMessage(int index) const;
  LoadMessage* GetLoadMessage(int index) const;
  ImportItem* GetImport(int index) const;
  // Takes the element and inserts it (index <= 0: first; past the end: last); returns its
  // position, -1 for a null element. A load message gets the effect "None" when it has none.
  int InsertProgressMessage(std::unique_ptr<ProgressMessage> message, int index);
  int InsertLoadMessage(std::unique_ptr<LoadMessage> message, int index);
  int InsertImport(std::unique_ptr<ImportItem> item, int index);
  // Deletes the element; false for an index outside the list. Selections don't move.
  bool DeleteProgressMessage(int index);
  bool DeleteLoadMessage(int index);
  bool DeleteImport(int index);
  void AlignProgressMessages();
  void AlignLoadMessages();
  void AlignImports();

  // The counter of changes (see ProjectTypes.h); with reset, it starts again at 0.
  int32_t GetModificationCount(bool reset);

  // The SWF version of the movie the generator writes for this project: the one its parts need,
  // at least the target movie's (read from the target's header).
  int GetSwfVersion() const;
  // The same for a target whose header is at hand: `targetVersion` is its version (0 for no
  // target, or one whose header does not read).
  int GetSwfVersionForTarget(int targetVersion) const;

  // --- document ---
  bool WriteXml(XmlWriter& writer) const;
  bool ReadXml(const XmlElement& element);
  bool ReadRemovalEffectXml(const XmlElement& element);
  bool ReadDisplayXml(const XmlElement& element);
  bool ReadProgressMessagesXml(const XmlElement& element);
  bool ReadLoadMessagesXml(const XmlElement& element);
  bool ReadImportsXml(const XmlElement& element);

  Signal<PreloaderData*>& BeforeStageSizeChange() { return beforeSizeChange_; }
  Signal<PreloaderData*>& AfterStageSizeChange() { return afterSizeChange_; }

 private:
  // Stores a size already checked: SetTargetSize's work after its range check.
  bool StoreTargetSize(int32_t width, int32_t height);
  void ReadListSelection(const XmlElement& element, int& selection);
  static void WriteListSelection(XmlWriter& w, int selection);

  Signal<PreloaderData*> beforeSizeChange_;
  Signal<PreloaderData*> afterSizeChange_;
  std::vector<std::unique_ptr<ProgressMessage>> progressMessages_;
  std::vector<std::unique_ptr<LoadMessage>> loadMessages_;
  std::vector<std::unique_ptr<ImportItem>> imports_;
  int progressSelection_ = -1;
  int loadSelection_ = -1;
  int importSelection_ = -1;
  BackgroundImage backgroundImage_;
  PreloaderDisplay* display_ = nullptr;
  SkipButton* skipButton_ = nullptr;
  RemovalEffect* removalEffect_ = nullptr;
  PreloaderLibrary preloaderLibrary_;
  TextEffectLibrary textEffectLibrary_;
  SkipButtonList skipButtonList_;
  RemovalEffectLibrary removalEffectLibrary_;
  std::vector<std::pair<std::wstring, std::wstring>> unresolvedDisplay_;
  std::vector<projectxml::NumberNote> numberNotes_;
  // The numbers of the last document read whose text is not the one the program writes.
  std::vector<projectxml::NumberNote> numberSpellings_;
  uint32_t forcedMinDisplayMsec_ = 0;
  WideString targetUrl_;
  int32_t targetWidth_ = 300;
  int32_t targetHeight_ = 200;
  int32_t targetXPos_ = 0;
  int32_t targetYPos_ = 0;
  int32_t targetOriginX_ = 0;
  int32_t targetOriginY_ = 0;
  uint32_t backgroundColor_ = 0xFFFFFF;
  float targetFps_ = 12.0f;
  int32_t preloadMode_ = kPreloadSimple;
  int32_t targetType_ = kTargetExternal7;
  double bufferFactor_ = 1.0;
  int32_t percent_ = 100;
  bool displayEnabled_ = false;
  bool skipButtonEnabled_ = false;
  bool protect_ = false;
  bool compress_ = false;
  bool useRelativeSwfPath_ = false;
  bool lockRoot_ = true;
  int32_t loopType_ = kLoopNoChange;
  bool preview_ = false;
  bool displayOnlyPreview_ = false;
};
