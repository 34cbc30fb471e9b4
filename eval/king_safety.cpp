#include "eval/eval_helpers.h"
#include "eval/eval_tables.h"
#include "eval/evaluate.h"

namespace morvane {

namespace {

constexpr int QueenSlot = 14;

// The two ranks in front of the king's home rank (own pawns) and the two
// beyond them (enemy pawns), as mask and shift within one file byte.
struct ShelterRanks {
    uint8_t shieldMask, shieldShift, stormMask, stormShift;
};
constexpr ShelterRanks Shelter[2] = {
    {0x60, 5, 0x30, 4},  // Black king: ranks 6-7, storm on ranks 5-6
    {0x06, 1, 0x0C, 2},  // White king: ranks 2-3, storm on ranks 3-4
};

// Squares an enemy bishop eyes the castled king from: [colour][king side].
constexpr uint64_t bit(int file, int rank) { return uint64_t(1) << makeSquare(file, rank); }
constexpr uint64_t EnemyBishopSquares[2][2] = {
    {bit(0, 5) | bit(2, 5), bit(5, 5) | bit(7, 5)},  // Black: a6 c6, f6 h6
    {bit(0, 2) | bit(2, 2), bit(5, 2) | bit(7, 2)},  // White: a3 c3, f3 h3
};

}  // namespace

int16_t kingShelter(const Board& board, int colour, bool kingSide) {
    const int near = kingSide ? 5 : 2;
    const int middle = kingSide ? 6 : 1;
    const int far = kingSide ? 7 : 0;
    const ShelterRanks& ranks = Shelter[colour];
    const uint64_t ownPawns = board.sides[colour].pawnsByFile;
    const uint64_t enemyPawns = board.sides[opposite(colour)].pawnsByFile;
    auto shield = [&](int file) {
        return ShieldValue[colour][(fileByte(ownPawns, file) & ranks.shieldMask) >> ranks.shieldShift];
    };
    auto storm = [&](int file) {
        return StormValue[colour][(fileByte(enemyPawns, file) & ranks.stormMask) >> ranks.stormShift];
    };
    return int16_t(
        -(2 * shield(middle) + 2 * shield(far) + shield(near) + storm(near) + storm(middle) + storm(far)));
}

int16_t kingSafetyWithShelter(const Board& board, int colour, const MobilityTally& opponentTally,
                              const int16_t shelter[2]) {
    const int enemy = opposite(colour);
    const int king = board.kingSquare(colour);
    int score = 0;
    const PieceEntry& queenSlot = board.pieces[colour][QueenSlot];
    if (queenSlot.type != NoPiece) score -= distance(board, queenSlot.square, king);

    const int kingFile = fileOf(king);
    const bool kingSide = kingFile >= 5;
    const bool queenSide = kingFile <= 2;
    if (!kingSide && !queenSide) return int16_t(score);
    if (relativeRank(colour, king) > 1) return int16_t(score);

    score += shelter[kingSide];

    // A rook of either colour shut in the corner beside the king.
    const int middle = kingSide ? 6 : 1;
    const int far = kingSide ? 7 : 0;
    const int backRank = colour == White ? 0 : 7;
    const uint8_t farCode = board.squares[makeSquare(far, backRank)];
    const uint8_t middleCode = board.squares[makeSquare(middle, backRank)];
    if (codeType(farCode) == Rook || (codeType(middleCode) == Rook && codeType(farCode) != King))
        score += TrappedRookValue;

    if (board.sides[enemy].byType[Bishop] & EnemyBishopSquares[colour][kingSide]) score += EnemyBishopValue;

    for (int kind = 0; kind < MobilityKinds; ++kind) score -= opponentTally.tropism[kind];
    return int16_t(score);
}

int16_t kingSafety(const Board& board, int colour, const MobilityTally& opponentTally) {
    const int16_t shelter[2] = {kingShelter(board, colour, false), kingShelter(board, colour, true)};
    return kingSafetyWithShelter(board, colour, opponentTally, shelter);
}

}  // namespace morvane
