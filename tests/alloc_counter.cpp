// The replaced global allocation functions, in a file of their own so no
// caller sees them inlined.
#include "alloc_counter.hpp"

#include <cstdlib>
#include <new>

namespace alloc_counter {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace alloc_counter

void* operator new(std::size_t n) {
  if (alloc_counter::counting) ++alloc_counter::allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
