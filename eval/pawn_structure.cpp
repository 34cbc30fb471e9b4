#include "eval/eval_helpers.h"
#include "eval/eval_tables.h"
#include "eval/evaluate.h"

namespace morvane {

namespace {

// The lowest bit of each file's byte in a file-major bitboard.
constexpr uint64_t FileByteLowBits = 0x0101010101010101ULL;

}  // namespace

template <bool Hardware>
MORVANE_EVAL_INLINE int16_t scorePawnStructure(const Board& board, int colour) {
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
    // Every pawn beyond the first on its file counts once: the pawns minus the
    // files holding any, without walking the eight files.
    uint64_t files = ownPawns | (ownPawns >> 4);
    files |= files >> 2;
    files |= files >> 1;
    score += DoubledPawnValue * (popCount<Hardware>(ownPawns) - popCount<Hardware>(files & FileByteLowBits));
    return int16_t(score);
}

int16_t pawnStructure(const Board& board, int colour) { return scorePawnStructure<false>(board, colour); }

MORVANE_TARGET_POPCNT int16_t pawnStructureFast(const Board& board, int colour) {
    return scorePawnStructure<true>(board, colour);
}

}  // namespace morvane
