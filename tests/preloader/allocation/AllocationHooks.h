// The allocation tests' binary replaces the global operator new and delete (AllocationHooks.cpp):
// an allocation can be made to fail after a count of them, and the bytes asked for are counted.
#pragma once

#include <atomic>
#include <cstddef>

namespace allocationhooks {

// Allocations still to succeed before one fails (std::bad_alloc); negative when none is armed.
extern std::atomic<long> allocationsLeft;
// Set when an armed failure happened.
extern std::atomic<bool> failed;
// The bytes every allocation has asked for, from the start of the binary.
extern std::atomic<std::size_t> bytesAllocated;
// The bytes held by allocations not yet freed (as the allocator sizes them), and the most they
// have been since the last ResetPeak.
extern std::atomic<std::size_t> bytesHeld;
extern std::atomic<std::size_t> peakHeld;
// Starts the peak afresh from what is held now.
void ResetPeak();

}  // namespace allocationhooks
