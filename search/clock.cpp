/*
 * Measures milliseconds from its own first call, so only differences between readings mean
 * anything.
 */
#include "search/clock.h"

#include <chrono>

namespace morvane {

int64_t clockMilliseconds() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace morvane
