// Bit walking helpers for bitboards.
#pragma once

#include <bit>
#include <cstdint>

namespace morvane {

inline int lowestSquare(uint64_t set) { return std::countr_zero(set); }
inline int highestSquare(uint64_t set) { return 63 - std::countl_zero(set); }
inline int popLowest(uint64_t& set) {
    int square = std::countr_zero(set);
    set &= set - 1;
    return square;
}

}  // namespace morvane
