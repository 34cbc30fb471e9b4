// The SideInfo half of adding, removing and moving a piece, with the pawn key.
// unmakeMove uses these alone, since it restores occupancy and the hash key by
// copying; it copies back the material and placement sums too (Scores false).
// Inline: they sit on the innermost path of make and unmake.
#pragma once

#include "board/board.h"
#include "board/placement_tables.h"
#include "board/zobrist.h"

// Forced inline: the compiler otherwise keeps these as calls inside makeMove.
#if defined(_MSC_VER)
#define MORVANE_HOT_INLINE __forceinline
#else
#define MORVANE_HOT_INLINE inline __attribute__((always_inline))
#endif

namespace morvane {

namespace bookkeeping {

// Black reads its own square, White the rank-mirrored one (square ^ 56):
// arithmetic instead of a table read on every move.
inline int placementSquare(int colour, int square) { return square ^ (56 * colour); }

inline int countIndex(int type, int square) {
    return type == Bishop ? 2 * Bishop + squareShade[square] : 2 * type;
}

}  // namespace bookkeeping

template <bool Scores = true>
MORVANE_HOT_INLINE void addToSide(Board& board, int colour, int type, int square) {
    using namespace bookkeeping;
    SideInfo& side = board.sides[colour];
    side.typeCounts[countIndex(type, square)]++;
    if (type != King) side.pieceCount++;
    side.byType[type] |= squareBit(square);
    if (type == Pawn) {
        side.pawnsByFile |= squareBit(fileMajor[square]);
        board.pawnKey ^= pieceKey(square, colour, Pawn);
    }
    if constexpr (!Scores) return;
    side.material = int16_t(side.material + PieceValue[type]);
    const int s = placementSquare(colour, square);
    side.placement[0] = int16_t(side.placement[0] + PlacementTables[0][type][s]);
    side.placement[1] = int16_t(side.placement[1] + PlacementTables[1][type][s]);
}

template <bool Scores = true>
MORVANE_HOT_INLINE void removeFromSide(Board& board, int colour, int type, int square) {
    using namespace bookkeeping;
    SideInfo& side = board.sides[colour];
    side.typeCounts[countIndex(type, square)]--;
    if (type != King) side.pieceCount--;
    side.byType[type] &= ~squareBit(square);
    if (type == Pawn) {
        side.pawnsByFile &= ~squareBit(fileMajor[square]);
        board.pawnKey ^= pieceKey(square, colour, Pawn);
    }
    if constexpr (!Scores) return;
    side.material = int16_t(side.material - PieceValue[type]);
    const int s = placementSquare(colour, square);
    side.placement[0] = int16_t(side.placement[0] - PlacementTables[0][type][s]);
    side.placement[1] = int16_t(side.placement[1] - PlacementTables[1][type][s]);
}

template <bool Scores = true>
MORVANE_HOT_INLINE void moveInSide(Board& board, int colour, int type, int from, int to) {
    using namespace bookkeeping;
    SideInfo& side = board.sides[colour];
    // No count changes: a bishop never changes the shade of its square.
    side.byType[type] ^= squareBit(from) | squareBit(to);
    // Most moves are piece moves: a branch is cheaper than two file-major reads.
    if (type == Pawn) {
        side.pawnsByFile ^= squareBit(fileMajor[from]) | squareBit(fileMajor[to]);
        board.pawnKey ^= pieceKey(from, colour, Pawn) ^ pieceKey(to, colour, Pawn);
    }
    if constexpr (!Scores) return;
    const int s = placementSquare(colour, from), t = placementSquare(colour, to);
    const int16_t* normal = PlacementTables[0][type];
    const int16_t* late = PlacementTables[1][type];
    side.placement[0] = int16_t(side.placement[0] - normal[s] + normal[t]);
    side.placement[1] = int16_t(side.placement[1] - late[s] + late[t]);
}

// The whole bookkeeping of Board::addPiece, removePiece and movePiece.
MORVANE_HOT_INLINE void addPieceTo(Board& board, const PieceEntry& entry) {
    const int colour = entry.flags & 1;
    addToSide(board, colour, entry.type, entry.square);
    board.occupancy[colour] |= squareBit(entry.square);
    board.hashKey ^= pieceKey(entry.square, colour, entry.type);
}

MORVANE_HOT_INLINE void removePieceFrom(Board& board, const PieceEntry& entry) {
    const int colour = entry.flags & 1;
    removeFromSide(board, colour, entry.type, entry.square);
    board.occupancy[colour] &= ~squareBit(entry.square);
    board.hashKey ^= pieceKey(entry.square, colour, entry.type);
}

MORVANE_HOT_INLINE void movePieceOn(Board& board, PieceEntry& entry, int newSquare) {
    const int colour = entry.flags & 1;
    moveInSide(board, colour, entry.type, entry.square, newSquare);
    board.occupancy[colour] ^= squareBit(entry.square) | squareBit(newSquare);
    board.hashKey ^= pieceKey(entry.square, colour, entry.type) ^ pieceKey(newSquare, colour, entry.type);
    entry.square = int8_t(newSquare);
}

}  // namespace morvane
