// Helpers of the media tests: a scratch folder, a movie written there and read back, and
// FreeType's own view of a glyph, taken independently of the code under test.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include <stdlib.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/Text.h"
#include "swf/SwfFileWriter.h"
#include "swf/SwfReader.h"
#include "swf/SwfRecord.h"
#include "tests/support/Scratch.h"
#include "tests/support/TestFonts.h"

namespace mediatest {

// The shared scratch folder.
class ScratchDir : public testutil::ScratchFolder {
 public:
  ScratchDir() : ScratchFolder("plenwick-media") {}
  std::string Path(const std::string& name) const { return Native(name); }
};

// A movie (550 x 400 pixels, 12 fps, version 8) written into a scratch folder.
struct Movie {
  ScratchDir dir;
  SwfFileWriter writer;
  std::string path;
  bool open = false;  // the writer opened the file
  explicit Movie(const char* name = "movie.swf", uint8_t version = 8) : path(dir.Path(name)) {
    writer.SetMovieParameters(11000, 8000, 12.0f, version);
    open = writer.Open(host::text::Utf8ToWide(path), true);
  }
  // Closes the movie and reads its tags back; empty when it can't be read.
  std::vector<std::unique_ptr<SwfTag>> Close() {
    if (!open || writer.Close() == 0) return {};
    SwfReader reader;
    if (!reader.LoadFileWithOptions(host::text::Utf8ToWide(path), true, 0, true)) return {};
    return reader.TakeTags();
  }
};

// A 440 Hz tone of the amplitude, the same on every channel, as interleaved 16-bit samples.
inline std::vector<int16_t> Tone440(uint32_t rate, uint32_t channels, double seconds, double amplitude) {
  std::vector<int16_t> samples;
  const auto frames = static_cast<size_t>(std::lround(seconds * rate));
  for (size_t i = 0; i < frames; ++i) {
    const double angle = 2 * 3.14159265358979323846 * 440 * static_cast<double>(i) / rate;
    const auto v = static_cast<int16_t>(std::lround(amplitude * std::sin(angle)));
    for (uint32_t c = 0; c < channels; ++c) samples.push_back(v);
  }
  return samples;
}

// A little-endian 16-bit PCM WAV file of the interleaved samples; its path.
inline std::string WriteWav(const std::string& path, uint32_t rate, uint32_t channels,
                            const std::vector<int16_t>& samples) {
  std::string f = "RIFF";
  auto put = [&f](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) f.push_back(static_cast<char>(v >> (8 * i)));
  };
  const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
  put(36 + dataBytes, 4);
  f += "WAVEfmt ";
  put(16, 4);
  put(1, 2);
  put(channels, 2);
  put(rate, 4);
  put(rate * channels * 2, 4);
  put(channels * 2, 2);
  put(16, 2);
  f += "data";
  put(dataBytes, 4);
  for (int16_t s : samples) put(static_cast<uint16_t>(s), 2);
  EXPECT_TRUE(testutil::WriteFile(path, f)) << path;
  return path;
}

inline std::string FontFile(const char* name) {
  const std::string folder =
      std::string(name).find("Free") == 0 ? testfonts::kFreeFontFolder : testfonts::kDejaVuFolder;
  return folder + "/" + name;
}

// One face opened with FreeType itself at 1024 pixels per em (unhinted).
struct FreeTypeFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  explicit FreeTypeFace(const std::string& file) {
    if (FT_Init_FreeType(&library) != 0) return;
    if (FT_New_Face(library, file.c_str(), 0, &face) != 0) {
      face = nullptr;
      return;
    }
    FT_Set_Char_Size(face, 0, 1024 * 64, 72, 72);
  }
  ~FreeTypeFace() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;
  bool Load(char32_t c) { return FT_Load_Char(face, c, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0; }
};

}  // namespace mediatest
