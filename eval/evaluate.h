// The static score of a position in centipawns. evaluate answers for the side
// to move; the other entry points answer for White.
#pragma once

#include <cstdint>

#include "board/board.h"

namespace morvane {

// Mobility and tropism sums of one colour: filled by mobility, read by the
// enemy's king safety. Index by piece kind, type - Knight.
struct MobilityTally {
    int32_t mobility[4] = {0, 0, 0, 0};
    int32_t tropism[4] = {0, 0, 0, 0};
};

int16_t evaluate(const Board& board);

// Both colours can mate, or neither can.
int16_t evaluateMain(const Board& board);
// Exactly one colour has mating material.
int16_t evaluateImbalance(const Board& board);

int16_t mobility(const Board& board, int colour, MobilityTally& tally);
int16_t kingSafety(const Board& board, int colour, const MobilityTally& opponentTally);
int16_t lateKingActivity(const Board& board, int colour);
int16_t pawnStructure(const Board& board, int colour);
// The same two terms built for the bit-count instruction: call them only when
// hasBitCountInstruction() says it is there.
int16_t mobilityFast(const Board& board, int colour, MobilityTally& tally);
int16_t pawnStructureFast(const Board& board, int colour);
// White's pawn structure minus Black's, through a small table of recent pawn
// structures (process-wide, a fixed size); Fast as above.
int16_t pawnStructureBalance(const Board& board);
int16_t pawnStructureBalanceFast(const Board& board);

// Rook-file term of one colour's rooks against the enemy king, rooks taken
// in ascending square order (a1 first).
int16_t rookFiles(const Board& board, int colour);

}  // namespace morvane
