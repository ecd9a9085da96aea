/*
 * Builds the pie's animation out of shapes and placements. AdjustArtwork first runs the
 * colour-pair base, then finds the disc placement "ldrfg" inside the clip "progress". It adds a
 * mask rectangle and a wedge as new definitions, takes the disc out, and has AddPieFrames fill
 * "progress" with 101 frames of masked disc copies. SolidShape, Place, Move and Translation are
 * the tag-making helpers that these steps share. AttachScript adds clip events that choose the
 * frame from the loaded fraction "prcnt", and it relies on the layout AddPieFrames makes, in which
 * frame index n shows n percent.
 */
#include "preloader/PieDisplay.h"

#include <cmath>

#include "preloader/DisplayArtwork.h"
#include "preloader/ScriptWriter.h"
#include "swf/DefineShapeTag.h"
#include "swf/DefineSpriteTag.h"
#include "swf/DoActionTag.h"
#include "swf/OperandActions.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/Shape.h"
#include "swf/ShapeStyles.h"
#include "swf/SimpleActions.h"
#include "swf/SwfBasicRecords.h"
#include "swf/Twips.h"

using V = ScriptValue;

namespace {

// At the SWF standard of 20 twips a pixel, kW and kH are 2400 and kW2 and kH2 are 1200, so the box
// spans -1200..1200 on both axes about the origin.
constexpr int32_t kW = PixelsToTwips(PieDisplay::kPieWidth);
constexpr int32_t kH = PixelsToTwips(PieDisplay::kPieHeight);
constexpr int32_t kW2 = kW >> 1;
constexpr int32_t kH2 = kH >> 1;

// Half the box's diagonal, in twips.
int32_t HalfDiagonal() {
  // For the 2400-twip square the diagonal is about 3394.1; adding 0.5 and halving gives 1697.3,
  // truncated to 1697, which is the distance from the centre to a corner, so the turned wedge
  // reaches every point of the box.
  const float diagonal = std::sqrt(static_cast<float>(kW) * kW + static_cast<float>(kH) * kH);
  return static_cast<int32_t>(std::trunc((diagonal + 0.5f) * 0.5f));
}

// A DefineShape of one solid RGB fill: a closed path of axis-parallel edges from the start.
std::unique_ptr<DefineShapeTag> SolidShape(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax, const SwfRgb& colour,
                                           int32_t startX, int32_t startY,
                                           std::initializer_list<std::pair<int32_t, int32_t>> edges) {
  auto tag = std::make_unique<DefineShapeTag>();
  tag->bounds() = std::make_unique<SwfRect>(xmin, ymin, xmax, ymax);
  tag->shape() = std::make_unique<ShapeWithStyle>(false);
  ShapeWithStyle* shape = tag->shape().get();
  shape->fillStyles = std::make_unique<FillStyleArray>(false);
  auto fill = std::make_unique<FillStyle>(false);
  fill->InitSolidColor(std::make_unique<SwfRgb>(colour), false);
  shape->fillStyles->AddStyle(std::move(fill));
  shape->lineStyles = std::make_unique<LineStyleArray>(false);
  shape->SetBitCounts(Shape::kMaxIndexBits, 0);
  auto start = std::make_unique<StyleChangeRecord>(0, shape);
  start->InitMoveTo(startX, startY, shape);
  start->SetFillStyleIndex(1, true);
  start->SetFlags(kStyleMoveTo | kStyleFill1);
  shape->records.push_back(std::move(start));
  for (const auto& [dx, dy] : edges) {
    // An edge whose dy is 0 is written as horizontal and any other as vertical, so each edge
    // passed in needs dx or dy to be zero, and the edges must lead back to the start for the path
    // to close.
    const uint8_t kind = dy == 0 ? StraightEdgeRecord::kHorizontal : StraightEdgeRecord::kVertical;
    shape->records.push_back(std::make_unique<StraightEdgeRecord>(dx, dy, kind));
  }
  shape->records.push_back(std::make_unique<EndShapeRecord>());
  return tag;
}

// A placement of the character at the depth, moved by (x, y), as a mask up to `clip` when
// that is not 0.
std::unique_ptr<PlaceObject2Tag> Place(uint16_t character, uint16_t depth, int32_t x, int32_t y, uint16_t clip = 0) {
  auto place = std::make_unique<PlaceObject2Tag>();
  place->SetCharacterId(character);
  place->depth = depth;
  auto matrix = std::make_unique<SwfMatrix>();
  matrix->translateX = x;
  matrix->translateY = y;
  place->SetMatrix(std::move(matrix));
  // A clip of 0 means no mask, so the clip depth is left unset.
  if (clip != 0) {
    place->clipDepth = clip;
    place->hasClipDepth = true;
  }
  return place;
}

// A move of what stands at the depth.
std::unique_ptr<PlaceObject2Tag> Move(uint16_t depth, std::unique_ptr<SwfMatrix> matrix) {
  auto place = std::make_unique<PlaceObject2Tag>();
  place->depth = depth;
  place->move = true;
  place->SetMatrix(std::move(matrix));
  return place;
}

std::unique_ptr<SwfMatrix> Translation(int32_t x, int32_t y) {
  auto matrix = std::make_unique<SwfMatrix>();
  matrix->translateX = x;
  matrix->translateY = y;
  return matrix;
}

}  // namespace

