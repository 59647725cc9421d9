#pragma once
// The memory a test makes its process use: the peak resident size since the last reset, read
// from the kernel, so a test can bound what one operation held at its worst.

#include <cstdint>

// Sets the peak to the present resident size (Linux: "5" into /proc/self/clear_refs).
void MemoryPeakReset();
// The resident size now and the peak since the reset, in bytes (VmRSS, VmHWM).
std::uint64_t MemoryResidentBytes();
std::uint64_t MemoryPeakBytes();
