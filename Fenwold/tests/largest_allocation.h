// The largest single allocation through operator new since the last
// Reset; linked into a test program, it replaces the global operator new.
#pragma once

#include <cstddef>

namespace largest_allocation {

void Reset();
std::size_t Largest();

}  // namespace largest_allocation
