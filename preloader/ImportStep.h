// The build's step for the imports inside the loader: embedded images defined as a bitmap, a
// shape centred on its origin and a clip holding it, one empty clip into which every run-time
// import is loaded, their placements as "imp<i>" in the loader's frame 3, and the script parts
// that show, hide, load and unload them as their start and end conditions are met.
#pragma once

#include <cstdint>
#include <string>

#include "platform/WideString.h"
#include "preloader/BuildContext.h"

class ActionConstantPool;
class BuildReport;
class DefineSpriteTag;
class DoActionTag;
class ImportItem;
class PreloaderData;
class SwfFileWriter;

class ImportStep {
 public:
  // The project's imports are given character ids; the run-time imports' addresses are counted
  // from the folder of `finalOutputPath`, where the movie is put. What goes wrong goes to the
  // report.
  ImportStep(PreloaderData& project, const BuildContext& build, BuildReport& report, const WideString& finalOutputPath);

  // The embedded images' definitions and the clip run-time imports load into; an import that
  // cannot be built is left out with a warning.
  void DefineImports(SwfFileWriter& writer);
  // The imports' clips in the loader's frame 3, named by their list positions.
  void PlaceImports(DefineSpriteTag& loader, uint16_t& loaderDepth) const;

  // Frame 1's part: the imports' states, and the embedded images hidden.
  void AddInitImportActions(DoActionTag& actions) const;
  // The frame 3 script's part, after the progress script that opened the pool: the embedded
  // images shown and hidden, the run-time imports loaded and unloaded. An address too long
  // for its script fails the build.
  void AddImportActions(DoActionTag& actions, ActionConstantPool& pool);

  // After a build: a warning for each import loaded from a file that the movie will not find
  // where it looks for it (beside itself, by the address written).
  void WarnOfImportsNotFound();

 private:
  bool DefineImportBitmap(SwfFileWriter& writer, ImportItem& item, std::string& why);
  void DefineImportShape(SwfFileWriter& writer, ImportItem& item);
  void AddEmbeddedImportActions(DoActionTag& actions, ActionConstantPool& pool) const;
  // The address a run-time import loads.
  WideString GetImportUrl(const ImportItem& item) const;

  PreloaderData& project_;
  BuildContext build_;
  BuildReport& report_;
  WideString finalOutputPath_;
  uint16_t placeholderSpriteId_ = 0;  // the clip run-time imports load into
};
