#include "eval/eval_helpers.h"
#include "eval/eval_tables.h"
#include "eval/evaluate.h"

namespace morvane {

namespace {

constexpr int BaseBonus = 20;
constexpr int WeakMinorValue = 10;
constexpr int BlockingMinorValue = 160;
// Knight plus bishop: a smaller edge of pieces alone cannot force mate.
constexpr int WinningEdge = PieceValue[Knight] + PieceValue[Bishop];
constexpr int NoWinScore = 10;
constexpr int FarPawnScore = 60;
constexpr int RunningPawnScore = 100;
constexpr int RookAgainstMinorsScore = 15;

bool isRookFile(int square) { return fileOf(square) == 0 || fileOf(square) == 7; }

// The side holds a bishop that runs on the shade of this square.
bool hasBishopOnShade(const SideInfo& side, int square) {
    return side.typeCounts[2 * Bishop + squareShade[square]] > 0;
}

// The two sides of an ending in which only the strong side can mate.
struct Ending {
    const Board& board;
    int strong, weak;
    const SideInfo& s;
    const SideInfo& w;
    int strongKing, weakKing;
    bool noHeavy;

    Ending(const Board& b, int strongColour)
        : board(b),
          strong(strongColour),
          weak(opposite(strongColour)),
          s(b.sides[strong]),
          w(b.sides[weak]),
          strongKing(b.kingSquare(strong)),
          weakKing(b.kingSquare(weak)),
          noHeavy(rookCount(s) == 0 && queenCount(s) == 0) {}

