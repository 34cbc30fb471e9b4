// Small position questions shared by the evaluation's terms.
#pragma once

#include <bit>
#include <cstdint>

#include "board/bitops.h"
#include "board/board.h"

namespace morvane {

// The release build runs on every x86-64, so on x86 the bit count comes in two
// builds: the instruction, for code compiled with MORVANE_TARGET_POPCNT and
// chosen at run time (evaluateMain), and a count in place otherwise, since
// without the instruction the library call costs more.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && !defined(__POPCNT__)
#define MORVANE_BIT_COUNT_DISPATCH 1
#define MORVANE_TARGET_POPCNT __attribute__((target("popcnt")))
#define MORVANE_EVAL_INLINE inline __attribute__((always_inline))
#else
#define MORVANE_TARGET_POPCNT
#define MORVANE_EVAL_INLINE inline
#endif

// Hardware: the caller is compiled with MORVANE_TARGET_POPCNT.
template <bool Hardware>
MORVANE_EVAL_INLINE int popCount(uint64_t bits) {
#if defined(MORVANE_BIT_COUNT_DISPATCH)
    if constexpr (!Hardware) {
        bits -= (bits >> 1) & 0x5555555555555555ULL;
        bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
        bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
        return int((bits * 0x0101010101010101ULL) >> 56);
    }
#endif
    return std::popcount(bits);
}

// True when the processor counts bits in one instruction (or the build
// assumes it does).
bool hasBitCountInstruction();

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
