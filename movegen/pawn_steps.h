// Pawn geometry the generators compute from bitboards.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace morvane {

// One square forward, by colour.
inline constexpr int PushStep[2] = {-8, 8};

constexpr uint64_t FileA = 0x0101010101010101ULL;
constexpr uint64_t FileH = FileA << 7;
constexpr uint64_t BackRanks = 0xFF000000000000FFULL;

// Every square that a pawn of the colour attacks.
constexpr uint64_t pawnAttackSpan(uint64_t pawns, int colour) {
    if (colour == White) return ((pawns << 9) & ~FileA) | ((pawns << 7) & ~FileH);
    return ((pawns >> 7) & ~FileA) | ((pawns >> 9) & ~FileH);
}

constexpr bool isBackRank(int square) { return square < 8 || square > 55; }

}  // namespace morvane
