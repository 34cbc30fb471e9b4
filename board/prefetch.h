// A hint to load a cache line ahead of its use.
#pragma once

#if defined(_MSC_VER)
#include <xmmintrin.h>
#endif

namespace morvane {

// Loads the cache line of a table item about to be probed. The asm form
// keeps the optimiser from discarding it.
inline void prefetchLine(const void* address) {
#if defined(_MSC_VER)
    _mm_prefetch(static_cast<const char*>(address), _MM_HINT_T0);
#elif defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#else
    __builtin_prefetch(address);
#endif
}

}  // namespace morvane
