// The mobility count and the king safety, inline: the evaluation builds them
// into its own body, where the sums pass from one to the other in registers,
// and the entry points of the two terms wrap them for everything else.
#pragma once

#include "eval/eval_helpers.h"
#include "eval/eval_tables.h"
#include "eval/evaluate.h"

namespace morvane {

namespace inline_terms {

// Piece-list slots 8 to 14 hold the pieces counted: two knights, two
// bishops, two rooks and the queen.
constexpr int FirstMobilitySlot = 8;

// One counted slot: its mobility and, when asked for, its tropism added to
// its kind's sums. The sums stay in registers only when each slot is spelt
// out with its kind.
template <bool Hardware, bool Tropism, int Kind>
MORVANE_EVAL_INLINE void countSlot(const Board& board, const PieceEntry& piece, const uint64_t (&near)[64],
                                   uint64_t safe, int enemyKing, int& mobilitySum, int& tropismSum) {
    // A piece outside its type's slots (a promoted extra) is not counted.
    if (piece.type != Knight + Kind) return;
    mobilitySum += MobilityValue[Kind][popCount<Hardware>(near[piece.square] & safe)];
    if (Tropism) tropismSum += TropismValue[Kind][distance(board, piece.square, enemyKing)];
}

constexpr int QueenSlot = 14;

// Squares an enemy bishop eyes the castled king from: [colour][king side].
constexpr uint64_t bit(int file, int rank) { return uint64_t(1) << makeSquare(file, rank); }
constexpr uint64_t EnemyBishopSquares[2][2] = {
    {bit(0, 5) | bit(2, 5), bit(5, 5) | bit(7, 5)},  // Black: a6 c6, f6 h6
    {bit(0, 2) | bit(2, 2), bit(5, 2) | bit(7, 2)},  // White: a3 c3, f3 h3
};

// A king's home on a wing: files a to c and f to h of its first two ranks.
constexpr uint64_t WingFiles = 0xE7;  // a b c f g h in a rank's byte
constexpr uint64_t HomeWings[2] = {(WingFiles << 48) | (WingFiles << 56), WingFiles | (WingFiles << 8)};

}  // namespace inline_terms

// The body of mobility and mobilityFast; without Tropism the tally's
// tropism sums are left alone.
template <bool Hardware, bool Tropism = true>
MORVANE_EVAL_INLINE int16_t countMobility(const Board& board, int colour, MobilityTally& tally) {
    using inline_terms::countSlot;
    const int enemy = opposite(colour);
    const uint64_t safe = ~board.allOccupancy() & ~pawnAttackSpan(board.sides[enemy].byType[Pawn], enemy);
    const int enemyKing = board.kingSquare(enemy);
    const AttackTables& attacks = *board.attackTables;
    const PieceEntry* slots = board.pieces[colour] + inline_terms::FirstMobilitySlot;
    int knights = 0, bishops = 0, rooks = 0, queens = 0;
    int knightTropism = 0, bishopTropism = 0, rookTropism = 0, queenTropism = 0;
    // The squares each kind's mobility counts: knight targets, the first
    // square of each bishop or rook ray, the queen's eight neighbours.
    const auto& knightSquares = attacks.knightAttacks;
    const auto& bishopSquares = attacks.diagonalNeighbours;
    const auto& rookSquares = attacks.orthogonalNeighbours;
    const auto& queenSquares = attacks.kingAttacks;
    countSlot<Hardware, Tropism, 0>(board, slots[0], knightSquares, safe, enemyKing, knights, knightTropism);
    countSlot<Hardware, Tropism, 0>(board, slots[1], knightSquares, safe, enemyKing, knights, knightTropism);
    countSlot<Hardware, Tropism, 1>(board, slots[2], bishopSquares, safe, enemyKing, bishops, bishopTropism);
    countSlot<Hardware, Tropism, 1>(board, slots[3], bishopSquares, safe, enemyKing, bishops, bishopTropism);
    countSlot<Hardware, Tropism, 2>(board, slots[4], rookSquares, safe, enemyKing, rooks, rookTropism);
    countSlot<Hardware, Tropism, 2>(board, slots[5], rookSquares, safe, enemyKing, rooks, rookTropism);
    countSlot<Hardware, Tropism, 3>(board, slots[6], queenSquares, safe, enemyKing, queens, queenTropism);
    tally.mobility[0] = knights;
    tally.mobility[1] = bishops;
    tally.mobility[2] = rooks;
    tally.mobility[3] = queens;
    if (Tropism) {
        tally.tropism[0] = knightTropism;
        tally.tropism[1] = bishopTropism;
        tally.tropism[2] = rookTropism;
        tally.tropism[3] = queenTropism;
    }
    return int16_t(knights + bishops + rooks + queens);
}

// The tropism a tally summed: what the king safety of the other colour
// takes off.
MORVANE_EVAL_INLINE int tallyTropism(const MobilityTally& tally) {
    return tally.tropism[0] + tally.tropism[1] + tally.tropism[2] + tally.tropism[3];
}

// Does the king of colour stand where its safety counts the enemy's
// tropism: on a wing (files a to c or f to h), on its first two ranks?
MORVANE_EVAL_INLINE bool kingAtHomeOnAWing(const Board& board, int colour) {
    return (inline_terms::HomeWings[colour] >> board.kingSquare(colour)) & 1;
}

// The body of kingSafetyWithShelter, with the opponent's tropism total
// asked of opponentTropism() only when it counts (kingAtHomeOnAWing).
template <typename TropismTotal>
MORVANE_EVAL_INLINE int16_t kingSafetyFrom(const Board& board, int colour, TropismTotal opponentTropism,
                                           const int16_t shelter[2]) {
    const int enemy = opposite(colour);
    const int king = board.kingSquare(colour);
    int score = 0;
    const PieceEntry& queenSlot = board.pieces[colour][inline_terms::QueenSlot];
    if (queenSlot.type != NoPiece) score -= distance(board, queenSlot.square, king);

    if (!kingAtHomeOnAWing(board, colour)) return int16_t(score);
    const bool kingSide = fileOf(king) >= 5;

    score += shelter[kingSide];

    // A rook of either colour shut in the corner beside the king.
    const int middle = kingSide ? 6 : 1;
    const int far = kingSide ? 7 : 0;
    const int backRank = colour == White ? 0 : 7;
    const uint8_t farCode = board.squares[makeSquare(far, backRank)];
    const uint8_t middleCode = board.squares[makeSquare(middle, backRank)];
    if (codeType(farCode) == Rook || (codeType(middleCode) == Rook && codeType(farCode) != King))
        score += TrappedRookValue;

    if (board.sides[enemy].byType[Bishop] & inline_terms::EnemyBishopSquares[colour][kingSide])
        score += EnemyBishopValue;

    score -= opponentTropism();
    return int16_t(score);
}

}  // namespace morvane
