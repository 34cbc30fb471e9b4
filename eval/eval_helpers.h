// Small position questions shared by the evaluation's terms.
#pragma once

#include <bit>
#include <cstdint>

#include "board/bitops.h"
#include "board/board.h"

namespace morvane {

// Without a population-count instruction the library call costs more than
// counting the bits in place.
inline int popCount(uint64_t bits) {
#if defined(__POPCNT__)
    return std::popcount(bits);
#else
    bits -= (bits >> 1) & 0x5555555555555555ULL;
    bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((bits * 0x0101010101010101ULL) >> 56);
#endif
}

inline int distance(const Board& board, int a, int b) { return board.distanceTable->at(a, b); }

// Rank index counted from the colour's own back rank.
inline int relativeRank(int colour, int square) {
    return colour == White ? rankOf(square) : 7 - rankOf(square);
}

inline uint8_t fileByte(uint64_t fileMajorBits, int file) { return uint8_t(fileMajorBits >> (file * 8)); }

inline int minorCount(const SideInfo& side) {
    return side.typeCounts[2 * Knight] + side.typeCounts[2 * Bishop] + side.typeCounts[2 * Bishop + 1];
}
inline int pawnCount(const SideInfo& side) { return side.typeCounts[2 * Pawn]; }
inline int knightCount(const SideInfo& side) { return side.typeCounts[2 * Knight]; }
inline int bishopCount(const SideInfo& side) {
    return side.typeCounts[2 * Bishop] + side.typeCounts[2 * Bishop + 1];
}
inline int rookCount(const SideInfo& side) { return side.typeCounts[2 * Rook]; }
inline int queenCount(const SideInfo& side) { return side.typeCounts[2 * Queen]; }

}  // namespace morvane
