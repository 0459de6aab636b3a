#pragma once
// Counts every heap allocation of the program (the global operator new is replaced in
// alloc_count.cpp, a translation unit of its own so nothing inlines it).
#include <cstdint>

namespace bench {

uint64_t Allocations();
// While on, each allocation prints its size and a backtrace to stderr.
void TraceAllocations(bool on);

}  // namespace bench
