#include "eval/eval_helpers.h"
#include "eval/eval_tables.h"
#include "eval/evaluate.h"

namespace morvane {

int16_t pawnStructure(const Board& board, int colour) {
    const int enemy = opposite(colour);
    const PawnMasks& masks = *board.pawnMasks;
    const uint64_t ownPawns = board.sides[colour].pawnsByFile;
    const uint64_t enemyPawns = board.sides[enemy].pawnsByFile;
    int score = 0;
    for (int slot = 0; slot < 8; ++slot) {
        const PieceEntry& pawn = board.pieces[colour][slot];
        if (pawn.type != Pawn) continue;
        const int s = pawn.square;
        const int rank = rankOf(s);
        if (!(masks.passedSpan[colour][s] & enemyPawns) && !(masks.frontSpan[colour][s] & ownPawns)) {
            score += PassedValue[colour][rank];
            if (masks.supportSquares[colour][s] & ownPawns) score += SupportedPassedValue[colour][rank];
        }
        if (!(masks.adjacentFiles[fileOf(s)] & ownPawns))
            score += IsolatedPawnValue;
        else if (!(masks.neighbourSquares[s] & ownPawns))
            score += NoNeighbourValue;
    }
    for (int file = 0; file < 8; ++file) {
        const int n = FileCount[fileByte(ownPawns, file)];
        if (n > 1) score += DoubledPawnValue * (n - 1);
    }
    return int16_t(score);
}

}  // namespace morvane
