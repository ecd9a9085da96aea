// The display inside the loader: its definitions, the one-frame wrapper sprite that holds it
// with its clip scripts, and the wrapper's placement in the loader's frame 3.
#include <memory>

#include "preloader/BuildContext.h"
#include "preloader/BuildPaths.h"
#include "preloader/PreloaderBuilder.h"
#include "preloader/PreloaderData.h"
#include "preloader/PreloaderDisplay.h"
#include "swf/DefineSpriteTag.h"
#include "swf/DisplayListTags.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/SwfFileWriter.h"
#include "swf/Twips.h"

void PreloaderBuilder::PlaceDisplay(SwfFileWriter& writer, DefineSpriteTag& loader, uint16_t& loaderDepth) {
  PreloaderDisplay* display = project_->GetDisplay();
  if (!project_->IsDisplayEnabled() || display == nullptr) return;

  // The display stands where its alignments put it on the stage; the display preview centres
  // it on its own stage (its size and 20 pixels). The display itself keeps its x and y.
  int32_t x = display->PlacedX(project_->GetStage());
  int32_t y = display->PlacedY(project_->GetStage());
  if (project_->IsDisplayOnlyPreview()) {
    x = (display->GetStoredWidth() + 20) / 2 - display->GetStoredWidth() / 2;
    y = (display->GetStoredHeight() + 20) / 2 - display->GetStoredHeight() / 2;
  }

  BuildContext build(writer.GetVersion(), *characterIds_);
  const uint16_t spriteId = display->BuildDefinitions(writer, build);
  if (spriteId == 0) {
    // The display's own preview has nothing to show without it.
    if (project_->IsDisplayOnlyPreview()) {
      Fail("The display " + QuotedPath(display->GetName()) + " cannot be built: " + display->GetBuildError() + ".");
      return;
    }
    // A library movie that has gone or changed since the library was read: the movie is built
    // without a display, and the user is told.
    report_.Warn("The display " + QuotedPath(display->GetName()) +
                 " is left out of the movie: " + display->GetBuildError() + ".");
    return;
  }
  // The loader waits for a display that declares anm.
  anmDisplay_ = display->HasAnmVariable();
  for (const std::string& warning : display->GetBuildWarnings())
    report_.Warn("The display \"" + WideToUtf8(display->GetName()) + "\" " + warning);
  auto inner = std::make_unique<PlaceObject2Tag>();
  inner->SetCharacterId(spriteId);
  inner->depth = ++loaderDepth;
  display->AttachScript(*inner, build);

  displaySpriteId_ = NextCharacterId("the sprite that holds the display");
  if (displaySpriteId_ == 0) return;
  auto wrapper = std::make_unique<DefineSpriteTag>(displaySpriteId_, 0);
  wrapper->AddTag(std::move(inner));
  wrapper->AddTag(std::make_unique<ShowFrameTag>());
  writer.AddTag(std::move(wrapper));

  auto place = std::make_unique<PlaceObject2Tag>();
  place->SetCharacterId(displaySpriteId_);
  place->depth = ++loaderDepth;
  place->SetMatrix(SwfMatrix::Make(PixelsToTwips(int64_t{x} + display->GetWidth() / 2),
                                   PixelsToTwips(int64_t{y} + display->GetHeight() / 2),
                                   static_cast<float>(display->GetXScale()), static_cast<float>(display->GetYScale()),
                                   static_cast<float>(display->GetSkew0()), static_cast<float>(display->GetSkew1())));
  loader.AddTag(std::move(place));
}
