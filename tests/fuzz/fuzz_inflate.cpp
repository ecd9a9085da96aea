// libFuzzer target: zlib inflation on any bytes, into a growing buffer and a piece at a time
// (read in pieces of odd sizes); both must agree on what the bytes inflate to, and neither may
// pass its limit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/Checksum.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kLimit = size_t{16} << 20;
  size_t length = 0;
  auto out = UncompressToNewBuffer(data, size, length, kLimit);
  if (out && length > kLimit) __builtin_trap();

  // The piece size comes from the first byte, so that short and long reads are both tried.
  const size_t piece = size > 0 ? 1 + data[0] % 97 : 1;
  size_t at = 0;
  const auto read = [&](unsigned char* buffer, size_t count) -> long {
    const size_t n = std::min({count, piece, size - at});
    if (n > 0) std::memcpy(buffer, data + at, n);
    at += n;
    return static_cast<long>(n);
  };
  std::string streamed;
  const auto write = [&](const unsigned char* bytes, size_t count) {
    if (count > kInflateStreamChunk) __builtin_trap();
    streamed.append(reinterpret_cast<const char*>(bytes), count);
    return true;
  };
  uint64_t produced = 0;
  const InflateResult result = InflateStream(read, write, kLimit, produced);
  if (produced != streamed.size() || produced > kLimit) __builtin_trap();
  if (out && (result != InflateResult::kOk || streamed != std::string(reinterpret_cast<char*>(out.get()), length)))
    __builtin_trap();
  if (!out && result == InflateResult::kOk) __builtin_trap();
  return 0;
}
