// Counts the heap allocations (operator new) of a test binary while asked to,
// by replacing the global operator new in alloc_counter.cpp.
#pragma once

#include <atomic>

namespace alloc_counter {
extern std::atomic<bool> counting;
extern std::atomic<long> allocations;
}  // namespace alloc_counter
