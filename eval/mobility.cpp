#include "eval/eval_helpers.h"
#include "eval/eval_tables.h"
#include "eval/evaluate.h"

namespace morvane {

namespace {

// Piece-list slots 8 to 14 hold the pieces counted: two knights, two
// bishops, two rooks and the queen.
constexpr int FirstMobilitySlot = 8;

// One counted slot: its mobility and tropism added to its kind's sums. The
// sums stay in registers only when each slot is spelt out with its kind.
template <bool Hardware, int Kind>
MORVANE_EVAL_INLINE void countSlot(const Board& board, const PieceEntry& piece, const uint64_t (&near)[64],
                                   uint64_t safe, int enemyKing, int& mobilitySum, int& tropismSum) {
    // A piece outside its type's slots (a promoted extra) is not counted.
    if (piece.type != Knight + Kind) return;
    mobilitySum += MobilityValue[Kind][popCount<Hardware>(near[piece.square] & safe)];
    tropismSum += TropismValue[Kind][distance(board, piece.square, enemyKing)];
}

}  // namespace

template <bool Hardware>
MORVANE_EVAL_INLINE int16_t countMobility(const Board& board, int colour, MobilityTally& tally) {
    const int enemy = opposite(colour);
    const uint64_t safe = ~board.allOccupancy() & ~pawnAttackSpan(board.sides[enemy].byType[Pawn], enemy);
    const int enemyKing = board.kingSquare(enemy);
    const AttackTables& attacks = *board.attackTables;
    const PieceEntry* slots = board.pieces[colour] + FirstMobilitySlot;
    int knights = 0, bishops = 0, rooks = 0, queens = 0;
    int knightTropism = 0, bishopTropism = 0, rookTropism = 0, queenTropism = 0;
    // The squares each kind's mobility counts: knight targets, the first
    // square of each bishop or rook ray, the queen's eight neighbours.
    countSlot<Hardware, 0>(board, slots[0], attacks.knightAttacks, safe, enemyKing, knights, knightTropism);
    countSlot<Hardware, 0>(board, slots[1], attacks.knightAttacks, safe, enemyKing, knights, knightTropism);
    countSlot<Hardware, 1>(board, slots[2], attacks.diagonalNeighbours, safe, enemyKing, bishops,
                           bishopTropism);
    countSlot<Hardware, 1>(board, slots[3], attacks.diagonalNeighbours, safe, enemyKing, bishops,
                           bishopTropism);
    countSlot<Hardware, 2>(board, slots[4], attacks.orthogonalNeighbours, safe, enemyKing, rooks,
                           rookTropism);
    countSlot<Hardware, 2>(board, slots[5], attacks.orthogonalNeighbours, safe, enemyKing, rooks,
                           rookTropism);
    countSlot<Hardware, 3>(board, slots[6], attacks.kingAttacks, safe, enemyKing, queens, queenTropism);
    tally.mobility[0] = knights;
    tally.mobility[1] = bishops;
    tally.mobility[2] = rooks;
    tally.mobility[3] = queens;
    tally.tropism[0] = knightTropism;
    tally.tropism[1] = bishopTropism;
    tally.tropism[2] = rookTropism;
    tally.tropism[3] = queenTropism;
    return int16_t(knights + bishops + rooks + queens);
}

int16_t mobility(const Board& board, int colour, MobilityTally& tally) {
    return countMobility<false>(board, colour, tally);
}

MORVANE_TARGET_POPCNT int16_t mobilityFast(const Board& board, int colour, MobilityTally& tally) {
    return countMobility<true>(board, colour, tally);
}

}  // namespace morvane