    int promotionSquare(int pawn) const { return makeSquare(fileOf(pawn), strong == White ? 7 : 0); }
};

// Drawn king-and-pawn against king, by the squares of the three pieces.
bool isDrawnPawnEnding(const Ending& e, int pawn) {
    const Board& board = e.board;
    const int rel = relativeRank(e.strong, pawn);
    const int togo = 7 - rel;
    const int promo = e.promotionSquare(pawn);
    const int stop = pawn + (e.strong == White ? 8 : -8);
    const int dSP = distance(board, e.strongKing, promo);
    const int dWP = distance(board, e.weakKing, promo);
    const int dSStop = distance(board, e.strongKing, stop);
    const int dWStop = distance(board, e.weakKing, stop);
    const bool inSquare = (dWP <= togo && rel > 1) || (dWP < togo && rel == 1);
    if (isRookFile(pawn)) return dWStop + dWP <= dSP + dSStop || (inSquare && dSStop >= dWStop);
    if (!inSquare) return false;
    const int strongKingRel = relativeRank(e.strong, e.strongKing);
    const bool weakToMove = board.sideToMove == e.weak;
    return ((dSStop > dWStop || (dSStop == dWStop && weakToMove)) && strongKingRel <= rel) ||
           (dSStop > dWStop + 1 && strongKingRel > rel);
}

// Base: with pawns and no heavy piece, weak minors count for little, unless
// there are too few of them to give themselves up for the pawns.
int baseScore(const Ending& e, bool& pawnTerms) {
    int d;
    if (e.noHeavy && pawnCount(e.s) >= 1) {
        int minorValue = WeakMinorValue;
        if (minorCount(e.w) > 0 && minorCount(e.s) > 0 && minorCount(e.w) < pawnCount(e.s)) {
            minorValue = BlockingMinorValue;
            pawnTerms = false;
        }
        d = e.s.material - minorCount(e.w) * minorValue;
    } else {
        d = e.s.material - e.w.material;
    }
    return d + BaseBonus;
}

bool isBishopAndKnightMate(const Ending& e) {
    return e.w.material == 0 && knightCount(e.s) == 1 && bishopCount(e.s) == 1 && e.noHeavy &&
           pawnCount(e.s) == 0;
}

// Bishop and knight against a bare king: into a corner of the bishop's shade.
int bishopAndKnightDrive(const Ending& e) {
    const bool lightBishop = e.s.typeCounts[2 * Bishop + 1] > 0;
    const int q = lightBishop ? e.weakKing ^ 56 : e.weakKing;
    const int knight = lowestSquare(e.s.byType[Knight]);
    return -distance(e.board, e.strongKing, e.weakKing) + BishopKnightCorner[q] -
           (distance(e.board, knight, e.weakKing) >> 1) + BaseBonus;
}

// Material that cannot win; d stays when no case applies.
int cannotWinScore(const Ending& e, int d, bool& pawnTerms) {
    if (e.noHeavy && pawnCount(e.s) == 0 && e.s.material - e.w.material < WinningEdge) return NoWinScore;
    if (e.noHeavy && pawnCount(e.s) == 1 && minorCount(e.w) > 0 && minorCount(e.s) <= minorCount(e.w)) {
        // A lone pawn against minor pieces: only a pawn close to promotion counts.
        pawnTerms = false;
        const int pawn = lowestSquare(e.s.byType[Pawn]);
        const int rel = relativeRank(e.strong, pawn);
        if (rel >= 6) return (e.board.sideToMove == e.strong ? RunningPawnScore : FarPawnScore) + 2 * rel;
        if (hasBishopOnShade(e.w, e.promotionSquare(pawn)) || rel < 5) return NoWinScore + 2 * rel;
        return FarPawnScore + 2 * rel;
    }
    if (rookCount(e.s) == 1 && queenCount(e.s) == 0 && bishopCount(e.s) == 0 && knightCount(e.s) == 0 &&
        pawnCount(e.s) == 0 && minorCount(e.w) > 0)
        return minorCount(e.w) == 1 ? e.s.material - e.w.material : RookAgainstMinorsScore;
    return d;
}

// Mating drive: the weak king to the edge, the kings together.
int matingDrive(const Ending& e) {
    const int q = e.weak == White ? e.weakKing ^ 56 : e.weakKing;
    return -(CentreTable[q] + 2 * distance(e.board, e.strongKing, e.weakKing));
}

// One pawn: the kings race for it; some such endings are known draws.
int pawnRace(const Ending& e, int d, bool& pawnTerms) {
    const Board& board = e.board;
    const int pawn = lowestSquare(e.s.byType[Pawn]);
    const int rel = relativeRank(e.strong, pawn);
    const int togo = 7 - rel;
    const int promo = e.promotionSquare(pawn);
    const int race = distance(board, e.weakKing, pawn) - distance(board, e.strongKing, pawn) - 7;
    const int drawn = 2 * (rel + 15);

    if (e.s.material == PieceValue[Pawn] && e.w.material == 0) {
        // A set-up may leave a pawn on its last rank: it has no square ahead.
        if (togo == 0 || !isDrawnPawnEnding(e, pawn)) return d + race;
        pawnTerms = false;
        return drawn + race;
    }
    const bool oneShadeBishops =
        bishopCount(e.s) > 0 && (e.s.typeCounts[2 * Bishop] == 0 || e.s.typeCounts[2 * Bishop + 1] == 0);
    if (e.noHeavy && knightCount(e.s) == 0 && oneShadeBishops && isRookFile(pawn) &&
        !hasBishopOnShade(e.s, promo)) {
        // The bishop cannot drive the king from a corner of the other shade.
        const int dSP = distance(board, e.strongKing, promo);
        const int dWP = distance(board, e.weakKing, promo);
        if ((dWP < togo && dWP <= dSP) || (dWP < 2 && togo > 0)) {
            pawnTerms = false;
            return drawn + race;
        }
    }
    return d + race;
}

}  // namespace

int16_t evaluateImbalance(const Board& board) {
    // Called only when exactly one colour can mate; called directly with the
    // flags equal, the colour with more material plays the strong side.
    const int strong = board.hasMatingMaterial[White] != board.hasMatingMaterial[Black]
                           ? (board.hasMatingMaterial[White] ? White : Black)
                           : (board.sides[White].material >= board.sides[Black].material ? White : Black);
    const Ending e(board, strong);
    bool pawnTerms = true;
    int d = baseScore(e, pawnTerms);
    if (isBishopAndKnightMate(e)) {
        d += bishopAndKnightDrive(e);
    } else {
        d = cannotWinScore(e, d, pawnTerms);
        d = pawnCount(e.s) == 1 ? pawnRace(e, d, pawnTerms) : d + matingDrive(e);
    }

    if (strong == Black) d = -d;
    if (pawnTerms) {
        if (board.sides[Black].byType[Pawn]) d -= pawnStructure(board, Black);
        if (board.sides[White].byType[Pawn]) d += pawnStructure(board, White);
    }
    return int16_t(d);
}

}  // namespace morvane
