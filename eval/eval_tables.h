// The evaluation's fixed scores: mobility, tropism, king shelter, passed pawns,
// the endgame king tables and the single constants.
#pragma once

#include <cstdint>

#include "board/placement_tables.h"
#include "board/types.h"

namespace morvane {

// Pieces scored by mobility and tropism, in this order (type - Knight).
constexpr int MobilityKinds = 4;

// By piece kind and the number of safe target squares; beyond a row's end 0.
extern const int8_t MobilityValue[MobilityKinds][9];
// By piece kind and the king distance from the piece to the enemy king.
extern const int8_t TropismValue[MobilityKinds][8];

// By colour of the king and the two-bit pattern of one file.
extern const int8_t ShieldValue[2][4];
extern const int8_t StormValue[2][4];

// By colour and board rank index (not relative).
extern const int8_t PassedValue[2][8];
extern const int8_t SupportedPassedValue[2][8];

// Bits set in each byte: pawns on one file of a file-major bitboard.
extern const uint8_t FileCount[256];

// Weak king's square in the bishop-and-knight ending, by board square:
// high in the dark corners a1 and h8.
extern const int8_t BishopKnightCorner[64];

// Weak king's centralisation; the same values as the king's late set, which
// reads alike from either side.
inline constexpr const int16_t (&CentreTable)[64] = PlacementTables[1][King];

constexpr int nonPawnMaterialAtStart() {
    return 2 * (PieceValue[Knight] + PieceValue[Bishop] + PieceValue[Rook]) + PieceValue[Queen];
}
constexpr int FullNonPawnMaterial = nonPawnMaterialAtStart();
static_assert(FullNonPawnMaterial == 3305);

constexpr int IsolatedPawnValue = -10;
constexpr int NoNeighbourValue = -10;
constexpr int DoubledPawnValue = -8;
constexpr int TrappedRookValue = -10;
constexpr int EnemyBishopValue = -10;
constexpr int FianchettoValue = 4;
constexpr int OpenFileValue = 8;
constexpr int HalfOpenFileValue = 4;
constexpr int TempoValue = 5;

}  // namespace morvane
