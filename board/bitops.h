// Bit walking helpers and file masks for bitboards.
#pragma once

#include <bit>
#include <cstdint>

#include "board/types.h"

namespace morvane {

constexpr uint64_t FileA = 0x0101010101010101ULL;
constexpr uint64_t FileH = FileA << 7;

inline int lowestSquare(uint64_t set) { return std::countr_zero(set); }
inline int highestSquare(uint64_t set) { return 63 - std::countl_zero(set); }
inline int popLowest(uint64_t& set) {
    int square = std::countr_zero(set);
    set &= set - 1;
    return square;
}

// Every square that a pawn of the colour attacks (no wrap across the edge).
constexpr uint64_t pawnAttackSpan(uint64_t pawns, int colour) {
    if (colour == White) return ((pawns << 9) & ~FileA) | ((pawns << 7) & ~FileH);
    return ((pawns >> 7) & ~FileA) | ((pawns >> 9) & ~FileH);
}

}  // namespace morvane
