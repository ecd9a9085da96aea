// Arbitrary tag bodies give errors, never a crash: the tag fuzz exercise over fixed mutations
// of tags written by this model and of tags from the corpus.
#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "TagTestSupport.h"
#include "swf/SimpleActions.h"
#include "swf/SwfCompression.h"
#include "tests/fuzz/SwfTagExercise.h"
#include "tests/support/Corpus.h"

namespace {

using tagtest::Bytes;

// The exercise input for a tag: selector byte, version byte, body.
Bytes Input(int code, uint8_t version, const Bytes& tagBytes) {
  // The selector is the position of code in kCodes and the version byte is stored less 3, so
  // version 8 becomes 5; the tag header is dropped and only its body follows.
  size_t selector = 0;
  while (swftagfuzz::kCodes[selector] != code) ++selector;
  Bytes input = {static_cast<uint8_t>(selector), static_cast<uint8_t>(version - 3)};
  const Bytes body = tagtest::BodyOf(tagBytes);
  input.insert(input.end(), body.begin(), body.end());
  return input;
}

// Seeds are tags written by the model, a gradient-filled DefineShape3, a named PlaceObject2 with a
// key-press clip action, a FrameLabel and an ImportAssets, plus tags taken from corpus movies when
// those are present.
std::vector<Bytes> Seeds() {
  std::vector<Bytes> seeds;
  {
    DefineShape3Tag shape;
    shape.SetCharacterId(3);
    auto fill = std::make_unique<FillStyle>(true);
    fill->fillType = kFillLinearGradient;
    fill->matrix = SwfMatrix::Make(10, 20, 2, 2, 15, 15);
    fill->gradient = std::make_unique<SwfGradient>(true);
    fill->gradient->records.push_back(std::make_unique<SwfGradRecord>(0, std::make_unique<SwfRgba>(1, 2, 3, 4), true));
    fill->gradient->records.push_back(
        std::make_unique<SwfGradRecord>(255, std::make_unique<SwfRgba>(5, 6, 7, 8), true));
    shape.BuildRectangle(-100, 50, 3000, 2000, nullptr,
                         std::make_unique<LineStyle>(20, std::make_unique<SwfRgba>(0, 0, 0, 255), true));
    shape.shape()->hasAlpha = true;
    shape.shape()->fillStyles = std::make_unique<FillStyleArray>(true);
    shape.shape()->fillStyles->AddStyle(std::move(fill));
    // The curve goes in before the last record, which stays last.
    shape.shape()->records.insert(shape.shape()->records.end() - 1,
                                  std::make_unique<CurvedEdgeRecord>(10, 10, -5, 300));
    seeds.push_back(Input(32, 8, tagtest::WriteTag(shape, 8)));
  }
  {
    PlaceObject2Tag place;
    place.SetCharacterId(4);
    place.depth = 2;
    place.SetMatrix(SwfMatrix::Make(1, 2, 1, 1, 0, 0));
    place.SetName(L"clip");
    auto record = std::make_unique<ClipActionRecord>(ClipActionRecord::kKeyPressEvent | 1);
    record->keyCode = 32;
    record->AddAction(std::make_unique<ActionStop>());
    place.AddClipAction(std::move(record));
    // The same placement at versions 6 and 5, so the encoding at each version is a seed.
    seeds.push_back(Input(26, 6, tagtest::WriteTag(place, 6)));
    seeds.push_back(Input(26, 5, tagtest::WriteTag(place, 5)));
  }
  {
    FrameLabelTag label(L"intro");
    label.namedAnchor = 1;
    seeds.push_back(Input(43, 7, tagtest::WriteTag(label, 7)));
    ImportAssetsTag imports;
    imports.url = L"a.swf";
    imports.AddAsset(std::make_unique<SwfAssetEntry>(1, L"x"), -1);
    seeds.push_back(Input(57, 6, tagtest::WriteTag(imports, 6)));
  }
  // Tags of other tools' movies, where the corpus is there.
  if (corpustest::Missing("swf-tags").empty()) {
    seeds.push_back(Input(2, 6, tagtest::CorpusTag("define-shape/shape1-squares")));
    seeds.push_back(Input(46, 6, tagtest::CorpusTag("define-morph-shape/ms1-morph-rotating-square")));
    seeds.push_back(Input(26, 5, tagtest::CorpusTag("place-object/po2-swf5")));
    seeds.push_back(Input(4, 6, tagtest::CorpusTag("place-object/po1-with-color-transform")));
  }
  if (corpustest::Missing("ruffle-swf-tags").empty()) {
    // Tags of SWF 8 from movies of the authoring tool: a placement with every optional field, a
    // shape whose stroke is filled with a bitmap, a morph shape with focal gradients.
    for (const auto& [movie, code] : {std::pair<const char*, int>{"PlaceObject3-theworks.swf", 70},
                                      {"BitmapLineStyle.swf", 83},
                                      {"DefineMorphShape2-GradientFlags.swf", 84},
                                      {"DefineMorphShape2.swf", 84}}) {
      Bytes file = tagtest::CorpusMovie(movie);
      // A movie starting with 'C' is compressed and is inflated first; one that fails to inflate
      // is skipped.
      if (file.size() > 8 && file[0] == 'C') {
        Bytes plain;
        if (InflateSwf(file.data(), file.size(), plain) != SwfInflateResult::kOk) continue;
        file = plain;
      }
      if (file.size() < 9) continue;
      // Byte 3 of the header is the version, used both for reading and for the seed.
      SwfReader reader(file, file[3]);
      // Every tag of the wanted code in the movie becomes a seed.
      for (size_t offset : tagtest::FindTags(reader, code)) {
        seeds.push_back(Input(code, file[3], tagtest::TagBytesAt(file, offset)));
      }
    }
  }
  return seeds;
}

}  // namespace

// Unmutated seeds must pass too, so a failure here lies with a seed rather than a mutation.
TEST(SwfTagRobustness, SeedsPassTheExerciseUnchanged) {
  for (const Bytes& seed : Seeds()) swftagfuzz::ExerciseTag(seed.data(), seed.size());
}

TEST(SwfTagRobustness, MutatedTagsNeverBreakTheModel) {
  // A fixed seed keeps the mutations the same on each run.
  std::mt19937 rng(20261210);
  for (const Bytes& seed : Seeds()) {
    for (int round = 0; round < 400; ++round) {
      Bytes bytes = seed;
      const int edits = 1 + static_cast<int>(rng() % 4);
      for (int e = 0; e < edits; ++e) {
        // Positions start at 2 so the selector and version bytes are never edited; the edit flips
        // a bit, replaces a byte, truncates at that position or inserts a byte there.
        const size_t at = 2 + rng() % (bytes.size() - 2);
        switch (rng() % 4) {
          case 0: bytes[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
          case 1: bytes[at] = static_cast<uint8_t>(rng()); break;
          case 2: bytes.resize(at); break;
          default: bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<uint8_t>(rng())); break;
        }
        // With only the two leading bytes left there is no body position to choose, and the modulo
        // would divide by zero.
        if (bytes.size() <= 2) break;
      }
      // Every seventh round, counting from the first, also replaces the selector byte with a
      // random one.
      if (round % 7 == 0) bytes[0] = static_cast<uint8_t>(rng());  // any tag over these bytes
      swftagfuzz::ExerciseTag(bytes.data(), bytes.size());
    }
  }
}
