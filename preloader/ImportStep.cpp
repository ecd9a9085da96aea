#include "preloader/ImportStep.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "media/BitmapTagMaker.h"
#include "media/QuickTimeMovie.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "preloader/BuildPaths.h"
#include "preloader/BuildReport.h"
#include "preloader/ImportItem.h"
#include "preloader/PreloaderData.h"
#include "preloader/ScriptWriter.h"
#include "swf/ActionConstantPool.h"
#include "swf/ControlTags.h"
#include "swf/DefineShapeTag.h"
#include "swf/DefineSpriteTag.h"
#include "swf/OperandActions.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/ShapeStyles.h"
#include "swf/SimpleActions.h"
#include "swf/SwfCompression.h"
#include "swf/SwfFileWriter.h"
#include "swf/Twips.h"

namespace {

using V = ScriptValue;

namespace import_step {

WideString Numbered(const wchar_t* name, int i) { return name + std::to_wstring(i); }

}  // namespace import_step

constexpr TimingNames kImportTiming{L"bimp", L"simp"};

void SetVisible(ScriptWriter& s, int i, bool visible) {
  s.Push({V::Ref(import_step::Numbered(L"imp", i))}).Add<ActionGetVariable>();
  s.Push({V::Ref(L"_visible"), V::Bool(visible)}).Add<ActionSetMember>();
}

// The names every import script uses: the start time and each import's state and clip.
void PoolImportNames(ActionConstantPool& pool, int count) {
  pool.AddString(L"stm");
  for (int i = 0; i < count; ++i) {
    pool.AddString(import_step::Numbered(L"bimp", i));
    pool.AddString(import_step::Numbered(L"imp", i));
  }
}

}  // namespace

ImportStep::ImportStep(PreloaderData& project, const BuildContext& build, BuildReport& report,
                       const WideString& finalOutputPath)
    : project_(project), build_(build), report_(report), finalOutputPath_(finalOutputPath) {}

void ImportStep::DefineImports(SwfFileWriter& writer) {
  placeholderSpriteId_ = 0;
  if (report_.Failed()) return;
  bool runTime = false;
  for (int i = 0; i < project_.GetImportCount(); ++i) {
    ImportItem& item = *project_.GetImport(i);
    item.SetBitmapId(0);
    item.SetShapeId(0);
    item.SetSpriteId(0);
    const WideString& path = item.GetPath();
    const std::string named = "Import " + std::to_string(i + 1) + " " + QuotedPath(path);
    if (!item.IsEmbeddedImage()) {
      runTime = true;
      if (!IsWebAddress(path) && !IsRelativePath(path) && !PathExists(FromWorkingFolder(path))) {
        // A file another machine named: the movie looks for it beside itself, by its name.
        report_.Warn(named + " is not found: the movie loads " + QuotedPath(MissingFileAddress(path)) +
                     " from its own folder.");
        continue;
      }
      // Marked to be embedded, but its file read as no picture when it was chosen or the
      // project opened (a damaged or unknown image, an animation): it stays a load of the file
      // when the movie plays, which the user is told.
      const WideString file = path.empty() ? WideString() : FromWorkingFolder(path);
      struct stat info {};
      if (item.GetEmbedImage() && !file.empty() && ::stat(WideToUtf8(file).c_str(), &info) == 0 &&
          S_ISREG(info.st_mode) && !HasSwfSignature(file))
        report_.Warn(named +
                     " is marked to be embedded, but its file cannot be read as a picture: it is loaded "
                     "from the file when the movie plays.");
      continue;
    }
    // An image takes three ids (its bitmap, its shape and the clip that holds the shape), and
    // the loader one after it.
    if (build_.LastCharacterId() > 0xFFFF - 4) {
      report_.RanOutOfCharacterIds("import " + std::to_string(i + 1) + " of " +
                                   std::to_string(project_.GetImportCount()));
      return;
    }
    std::string why;
    if (DefineImportBitmap(writer, item, why))
      DefineImportShape(writer, item);
    else
      report_.Warn(named + " is left out of the movie: " + why + ".");
  }
  if (!runTime) return;
  placeholderSpriteId_ = report_.NextCharacterId(build_.LastCharacterId(), "the clip run-time imports load into");
  if (placeholderSpriteId_ == 0) return;
  auto sprite = std::make_unique<DefineSpriteTag>(placeholderSpriteId_, 0);
  sprite->AddTag(std::make_unique<ShowFrameTag>());
  writer.AddTag(std::move(sprite));
}

