// Pawn geometry the generators compute from bitboards.
#pragma once

#include <cstdint>

#include "board/bitops.h"
#include "board/types.h"

namespace morvane {

// One square forward, by colour.
inline constexpr int PushStep[2] = {-8, 8};

constexpr uint64_t BackRanks = 0xFF000000000000FFULL;

constexpr bool isBackRank(int square) { return square < 8 || square > 55; }

}  // namespace morvane
