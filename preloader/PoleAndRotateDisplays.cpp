/*
 * Builds two displays. For the pole, AdjustArtwork recolours the filling "ldrfg" and the
 * background "ldrbg" and folds the display's x scale into the filling's matrix. It also widens the
 * clip "BarAnim" by copying its first placed tile enough times to span the stored width, with
 * GetTileCount deciding both how many copies there are and which depths they need. AttachScript
 * then sizes the track and the display on load and sets the filling's width on each frame. The
 * rotate display only adds a frame script that turns its filling by the loaded fraction.
 */
#include "preloader/PoleAndRotateDisplays.h"

#include <cmath>
#include <set>

#include "preloader/DisplayArtwork.h"
#include "preloader/DisplayScripts.h"
#include "preloader/ScriptWriter.h"
#include "swf/DefineSpriteTag.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/SimpleActions.h"
#include "swf/SwfBasicRecords.h"
#include "swf/Twips.h"

using V = ScriptValue;

int32_t PoleDisplay::GetTileCount() const {
  const int32_t width = GetStoredWidth();
  // This is the width over the base width rounded up, with a base of 0 or less taken as 1: width
  // 250 and base 100 give 2 + 1 = 3 tiles, width 200 gives 2, and width 0 gives none.
  const int32_t base = GetBaseWidth() > 0 ? GetBaseWidth() : 1;
  return width / base + (width % base != 0 ? 1 : 0);
}

bool PoleDisplay::AdjustArtwork(DisplayArtwork& artwork, const BuildContext&) {
  // The filling: its colour, and a scale that the script's widths start from.
  if (PlaceObject2Tag* fill = artwork.FindPlacement(L"ldrfg")) {
    if (IsFgRecolored()) fill->SetMultiplyColor(GetFgColor());
    // A placement without a matrix gets a new one so that its scale can be set.
    if (!fill->matrix) fill->SetMatrix(std::make_unique<SwfMatrix>());
    SwfMatrix& m = *fill->matrix;
    // A missing or zero scale counts as 1; the x scale is multiplied by GetXScale and the y scale
    // is kept, and both are written back as 16.16 values, so a scale of 0.5 times an x scale of 3
    // gives 1.5, stored as 98304.
    const double sx = m.hasScale && m.scaleX != 0 ? m.scaleX / 65536.0 : 1.0;
    const double sy = m.hasScale && m.scaleY != 0 ? m.scaleY / 65536.0 : 1.0;
    m.scaleX = static_cast<int32_t>(std::trunc(sx * GetXScale() * 65536.0 + 0.5));
    m.scaleY = static_cast<int32_t>(std::trunc(sy * 65536.0 + 0.5));
    m.hasScale = true;
  }

  // The tiles: copies of the first child of "BarAnim", one natural width apart, at the
  // depths following its own.
  if (PlaceObject2Tag* anim = artwork.FindPlacement(L"BarAnim")) {
    if (IsFgRecolored()) anim->SetMultiplyColor(GetFgColor());
    DefineSpriteTag* tiles = artwork.FindSprite(*anim);
    PlaceObject2Tag* first = nullptr;
    // Each PlaceObject2 depth in the tile sprite is collected to detect clashes with the copies,
    // and the first such placement is the tile.
    std::set<int> depths;
    if (tiles != nullptr) {
      for (const auto& child : tiles->Children()) {
        if (child->TagCode() != kSwfTagPlaceObject2) continue;
        auto* place = static_cast<PlaceObject2Tag*>(child.get());
        if (first == nullptr) first = place;
        depths.insert(place->depth);
      }
    }
    const int32_t count = GetTileCount();
    // The copies take depths first+1 through first+count-1, so a tile at depth 1 with 3 tiles adds
    // depths 2 and 3; a count of 1 or less, or a sprite without a placement, adds nothing.
    if (first != nullptr && count > 1) {
      // Depths are 16 bits wide, so the last copy's depth may not pass 0xFFFF.
      if (first->depth + count - 1 > 0xFFFF) {
        buildError_ = "the display is too wide for the tiles of its clip \"BarAnim\"";
        return false;
      }
      for (int32_t i = 1; i < count; ++i) {
        if (depths.count(first->depth + i) != 0) {
          buildError_ = "the clip \"BarAnim\" of its library movie uses depth " + std::to_string(first->depth + i) +
                        ", which a copy of its tile needs";
          return false;
        }
      }
      // Copy i stands i base widths from the sprite's origin, whatever the first tile's own x, and
      // keeps the tile's other matrix terms and character; a base of 100 pixels makes each step
      // 2000 twips.
      const int32_t pitch = PixelsToTwips(GetBaseWidth());
      for (int32_t i = 1; i < count; ++i) {
        auto copy = std::make_unique<PlaceObject2Tag>(*first);
        copy->depth = static_cast<uint16_t>(first->depth + i);
        if (!copy->matrix) copy->SetMatrix(std::make_unique<SwfMatrix>());
        copy->matrix->translateX = pitch * i;
        tiles->AddTagToFirstFrame(std::move(copy), true);
      }
    }
  }

  if (IsBgRecolored()) artwork.Recolor(L"ldrbg", GetBgColor());
  return true;
}

