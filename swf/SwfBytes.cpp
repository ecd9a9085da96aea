/*
 * Makes shared byte runs: each holds an owner reference plus a pointer and length into the
 * storage, so Slice and copies only add references, and the storage goes with the last run holding
 * it. Storage from 1 MiB up is private anonymous pages, populated at once by Allocate or committed
 * as written by Reserve. Only such runs let DropPages give memory back.
 */
#include "swf/SwfBytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

// Pointer and size are read before owned moves into owner_ and becomes null.
SwfBytes::SwfBytes(std::vector<uint8_t> bytes) {
  if (bytes.empty()) return;
  auto owned = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
  data_ = owned->data();
  size_ = owned->size();
  owner_ = std::move(owned);
}

// A failed or zero-size allocation leaves out null, so nothing is copied and the run is empty.
SwfBytes SwfBytes::Copy(const uint8_t* data, size_t size) {
  SwfBytes run;
  uint8_t* out = nullptr;
  run = Allocate(size, out);
  if (out != nullptr && size != 0) std::memcpy(out, data, size);
  return run;
}

namespace {

// Storage from this size on is mapped pages of its own.
constexpr size_t kPageBackedSize = size_t{1} << 20;

size_t PageSize() {
  static const size_t size = [] {
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<size_t>(page) : size_t{4096};
  }();
  return size;
}

}  // namespace

SwfBytes SwfBytes::Allocate(size_t size, uint8_t*& out) {
  out = nullptr;
  SwfBytes run;
  if (size == 0) return run;
  // The pages are made at once (the caller fills them all): one call of the system instead of a
  // fault every few kilobytes while they are filled.
  if (size >= kPageBackedSize) return MapPages(size, MAP_POPULATE, out);
  // new[] without a value leaves the bytes as the system gives them: no pass writes zeros
  // over storage that the caller fills anyway.
  std::shared_ptr<uint8_t[]> storage(new (std::nothrow) uint8_t[size]);
  if (!storage) return run;
  out = storage.get();
  run.data_ = storage.get();
  run.size_ = size;
  // Aliasing constructor: owner_ keeps the array alive but points at data_.
  run.owner_ = std::shared_ptr<const void>(std::move(storage), run.data_);
  return run;
}

SwfBytes SwfBytes::Reserve(size_t size, uint8_t*& out) {
  if (size < kPageBackedSize) return Allocate(size, out);
  return MapPages(size, MAP_NORESERVE, out);
}

SwfBytes SwfBytes::MapPages(size_t size, int flags, uint8_t*& out) {
  out = nullptr;
  SwfBytes run;
  void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | flags, -1, 0);
  if (pages == MAP_FAILED) return run;
  out = static_cast<uint8_t*>(pages);
  // The deleter captures size because munmap needs the mapping's length. Slices share owner_, so
  // unmapping waits for the last of them.
  std::shared_ptr<uint8_t> storage(out, [size](uint8_t* p) { ::munmap(p, size); });
  run.data_ = out;
  run.size_ = size;
  run.pageBacked_ = true;
  run.owner_ = std::shared_ptr<const void>(std::move(storage), run.data_);
  return run;
}

// With 10 bytes held, Slice(4, 100) gives 6 bytes; a zero result has no owner.
SwfBytes SwfBytes::Slice(size_t offset, size_t size) const {
  SwfBytes run;
  if (offset >= size_) return run;
  run.size_ = std::min(size, size_ - offset);
  if (run.size_ == 0) return run;
  run.data_ = data_ + offset;
  run.owner_ = owner_;
  run.pageBacked_ = pageBacked_;
  return run;
}

size_t SwfBytes::PageStartOf(size_t offset) const {
  const auto base = reinterpret_cast<uintptr_t>(data_);
  // With the run starting 100 bytes into a 4096-byte page, offset 5000 lies in the next page,
  // which begins at offset 3996.
  const uintptr_t start = (base + offset) / PageSize() * PageSize();
  return start <= base ? 0 : static_cast<size_t>(start - base);
}

void SwfBytes::DropPages(size_t offset, size_t size) const {
  if (!pageBacked_ || offset >= size_) return;
  size = std::min(size, size_ - offset);
  const size_t page = PageSize();
  const auto begin = reinterpret_cast<uintptr_t>(data_ + offset);
  const auto end = reinterpret_cast<uintptr_t>(data_ + offset + size);
  // Only pages wholly inside the range are dropped: begin rounds up and end rounds down, so a
  // range under one page drops nothing.
  const uintptr_t first = (begin + page - 1) / page * page;
  const uintptr_t last = end / page * page;
  if (first >= last) return;
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

bool operator==(const SwfBytes& a, const SwfBytes& b) {
  return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_) == 0);
}

bool operator==(const SwfBytes& a, const std::vector<uint8_t>& b) {
  return a.size_ == b.size() && (a.size_ == 0 || std::memcmp(a.data_, b.data(), a.size_) == 0);
}