bool ImportStep::DefineImportBitmap(SwfFileWriter& writer, ImportItem& item, std::string& why) {
  const int32_t width = item.GetFinalWidth();
  const int32_t height = item.GetFinalHeight();
  // Sizes read from a document are unchecked: an image is rendered only within the limits.
  if (width < ImportItem::GetWidthMin() || width > ImportItem::GetWidthMax() || height < ImportItem::GetHeightMin() ||
      height > ImportItem::GetHeightMax()) {
    why = "its size of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is outside 1 to " +
          std::to_string(ImportItem::GetWidthMax());
    return false;
  }
  QuickTimeMovie movie;
  if (!movie.Open(FromWorkingFolder(item.GetPath()))) {
    why = PathExists(FromWorkingFolder(item.GetPath())) ? "the image file cannot be read" : "the file is not found";
    return false;
  }
  std::vector<uint8_t> pixels;
  size_t count = 0;
  if (movie.SetSize(width, height)) count = movie.RenderFrame(0, nullptr, 0, nullptr, nullptr, 24);
  if (count > 0) {
    pixels.resize(count);
    count = movie.RenderFrame(0, pixels.data(), pixels.size(), nullptr, nullptr, 24);
  }
  if (count == 0) {
    why = "the image cannot be rendered";
    return false;
  }
  BitmapTagMaker maker;
  std::unique_ptr<SwfCharacterTag> bitmap;
  const auto w = static_cast<uint32_t>(width);
  const auto h = static_cast<uint32_t>(height);
  switch (item.GetExportImageType()) {
    case kImportLossless24: bitmap = maker.MakeLossless(pixels.data(), w, h, 24); break;
    case kImportLossless15: bitmap = maker.MakeLossless(pixels.data(), w, h, 15); break;
    case kImportLossless8: bitmap = maker.MakeLossless(pixels.data(), w, h, 8); break;
    default: bitmap = maker.MakeJpegFromPixels(pixels.data(), w, h, item.GetImageQuality()); break;
  }
  if (!bitmap) {
    why = "no bitmap can be made of it";
    return false;
  }
  item.SetBitmapId(++build_.LastCharacterId());
  bitmap->SetCharacterId(item.GetBitmapId());
  writer.AddTag(std::move(bitmap));
  return true;
}

void ImportStep::DefineImportShape(SwfFileWriter& writer, ImportItem& item) {
  const int32_t width = PixelsToTwips(item.GetFinalWidth());
  const int32_t height = PixelsToTwips(item.GetFinalHeight());
  auto matrix = std::make_unique<SwfMatrix>();
  matrix->hasScale = true;
  matrix->scaleX = matrix->scaleY = static_cast<int32_t>((item.GetAdjustBitmapShift() ? 19.98 : 20.0) * 65536.0 + 0.5);
  matrix->translateX = -(width >> 1);
  matrix->translateY = -(height >> 1);
  auto fill = std::make_unique<FillStyle>();
  fill->InitBitmapFill(0x41, item.GetBitmapId(), std::move(matrix));
  auto shape = std::make_unique<DefineShapeTag>();
  shape->BuildRectangle(-(width >> 1), -(height >> 1), width, height, std::move(fill), nullptr);
  item.SetShapeId(++build_.LastCharacterId());
  shape->SetCharacterId(item.GetShapeId());
  writer.AddTag(std::move(shape));
  // The shape in a clip of its own: scripts address a named shape as the clip that holds it,
  // so hiding "imp<i>" would hide the whole loader.
  item.SetSpriteId(++build_.LastCharacterId());
  auto sprite = std::make_unique<DefineSpriteTag>(item.GetSpriteId(), 0);
  auto place = std::make_unique<PlaceObject2Tag>();
  place->SetCharacterId(item.GetShapeId());
  place->depth = 1;
  sprite->AddTag(std::move(place));
  sprite->AddTag(std::make_unique<ShowFrameTag>());
  writer.AddTag(std::move(sprite));
}

