/*
 * Computes CRC-32 checksums with zlib and converts between raw bytes and zlib streams, either in
 * one shot into a new buffer or piece by piece through caller-supplied read and write callbacks.
 * The one-shot inflater grows a vector by doubling up to a caller limit and then copies the result
 * into an exactly sized array. Both inflaters hold the z_stream in a local guard so inflateEnd
 * runs on every return path, including the one taken for bad_alloc.
 */
#include "platform/Checksum.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Allocates at least one byte, so a non-null result means success even when the content is empty.
std::unique_ptr<unsigned char[]> CopyOut(const unsigned char* data, size_t size) {
  std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[size == 0 ? 1 : size]);
  if (out && size > 0) std::memcpy(out.get(), data, size);
  return out;
}

}  // namespace

bool Crc32Bytes(const void* bytes, size_t count, std::uint32_t& checksum) {
  if (bytes == nullptr) return false;
  // crc32_z takes a size_t length, so counts above 4 GiB need no splitting here.
  checksum = static_cast<std::uint32_t>(crc32_z(0, static_cast<const Bytef*>(bytes), count));
  return true;
}

bool Crc32WideString(const wchar_t* text, std::uint32_t& checksum) {
  if (text == nullptr) return false;
  // zlib's CRC over the low bytes, a buffer at a time.
  uLong crc = crc32_z(0, nullptr, 0);
  std::array<Bytef, 256> chunk;
  size_t used = 0;
  for (const wchar_t* p = text; *p != L'\0'; ++p) {
    chunk[used++] = static_cast<Bytef>(static_cast<std::uint32_t>(*p) & 0xFF);
    if (used == chunk.size()) {
      crc = crc32_z(crc, chunk.data(), used);
      used = 0;
    }
  }
  checksum = static_cast<std::uint32_t>(crc32_z(crc, chunk.data(), used));
  return true;
}

std::unique_ptr<unsigned char[]> CompressToNewBuffer(const void* bytes, size_t count, size_t& length) {
  // compress2 takes uLong sizes, so a count that does not fit in uLong is refused before any cast.
  if ((bytes == nullptr && count > 0) || count > ULONG_MAX) return nullptr;
  // compressBound is the worst case of the stream, so one attempt always has room.
  uLongf size = compressBound(static_cast<uLong>(count));
  std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[size]);
  if (!out) return nullptr;
  if (compress2(out.get(), &size, static_cast<const Bytef*>(bytes), static_cast<uLong>(count), Z_DEFAULT_COMPRESSION) !=
      Z_OK) {
    return nullptr;
  }
  length = size;
  return out;
}

std::unique_ptr<unsigned char[]> UncompressToNewBuffer(const void* bytes, size_t count, size_t& length,
                                                       size_t maxLength) {
  if (bytes == nullptr && count > 0) return nullptr;
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return nullptr;
  struct End {
    z_stream* zs;
    ~End() { inflateEnd(zs); }
  } end{&zs};

  const auto* in = static_cast<const unsigned char*>(bytes);
  size_t inLeft = count;
  std::vector<unsigned char> out;
  size_t produced = 0;
  // Most data expands less than eight times; grow by doubling beyond that.
  size_t capacity = std::min(maxLength, std::max<size_t>(256, count <= SIZE_MAX / 8 ? count * 8 : SIZE_MAX));
  try {
    out.resize(capacity);
    for (;;) {
      // avail_in is a uInt, so input longer than UINT_MAX is fed in slices, and a new slice is
      // taken only once zlib has used up the current one.
      if (zs.avail_in == 0 && inLeft > 0) {
        const size_t chunk = std::min<size_t>(inLeft, UINT_MAX);
        zs.next_in = const_cast<Bytef*>(in);
        zs.avail_in = static_cast<uInt>(chunk);
        in += chunk;
        inLeft -= chunk;
      }
      if (produced == out.size()) {
        if (out.size() >= maxLength) return nullptr;  // would be longer than allowed
        // Doubles the buffer, or jumps straight to maxLength once doubling would pass it; for
        // example with a limit of 1000 the sizes go 800, 1000, and a further need returns null.
        out.resize(out.size() > maxLength / 2 ? maxLength : out.size() * 2);
      }
      const size_t room = std::min<size_t>(out.size() - produced, UINT_MAX);
      zs.next_out = out.data() + produced;
      zs.avail_out = static_cast<uInt>(room);
      const int ret = inflate(&zs, Z_NO_FLUSH);
      produced += room - zs.avail_out;
      if (ret == Z_STREAM_END) break;
      if (ret == Z_OK) continue;
      // Z_BUF_ERROR means no progress was possible; it is retried only when output room ran out or
      // more input remains to be handed over.
      if (ret == Z_BUF_ERROR && zs.avail_out == 0) continue;  // only short of output room
      if (ret == Z_BUF_ERROR && (zs.avail_in > 0 || inLeft > 0)) continue;
      return nullptr;  // damaged, or the input ended before the stream did
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  auto result = CopyOut(out.data(), produced);
  if (!result) return nullptr;
  length = produced;
  return result;
}

InflateResult InflateStream(const std::function<long(unsigned char*, size_t)>& read,
                            const std::function<bool(const unsigned char*, size_t)>& write, uint64_t maxLength,
                            uint64_t& produced) {
  produced = 0;
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return InflateResult::kDamaged;
  struct End {
    z_stream* zs;
    ~End() { inflateEnd(zs); }
  } end{&zs};
  // Both buffers stay at kInflateStreamChunk bytes throughout, which is what bounds memory
  // whatever the stream's size.
  std::vector<unsigned char> in(kInflateStreamChunk);
  std::vector<unsigned char> out(kInflateStreamChunk);
  bool inputEnded = false;
  for (;;) {
    if (zs.avail_in == 0 && !inputEnded) {
      const long n = read(in.data(), in.size());
      if (n < 0) return InflateResult::kReadFailed;
      if (n == 0) inputEnded = true;
      zs.next_in = in.data();
      // The reader's count is clamped to the buffer size so a reader reporting too much cannot
      // make zlib read past the buffer.
      zs.avail_in = static_cast<uInt>(std::min<size_t>(static_cast<size_t>(n), in.size()));
    }
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int ret = inflate(&zs, Z_NO_FLUSH);
    const size_t made = out.size() - zs.avail_out;
    if (made > 0) {
      // produced never exceeds maxLength, so this subtraction cannot wrap, and a piece that would
      // cross the limit is refused before any of it is written.
      if (made > maxLength - produced) return InflateResult::kTooLarge;
      if (!write(out.data(), made)) return InflateResult::kWriteFailed;
      produced += made;
    }
    if (ret == Z_STREAM_END) return InflateResult::kOk;
    if (ret == Z_OK) continue;
    // Short of input: go on while there is more; with none left the stream was cut short.
    if (ret == Z_BUF_ERROR && zs.avail_in == 0 && !inputEnded) continue;
    return InflateResult::kDamaged;
  }
}
