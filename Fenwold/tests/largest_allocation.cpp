/*
 * Raises one shared atomic maximum before malloc runs, so failed requests count too.
 */
#include "Fenwold/tests/largest_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> g_largest{0};
}  // namespace

namespace largest_allocation {
void Reset() { g_largest = 0; }
std::size_t Largest() { return g_largest.load(); }
}  // namespace largest_allocation

void* operator new(std::size_t size) {
  std::size_t seen = g_largest.load();
  // A failed exchange reloads seen, so a larger size from another thread ends the loop.
  while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
  }
  // malloc(0) may return null, which would throw here.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