void PoleDisplay::AttachScript(PlaceObject2Tag& placement, const BuildContext&) {
  const int32_t width = GetStoredWidth();
  const int32_t height = GetStoredHeight();
  // On load: the track takes the display's width and the display its height; maxw notes
  // the width and the filling starts empty.
  ScriptWriter load(ScriptWriter::ClipEvent(placement, kClipLoadEvent), nullptr);
  // The pool holds every name the script pushes by reference; in ActionSetProperty, property 9 is
  // _height and the target "" is the clip the event runs in.
  load.Pool({L"progress", L"ldrbg", L"_width", L"", L"maxw", L"ldrfg"})
      .Push({V::Ref(L"progress")})
      .Add<ActionGetVariable>()
      .Push({V::Ref(L"ldrbg")})
      .Add<ActionGetMember>()
      .Push({V::Ref(L"_width"), V::Int(width)})
      .Add<ActionSetMember>()
      .Push({V::Ref(L""), V::Int(9), V::Int(height)})
      .Add<ActionSetProperty>()
      .Push({V::Ref(L"maxw"), V::Int(width)})
      .Add<ActionSetVariable>();
  AddEmptyBarScript(load);

  // Every frame: progress.ldrfg._width = maxw * prcnt.
  ScriptWriter frame(ScriptWriter::ClipEvent(placement, kClipEnterFrameEvent), nullptr);
  AddBarFillScript(frame);
}

void RotateDisplay::AttachScript(PlaceObject2Tag& placement, const BuildContext&) {
  // Every frame: progress.ldrfg._rotation = int(_parent._parent.prcnt * 360).
  ScriptWriter frame(ScriptWriter::ClipEvent(placement, kClipEnterFrameEvent), nullptr);
  // prcnt is read from the clip's grandparent, and the product is truncated to an integer, so 0.25
  // gives a quarter turn of 90 and a full load gives 360.
  frame.Pool({L"progress", L"ldrfg", L"_rotation", L"_parent", L"prcnt"})
      .Push({V::Ref(L"progress")})
      .Add<ActionGetVariable>()
      .Push({V::Ref(L"ldrfg")})
      .Add<ActionGetMember>()
      .Push({V::Ref(L"_rotation"), V::Ref(L"_parent")})
      .Add<ActionGetVariable>()
      .Push({V::Ref(L"_parent")})
      .Add<ActionGetMember>()
      .Push({V::Ref(L"prcnt")})
      .Add<ActionGetMember>()
      .Push({V::Int(360)})
      .Add<ActionMultiply>()
      .Add<ActionToInteger>()
      .Add<ActionSetMember>();
}
