/*
 * Scores one king's nearness to the pawns that matter once material is thin. With no enemy pawns
 * left, the king gains from standing near its own pawns; otherwise it gains from closing on enemy
 * passed pawns. Either way the weight grows with the pawn's relative rank.
 */
#include <cstdlib>

#include "eval/eval_helpers.h"
#include "eval/evaluate.h"

namespace morvane {

namespace {

// The king stands on a rank the pawn has still to reach.
bool kingAheadOfPawn(int pawnColour, int king, int pawn) {
    return pawnColour == White ? rankOf(king) > rankOf(pawn) : rankOf(king) < rankOf(pawn);
}

int fileDistance(int a, int b) { return std::abs(fileOf(a) - fileOf(b)); }

}  // namespace

int16_t lateKingActivity(const Board& board, int colour) {
    const int enemy = opposite(colour);
    const int king = board.kingSquare(colour);
    const PawnMasks& masks = *board.pawnMasks;
    const uint64_t ownPawns = board.sides[colour].pawnsByFile;
    const uint64_t enemyPawns = board.sides[enemy].pawnsByFile;
    int score = 0;
    if (enemyPawns == 0) {
        // Escort own pawns that no own pawn runs ahead of.
        for (int slot = 0; slot < 8; ++slot) {
            const PieceEntry& pawn = board.pieces[colour][slot];
            if (pawn.type != Pawn) continue;
            const int s = pawn.square;
            if (masks.passedSpan[colour][s] & ownPawns) continue;
            // Setting the low bit pairs the ranks: relative ranks 2 and 3 both weigh 3, ranks 4
            // and 5 both weigh 5.
            const int odd = relativeRank(colour, s) | 1;
            score += (7 - distance(board, king, s)) * odd;
            if (kingAheadOfPawn(colour, king, s)) score += ((7 - fileDistance(king, s)) * odd) >> 1;
        }
        return int16_t(score);
    }
    // Otherwise stop the enemy's foremost passed pawns.
    for (int slot = 0; slot < 8; ++slot) {
        const PieceEntry& pawn = board.pieces[enemy][slot];
        if (pawn.type != Pawn) continue;
        const int s = pawn.square;
        if (masks.passedSpan[enemy][s] & ownPawns) continue;
        // Of doubled passed pawns only the front one counts.
        if (masks.frontSpan[enemy][s] & enemyPawns) continue;
        const int odd = relativeRank(enemy, s) | 1;
        const int closeness = 7 - distance(board, king, s);
        // Each half is rounded down separately: two files off, closeness 4 and weight 5 give 12 +
        // 10 = 22, against 20 when the king is not ahead.
        if (kingAheadOfPawn(enemy, king, s))
            score += (((7 - fileDistance(king, s)) * odd) >> 1) + ((closeness * odd) >> 1);
        else
            score += closeness * odd;
    }
    return int16_t(score);
}

}  // namespace morvane
