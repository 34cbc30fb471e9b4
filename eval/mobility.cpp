#include "eval/eval_helpers.h"
#include "eval/eval_tables.h"
#include "eval/evaluate.h"

namespace morvane {

namespace {

// Piece-list slots 8 to 14 and the type each one is counted for.
constexpr int FirstMobilitySlot = 8;
constexpr int SlotType[7] = {Knight, Knight, Bishop, Bishop, Rook, Rook, Queen};

uint64_t nearTargets(const AttackTables& attacks, int type, int square) {
    switch (type) {
        case Knight:
            return attacks.knightAttacks[square];
        case Bishop:
            return attacks.diagonalNeighbours[square];
        case Rook:
            return attacks.orthogonalNeighbours[square];
        default:
            return attacks.kingAttacks[square];
    }
}

}  // namespace

int16_t mobility(const Board& board, int colour, MobilityTally& tally) {
    const int enemy = opposite(colour);
    const uint64_t safe = ~board.allOccupancy() & ~pawnAttackSet(enemy, board.sides[enemy].byType[Pawn]);
    const int enemyKing = board.kingSquare(enemy);
    for (int i = 0; i < 7; ++i) {
        const PieceEntry& piece = board.pieces[colour][FirstMobilitySlot + i];
        const int type = SlotType[i];
        // A piece outside its type's slots (a promoted extra) is not counted.
        if (piece.type != type) continue;
        const int kind = type - Knight;
        const int count = popCount(nearTargets(*board.attackTables, type, piece.square) & safe);
        tally.mobility[kind] += MobilityValue[kind][count];
        tally.tropism[kind] += TropismValue[kind][distance(board, piece.square, enemyKing)];
    }
    return int16_t(tally.mobility[0] + tally.mobility[1] + tally.mobility[2] + tally.mobility[3]);
}

}  // namespace morvane