void ImportStep::PlaceImports(DefineSpriteTag& loader, uint16_t& loaderDepth) const {
  for (int i = 0; i < project_.GetImportCount(); ++i) {
    const ImportItem& item = *project_.GetImport(i);
    std::unique_ptr<SwfMatrix> matrix = item.GetPlacementMatrix();
    uint16_t id = placeholderSpriteId_;
    if (item.IsEmbeddedImage()) {
      // An embedded image left out keeps its number: the others' names follow the list.
      if (item.GetSpriteId() == 0) continue;
      id = item.GetSpriteId();
      // The shape is drawn at its final size and centred on its origin.
      matrix->hasScale = true;
      matrix->scaleX = matrix->scaleY = 65536;
      matrix->translateX += PixelsToTwips(item.GetFinalWidth()) >> 1;
      matrix->translateY += PixelsToTwips(item.GetFinalHeight()) >> 1;
    }
    auto place = std::make_unique<PlaceObject2Tag>();
    place->SetCharacterId(id);
    place->depth = ++loaderDepth;
    place->SetName(import_step::Numbered(L"imp", i));
    place->SetMatrix(std::move(matrix));
    loader.AddTag(std::move(place));
  }
}

void ImportStep::AddInitImportActions(DoActionTag& actions) const {
  ScriptWriter s(actions, nullptr);
  for (int i = 0; i < project_.GetImportCount(); ++i) {
    s.Push({V::Inline(import_step::Numbered(L"bimp", i)), V::Int(0)}).Add<ActionSetVariable>();
    if (!project_.GetImport(i)->IsEmbeddedImage()) continue;
    s.Push({V::Inline(import_step::Numbered(L"imp", i))}).Add<ActionGetVariable>();
    s.Push({V::Inline(L"_visible"), V::Bool(false)}).Add<ActionSetMember>();
  }
}

void ImportStep::AddEmbeddedImportActions(DoActionTag& actions, ActionConstantPool& pool) const {
  ScriptWriter s(actions, &pool);
  const int count = project_.GetImportCount();
  PoolImportNames(pool, count);
  pool.AddString(L"_visible");
  // The clips are placed in this frame, after frame 1 ran: an image waiting for its start is
  // hidden here, before the player first draws it.
  for (int i = 0; i < count; ++i) {
    const ImportItem& item = *project_.GetImport(i);
    if (!item.IsEmbeddedImage() || item.StartsAtOnce()) continue;
    ScriptWriter::Label pastPart = item.OpenTimingPart(s, kImportTiming, i, false, true);
    SetVisible(s, i, false);
    s.Land(pastPart);
  }
  for (int i = 0; i < count; ++i) {
    const ImportItem& item = *project_.GetImport(i);
    if (!item.IsEmbeddedImage()) continue;
    ScriptWriter::Label pastPart = item.OpenTimingPart(s, kImportTiming, i, false, item.StartsAtOnce());
    SetVisible(s, i, true);
    s.Push({V::Ref(import_step::Numbered(L"bimp", i)), V::Int(1)}).Add<ActionSetVariable>();
    item.RecordRealStart(s, kImportTiming, i);
    s.Land(pastPart);
  }
  for (int i = 0; i < count; ++i) {
    const ImportItem& item = *project_.GetImport(i);
    if (!item.IsEmbeddedImage() || !item.HasEnd()) continue;
    ScriptWriter::Label pastPart = item.OpenTimingPart(s, kImportTiming, i, true, false);
    SetVisible(s, i, false);
    s.Push({V::Ref(import_step::Numbered(L"bimp", i)), V::Int(2)}).Add<ActionSetVariable>();
    s.Land(pastPart);
  }
}

