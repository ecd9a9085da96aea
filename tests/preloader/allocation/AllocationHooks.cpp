// The allocation tests' global operator new and delete (AllocationHooks.h).
#include "tests/preloader/allocation/AllocationHooks.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace allocationhooks {

// A negative value means no limit; a value n lets n more allocations succeed before one fails,
// e.g. 1 stores 0 and succeeds, then 0 stores -1, sets failed and throws, after which -1 allows
// all further allocations.
std::atomic<long> allocationsLeft{-1};
std::atomic<bool> failed{false};
// A running total of requested bytes that Free never lowers, unlike bytesHeld.
std::atomic<std::size_t> bytesAllocated{0};
std::atomic<std::size_t> bytesHeld{0};
std::atomic<std::size_t> peakHeld{0};

// Starts a fresh high-water mark from the bytes currently held, so a later peakHeld reads growth
// from this point.
void ResetPeak() { peakHeld.store(bytesHeld.load()); }

}  // namespace allocationhooks

namespace {

void* Allocate(std::size_t size, std::size_t alignment) {
  const long left = allocationhooks::allocationsLeft.load();
  if (left >= 0) {
    allocationhooks::allocationsLeft.store(left - 1);
    if (left == 0) {
      allocationhooks::failed.store(true);
      throw std::bad_alloc();
    }
  }
  // Zero-byte requests are raised to one byte so that malloc yields a real block rather than a
  // possible null, which the check below would turn into bad_alloc.
  if (size == 0) size = 1;
  allocationhooks::bytesAllocated.fetch_add(size);
  // aligned_alloc needs a size that is a multiple of the alignment, so 10 bytes at alignment 64
  // become (10 + 63) / 64 * 64 = 64.
  void* p = alignment > alignof(std::max_align_t)
                ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                : std::malloc(size);
  if (p == nullptr) throw std::bad_alloc();
  // Held bytes use the block's usable size, which can exceed the request; Free subtracts the same
  // figure for the same pointer, so the count balances.
  const std::size_t usable = malloc_usable_size(p);
  const std::size_t held = allocationhooks::bytesHeld.fetch_add(usable) + usable;
  std::size_t peak = allocationhooks::peakHeld.load();
  // When another thread changes peakHeld first, compare_exchange_weak reloads peak and the loop
  // retries while held is still higher.
  while (held > peak && !allocationhooks::peakHeld.compare_exchange_weak(peak, held)) {
  }
  return p;
}

void Free(void* p) noexcept {
  if (p == nullptr) return;
  allocationhooks::bytesHeld.fetch_sub(malloc_usable_size(p));
  std::free(p);
}

// The countdown's bad_alloc becomes nullptr here, but failed is still set.
void* AllocateNoThrow(std::size_t size, std::size_t alignment) noexcept {
  try {
    return Allocate(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

// These replacements allocate with malloc and free with free; g++, seeing both in one file,
// takes the free inside operator delete for a mismatch with operator new.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Alignment 0 never exceeds alignof(max_align_t), so these forms take the malloc path.
void* operator new(std::size_t size) { return Allocate(size, 0); }
void* operator new[](std::size_t size) { return Allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateNoThrow(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateNoThrow(size, 0); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size, static_cast<std::size_t>(a));
}
// Every delete form ignores size and alignment because Free reads the usable size from the
// pointer, and free releases blocks from malloc and aligned_alloc alike.
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Free(p); }