// The path starts at the bottom right corner (1200, 1200) and runs left, up, right and down by the
// box's size back to the start; its colour is never seen, since this file places the shape only as
// a mask.
std::unique_ptr<DefineShapeTag> PieDisplay::MakeMaskRect() {
  return SolidShape(-kW2, -kH2, kW2, kH2, SwfRgb(0, 255, 0), kW2, kH2, {{-kW, 0}, {0, -kH}, {kW, 0}, {0, kH}});
}

// The path runs from the origin up d, right d, down d and left d; with d at 1697 this is the
// square x 0..1697, y -1697..0, the quarter from twelve to three o'clock before any turn.
std::unique_ptr<DefineShapeTag> PieDisplay::MakeWedge() {
  const int32_t d = HalfDiagonal();
  return SolidShape(0, -d, d, 0, SwfRgb(255, 0, 0), 0, 0, {{0, -d}, {d, 0}, {0, d}, {-d, 0}});
}

std::unique_ptr<SwfMatrix> PieDisplay::RotationMatrix(float radians) {
  auto matrix = std::make_unique<SwfMatrix>();
  const float s = std::sin(radians);
  const float c = std::cos(radians);
  // The terms give x' = c*x - s*y and y' = s*x + c*y, which with y downwards turns clockwise for a
  // positive angle; each term is rounded by adding 0.5 and truncating, so -1.5707964 (s = -1, c
  // about -4e-8) gives rotateSkew0 -65535, rotateSkew1 65536 and a scale of 0.
  matrix->rotateSkew0 = static_cast<int32_t>(std::trunc(s * 65536.0f + 0.5f));
  matrix->rotateSkew1 = static_cast<int32_t>(std::trunc(-s * 65536.0f + 0.5f));
  matrix->scaleX = matrix->scaleY = static_cast<int32_t>(std::trunc(c * 65536.0f + 0.5f));
  matrix->hasScale = matrix->hasRotate = true;
  return matrix;
}

void PieDisplay::AddPieFrames(DefineSpriteTag& progress, uint16_t disc, uint16_t mask, uint16_t wedge) const {
  auto add = [&](std::unique_ptr<SwfTag> tag, int frame) { progress.AddTagToFrame(std::move(tag), frame); };
  auto discCopy = [&](uint16_t depth) {
    auto place = Place(disc, depth, 0, 0);
    if (IsFgRecolored()) place->SetMultiplyColor(GetFgColor());
    return place;
  };
  // Frame 0: the first quarter's mask stands above the disc, the last quarter's below it, and
  // the right half's mask holds the wedge, turned back to cover nothing of that half.
  add(Place(mask, 101, kW2, -kH, 102), 0);
  add(discCopy(102), 0);
  add(Place(mask, 103, -kW2, kH, 104), 0);
  add(discCopy(104), 0);
  add(Place(mask, 105, kW2, 0, 107), 0);
  // The wedge at 106 is itself a mask up to 107, nested inside the mask at 105, so the disc at 107
  // shows only where both overlap; turned by -90 degrees the wedge lies over the top left quarter.
  auto turned = Place(wedge, 106, 0, 0, 107);
  turned->SetMatrix(RotationMatrix(-1.5707964f));
  add(std::move(turned), 0);
  add(discCopy(107), 0);

  // Each frame turns the wedge 3.6 degrees on; as it passes a quarter mark, a mask opens the
  // quarter behind it, in the same frame, so that the picture never stands still.
  double t = -90.0;
  // Frame n has the wedge at -90 + 3.6n degrees, covering 3.6n-90 to 3.6n clockwise from twelve
  // o'clock. With the quarters opened so far, the disc shows from twelve o'clock to 3.6n: at frame
  // 40 the wedge covers 54..144 and disc 102 covers 0..90.
  for (int frame = 1; frame < kFrameCount; ++frame) {
    t += 3.6;
    add(Move(106, RotationMatrix(static_cast<float>(t * 0.017453292519943295))), frame);
    // At frame 25 the wedge covers twelve to three o'clock, and the mask at 101 moves to (1200,
    // -1200), the top right quarter, so disc 102 keeps that quarter as the wedge moves on.
    if (frame == 25) add(Move(101, Translation(kW2, -kH2)), frame);
    // At frame 50 the mask at 101 opens the whole right half, and the mask at 105 moves to the
    // box's centre so the wedge can show in the left half; the move states its clip depth again.
    if (frame == 50) {
      add(Move(101, Translation(kW2, 0)), frame);
      auto wide = Move(105, Translation(0, 0));
      wide->clipDepth = 107;
      wide->hasClipDepth = true;
      add(std::move(wide), frame);
    }
    // At frame 75 the mask at 103 moves to (-1200, 1200), the bottom left quarter, from six to
    // nine o'clock.
    if (frame == 75) add(Move(103, Translation(-kW2, kH2)), frame);
  }
  // The stop on the last frame, index 100, keeps the sprite from looping back if it plays on its
  // own.
  auto stop = std::make_unique<DoActionTag>();
  stop->AddAction(std::make_unique<ActionStop>());
  add(std::move(stop), kFrameCount - 1);
}

