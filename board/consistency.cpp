/*
 * Takes the piece lists as the truth and rebuilds from them what the board otherwise updates move
 * by move. One pass per colour checks each entry, then compares that side's totals and occupancy.
 * The pawn key and square codes gather both colours, so they are compared only after the loop. The
 * board is only read, and the first mismatch ends the check.
 */
#include "board/consistency.h"

#include <cstring>

#include "board/placement_tables.h"
#include "board/zobrist.h"

namespace morvane {

bool isBoardConsistent(const Board& board) {
    uint8_t expectedSquares[64] = {};
    uint64_t pawnKey = 0;
    for (int colour = Black; colour <= White; ++colour) {
        SideInfo side{};
        uint64_t occupancy = 0;
        for (int slot = 0; slot < PieceSlots; ++slot) {
            const PieceEntry& entry = board.pieces[colour][slot];
            if (entry.type == NoPiece) continue;
            if (entry.type < Pawn || entry.type > King || entry.square < 0 || entry.square > 63) return false;
            // Square codes lead back to a slot, and the bookkeeping takes the colour from bit 0 of
            // the flags, so both must agree with the entry's place in the lists.
            if (entry.index != slot || (entry.flags & 1) != colour) return false;
            if ((entry.type == King) != (slot == KingSlot)) return false;
            // placePiece sets strayPawnSlots when a pawn lands in slot 8 or above.
            if (entry.type == Pawn && slot >= 8 && !board.strayPawnSlots) return false;
            const int square = entry.square;
            if (expectedSquares[square]) return false;  // two pieces on one square
            expectedSquares[square] = uint8_t(squareCode(slot, entry.type, colour));
            const int type = entry.type;
            // Bishops are counted by square shade: with Bishop 3 they use index 6 or 7, while
            // knights use 4 and rooks 8.
            side.typeCounts[type == Bishop ? 2 * Bishop + squareShade[square] : 2 * type]++;
            if (type != King) side.pieceCount++;
            side.byType[type] |= squareBit(square);
            if (type == Pawn) {
                side.pawnsByFile |= squareBit(fileMajor[square]);
                pawnKey ^= pieceKey(square, colour, Pawn);
            }
            side.material = int16_t(side.material + PieceValue[type]);
            // Must agree with placementSquare, which turns White's square 12 into 52.
            const int s = colour == White ? squareMirror[square] : square;
            side.placement[0] = int16_t(side.placement[0] + PlacementTables[0][type][s]);
            side.placement[1] = int16_t(side.placement[1] + PlacementTables[1][type][s]);
            occupancy |= squareBit(square);
        }
        const SideInfo& actual = board.sides[colour];
        if (std::memcmp(side.typeCounts, actual.typeCounts, sizeof(side.typeCounts)) != 0) return false;
        if (side.pieceCount != actual.pieceCount || side.pawnsByFile != actual.pawnsByFile) return false;
        for (int type = 0; type < 8; ++type)
            if (side.byType[type] != actual.byType[type]) return false;
        if (side.material != actual.material) return false;
        if (side.placement[0] != actual.placement[0] || side.placement[1] != actual.placement[1])
            return false;
        if (occupancy != board.occupancy[colour]) return false;
    }
    if (board.occupancy[0] & board.occupancy[1]) return false;
    if (pawnKey != board.pawnKey) return false;
    // Squares without a piece stay 0 here, so a code left behind on a vacated square is caught
    // too.
    return std::memcmp(expectedSquares, board.squares, sizeof(expectedSquares)) == 0;
}

}  // namespace morvane
