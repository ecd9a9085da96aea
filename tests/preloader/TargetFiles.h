// Target movies written byte by byte for the tests of how a build reads them: a first frame of
// tags, then whatever bytes follow it, uncompressed or compressed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "swf/SwfCompression.h"
#include "swf/SwfHeader.h"
#include "swf/SwfRecord.h"
#include "tests/swf/MovieTestSupport.h"

namespace targetfiles {

using Bytes = std::vector<uint8_t>;

inline void SetLength(Bytes& movie, uint32_t length) {
  for (size_t i = 0; i < 4; ++i) movie[4 + i] = static_cast<uint8_t>(length >> (8 * i));
}

// An uncompressed movie of version 7 and `frames` frames on a 550 x 400 stage: its header, the
// tags of `firstFrame` (a ShowFrame among them where it should end), then `rest` as it is. Its
// length field holds its length.
inline Bytes Movie(const movietest::TagList& firstFrame, const Bytes& rest, uint16_t frames = 2) {
  SwfHeader header;
  header.Set(0, 0, 11000, 8000, 24.0f, 7);
  header.SetFrameCount(frames);
  Bytes movie = movietest::WriteMovie(header, firstFrame);
  movie.insert(movie.end(), rest.begin(), rest.end());
  SetLength(movie, static_cast<uint32_t>(movie.size()));
  return movie;
}

// A tag with a long-form header: code and length, then the body.
inline Bytes LongTag(int code, const Bytes& body) {
  Bytes tag = SwfTag::MakeTagHeader(code, static_cast<uint32_t>(body.size()), true);
  tag.insert(tag.end(), body.begin(), body.end());
  return tag;
}

// The "CWS" form of an uncompressed movie (its header as it is but for the signature), as the
// program compresses movies; empty for bytes that are no "FWS" movie.
inline Bytes Compressed(const Bytes& movie) {
  Bytes out;
  if (!DeflateSwf(movie.data(), movie.size(), out)) return {};
  return out;
}

}  // namespace targetfiles
