#include "eval/eval_helpers.h"
#include "eval/eval_tables.h"
#include "eval/evaluate.h"

namespace morvane {

namespace {

// Piece-list slots 8 to 14 and the type each one is counted for.
constexpr int FirstMobilitySlot = 8;
constexpr int SlotType[7] = {Knight, Knight, Bishop, Bishop, Rook, Rook, Queen};

// The squares each kind's mobility counts: knight targets, the first square
// of each bishop or rook ray, the queen's eight neighbours.
uint64_t nearTargets(const AttackTables& attacks, int kind, int square) {
    const uint64_t(*const byKind[MobilityKinds])[64] = {&attacks.knightAttacks, &attacks.diagonalNeighbours,
                                                        &attacks.orthogonalNeighbours, &attacks.kingAttacks};
    return (*byKind[kind])[square];
}

}  // namespace

template <bool Hardware>
MORVANE_EVAL_INLINE int16_t countMobility(const Board& board, int colour, MobilityTally& tally) {
    const int enemy = opposite(colour);
    const uint64_t safe = ~board.allOccupancy() & ~pawnAttackSpan(board.sides[enemy].byType[Pawn], enemy);
    const int enemyKing = board.kingSquare(enemy);
    const AttackTables& attacks = *board.attackTables;
    MobilityTally sums = tally;  // summed locally: the compiler cannot keep the caller's in registers
    for (int i = 0; i < 7; ++i) {
        const PieceEntry& piece = board.pieces[colour][FirstMobilitySlot + i];
        const int type = SlotType[i];
        // A piece outside its type's slots (a promoted extra) is not counted.
        if (piece.type != type) continue;
        const int kind = type - Knight;
        const int count = popCount<Hardware>(nearTargets(attacks, kind, piece.square) & safe);
        sums.mobility[kind] += MobilityValue[kind][count];
        sums.tropism[kind] += TropismValue[kind][distance(board, piece.square, enemyKing)];
    }
    tally = sums;
    return int16_t(sums.mobility[0] + sums.mobility[1] + sums.mobility[2] + sums.mobility[3]);
}

int16_t mobility(const Board& board, int colour, MobilityTally& tally) {
    return countMobility<false>(board, colour, tally);
}

MORVANE_TARGET_POPCNT int16_t mobilityFast(const Board& board, int colour, MobilityTally& tally) {
    return countMobility<true>(board, colour, tally);
}

}  // namespace morvane
