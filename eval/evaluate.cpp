/*
 * Scores a position statically. evaluate settles finished games first, then takes either the main
 * sum, by way of the score table, or evaluateImbalance, and turns White's figure to the side to
 * move. The main sum counts mobility before king safety, which draws its tropism from the same
 * tallies, and takes king shelter and pawn balance from one pawn-table look-up. Its body is a
 * template built with and without the bit-count instruction, and a constant set at start-up picks
 * between them.
 */
#include "eval/evaluate.h"

#include <initializer_list>

#include "eval/eval_helpers.h"
#include "eval/eval_tables.h"
#include "eval/inline_terms.h"

namespace morvane {

namespace {

int nonPawnMaterial(const SideInfo& side) { return side.material - PieceValue[Pawn] * pawnCount(side); }

// A pawn pushed in front of a fianchetto square wants its bishop there.
int fianchetto(const Board& board) {
    const uint64_t whitePawns = board.sides[White].byType[Pawn];
    const uint64_t whiteBishops = board.sides[White].byType[Bishop];
    const uint64_t blackPawns = board.sides[Black].byType[Pawn];
    const uint64_t blackBishops = board.sides[Black].byType[Bishop];
    int score = 0;
    // Files b and g. A white pawn on g3 scores 4 with a bishop on g2 and -4 without one; with no
    // pawn on g3 that wing adds nothing.
    for (int file : {1, 6}) {
        if (whitePawns & squareBit(makeSquare(file, 2)))
            score += (whiteBishops & squareBit(makeSquare(file, 1))) ? FianchettoValue : -FianchettoValue;
        if (blackPawns & squareBit(makeSquare(file, 5)))
            score -= (blackBishops & squareBit(makeSquare(file, 6))) ? FianchettoValue : -FianchettoValue;
    }
    return score;
}

}  // namespace

int16_t fianchettoTerm(const Board& board) { return int16_t(fianchetto(board)); }

int16_t rookFiles(const Board& board, int colour) {
    const int enemy = opposite(colour);
    const uint64_t ownPawns = board.sides[colour].pawnsByFile;
    const uint64_t enemyPawns = board.sides[enemy].pawnsByFile;
    const int enemyKingFile = fileOf(board.kingSquare(enemy));
    int sum = 0;
    // The doubling applies to the running sum, so the order of the rooks counts.
    for (uint64_t rooks = board.sides[colour].byType[Rook]; rooks; rooks &= rooks - 1) {
        const int file = fileOf(lowestSquare(rooks));
        if (!fileByte(enemyPawns, file)) sum += fileByte(ownPawns, file) ? HalfOpenFileValue : OpenFileValue;
        // With the enemy king on g, an open a-file rook and then a half-open f-file rook give (8 +
        // 4) * 2 = 24; the other order would give 4 * 2 + 8 = 16. A rook near the king doubles the
        // sum even when its own file adds nothing.
        if (file >= enemyKingFile - 1 && file <= enemyKingFile + 1) sum *= 2;
    }
    return int16_t(sum);
}

bool hasBitCountInstruction() {
#if defined(MORVANE_BIT_COUNT_DISPATCH)
    // Also right when called before the run-time library has looked at the processor.
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt");
#else
    return true;
#endif
}

namespace {

// Set during static initialisation. A call from an earlier initialiser would read false and take
// the portable count, which needs no special instruction.
const bool BitCountInstruction = hasBitCountInstruction();

// Has to be inlined: the Hardware build gets the popcnt target from evaluateMainFast, the function
// it is expanded into.
template <bool Hardware>
MORVANE_EVAL_INLINE int16_t evaluateMainWith(const Board& board, PawnTable& pawnTable) {
    const SideInfo& white = board.sides[White];
    const SideInfo& black = board.sides[Black];
    int score = white.material - black.material;
    score += white.placement[board.lateGame[White]] - black.placement[board.lateGame[Black]];

    // The king safety takes off the enemy's tropism only for a king at home
    // on a wing: the mobility count sums it on the way where it counts.
    const bool whiteKingCounts = !board.lateGame[White] && kingAtHomeOnAWing(board, White);
    const bool blackKingCounts = !board.lateGame[Black] && kingAtHomeOnAWing(board, Black);
    MobilityTally blackTally, whiteTally;
    // White's king decides whether Black's tropism is summed. When it is not, the tally's sums
    // stay zero and kingSafetyFrom never asks for them, since it tests the same wing condition.
    const int blackMobility = whiteKingCounts ? countMobility<Hardware, true>(board, Black, blackTally)
                                              : countMobility<Hardware, false>(board, Black, blackTally);
    const int whiteMobility = blackKingCounts ? countMobility<Hardware, true>(board, White, whiteTally)
                                              : countMobility<Hardware, false>(board, White, whiteTally);
    score += whiteMobility - blackMobility;
    auto blackTropism = [&blackTally] { return tallyTropism(blackTally); };
    auto whiteTropism = [&whiteTally] { return tallyTropism(whiteTally); };

    // This reference holds only until the next look-up, and pawns.balance is read further down, so
    // no other look-up may come between.
    const PawnTerms& pawns = Hardware ? pawnTable.termsFast(board) : pawnTable.terms(board);
    // Safety shrinks with the enemy's pieces, multiplying before the division truncates toward
    // zero: 20 against 1652 of material gives 33040 / 3305 = 9. Scaling the two colours together
    // could round differently.
    if (!board.lateGame[White])
        score += int32_t(kingSafetyFrom(board, White, blackTropism, pawns.shelter[White])) *
                 nonPawnMaterial(black) / FullNonPawnMaterial;
    if (!board.lateGame[Black])
        score -= int32_t(kingSafetyFrom(board, Black, whiteTropism, pawns.shelter[Black])) *
                 nonPawnMaterial(white) / FullNonPawnMaterial;
    if (board.lateGame[White]) score += lateKingActivity(board, White);
    if (board.lateGame[Black]) score -= lateKingActivity(board, Black);

    score += fianchetto(board);
    score += pawns.balance;

    // Black's rooks count only while White's king is not on its late set, and the other way round
    // below.
    if (!board.lateGame[White]) score -= rookFiles(board, Black);
    if (!board.lateGame[Black]) score += rookFiles(board, White);

    score += board.sideToMove == White ? TempoValue : -TempoValue;
    return int16_t(score);
}

MORVANE_TARGET_POPCNT int16_t evaluateMainFast(const Board& board, PawnTable& pawns) {
    return evaluateMainWith<true>(board, pawns);
}

}  // namespace

int16_t evaluateMain(const Board& board, PawnTable& pawns) {
    return BitCountInstruction ? evaluateMainFast(board, pawns) : evaluateMainWith<false>(board, pawns);
}

int16_t evaluate(const Board& board) {
    // Built on the first call and kept, so later calls share its stored pawn terms and scores.
    static EvalTables tables;
    return evaluate(board, tables);
}

int16_t evaluate(const Board& board, EvalTables& tables) {
    switch (board.state) {
        case Stalemate:
        case DrawRepetition:
        case DrawMaterial:
        case DrawFiftyMoves:
            return 0;
        case Checkmate:
            // The side to move is the one mated, so the score is negative whichever colour it is.
            return -MateScore;
        default:
            break;
    }
    // Equal flags mean both colours can mate or neither can. Only this branch uses the tables.
    int score = board.hasMatingMaterial[Black] == board.hasMatingMaterial[White]
                    ? tables.scores.evaluateMain(board, tables.pawns)
                    : evaluateImbalance(board);
    // The sign turns before the halving because the shift rounds downward: White's -41 with Black
    // to move becomes 41, then 20, while halving first would give 21.
    if (board.sideToMove == Black) score = -score;
    // The shift rounds toward minus infinity: -41 becomes -21.
    if (board.repetitionPeak >= 2) score >>= 1;
    return int16_t(score);
}

}  // namespace morvane