bool PieDisplay::AdjustArtwork(DisplayArtwork& artwork, const BuildContext& build) {
  // A failure in the base's changes ends the build of the artwork.
  if (!ColorPairDisplay::AdjustArtwork(artwork, build)) return false;
  PlaceObject2Tag* progressPlace = artwork.FindPlacement(L"progress");
  DefineSpriteTag* progress = progressPlace != nullptr ? artwork.FindSprite(*progressPlace) : nullptr;
  PlaceObject2Tag* disc = progress != nullptr ? DisplayArtwork::FindChildPlacement(*progress, L"ldrfg") : nullptr;
  // Artwork without "progress", its sprite, or a disc placement that names a character is left as
  // the base made it and still counts as built.
  if (disc == nullptr || !disc->hasCharacter) return true;
  const uint16_t discId = disc->characterId;
  const uint16_t mask = artwork.AddDefinition(MakeMaskRect());
  const uint16_t wedge = artwork.AddDefinition(MakeWedge());
  // An id of 0 from AddDefinition means no character id was free.
  if (mask == 0 || wedge == 0) {
    buildError_ = "the pie's shapes find no character ids left in its library movie";
    return false;
  }
  // discId is read before this step because disc points into the placement that TakeChild takes
  // out of the sprite.
  std::unique_ptr<SwfTag> removed = DisplayArtwork::TakeChild(*progress, disc);
  AddPieFrames(*progress, discId, mask, wedge);
  return true;
}

void PieDisplay::AttachScript(PlaceObject2Tag& placement, const BuildContext&) {
  // On load: progress.gotoAndStop(1).
  ScriptWriter load(ScriptWriter::ClipEvent(placement, kClipLoadEvent), nullptr);
  // Goto frame 0 is the first frame, the empty pie.
  load.Add<ActionSetTarget>(L"progress").Add<ActionGotoFrame>(0).Add<ActionStop>().Add<ActionSetTarget>(L"");

  // Every frame: progress.gotoAndStop(int(100 * _parent._parent.prcnt + 1)): index n of the
  // frames at n percent, the closed disc at full load.
  ScriptWriter frame(ScriptWriter::ClipEvent(placement, kClipEnterFrameEvent), nullptr);
  // The 1 pushed before "progress" is the call's argument count, under the object and the method
  // name, and the call's result is popped; prcnt 0.37 gives int(38), frame index 37 and 37
  // percent, and prcnt 1 gives frame 101, index 100, the whole disc.
  frame.Push({V::Dbl(100.0), V::Inline(L"_parent._parent")})
      .Add<ActionGetVariable>()
      .Push({V::Inline(L"prcnt")})
      .Add<ActionGetMember>()
      .Add<ActionMultiply>()
      .Push({V::Int(1)})
      .Add<ActionAdd2>()
      .Add<ActionToInteger>()
      .Push({V::Int(1), V::Inline(L"progress")})
      .Add<ActionGetVariable>()
      .Push({V::Inline(L"gotoAndStop")})
      .Add<ActionCallMethod>()
      .Add<ActionPop>();
}