void ImportStep::AddImportActions(DoActionTag& actions, ActionConstantPool& pool) {
  AddEmbeddedImportActions(actions, pool);
  ScriptWriter s(actions, &pool);
  const int count = project_.GetImportCount();
  PoolImportNames(pool, count);
  for (const wchar_t* text : {L"loadMovie", L"unloadMovie"}) pool.AddString(text);
  for (int i = 0; i < count; ++i) {
    const ImportItem& item = *project_.GetImport(i);
    if (item.IsEmbeddedImage()) continue;
    const bool immediate = item.StartsAtOnce();
    const WideString url = GetImportUrl(item);
    ScriptWriter::Label pastPart = item.OpenTimingPart(s, kImportTiming, i, false, immediate);
    if (immediate) {
      s.Push({V::Inline(url)}).Push({V::Int(1), V::Ref(import_step::Numbered(L"imp", i))}).Add<ActionGetVariable>();
      s.Push({V::Ref(L"loadMovie")}).Add<ActionCallMethod>().Add<ActionPop>();
      s.Push({V::Inline(import_step::Numbered(L"bimp", i)), V::Int(1)}).Add<ActionSetVariable>();
    } else {
      s.Push({V::Inline(url), V::Int(1), V::Ref(import_step::Numbered(L"imp", i))}).Add<ActionGetVariable>();
      s.Push({V::Ref(L"loadMovie")}).Add<ActionCallMethod>().Add<ActionPop>();
      s.Push({V::Ref(import_step::Numbered(L"bimp", i)), V::Int(1)}).Add<ActionSetVariable>();
    }
    item.RecordRealStart(s, kImportTiming, i);
    s.Land(pastPart);
    // The part is skipped by one If, whose offset is a signed 16-bit field: an address too
    // long for it cannot be carried.
    if (!pastPart.Fits()) {
      report_.Fail(
          "Import " + std::to_string(i + 1) + "'s address is " + std::to_string(WideToUtf8(url).size()) +
          " bytes long, more than the script that loads it can carry (32767 bytes with the actions beside it).");
    }
  }
  for (int i = 0; i < count; ++i) {
    const ImportItem& item = *project_.GetImport(i);
    if (item.IsEmbeddedImage() || !item.HasEnd()) continue;
    ScriptWriter::Label pastPart = item.OpenTimingPart(s, kImportTiming, i, true, false);
    s.Push({V::Dbl(0), V::Ref(import_step::Numbered(L"imp", i))}).Add<ActionGetVariable>();
    s.Push({V::Ref(L"unloadMovie")}).Add<ActionCallMethod>().Add<ActionPop>();
    s.Push({V::Ref(import_step::Numbered(L"bimp", i)), V::Int(2)}).Add<ActionSetVariable>();
    s.Land(pastPart);
  }
}

void ImportStep::WarnOfImportsNotFound() {
  if (project_.IsPreview()) return;
  const WideString folder = GetParentFolderPath(FromWorkingFolder(finalOutputPath_), true);
  for (int i = 0; i < project_.GetImportCount(); ++i) {
    const ImportItem& item = *project_.GetImport(i);
    const WideString& path = item.GetPath();
    // Embedded images travel inside the movie; a web address is for the player to reach.
    if (item.IsEmbeddedImage() || path.empty() || IsWebAddress(path)) continue;
    const WideString file = FromWorkingFolder(path);
    const bool here = PathExists(file);
    // A file another machine named is said when the imports are defined.
    if (!here && !IsRelativePath(path)) continue;
    // What the movie loads from its own folder: the address it carries, as the player reads it.
    const WideString address = DecodedAddress(GetImportUrl(item));
    const bool byName = here && item.StartsAtOnce() && !project_.GetUseRelativeSwfPath();
    const WideString found = folder + address;
    if (PathExists(found) && (!here || IsSameFile(found, file))) continue;
    const std::string named = "Import " + std::to_string(i + 1) + " " + QuotedPath(path);
    if (!here) {
      report_.Warn(named + " is not found: the built movie loads it as " + QuotedPath(address) +
                   " from its own folder, where it is not.");
      continue;
    }
    const std::string how = byName ? " (its file name alone: it starts at once, and the preference to refer to the "
                                     "target relative to the built movie is off)"
                                   : " (its path from there)";
    report_.Warn(named + " is loaded by the built movie as " + QuotedPath(address) + " from its own folder" + how +
                 ", and it is not there: copy it to " + QuotedPath(found) + " before the movie is played.");
  }
}

// The address as the build's paths make it (ImportAddress).
WideString ImportStep::GetImportUrl(const ImportItem& item) const {
  return ImportAddress(project_, item, finalOutputPath_);
}
