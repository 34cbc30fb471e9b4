// Piece-square values, [set][type][square]: set 0 normal, set 1 late game.
// Black reads its own square, White the rank-mirrored square, so each table
// reads from its owner's side. The Board keeps their sums incrementally.
#pragma once

#include <cstdint>

namespace morvane {

extern const int16_t PlacementTables[2][8][64];

// The value a piece of this colour reads on this square (White mirrors ranks).
inline int placementValue(int set, int type, int colour, int square) {
    return PlacementTables[set][type][colour == 1 ? square ^ 56 : square];
}

}  // namespace morvane
